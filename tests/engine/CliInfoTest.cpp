/*
 * Checks the JSON that the info command prints about a song, and the errors it gives when samples
 * are missing or damaged. Demo songs are compared with what the core makes of the same file in
 * this process, or with values written out by hand. Other tests build a song in memory, write it
 * to a scratch file through an archive that must be committed, and then run the command on that
 * file. The library tests share one song whose two samples live in different folders, to show the
 * order in which folders are searched.
 */
#include "CliTestSupport.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTrack.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/HitExpression.h"
#include "song/RenderFixture.h"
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
    // Runs the command and parses its output. The check is an EXPECT because gtest's ASSERT macros
    // return without a value and so do not compile in a function that returns one; parsing
    // therefore goes ahead even after a failed status.
    Json Info(const std::vector<std::string>& arguments)
    {
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return Json::Parse(result.out);
    }
};

// Adds a demo title as parameter to the common fixture, so that each demo is reported as a test of
// its own.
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

    // The same song is opened directly through the core, with the program's own library, to get
    // the values that the command's output must match.
    CSoundLibrary library(nullptr, cli::AppFolder());
    CBrixPulseDoc document(library, {});
    // The optional holds a value only when opening failed, so an empty one means success.
    ASSERT_FALSE(document.OnOpenDocument(song.string()).has_value());
    CSong& expected = document.GetSong();
    // Held until the test ends, since the song's play order, selection and tracks are read from
    // here on. The play order is rebuilt first, so that the comparison does not use a stale one.
    CSynchLock lock(expected.GetLock());
    expected.RebuildPlayOrder();

    const std::vector<SongPosition> order = expected.GetPlayOrder();
    // An ASSERT, because the loop below indexes the JSON list by the size of the core's list.
    ASSERT_EQ(info["playOrder"].Items().size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        const Json& entry = info["playOrder"][i];
        EXPECT_EQ(entry["step"].Int(), order[i].step);
        // Numbered from 1, as the arranger shows them.
        EXPECT_EQ(entry["bar"].Int(), order[i].bar + 1);
        EXPECT_EQ(entry["pass"].Int(), order[i].pass);
        EXPECT_EQ(entry["tempo"].Int(), order[i].tempo);
        EXPECT_EQ(entry["beatsPerBar"].Int(), order[i].beatsPerBar);
    }
    EXPECT_EQ(info["selectionLengthInFrames"].Int(), expected.GetSelectionLengthInSamples());
    // The first and the last selected bar, from 1; the model's end is the bar after the last.
    EXPECT_EQ(info["selection"]["startBar"].Int(), expected.GetSelectionStartBar() + 1);
    // No + 1 here: the model's end is exclusive and counts from 0, which equals an inclusive end
    // counted from 1. A selection of the first four bars is 0 to 4 in the model and 1 to 4 in the
    // JSON.
    EXPECT_EQ(info["selection"]["endBar"].Int(), expected.GetSelectionEndBar());
    EXPECT_EQ(info["selection"]["start"]["bar"].Int(), expected.GetSelectionStartBar() + 1);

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
            // A bar without a pattern is a null pointer in the track and must be null in the JSON,
            // so that the positions of later bars do not shift. A filled bar is given as the index
            // of its pattern.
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
                             // gtest accepts only letters, digits and underscores in a parameter's
                             // name, so the spaces go: "Triplet Journey" becomes "TripletJourney".
                             std::string name = info.param;
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(CliInfoTest, TripletJourneyRepeatsNestedSectionsAndChangesTempoAndMetre)
{
    const Json info = Info({"info", cli::DemoSong("Triplet Journey").string()});
    struct Visit
    {
        // pass counts from 0 how often the bar has already been played in the whole order, not
        // within the inner repeat. Bar 3 sounds four times, twice in each of the two outer passes,
        // and so gets 0, 1, 2 and 3.
        int64_t bar, pass, tempo, beats;
    };
    // Bars 2-5 twice, bars 3-4 twice inside each pass, then the waltz at 132 in 3/4 (bars 6-9)
    // and the ending back at 92 in 4/4: bars as the arranger numbers them, from 1.
    const std::vector<Visit> expected = {
        {1, 0, 92, 4}, {2, 0, 92, 4},  {3, 0, 92, 4},  {4, 0, 92, 4},  {3, 1, 92, 4},  {4, 1, 92, 4},
        {5, 0, 92, 4}, {2, 1, 92, 4},  {3, 2, 92, 4},  {4, 2, 92, 4},  {3, 3, 92, 4},  {4, 3, 92, 4},
        {5, 1, 92, 4}, {6, 0, 132, 3}, {7, 0, 132, 3}, {8, 0, 132, 3}, {9, 0, 132, 3}, {10, 0, 92, 4},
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
        // The constant is frames per minute, 60 x 44100. The division rounds down for each bar
        // before the sum is taken: a 4/4 bar at 92 is 10584000 / 92 = 115043 frames, and a 3/4 bar
        // at 132 is 7938000 / 132 = 60136. Dividing a grand total once would give a different
        // count.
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
    // Keyed by file name, so the checks below do not depend on the order of the drums. A null slot
    // is stored as an empty string, which is what the snare without an effect is expected to have.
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
        // The block ends the life of the archive, song and library before the command opens the
        // file. The library is rooted in the scratch folder, which has no such sample, so the
        // writer puts the audio into the song.
        CSoundLibrary library(nullptr, m_scratch);
        CSong song;
        CSampleBuffer frames;
        frames.Allocate(64);
        // A ramp with opposite signs left and right. The largest value is 63 * 100 = 6300, well
        // within 16 bits.
        for (int32_t i = 0; i < 64; ++i)
            frames[i] = StereoFrame{static_cast<int16_t>(i * 100), static_cast<int16_t>(-i * 100)};
        song.GetSound(0)->SetSample(frames);
        song.GetSound(0)->SetSource(fileName, folder);
        song.GetPattern(0)->SetName(patternName);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, song, library);
        archive.Commit();
    }

    // The library option points at a folder without the sample, so a drum that is found here must
    // have come from the audio in the song.
    const Json info = Info({"info", path.string(), "--library", m_scratch.string()});
    EXPECT_EQ(info["drums"][0]["fileName"].String(), fileName);
    EXPECT_EQ(info["drums"][0]["folder"].String(), folder);
    EXPECT_TRUE(info["drums"][0]["found"].Bool());
    EXPECT_TRUE(info["drums"][0]["embedded"].Bool());
    EXPECT_EQ(info["patterns"][0]["name"].String(), patternName);
}

