#include "CliTestSupport.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"
#include "sound/CWavFile.h"

#include <gtest/gtest.h>

using cli::Json;

namespace
{
class CliInfoTest : public cli::CliTest
{
protected:
    Json Info(const std::vector<std::string>& arguments)
    {
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return Json::Parse(result.out);
    }
};

class CliInfoDemoTest : public CliInfoTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(CliInfoDemoTest, DescribesTheSongAsTheCoreOpensIt)
{
    const std::filesystem::path song = cli::DemoSong(GetParam());
    const Json info = Info({"info", song.string()});
    for (const char* key :
         {"drums", "patterns", "tracks", "playOrder", "selection", "selectionLengthInFrames"})
        EXPECT_TRUE(info.Has(key)) << key;

    CSoundLibrary library(nullptr, cli::AppFolder());
    CBrixPulseDoc document(library, {});
    ASSERT_FALSE(document.OnOpenDocument(song.string()).has_value());
    CSong& expected = document.GetSong();
    CSynchLock lock(expected.GetLock());
    expected.RebuildPlayOrder();

    const std::vector<SongPosition> order = expected.GetPlayOrder();
    ASSERT_EQ(info["playOrder"].Items().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        const Json& entry = info["playOrder"][i];
        EXPECT_EQ(entry["step"].Int(), order[i].step);
        EXPECT_EQ(entry["bar"].Int(), order[i].bar);
        EXPECT_EQ(entry["pass"].Int(), order[i].pass);
        EXPECT_EQ(entry["tempo"].Int(), order[i].tempo);
        EXPECT_EQ(entry["beatsPerBar"].Int(), order[i].beatsPerBar);
    }
    EXPECT_EQ(info["selectionLengthInFrames"].Int(), expected.GetSelectionLengthInSamples());
    EXPECT_EQ(info["selection"]["startBar"].Int(), expected.GetSelectionStartBar());
    EXPECT_EQ(info["selection"]["endBar"].Int(), expected.GetSelectionEndBar());

    const std::vector<Json>& drums = info["drums"].Items();
    ASSERT_EQ(drums.size(), static_cast<size_t>(expected.GetSoundCount()));
    // Every drum plays a sample of the default kit, except the unused one that ends every list.
    for (size_t d = 0; d + 1 < drums.size(); ++d)
    {
        EXPECT_TRUE(drums[d]["found"].Bool()) << drums[d]["fileName"].String();
        EXPECT_EQ(drums[d]["folder"].String(), "Default Kit/");
        EXPECT_FALSE(drums[d]["embedded"].Bool());
    }
    EXPECT_EQ(drums.back()["fileName"].String(), "");
    EXPECT_FALSE(drums.back()["found"].Bool());
    ASSERT_EQ(info["tracks"].Items().size(), static_cast<size_t>(expected.GetTrackCount()));
    for (size_t t = 0; t < info["tracks"].Items().size(); ++t)
    {
        const std::vector<CPattern*>& bars = expected.GetTrack(static_cast<int32_t>(t))->GetBars();
        const Json& listed = info["tracks"][t]["bars"];
        ASSERT_EQ(listed.Items().size(), bars.size());
        for (size_t b = 0; b < bars.size(); ++b)
        {
            if (bars[b])
                EXPECT_EQ(listed[b].Int(), expected.GetPatternIndex(bars[b]));
            else
                EXPECT_TRUE(listed[b].IsNull());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Demos, CliInfoDemoTest, ::testing::ValuesIn(cli::DemoTitles()),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(CliInfoTest, TripletJourneyRepeatsNestedSectionsAndChangesTempoAndMetre)
{
    const Json info = Info({"info", cli::DemoSong("Triplet Journey").string()});
    struct Visit
    {
        int64_t bar, pass, tempo, beats;
    };
    // Bars 2-5 twice, bars 3-4 twice inside each pass (numbered from 0 below), then the waltz
    // at 132 in 3/4 and the ending back at 92 in 4/4.
    const std::vector<Visit> expected = {
        {0, 0, 92, 4}, {1, 0, 92, 4},  {2, 0, 92, 4},  {3, 0, 92, 4},  {2, 1, 92, 4},  {3, 1, 92, 4},
        {4, 0, 92, 4}, {1, 1, 92, 4},  {2, 2, 92, 4},  {3, 2, 92, 4},  {2, 3, 92, 4},  {3, 3, 92, 4},
        {4, 1, 92, 4}, {5, 0, 132, 3}, {6, 0, 132, 3}, {7, 0, 132, 3}, {8, 0, 132, 3}, {9, 0, 92, 4},
    };
    const Json& order = info["playOrder"];
    ASSERT_EQ(order.Items().size(), expected.size());
    int64_t frames = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(order[i]["step"].Int(), static_cast<int64_t>(i));
        EXPECT_EQ(order[i]["bar"].Int(), expected[i].bar) << "step " << i;
        EXPECT_EQ(order[i]["pass"].Int(), expected[i].pass) << "step " << i;
        EXPECT_EQ(order[i]["tempo"].Int(), expected[i].tempo) << "step " << i;
        EXPECT_EQ(order[i]["beatsPerBar"].Int(), expected[i].beats) << "step " << i;
        frames += expected[i].beats * 2646000 / expected[i].tempo;
    }
    // The whole song is selected, so the selection runs to the end of the play order.
    EXPECT_EQ(info["selectionLengthInFrames"].Int(), frames);
    EXPECT_TRUE(info["selection"]["end"].IsNull());
    EXPECT_FALSE(info["selection"]["loop"].Bool());
}

TEST_F(CliInfoTest, ShapedKitCarriesItsEffectsAndEnvelopes)
{
    const Json info = Info({"info", cli::DemoSong("Shaped Kit").string()});
    std::map<std::string, std::string> firstSlot;
    for (const Json& drum : info["drums"].Items())
    {
        const Json& slot = drum["effects"][0];
        firstSlot[drum["fileName"].String()] = slot.IsNull() ? "" : slot.String();
        EXPECT_TRUE(drum["effects"][1].IsNull());
    }
    EXPECT_EQ(firstSlot["Kick.wav"], "CCompressor");
    EXPECT_EQ(firstSlot["Clap.wav"], "CDelay");
    EXPECT_EQ(firstSlot["Closed Hat.wav"], "CFilter");
    EXPECT_EQ(firstSlot["Snare.wav"], "");
    // The groove fades in and ducks, the percussion swells and fades; the crash track is level.
    EXPECT_GE(info["tracks"][0]["envelopePoints"].Int(), 2);
    EXPECT_GE(info["tracks"][1]["envelopePoints"].Int(), 2);
    EXPECT_EQ(info["tracks"][2]["envelopePoints"].Int(), 0);
}

TEST_F(CliInfoTest, NamesWithQuotesControlCharactersAndAccentsSurviveAsJson)
{
    // Names with everything JSON must escape, in a song that carries its audio so that it opens
    // without a library.
    const std::string fileName = "Snare \"tight\" \\ back\tslash\x01 caf\xC3\xA9.wav";
    const std::string folder = "My \"Kits\"/";
    const std::string patternName = "Verse \"1\"\nchorus";
    const std::filesystem::path path = Scratch("names.brixPulse2");
    {
        CSoundLibrary library(nullptr, m_scratch);
        CSong song;
        CSampleBuffer frames;
        frames.Allocate(64);
        for (int32_t i = 0; i < 64; ++i)
            frames[i] = StereoFrame{static_cast<int16_t>(i * 100), static_cast<int16_t>(-i * 100)};
        song.GetSound(0)->SetSample(frames);
        song.GetSound(0)->SetSource(fileName, folder);
        song.GetPattern(0)->SetName(patternName);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, song, library);
        archive.Commit();
    }

    const Json info = Info({"info", path.string(), "--library", m_scratch.string()});
    EXPECT_EQ(info["drums"][0]["fileName"].String(), fileName);
    EXPECT_EQ(info["drums"][0]["folder"].String(), folder);
    EXPECT_TRUE(info["drums"][0]["found"].Bool());
    EXPECT_TRUE(info["drums"][0]["embedded"].Bool());
    EXPECT_EQ(info["patterns"][0]["name"].String(), patternName);
}

TEST_F(CliInfoTest, LibraryOptionReplacesTheDefaultRootAndIsTakenFromTheCurrentFolder)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    std::filesystem::create_directory(Scratch("empty"));

