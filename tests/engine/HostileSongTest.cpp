// Small song files built to cost as much as the format allows: repeats nested on three levels,
// tens of thousands of bars, the longest bar, a tempo per bar for stretch drums. Each must open,
// show info and render a bounded range in bounded time and memory (the figures are in
// bench/HostileSongBench.cpp); one that plays longer than 24 hours opens cut there, with a note.
//
// A bar at one beat per minute is hundreds of millions of frames, more than a whole-bar render
// holds; those songs are rendered here in short windows through MixBlock, as playback does.

#include "CliTestSupport.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CBrixPulseDoc.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"
#include "sound/CWavFile.h"
#include "support/HostileSongs.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using cli::Json;
using namespace hostile;

namespace
{
// A window of a bar and the value every frame of it must hold (both sides alike).
struct Window
{
    int64_t offset;
    int16_t expected;
};

struct HostileCase
{
    const char* name;
    std::function<void(CSong&)> build;
    bool cut;
    int32_t visits;              // the play order's length when the song opens
    std::string bars;            // rendered with `brixpulse render --bars`, when not empty
    std::vector<Window> windows; // otherwise, windows of the first visit mixed in the test
};

constexpr int32_t kLongestBar = 811 * CSong::kFramesPerMinute;

const std::vector<HostileCase>& Cases()
{
    static const std::vector<HostileCase> cases = {
        // 24 hours of two-second bars.
        {"NestedRepeatsOverOneBar", [](CSong& s) { NestedRepeats(s, 1); }, true, 43200, "", {}},
        {"NestedRepeatsOverTenBars", [](CSong& s) { NestedRepeats(s, 10); }, true, 43200, "", {}},
        {"NestedRepeatsOverAHundredBars", [](CSong& s) { NestedRepeats(s, 100); }, true, 43200, "", {}},
        {"FortyThousandCountsWithoutStarts", CountsWithoutStarts, false, 40000, "39999-40000", {}},
        {"TempoOneWith811Beats",
         [](CSong& s) { LongestBar(s, 1000, 0); },
         false,
         1,
         "",
         {{0, 100}, {kLongestBar / 2, 0}, {kLongestBar - 256, 0}}},
        {"TwoThousandTemposWithFourStretchDrums", TempoPerBarWithStretchDrums, false, 2000, "1-8", {}},
        // The four versions of the second bar (tempo 2) pass the budget together; each must be
        // built once, not once per block.
        {"SlowTemposWithLongStretchDrums", SlowTemposWithLongStretchDrums, false, 2000, "2-2", {}},
        {"ALineEndingPast2To31Frames",
         [](CSong& s) { LongestBar(s, 2'000'000, 811 * 16 - 1); },
         false,
         1,
         "",
         // The song loops, so the hit's long sound also rings into the start of its own bar.
         {{0, 100}, {kLongestBar / 2, 0}, {kLongestBar - 256, 100}}},
    };
    return cases;
}

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostileSongTest : public cli::CliTest, public ::testing::WithParamInterface<HostileCase>
{
};
} // namespace

TEST_P(HostileSongTest, OpensShowsInfoAndRendersABoundedRange)
{
    const HostileCase& c = GetParam();
    const std::filesystem::path path = Scratch("hostile.brixPulse2");
    {
        CSoundLibrary library(nullptr, m_scratch);
        CSong song;
        CSynchLock lock(song.GetLock());
        c.build(song);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, song, library);
        archive.Commit();
    }

    const cli::RunResult info = Run({"info", path.string(), "--library", m_scratch.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const Json json = Json::Parse(info.out);
    EXPECT_EQ(json["playOrderLength"].Int(), c.visits);
    EXPECT_EQ(json["playOrder"].Items().size(), static_cast<size_t>(std::min(c.visits, 1000)));
    EXPECT_EQ(json["playOrderCut"].Bool(), c.cut);
    EXPECT_EQ(info.err.find(CSong::kTooLongMessage) != std::string::npos, c.cut) << info.err;

    if (!c.bars.empty())
    {
        const std::filesystem::path out = Scratch("out.wav");
        const cli::RunResult render = Run({"render", path.string(), "-o", out.string(), "--bars", c.bars,
                                           "--library", m_scratch.string(), "--quiet"});
        ASSERT_EQ(render.status, 0) << render.err;
        EXPECT_GT(std::filesystem::file_size(out), 44u);
    }

    CSoundLibrary library(nullptr, m_scratch);
    CBrixPulseDoc document(library, {});
    ASSERT_FALSE(document.OnOpenDocument(path.string()).has_value());
    CSong& song = document.GetSong();
    CSynchLock lock(song.GetLock());
    const SongPosition first = song.GetSelectionStart();
    for (const Window& window : c.windows)
    {
        CSampleBuffer out;
        out.Allocate(256);
        song.MixBlock(out, 0, first, static_cast<int32_t>(window.offset), 256, {});
        for (int32_t i = 0; i < 256; ++i)
        {
            ASSERT_EQ(out[i].left, window.expected) << "window at " << window.offset << ", frame " << i;
            ASSERT_EQ(out[i].right, window.expected) << "window at " << window.offset << ", frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileSongTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

namespace
{
class HostileRangeTest : public cli::CliTest
{
protected:
    std::filesystem::path WriteSong(const std::function<void(CSong&)>& build)
    {
        const std::filesystem::path path = Scratch("cut.brixPulse2");
        CSoundLibrary library(nullptr, m_scratch);
        CSong song;
        CSynchLock lock(song.GetLock());
        build(song);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, song, library);
        archive.Commit();
        return path;
    }
};
} // namespace

TEST_F(HostileRangeTest, ARangePastACutIsAUsageErrorThatSaysWhereThePlayOrderEnds)
{
    // 43300 two-second bars: the play order is cut after bar 43200, at 24 hours, by the bars
    // themselves, not by any repeat.
    const std::filesystem::path path =
        WriteSong([](CSong& s) { s.GetTrack(0)->SetPattern(43299, s.GetPattern(0)); });
    const std::filesystem::path out = Scratch("past.wav");
    for (const char* verb : {"render", "play"})
    {
        SCOPED_TRACE(verb);
        std::vector<std::string> arguments = {verb,          path.string(), "--bars",
                                              "43250-43260", "--library",   m_scratch.string()};
        if (std::string(verb) == "render")
            arguments.insert(arguments.end(), {"-o", out.string()});
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(
            result.err.find("--bars 43250-43260 lies past the end of the song's play order, which is cut "
                            "after bar 43200"),
            std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(CSong::kTooManyBarsMessage), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(CSong::kTooLongMessage), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));

    // The last bars before the cut are still written.
    const cli::RunResult last = Run({"render", path.string(), "--bars", "43199-43250", "-o", out.string(),
                                     "--library", m_scratch.string(), "--quiet"});
    ASSERT_EQ(last.status, 0) << last.err;
    CSampleBuffer frames;
    ASSERT_EQ(CWavFile::ReadWav(out.string(), frames), CWavFile::Return::Success);
    EXPECT_EQ(frames.GetFrameCount(), 2 * 88200);
}