// A song that plays the default kit's kick and a sample of the user's own: the case where a
// library that replaced the default one could not open the song at all.
class CliInfoLibraryTest : public CliInfoTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so that its preparation is done before Scratch is used.
        CliInfoTest::SetUp();
        // Any readable sample will do; the default kit has some.
        std::filesystem::create_directories(Scratch("own") / "Mine");
        // copy_file does not create folders, hence the call before it. The new name and folder
        // matter: the default library has no Mine/hit.wav, so only the user's folder can supply
        // it.
        std::filesystem::copy_file(cli::AppFolder() / "Sounds" / "Default Kit" / "Clap.wav",
                                   Scratch("own") / "Mine" / "hit.wav");
        m_song = Scratch("both.brixPulse2");
        CSong song;
        song.GetSound(0)->SetSource("Kick.wav", "Default Kit/");
        song.AddSound()->SetSource("hit.wav", "Mine/");
        // The drum order decides which sample a failed search names: the kick comes first, then
        // hit.wav. The writer is told that each sample is in a library, so it has no reason to
        // carry one.
        CArchiveWriter archive(m_song);
        // Nothing embedded: the song finds both samples in the library or not at all.
        CSongWriter::Write(
            archive, song, [](const std::string&, const std::string&) { return true; }, false);
        archive.Commit();
    }

    // The song written by SetUp, which both library tests pass to the info command.
    std::filesystem::path m_song;
};

