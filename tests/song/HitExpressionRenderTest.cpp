// What a hit's expression does to the sound: a one-frame click shows each strike at its frame
// and level; windows of any size give the bar unbroken; chance is fixed by the seed and the visit.

#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/HitExpression.h"
#include "song/HitExpressionFixture.h"
#include "song/HitStrikes.h"
#include "song/RenderFixture.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace rendertest;
using Shape = HitExpression::RatchetShape;

// A click of one frame: 8000 on both sides, which a drum at default settings mixes as 1000.
struct ClickSong
{
    std::unique_ptr<CSong> song = EmptySong();
    CPattern* pattern = nullptr;

    ClickSong()
    {
        AddDrum(*song, ConstantSample(1, 8000, 8000));
        pattern = song->GetPattern(0);
        song->GetTrack(0)->SetPattern(0, pattern);
        song->GetTrack(0)->SetPattern(1, nullptr);
        song->RebuildPlayOrder();
    }
    CBeat* HitWith(int32_t leaf, const HitExpression& expression)
    {
        CBeat* beat = Hit(*pattern, 0, leaf);
        beat->SetExpression(expression);
        return beat;
    }
};

// The frames that sound, with their left value (the click is the same on both sides).
std::map<int32_t, int32_t> Struck(const std::vector<StereoFrame>& frames)
{
    std::map<int32_t, int32_t> struck;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i].left != 0 || frames[i].right != 0)
        {
            EXPECT_EQ(frames[i].left, frames[i].right) << "frame " << i;
            struck[static_cast<int32_t>(i)] = frames[i].left;
        }
    }
    return struck;
}

HitExpression Make(int32_t velocity = 100, int32_t offset = 0, int32_t ratchet = 1, Shape shape = Shape::Flat,
                   int32_t flamMs = 0, int32_t grace = 50)
{
    return MakeHitExpression(velocity, offset, HitExpression::kMaxChance, ratchet, shape, flamMs, grace);
}

struct StrikeCase
{
    const char* what;
    int32_t leaf;
    HitExpression expression;
    std::map<int32_t, int32_t> struck;
};

// Leaf 16 starts beat 1: frame 22050, a span of 1378 frames (a sixteenth's quarter at 120 bpm).
// Leaf 63 is the bar's last: frame 86821, span 1379; the bar ends at 88200.
const StrikeCase kStrikeCases[] = {
    {"plain", 16, Make(), {{22050, 1000}}},
    {"velocity 127 is about +4 dB", 16, Make(127), {{22050, 1562}}},
    {"velocity 64", 16, Make(64), {{22050, 437}}},
    {"velocity 1 rounds to silence at the default level", 16, Make(1), {}},
    {"offset plus 48 is half the span late", 16, Make(100, 48), {{22050 + 689, 1000}}},
    {"offset minus 48 is half the span early", 16, Make(100, -48), {{22050 - 689, 1000}}},
    {"offset plus 1 rounds toward zero", 16, Make(100, 1), {{22050 + 14, 1000}}},
    {"offset minus 1 rounds toward zero", 16, Make(100, -1), {{22050 - 14, 1000}}},
    {"offset before the bar's start is held at its first frame", 0, Make(100, -48), {{0, 1000}}},
    {"ratchet 3 flat", 16, Make(100, 0, 3), {{22050, 1000}, {22050 + 459, 1000}, {22050 + 918, 1000}}},
    {"ratchet 4 rising",
     16,
     Make(100, 0, 4, Shape::Rising),
     {{22050, 93}, {22050 + 344, 281}, {22050 + 689, 562}, {22050 + 1033, 1000}}},
    {"ratchet 2 falling", 16, Make(100, 0, 2, Shape::Falling), {{22050, 1000}, {22050 + 689, 281}}},
    {"ratchet moved late: strikes past the bar's end land on its last frame",
     63,
     Make(100, 48, 8),
     {{86821 + 689, 1000},
      {86821 + 172 + 689, 1000},
      {86821 + 344 + 689, 1000},
      {86821 + 517 + 689, 1000},
      {88199, 4000}}},
    {"flam 20 ms at half level", 16, Make(100, 0, 1, Shape::Flat, 20), {{22050 - 882, 281}, {22050, 1000}}},
    {"flam 5 ms at full level",
     16,
     Make(100, 0, 1, Shape::Flat, 5, 100),
     {{22050 - 220, 1000}, {22050, 1000}}},
    {"flam of the bar's first hit is held at its start", 0, Make(100, 0, 1, Shape::Flat, 60), {{0, 1281}}},
    {"flam before a rising ratchet takes the first strike's level",
     16,
     Make(100, 0, 2, Shape::Rising, 10, 100),
     {{22050 - 441, 281}, {22050, 281}, {22050 + 689, 1000}}},
};

class HitStrikeTable : public testing::TestWithParam<StrikeCase>
{
};
} // namespace

