// A stretch drum keeps one prepared version per tempo it plays at. A song with a tempo of its own
// in every bar keeps them within the song's budget, dropping the least recently used, and a
// version dropped and built again sounds exactly as before.

#include "RenderFixture.h"
#include "sound/CVersionBudget.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace rendertest;

namespace
{
bool SameFrames(const std::vector<StereoFrame>& a, const std::vector<StereoFrame>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](StereoFrame x, StereoFrame y) { return x.left == y.left && x.right == y.right; });
}
} // namespace

TEST(VersionBudget, ATempoPerBarStaysWithinTheBudgetAndSoundsTheSameWhenRebuilt)
{
    constexpr int32_t kBars = 500;
    constexpr int32_t kDrums = 4;
    constexpr int64_t kLimit = int64_t{256} << 10;
    auto song = EmptySong();
    song->GetVersionBudget().SetLimit(kLimit);
    CPattern* pattern = song->GetPattern(0);
    for (int32_t drum = 0; drum < kDrums; ++drum)
    {
        CSampleBuffer sample;
        sample.Allocate(500);
        for (int32_t i = 0; i < 500; ++i)
            sample[i] = {static_cast<int16_t>(100 * drum + i), static_cast<int16_t>(-i)};
        AddDrum(*song, std::move(sample), "drum" + std::to_string(drum) + ".wav")->SetStretch(16, 0, 16);
        Hit(*pattern, drum, drum * 4);
    }
    // Fast tempos keep each version small, so that the test is quick even without a budget.
    for (int32_t bar = 0; bar < kBars; ++bar)
    {
        song->GetTrack(0)->SetPattern(bar, pattern);
        song->GetTempoChange(bar)->SetTempo(5000 + bar);
        song->GetTempoChange(bar)->SetBeatsPerBar(4);
    }

    std::vector<std::vector<StereoFrame>> first;
    for (int32_t bar = 0; bar < kBars; ++bar)
    {
        first.push_back(RenderBar(*song, bar));
        ASSERT_LE(song->GetVersionBudget().GetUsed(), kLimit) << "bar " << bar;
    }
    // By now every version of the first bars has been dropped and is built again.
    for (int32_t bar = 0; bar < kBars; ++bar)
        ASSERT_TRUE(SameFrames(RenderBar(*song, bar), first[static_cast<size_t>(bar)])) << "bar " << bar;
    EXPECT_GT(song->GetVersionBudget().GetUsed(), 0);
}

namespace
{
// Mixes a bar window by window, as the writer and playback do.
void RenderBarInBlocks(CSong& song, int32_t bar, int32_t blockFrames)
{
    const SongPosition p = PositionOfBar(song, bar);
    const int32_t length = p.beatsPerBar * CSong::kFramesPerMinute / p.tempo;
    CSampleBuffer out;
    out.Allocate(blockFrames);
    for (int32_t offset = 0; offset < length; offset += blockFrames)
        song.MixBarBlock(out, 0, p, offset, std::min(blockFrames, length - offset), {});
}

uint64_t SongBuildsOnUse(const CSong& song)
{
    uint64_t builds = 0;
    for (const auto& sound : song.GetSounds())
        builds += sound->GetBuildsOnUse();
    return builds;
}
} // namespace

TEST(VersionBudget, VersionsABarNeedsStayWhileItIsMixedEvenPastTheLimit)
{
    // Four drums whose versions at one tempo are together four times the limit: the bar is mixed
    // in many blocks, and none of them may drop a version that the next one needs.
    constexpr int32_t kTempos[] = {600, 601};
    auto song = EmptySong();
    CPattern* pattern = song->GetPattern(0);
    pattern->SetBeatsPerBar(1);
    for (int32_t drum = 0; drum < 4; ++drum)
    {
        AddDrum(*song, ConstantSample(500, 100, 100), "drum" + std::to_string(drum) + ".wav")
            ->SetStretch(64, 0, 64);
        Hit(*pattern, drum, drum * 4);
    }
    for (int32_t bar = 0; bar < 2; ++bar)
    {
        song->GetTrack(0)->SetPattern(bar, pattern);
        song->GetTempoChange(bar)->SetTempo(kTempos[bar]);
        song->GetTempoChange(bar)->SetBeatsPerBar(1);
    }
    // 16 beats stretched at tempo 600: 70560 frames in each of the two stages.
    constexpr int64_t kVersionBytes = int64_t{2} * 70560 * 4;
    song->GetVersionBudget().SetLimit(kVersionBytes);

    RenderBarInBlocks(*song, 0, 256);
    EXPECT_EQ(SongBuildsOnUse(*song), 4u);
    EXPECT_EQ(song->GetVersionBudget().GetUsed(), 4 * kVersionBytes);

    // The next tempo's bar needs none of the first four: they go as its own come in.
    RenderBarInBlocks(*song, 1, 256);
    EXPECT_EQ(SongBuildsOnUse(*song), 8u);
    for (const auto& sound : song->GetSounds())
    {
        for (const CSound::VersionUse& use : sound->GetVersionUses())
            EXPECT_EQ(use.tempoKey, kTempos[1]);
    }
}