TEST_F(CliInfoLibraryTest, LibraryFoldersAreSearchedBeforeTheDefaultLibrary)
{
    // A relative folder is the user's, not the program's: "own" only exists here.
    for (const std::vector<std::string>& library :
         {std::vector<std::string>{"--library", Scratch("own").string()},
          {"--library=own"},
          {"--library", "nothing-here", "--library", "own"}})
    {
        // The rows cover both spellings of the option and a folder that does not exist, which must
        // be passed over without an error. In each row the kick still comes from the default
        // library, as "own" holds only the Mine folder.
        std::vector<std::string> arguments{"info", m_song.string()};
        arguments.insert(arguments.end(), library.begin(), library.end());
        // The second argument makes the scratch folder the working folder of the command. Run from
        // elsewhere, the rows with the relative "own" would not find hit.wav.
        const cli::RunResult result = Run(arguments, m_scratch);
        ASSERT_EQ(result.status, 0) << library.back() << "\n" << result.err;
        const Json info = Json::Parse(result.out);
        EXPECT_TRUE(info["drums"][0]["found"].Bool()) << library.back();
        EXPECT_TRUE(info["drums"][1]["found"].Bool()) << library.back();
    }

    // A folder given holds a kick of the same name that cannot be read: being searched first, it
    // is the one the song gets, and the failure names it.
    const std::filesystem::path shadow = Scratch("shadow") / "Default Kit" / "Kick.wav";
    std::filesystem::create_directories(shadow.parent_path());
    std::ofstream(shadow) << "not a RIFF file";
    // The default library has a good kick, and hit.wav is in "own", so the damaged file is the
    // only reason to fail. The search stops at the first match and does not fall back to the next
    // folder when that match is unreadable.
    const cli::RunResult shadowed = Run({"info", m_song.string(), "--library", Scratch("shadow").string(),
                                         "--library", Scratch("own").string()});
    EXPECT_EQ(shadowed.status, 3);
    EXPECT_NE(shadowed.err.find(shadow.string()), std::string::npos) << shadowed.err;
}

TEST_F(CliInfoLibraryTest, ASampleFoundNowhereNamesTheFoldersSearched)
{
    // The message prints each folder with a slash at its end, so these strings have one too and
    // serve both as option and as expected text.
    const std::string defaultRoot = (cli::AppFolder() / "Sounds").string() + "/";
    const std::string own = Scratch("own").string() + "/";
    const std::string empty = Scratch("empty").string() + "/";
    // The folder must exist but hold nothing, so that it appears among the folders searched
    // without supplying a sample.
    std::filesystem::create_directory(Scratch("empty"));
    struct Case
    {
        std::vector<std::string> library;
        const char* missing;
        std::vector<std::string> searched;
    };
    // With the default library in play the kick is found and hit.wav is the one missing; without
    // it the search already fails at the kick, even when "own" could supply hit.wav. Folders are
    // listed in the order given, with the default one last, and --no-default-library works before
    // or after the others.
    const std::vector<Case> cases = {
        {{}, "Mine/hit.wav", {defaultRoot}},
        {{"--library", empty}, "Mine/hit.wav", {empty, defaultRoot}},
        {{"--library", own, "--no-default-library"}, "Default Kit/Kick.wav", {own}},
        {{"--no-default-library", "--library", empty, "--library", own},
         "Default Kit/Kick.wav",
         {empty, own}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> arguments{"info", m_song.string()};
        arguments.insert(arguments.end(), c.library.begin(), c.library.end());
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 3) << c.missing;
        std::string expected = std::string("Could not find desired file: ") + c.missing + "\nSearched in:\n";
        for (const std::string& folder : c.searched)
            expected += "  " + folder + "\n";
        // Only the end of the message is compared, so text printed ahead of it does not matter.
        // The expected part must still close the output exactly, down to the last newline.
        EXPECT_TRUE(result.err.ends_with(expected)) << "expected the end\n"
                                                    << expected << "in\n"
                                                    << result.err;
    }
}

