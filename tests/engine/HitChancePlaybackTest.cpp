// Hits left to chance, played live round after round of a looped selection, sound exactly as the
// copies of a file written with that many copies: round k is copy k.

#include "PlaybackTestSupport.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
// Serves both as the number of copies in the file and as the number of rounds to be heard.
constexpr int32_t kChanceRounds = 3;

// Two bars of sixteen hits at even chance, ringing across the bar lines and round the loop.
std::unique_ptr<CSong> MakeChanceSong()
{
    auto song = MakeSong(2, 600, 4);
    GiveDrumASample(*song, 1500);
    CPattern* pattern = song->GetPattern(0);
    pattern->EnsureLines();
    HitExpression even;
    even.chance = 50;
    even.velocity = 90;
    for (int32_t beat = 0; beat < 4; ++beat)
    {
        CBeat* quarter = pattern->GetLine(0)->GetRoot()->GetChild(beat);
        for (int32_t sixteenth = 0; sixteenth < 4; ++sixteenth)
        {
            // The first leaf of a sixteenth lies on the sixteenth itself; the others stay empty,
            // which gives 4 * 4 = 16 hits.
            CBeat* leaf = quarter->GetChild(sixteenth)->GetChild(0);
            leaf->SetHit(1);
            leaf->SetExpression(even);
        }
    }
    // A fixed seed makes the draws repeatable, so the check that the first two rounds differ
    // cannot fail by bad luck on some runs.
    song->SetChanceSeed(0xD1CEu);
    song->SetLoop(1);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(2);
    song->RebuildPlayOrder();
    return song;
}

// Writes the copies to one file and reads it back as left and right samples in turn, the layout of
// the output log. After a failed read the result is empty or wrong, and the caller's check of the
// round length stops the test.
std::vector<int16_t> WrittenCopies(CSong& song, const fixtures::TempDir& dir)
{
    const std::string path = dir.File("copies.wav");
    CSongAudioWriter::WriteAudioFile(song,
                                     {path, kChanceRounds, WriteRequest::kSingleFile, WriteRequest::kWav});
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(path, frames), CWavFile::Return::Success);
    std::vector<int16_t> audio;
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
    {
        audio.push_back(frames[i].left);
        audio.push_back(frames[i].right);
    }
    return audio;
}
} // namespace

TEST(HitChancePlayback, EachRoundOfALoopPlaysAsTheCopyOfAFileWithCopies)
{
    auto song = MakeChanceSong();
    fixtures::TempDir dir;
    const std::vector<int16_t> written = WrittenCopies(*song, dir);
    const size_t roundSamples = written.size() / kChanceRounds;
    // Two bars of two samples a frame. The file must hold the rounds and no tail behind them, or
    // dividing by the number of rounds would not land on the round lines.
    ASSERT_EQ(roundSamples, static_cast<size_t>(2 * 2 * CPlayback::GetBarLength(song->GetPlayOrder()[0])));
    // The rounds differ from each other, or the test could not tell them apart.
    EXPECT_FALSE(std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(roundSamples),
                            written.begin() + static_cast<std::ptrdiff_t>(roundSamples)));

    const PlaybackMode modes[] = {{}, {LatencyMode::Low, 256}};
    for (const PlaybackMode& mode : modes)
    {
        SCOPED_TRACE(mode.latency == LatencyMode::Low ? "low latency" : "standard");
        COutputLog log;
        CSimulatedClock clock;
        CPlayback playback(
            *song,
            [&] {
                return std::make_unique<CFakeOutput>(clock, log, FakeFaults{}, FakeDevice{256, true});
            },
            nullptr, &clock, SimulatedOptions(mode));
        ASSERT_TRUE(playback.StartPlayback());
        // Low latency is counted in device blocks of 256 frames, rounded up; standard mode in its
        // own blocks, kBlocksPerBar for each of the 3 * 2 bars.
        const size_t blocks = mode.latency == LatencyMode::Low
                                  ? written.size() / 2 / 256 + 1
                                  : static_cast<size_t>(kChanceRounds * 2 * CPlayback::kBlocksPerBar);
        ASSERT_TRUE(log.WaitForBlocks(blocks));
        // Stopping first means that the log is read after playback has ended.
        playback.StopPlayback();
        const std::vector<int16_t> heard = log.Audio();
        ASSERT_GE(heard.size(), written.size());
        // One comparison over the whole length also covers the seams, where hits of one round ring
        // into the next.
        EXPECT_TRUE(std::equal(written.begin(), written.end(), heard.begin()));
    }
}