TEST_P(HitStrikeTable, StrikesFallWhereAndAsLoudAsTheExpressionSays)
{
    const StrikeCase& c = GetParam();
    ClickSong click;
    click.HitWith(c.leaf, c.expression);
    EXPECT_EQ(Struck(RenderBar(*click.song, 0)), c.struck);
}

INSTANTIATE_TEST_SUITE_P(Table, HitStrikeTable, testing::ValuesIn(kStrikeCases),
                         [](const testing::TestParamInfo<StrikeCase>& info)
                         {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(HitVelocity, TheLawRisesStepByStepWithUnityAt100)
{
    EXPECT_EQ(HitStrikes::VelocityFactor(100), HitStrikes::kUnityFactor);
    for (int32_t v = HitExpression::kMinVelocity; v < HitExpression::kMaxVelocity; ++v)
        EXPECT_LT(HitStrikes::VelocityFactor(v), HitStrikes::VelocityFactor(v + 1)) << v;
    // +4 dB and -40 dB, within a tenth of a dB: 10^(4/20) and 10^(-40/20) of unity.
    EXPECT_NEAR(HitStrikes::VelocityFactor(127), 6492, 6492 * 0.012);
    EXPECT_NEAR(HitStrikes::VelocityFactor(1), 41, 41 * 0.05);
}

// The velocity scales the drum's level in whole steps, and the mixer's quietest gain is one 256th
// of the sample: below it a strike is silent, so the softest velocity heard depends on the level.
// These are the figures the help page gives (track and pan at their defaults).
TEST(HitVelocity, TheSoftestVelocityHeardAtEachDrumLevel)
{
    struct LevelCase
    {
        int32_t level;
        int32_t softestHeard;
    };
    for (const LevelCase& c : {LevelCase{256, 4}, LevelCase{128, 11}, LevelCase{32, 31}, LevelCase{8, 69}})
    {
        SCOPED_TRACE("level " + std::to_string(c.level));
        for (int32_t velocity : {c.softestHeard - 1, c.softestHeard})
        {
            ClickSong click;
            click.song->GetSound(0)->SetVolume(c.level);
            click.HitWith(16, Make(velocity));
            const std::map<int32_t, int32_t> struck = Struck(RenderBar(*click.song, 0));
            if (velocity < c.softestHeard)
                EXPECT_TRUE(struck.empty()) << velocity;
            else
                EXPECT_EQ(struck, (std::map<int32_t, int32_t>{{22050, 31}})) << velocity;
        }
    }
}

// A hit moved, ratcheted or flammed across the edges where playback and the writer cut a bar into
// blocks sounds exactly as in the bar mixed whole, ringing ends in the next bar included.
TEST(HitWindows, EveryWindowSizeGivesTheBarsUnbroken)
{
    auto song = EmptySong();
    CSampleBuffer ring;
    ring.Allocate(3000);
    for (int32_t i = 0; i < 3000; ++i)
        ring[i] = {static_cast<int16_t>(9000 - 3 * i), static_cast<int16_t>(-4000 + 2 * i)};
    AddDrum(*song, std::move(ring));
    CPattern* pattern = song->GetPattern(0);
    song->GetTrack(0)->SetPattern(0, pattern);
    song->GetTrack(0)->SetPattern(1, pattern);
    song->GetTrack(0)->GetEnvelope().SetPoint(0, 100, 60);
    song->GetTrack(0)->GetEnvelope().SetPoint(1, 30, 230);
    song->RebuildPlayOrder();
    const std::pair<int32_t, HitExpression> hits[] = {
        {0, Make(90, -30, 1, Shape::Flat, 40, 70)}, {5, Make(127, 47, 3, Shape::Rising)},
        {16, Make(20, -48, 8, Shape::Falling, 12)}, {31, Make(100, 13, 2)},
        {47, Make(110, 0, 5, Shape::Flat, 60, 10)}, {63, Make(100, 48, 8, Shape::Rising, 7)},
    };
    for (const auto& [leaf, expression] : hits)
        Hit(*pattern, 0, leaf)->SetExpression(expression);

    for (int32_t bar = 0; bar < 2; ++bar)
    {
        const SongPosition p = PositionOfBar(*song, bar);
        const std::vector<StereoFrame> whole = Render(*song, p, 0, kBar);
        for (int32_t window : {1, 7, 64, 255, 256, 1000, 1378, 4096, 16384})
        {
            SCOPED_TRACE("bar " + std::to_string(bar) + ", windows of " + std::to_string(window));
            CSampleBuffer blocks;
            blocks.Allocate(kBar);
            for (int32_t offset = 0; offset < kBar; offset += window)
                song->MixBarBlock(blocks, offset, p, offset, std::min(window, kBar - offset), {});
            int32_t differing = 0;
            for (int32_t i = 0; i < kBar; ++i)
                differing += blocks[i].left != whole[static_cast<size_t>(i)].left ||
                             blocks[i].right != whole[static_cast<size_t>(i)].right;
            EXPECT_EQ(differing, 0);
        }
    }
}

// Strikes moved past the last beat's start ring on into the next bar for as long as the sound
// lasts: the renderer must not take the line for finished at the last beat's start plus the sound.
TEST(HitWindows, StrikesMovedLateRingIntoTheNextBarInEveryWindow)
{
    auto song = EmptySong();
    AddDrum(*song, ConstantSample(3000, 8000, 8000));
    CPattern* pattern = song->GetPattern(0);
    song->GetTrack(0)->SetPattern(0, pattern);
    song->GetTrack(0)->SetPattern(1, song->AddPattern());
    song->RebuildPlayOrder();
    song->SetLoop(0);
    // Strikes at 87510, 87682, 87854, 88027 and four at 88199, each 1000 for 3000 frames.
    Hit(*pattern, 0, 63)->SetExpression(Make(100, 48, 8));
    const SongPosition next = PositionOfBar(*song, 1);
    for (int32_t window : {256, 1000, kBar})
    {
        SCOPED_TRACE(window);
        std::vector<StereoFrame> frames;
        for (int32_t offset = 0; offset < 4000; offset += window)
        {
            const std::vector<StereoFrame> part =
                Render(*song, next, offset, std::min(window, 4000 - offset));
            frames.insert(frames.end(), part.begin(), part.end());
        }
        EXPECT_EQ(frames[0].left, 8000);
        EXPECT_EQ(frames[2000].left, 8000);
        EXPECT_EQ(frames[2900].left, 4000);
        EXPECT_EQ(frames[2998].left, 4000);
        EXPECT_EQ(frames[2999].left, 0);
    }
}

namespace
{
// Sixty-four hits at a chance of one half, on bars short enough to render by the thousand.
std::unique_ptr<CSong> HalfChanceSong(uint32_t seed)
{
    auto song = EmptySong();
    AddDrum(*song, ConstantSample(1, 8000, 8000));
    CPattern* pattern = song->GetPattern(0);
    song->GetTrack(0)->SetPattern(0, pattern);
    song->GetTempoChange(0)->SetTempo(2000);
    song->RebuildPlayOrder();
    HitExpression half;
    half.chance = 50;
    for (int32_t leaf = 0; leaf < 64; ++leaf)
        Hit(*pattern, 0, leaf)->SetExpression(half);
    song->SetChanceSeed(seed);
    return song;
}

std::vector<StereoFrame> RenderCopy(CSong& song, int32_t copy)
{
    const SongPosition p = PositionOfBar(song, 0);
    const int32_t length = p.beatsPerBar * CSong::kFramesPerMinute / p.tempo;
    CSampleBuffer out;
    out.Allocate(length);
    song.MixBarBlock(out, 0, p, 0, length, {}, TailWrap::IfLooping, copy);
    return std::vector<StereoFrame>(out.Data(), out.Data() + length);
}
} // namespace

TEST(HitChance, TheSeedAndTheVisitDecideAndNothingElse)
{
    auto song = HalfChanceSong(1);
    auto same = HalfChanceSong(1);
    auto other = HalfChanceSong(2);
    const std::vector<StereoFrame> first = RenderCopy(*song, 0);
    EXPECT_EQ(Struck(RenderCopy(*song, 0)), Struck(first));
    EXPECT_EQ(Struck(RenderCopy(*same, 0)), Struck(first));
    EXPECT_NE(Struck(RenderCopy(*other, 0)), Struck(first));
    // Another copy is another visit, and so another set.
    EXPECT_NE(Struck(RenderCopy(*song, 1)), Struck(first));
    const size_t played = Struck(first).size();
    EXPECT_GT(played, 16u);
    EXPECT_LT(played, 48u);
}

TEST(HitChance, TheShareOverTenThousandVisitsIsTheChance)
{
    for (int32_t chance : {1, 30, 50, 87})
    {
        SCOPED_TRACE(chance);
        auto song = EmptySong();
        AddDrum(*song, ConstantSample(1, 8000, 8000));
        CPattern* pattern = song->GetPattern(0);
        song->GetTrack(0)->SetPattern(0, pattern);
        song->GetTempoChange(0)->SetTempo(10000);
        song->RebuildPlayOrder();
        HitExpression e;
        e.chance = chance;
        Hit(*pattern, 0, 0)->SetExpression(e);
        song->SetChanceSeed(0xBEEFu);
        int32_t played = 0;
        for (int32_t copy = 0; copy < 10000; ++copy)
            played += RenderCopy(*song, copy)[0].left != 0 ? 1 : 0;
        EXPECT_NEAR(played, chance * 100, 10000 * 0.02);
    }
}