TEST_F(CliInfoTest, ASampleThatCannotBeReadIsNamedWithItsMessage)
{
    // A song whose drum is found in the library, not carried in the song, and whose sample has
    // since been damaged.
    const std::filesystem::path sample = Scratch("Sounds") / "Kits" / "kick.wav";
    std::filesystem::create_directories(sample.parent_path());
    // This is not audio, and need not be: for now the file only has to exist, so that the writer
    // sees the sample in the library and leaves it out of the song.
    std::ofstream(sample) << "placeholder";
    const std::filesystem::path path = Scratch("damaged.brixPulse2");
    {
        // The library is given the parent folder and looks in its Sounds folder, whereas the
        // --library option below names the Sounds folder itself. Both lead to the same kick.wav.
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
    // Opening the stream again empties the file first. This has to come after the commit, since
    // the test is about a sample that goes bad once the song is written.
    std::ofstream(sample) << "this is not a RIFF file";

    const cli::RunResult result = Run({"info", path.string(), "--library", Scratch("Sounds").string()});
    EXPECT_EQ(result.status, 3);
    // The text is taken from the core, so the test follows its wording and fixes only the layout:
    // message, blank line, full path of the sample.
    const std::string expected =
        CWavFile::GetMessage(CWavFile::Return::ReadError) + "\n\n" + sample.string() + "\n";
    EXPECT_TRUE(result.err.ends_with(expected)) << result.err;
}
TEST_F(CliInfoTest, DescribesEachDrumsMixAndShapingSettings)
{
    // Every setting away from its default, on drums that carry their audio.
    const std::filesystem::path path = Scratch("settings.brixPulse2");
    {
        CSoundLibrary library(nullptr, m_scratch);
        // A new song already has one drum, so the two AddSound calls below bring it to the three
        // that the test later counts.
        CSong song;
        CSampleBuffer frames;
        frames.Allocate(441);
        // Two drums to set and an unused one.
        song.AddSound();
        song.AddSound();
        for (int32_t d = 0; d < 2; ++d)
        {
            song.GetSound(d)->SetSample(frames);
            song.GetSound(d)->SetSource(d == 0 ? "first.wav" : "second.wav", "Kit/");
        }
        CSound& first = *song.GetSound(0);
        // The numbers on this drum all differ, so a setting printed under another one's key shows
        // up as a failure.
        first.SetVolume(201);
        first.SetAccent(299);
        first.SetPan(37);
        first.SetMuted(true);
        first.SetReversed(true);
        // Start 10 and length 400 end at frame 410, inside the 441 frames of the sample, so the
        // values can come back unchanged.
        first.SetTrim(10, 400, 5, 6);
        // A negative pitch also checks that the sign reaches the JSON.
        first.SetTuning(-30);
        // Stretch is never on together with trim or tuning, so it has a drum of its own.
        song.GetSound(1)->SetStretch(8, 2, 5);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, song, library, true);
        archive.Commit();
    }

    const cli::RunResult asked = Run({"info", path.string(), "--json"});
    ASSERT_EQ(asked.status, 0) << asked.err;
    // The two outputs must be equal to the last character, since JSON is what the command prints
    // anyway.
    EXPECT_EQ(asked.out, Run({"info", path.string()}).out) << "--json changes nothing";
    const Json info = Json::Parse(asked.out);
    const Json& first = info["drums"][0];
    const Json& second = info["drums"][1];
    ASSERT_EQ(info["drums"].Items().size(), 3u);
    const Json& empty = info["drums"][2];
    EXPECT_EQ(first["name"].String(), "first");
    struct Number
    {
        // A reference into the parsed document, which therefore has to outlive the table.
        const Json& drum;
        // The path from the drum down to the value: {"trim", "startFrame"} means
        // drum["trim"]["startFrame"].
        std::vector<const char*> keys;
        int64_t expected;
    };
    const std::vector<Number> numbers = {
        {first, {"volume"}, 201},
        {first, {"accent"}, 299},
        {first, {"pan"}, 37},
        {first, {"trim", "startFrame"}, 10},
        {first, {"trim", "lengthFrames"}, 400},
        {first, {"trim", "fadeInFrames"}, 5},
        {first, {"trim", "fadeOutFrames"}, 6},
        {first, {"tuning", "pitch"}, -30},
        {second, {"stretch", "lengthSixteenths"}, 8},
        {second, {"stretch", "startSixteenths"}, 2},
        {second, {"stretch", "outputSixteenths"}, 5},
        {empty, {"volume"}, CSound::kDefaultVolume},
        {empty, {"accent"}, CSound::kDefaultAccent},
        {empty, {"pan"}, CSound::kDefaultPan},
        {empty, {"stretch", "lengthSixteenths"}, CSound::kDefaultStretchLength},
    };
    for (const Number& n : numbers)
    {
        // A pointer, because it moves one level down with each key, which a reference cannot do.
        // For {"tuning", "pitch"} it goes from the drum to the tuning object and then to the
        // number.
        const Json* value = &n.drum;
        for (const char* key : n.keys)
            value = &(*value)[key];
        EXPECT_EQ(value->Int(), n.expected) << n.keys.back();
    }
    struct Flag
    {
        const Json& drum;
        std::vector<const char*> keys;
        bool expected;
    };
    // SetTrim and SetTuning were called without a separate switch, so their "on" flags follow from
    // the settings themselves. The second drum shows the opposite case, stretch on with the other
    // two off.
    const std::vector<Flag> flags = {
        {first, {"muted"}, true},        {first, {"reversed"}, true},       {first, {"trim", "on"}, true},
        {first, {"tuning", "on"}, true}, {first, {"stretch", "on"}, false}, {second, {"stretch", "on"}, true},
        {second, {"trim", "on"}, false}, {second, {"tuning", "on"}, false}, {second, {"muted"}, false},
        {second, {"reversed"}, false},   {empty, {"muted"}, false},
    };
    for (const Flag& f : flags)
    {
        const Json* value = &f.drum;
        for (const char* key : f.keys)
            value = &(*value)[key];
        // Both ends of the path are printed, since the last key alone would be "on" for trim,
        // tuning and stretch alike.
        EXPECT_EQ(value->Bool(), f.expected) << f.keys.front() << " " << f.keys.back();
    }
}

