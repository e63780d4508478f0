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
