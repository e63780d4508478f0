// A groove lifted from a played MIDI file: its slots hold the notes' timing and velocity against
// the straight grid, averaged over the bars, and applied to a straight pattern it plays the file's
// timing within a millisecond; `brixpulse groove extract` writes the same template to a file.

#include "CliTestSupport.h"
#include "MidiFileBytes.h"
#include "engine/CMidiFileReader.h"
#include "engine/CMidiGroove.h"
#include "song/CGrooveFile.h"
#include "song/GrooveSetting.h"
#include "song/RenderFixture.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
// Per sixteenth of a beat, how late it is played (ticks of 480 a quarter) and how hard.
constexpr int32_t kPlayedLate[4] = {0, 30, -8, 44};
constexpr int32_t kPlayedVelocity[4] = {120, 40, 100, 60}; // a mean of 80

// Four bars of sixteenths at 120 bpm in 4/4; odd bars play each note 4 ticks later than even
// ones, so the averages are the table's plus 2.
midibytes::Bytes PlayedSixteenths()
{
    midibytes::Track track;
    track.Tempo(0, 500000).Metre(0, 4, 2);
    for (int32_t bar = 0; bar < 4; ++bar)
    {
        for (int32_t n = 0; n < 16; ++n)
        {
            const int64_t tick = bar * 1920 + n * 120 + kPlayedLate[n % 4] + (bar % 2) * 4;
            track.NoteOn(tick, 9, 42, kPlayedVelocity[n % 4]).NoteOff(tick + 30, 9, 42);
        }
    }
    track.End(4 * 1920);
    return midibytes::File(1, 480, {track});
}
} // namespace

TEST(GrooveMidi, TheSlotsHoldThePlayedTimingAndVelocityAveragedOverTheBars)
{
    const midibytes::Bytes bytes = PlayedSixteenths();
    const GrooveTemplate t = CMidiGroove::Extract(
        CMidiFileReader::Read(bytes.data(), bytes.size(), "played.mid"), GrooveTemplate::kCoarse, "played");
    ASSERT_TRUE(t.IsValid());
    for (int32_t slot = 0; slot < 16; ++slot)
    {
        SCOPED_TRACE(slot);
        // 480 ticks a quarter are 960 a beat in the template: twice the file's ticks.
        EXPECT_EQ(t.places[static_cast<size_t>(slot)].timing, 2 * (kPlayedLate[slot % 4] + 2));
        EXPECT_EQ(t.places[static_cast<size_t>(slot)].velocity, kPlayedVelocity[slot % 4] * 100 / 80);
    }
}

TEST(GrooveMidi, AppliedToAStraightPatternItPlaysTheFilesTimingWithinAMillisecond)
{
    using namespace rendertest;
    const midibytes::Bytes bytes = PlayedSixteenths();
    auto song = EmptySong();
    AddDrum(*song, ConstantSample(1, 8000, 8000));
    CPattern* pattern = song->GetPattern(0);
    song->GetTrack(0)->SetPattern(0, pattern);
    song->RebuildPlayOrder();
    for (int32_t leaf = 0; leaf < 64; leaf += 4)
        Hit(*pattern, 0, leaf);
    GrooveSetting g;
    g.templateIndex = song->AddGrooveTemplate(CMidiGroove::Extract(
        CMidiFileReader::Read(bytes.data(), bytes.size(), "played.mid"), GrooveTemplate::kCoarse, "played"));
    g.velocityAmount = 0;
    song->SetGroove(g);
    const std::vector<StereoFrame> frames = RenderBar(*song, 0);
    std::vector<int32_t> clicks;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i].left != 0)
            clicks.push_back(static_cast<int32_t>(i));
    }
    ASSERT_EQ(clicks.size(), 16u);
    for (int32_t n = 0; n < 16; ++n)
    {
        // The file's average place: a tick of 480 a quarter is 22050 / 480 frames at 120 bpm.
        const double played = (n * 120 + kPlayedLate[n % 4] + 2) * 22050.0 / 480;
        EXPECT_NEAR(clicks[static_cast<size_t>(n)], played, 44.1) << n;
    }
}

namespace
{
class CliGrooveTest : public cli::CliTest
{
};
} // namespace

TEST_F(CliGrooveTest, ExtractWritesTheTemplateNamedAfterItsFile)
{
    const midibytes::Bytes bytes = PlayedSixteenths();
    const std::filesystem::path midi = Scratch("played.mid");
    std::ofstream(midi, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const cli::RunResult result = Run(
        {"groove", "extract", midi.string(), "-o", Scratch("Late Hats.brixGroove").string(), "--grid", "48"});
    ASSERT_EQ(result.status, 0) << result.err;
    const GrooveTemplate written = CGrooveFile::Load(Scratch("Late Hats.brixGroove"));
    EXPECT_EQ(written, CMidiGroove::Extract(CMidiFileReader::Read(bytes.data(), bytes.size(), "x"),
                                            GrooveTemplate::kFine, "Late Hats"));

    const std::filesystem::path damaged = Scratch("damaged.mid");
    std::ofstream(damaged, std::ios::binary) << "MThd";
    const cli::RunResult unreadable =
        Run({"groove", "extract", damaged.string(), "-o", Scratch("x.brixGroove").string()});
    EXPECT_EQ(unreadable.status, 3);
    EXPECT_NE(unreadable.err.find("damaged.mid"), std::string::npos) << unreadable.err;
    EXPECT_FALSE(std::filesystem::exists(Scratch("x.brixGroove")));

    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"groove", "extract", midi.string()},
             {"groove", midi.string(), "-o", "y.brixGroove"},
             {"groove", "extract", midi.string(), "-o", "y.brixGroove", "--grid", "32"},
         })
    {
        const cli::RunResult usage = Run(wrong);
        EXPECT_EQ(usage.status, 2) << usage.err;
    }
}