TEST_F(CliInfoTest, ListsTheChanceSeedAndEachPatternsHitsThatPlayOtherwiseThanPlain)
{
    const std::filesystem::path path = Scratch("expression.brixPulse2");
    {
        using namespace rendertest;
        CSoundLibrary library(nullptr, m_scratch);
        auto song = EmptySong();
        song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
        // The second pattern stays empty: it must be listed with an empty list of hits and not be
        // left out.
        song->AddPattern();
        AddDrum(*song, ConstantSample(10, 800, 800), "Kick.wav");
        AddDrum(*song, ConstantSample(10, 800, 800), "Snare.wav");
        CPattern& pattern = *song->GetPattern(0);
        // Plain hits, accented or not, are no expression and are not listed.
        Hit(pattern, 0, 0);
        Hit(pattern, 0, 40, true);

        HitExpression soft;
        soft.velocity = 60;
        soft.offset = -12;
        // An expression and an accent together: the accent is reported beside the velocity and
        // does not replace it.
        Hit(pattern, 0, 20, true)->SetExpression(soft);

        // Sets the fields that the soft hit leaves alone, so between them the two hits cover each
        // field of the expression.
        HitExpression busy;
        busy.chance = 30;
        busy.ratchet = 3;
        busy.shape = HitExpression::RatchetShape::Rising;
        busy.flamMs = 20;
        busy.grace = 40;
        Hit(pattern, 1, 6)->SetExpression(busy);

        // The third beat's first two sixteenths become three triplets of four leaves each: the
        // second triplet starts a sixth of a beat in, its second leaf a 24th after that, and
        // 32 + 4 leaves come before its first.
        CBeat* third = pattern.GetLine(1)->GetRoot()->GetChild(2);
        // After this call the beat's children are the three triplets followed by its remaining
        // sixteenths, so GetChild(1) below is the second triplet and no longer the second
        // sixteenth.
        third->MakeTriplet(third->GetChild(0));
        HitExpression late;
        late.offset = 48;
        CBeat* tripletLeaf = third->GetChild(1)->GetChild(1);
        tripletLeaf->SetHit(1);
        tripletLeaf->SetExpression(late);

        // Above 2147483647, the largest signed 32-bit number, but within the unsigned range: a
        // seed that passed through a signed 32-bit integer would come out negative.
        song->SetChanceSeed(4000000000u);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, *song, library);
        archive.Commit();
    }

    const Json info = Info({"info", path.string()});
    EXPECT_EQ(info["chanceSeed"].Int(), 4000000000);
    ASSERT_EQ(info["patterns"].Items().size(), 2u);
    EXPECT_TRUE(info["patterns"][1]["hits"].Items().empty());
    const Json& hits = info["patterns"][0]["hits"];
    // Five hits were placed, but the two plain ones are left out, so three remain.
    ASSERT_EQ(hits.Items().size(), 3u);

    struct Expected
    {
        int64_t drum;
        const char* drumName;
        int64_t leaf;
        const char* beat;
        bool accent;
        int64_t velocity, offset, chance, ratchet;
        const char* shape;
        int64_t flamMs, grace;
    };
    // Listed by drum, then by leaf. A plain beat has 16 leaves: leaf 20 is 4 into the second beat,
    // so 2+1/4, and leaf 6 is 6/16 of the first, so 1+3/8. The triplet leaf lies 1/6 + 1/24 = 5/24
    // into the third beat, and its number is 32 + 4 + 1 = 37. Fields that were not set show their
    // defaults.
    const Expected expected[] = {
        {0, "Kick", 20, "2+1/4", true, 60, -12, 100, 1, "flat", 0, HitExpression::kDefaultGrace},
        {1, "Snare", 6, "1+3/8", false, 100, 0, 30, 3, "rising", 20, 40},
        {1, "Snare", 37, "3+5/24", false, 100, 48, 100, 1, "flat", 0, HitExpression::kDefaultGrace},
    };
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(i);
        const Json& hit = hits[i];
        const Expected& e = expected[i];
        EXPECT_EQ(hit["drum"].Int(), e.drum);
        EXPECT_EQ(hit["drumName"].String(), e.drumName);
        EXPECT_EQ(hit["leaf"].Int(), e.leaf);
        EXPECT_EQ(hit["beat"].String(), e.beat);
        EXPECT_EQ(hit["accent"].Bool(), e.accent);
        EXPECT_EQ(hit["velocity"].Int(), e.velocity);
        EXPECT_EQ(hit["offset"].Int(), e.offset);
        EXPECT_EQ(hit["chance"].Int(), e.chance);
        EXPECT_EQ(hit["ratchet"].Int(), e.ratchet);
        EXPECT_EQ(hit["shape"].String(), e.shape);
        EXPECT_EQ(hit["flamMs"].Int(), e.flamMs);
        EXPECT_EQ(hit["grace"].Int(), e.grace);
    }
}