    // Without the default root the kit is nowhere to be found.
    const cli::RunResult missing = Run({"info", song, "--library", Scratch("empty").string()});
    EXPECT_EQ(missing.status, 3);
    EXPECT_NE(missing.err.find("Could not find desired file: Default Kit/Kick.wav"), std::string::npos)
        << missing.err;

    // A relative folder is the user's, not the program's: "kit" only exists here.
    std::filesystem::create_directory_symlink(cli::AppFolder() / "Sounds", Scratch("kit"));
    const cli::RunResult found = Run({"info", song, "--library", "empty", "--library=kit"}, m_scratch);
    EXPECT_EQ(found.status, 0) << found.err;
    const Json info = Json::Parse(found.out);
    EXPECT_TRUE(info["drums"][0]["found"].Bool());
}
TEST_F(CliInfoTest, ASampleThatCannotBeReadIsNamedWithItsMessage)
{
    // A song whose drum is found in the library, not carried in the song, and whose sample has
    // since been damaged.
    const std::filesystem::path sample = Scratch("Sounds") / "Kits" / "kick.wav";
    std::filesystem::create_directories(sample.parent_path());
    std::ofstream(sample) << "placeholder";
    const std::filesystem::path path = Scratch("damaged.brixPulse2");
    {
        CSoundLibrary library(nullptr, m_scratch);
        CSong song;
        CSampleBuffer frames;
        frames.Allocate(8);
        song.GetSound(0)->SetSample(frames);
        song.GetSound(0)->SetSource("kick.wav", "Kits/");
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, song, library);
        archive.Commit();
    }
    std::ofstream(sample) << "this is not a RIFF file";

    const cli::RunResult result = Run({"info", path.string(), "--library", Scratch("Sounds").string()});
    EXPECT_EQ(result.status, 3);
    const std::string expected =
        CWavFile::GetMessage(CWavFile::Return::ReadError) + "\n\n" + sample.string() + "\n";
    EXPECT_TRUE(result.err.ends_with(expected)) << result.err;
}
} // namespace