TEST_F(CliInfoTest, EachPatternsGrooveIsTheSongsOrItsOwn)
{
    const std::filesystem::path path = Scratch("groove.brixPulse2");
    {
        using namespace rendertest;
        CSoundLibrary library(nullptr, m_scratch);
        auto song = EmptySong();
        song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
        CPattern* own = song->AddPattern();
        AddDrum(*song, ConstantSample(10, 800, 800), "Kick.wav");
        GrooveSetting songGroove;
        // Swing is kept in tenths of a percent and printed with one decimal: 580 becomes "58.0"
        // and 667 becomes "66.7".
        songGroove.swing = 580;
        song->SetGroove(songGroove);
        GrooveSetting ownGroove;
        ownGroove.swing = 667;
        ownGroove.grid = GrooveSetting::Grid::Eighths;
        // A groove refers to its template by index in the song, so the template has to be added
        // first to get that index.
        ownGroove.templateIndex = song->AddGrooveTemplate(GrooveTemplate::Shipped().at(1));
        ownGroove.timingAmount = 40;
        // Zero is a setting like the others and must be printed as 0, not left out.
        ownGroove.velocityAmount = 0;
        ownGroove.humaniseMs = 12;
        ownGroove.humaniseVelocity = 3;
        // Only the second pattern gets a groove of its own. The first has none, so the command
        // must report the song's values for it and say that it follows the song.
        own->SetOwnGroove(ownGroove);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, *song, library);
        archive.Commit();
    }
    const Json info = Info({"info", path.string()});
    ASSERT_EQ(info["patterns"].Items().size(), 2u);
    const Json& follows = info["patterns"][0]["groove"];
    EXPECT_EQ(follows["follows"].String(), "song");
    EXPECT_EQ(follows["swing"].String(), "58.0");
    // The song's groove leaves grid and template as they were, which gives sixteenths and a null
    // template. The pattern's own groove sets both.
    EXPECT_EQ(follows["grid"].String(), "16");
    EXPECT_TRUE(follows["template"].IsNull());
    const Json& own = info["patterns"][1]["groove"];
    EXPECT_EQ(own["follows"].String(), "own");
    EXPECT_EQ(own["swing"].String(), "66.7");
    EXPECT_EQ(own["grid"].String(), "8");
    EXPECT_EQ(own["template"].String(), GrooveTemplate::Shipped().at(1).name);
    EXPECT_EQ(own["timingAmount"].Int(), 40);
    EXPECT_EQ(own["velocityAmount"].Int(), 0);
    EXPECT_EQ(own["humaniseMs"].Int(), 12);
    EXPECT_EQ(own["humaniseVelocity"].Int(), 3);
}
} // namespace
