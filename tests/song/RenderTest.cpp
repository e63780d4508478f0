#include "song/CCoda.h"
#include "song/RenderFixture.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// A song of the given number of bars on track 0: the first pattern in bar 0, a second one in
// every other bar (silent until a test gives it hits).
struct Bars
{
    std::unique_ptr<CSong> song = EmptySong();
    CPattern* first = nullptr;
    CPattern* rest = nullptr;

    explicit Bars(int32_t count)
    {
        first = song->GetPattern(0);
        rest = song->AddPattern();
        song->GetTrack(0)->SetPattern(0, first);
        for (int32_t bar = 1; bar < count; ++bar)
            song->GetTrack(0)->SetPattern(bar, rest);
    }
};
} // namespace

TEST(Render, DefaultGainsAddAnEighthOfTheSampleRoundedDown)
{
    // Master, track and drum at 128 and the envelope at unity: each side gets sample x 32 >> 8,
    // the shift rounding toward minus infinity.
    Bars bars(1);
    AddDrum(*bars.song, ConstantSample(1000, 801, -801));
    Hit(*bars.first, 0, 0);
    int32_t peak = -1;
    const auto frames = Render(*bars.song, PositionOfBar(*bars.song, 0), 0, kBar, {}, &peak);
    EXPECT_TRUE(AllEqual(frames, 0, 1000, 100, -101));
    EXPECT_TRUE(AllEqual(frames, 1000, kBar, 0, 0));
    EXPECT_EQ(peak, 101);
}

TEST(Render, AccentAndPanReachTheMix)
{
    // Accent 512 doubles the level; pan 256 silences the left and doubles the right.
    Bars bars(1);
    CSound* drum = AddDrum(*bars.song, ConstantSample(10, 800, 800));
    drum->SetAccent(512);
    drum->SetPan(256);
    Hit(*bars.first, 0, 0, true);
    const auto frames = RenderBar(*bars.song, 0);
    EXPECT_TRUE(AllEqual(frames, 0, 10, 0, 400));
}

struct ClipCase
{
    int16_t sample;
    int16_t stored;
    int32_t peak;
};

class RenderClip : public ::testing::TestWithParam<ClipCase>
{
};

TEST_P(RenderClip, SumsBeyondSixteenBitsAreClipped)
{
    // Everything at unity: two drums of 30000 sum to 60000 before the clip.
    const ClipCase c = GetParam();
    Bars bars(1);
    bars.song->SetMasterVolume(256);
    bars.song->GetTrack(0)->SetVolume(256);
    for (int32_t drum = 0; drum < 2; ++drum)
    {
        AddDrum(*bars.song, ConstantSample(50, c.sample, c.sample))->SetVolume(256);
        Hit(*bars.first, drum, 0);
    }
    int32_t peak = -1;
    const auto frames = Render(*bars.song, PositionOfBar(*bars.song, 0), 0, 100, {}, &peak);
    EXPECT_TRUE(AllEqual(frames, 0, 50, c.stored, c.stored));
    EXPECT_TRUE(AllEqual(frames, 50, 100, 0, 0));
    EXPECT_EQ(peak, c.peak);
}

INSTANTIATE_TEST_SUITE_P(Render, RenderClip,
                         ::testing::Values(ClipCase{30000, 32767, 32767}, ClipCase{-30000, -32768, 32768},
                                           ClipCase{16000, 32000, 32000}));

TEST(Render, SilenceGivesZerosAndPeakZeroEvenAfterALoudBlock)
{
    Bars bars(1);
    AddDrum(*bars.song, ConstantSample(1000, 20000, -20000));
    Hit(*bars.first, 0, 0);
    const SongPosition bar0 = PositionOfBar(*bars.song, 0);
    int32_t peak = -1;
    Render(*bars.song, bar0, 0, 500, {}, &peak);
    EXPECT_EQ(peak, 2500);
    // The same window length again, past the only hit's end: nothing of the loud block remains.
    const auto frames = Render(*bars.song, bar0, 40000, 500, {}, &peak);
    EXPECT_TRUE(AllEqual(frames, 0, 500, 0, 0));
    EXPECT_EQ(peak, 0);
}

TEST(Render, ANewSongWithoutSamplesIsSilent)
{
    CSong song;
    int32_t peak = -1;
    const auto frames = Render(song, PositionOfBar(song, 0), 0, kBar, {}, &peak);
    EXPECT_TRUE(AllEqual(frames, 0, kBar, 0, 0));
    EXPECT_EQ(peak, 0);
}

TEST(Render, WritesAtTheOutputOffsetOnly)
{
    Bars bars(1);
    AddDrum(*bars.song, ConstantSample(kBar, 800, 800));
    Hit(*bars.first, 0, 0);
    CSampleBuffer out = ConstantSample(30, 7, 7);
    bars.song->MixBlock(out, 10, PositionOfBar(*bars.song, 0), 0, 10, {});
    const std::vector<StereoFrame> frames(out.Data(), out.Data() + 30);
    EXPECT_TRUE(AllEqual(frames, 0, 10, 7, 7));
    EXPECT_TRUE(AllEqual(frames, 10, 20, 100, 100));
    EXPECT_TRUE(AllEqual(frames, 20, 30, 7, 7));
}

TEST(Render, AHitNearTheBarEndRingsOnIntoTheNextBar)
{
    Bars bars(2);
    bars.song->SetLoop(0);
    AddDrum(*bars.song, ConstantSample(5000, 800, -800));
    // The last undivided beat of the bar.
    Hit(*bars.first, 0, 63);
    const auto bar0 = RenderBar(*bars.song, 0);
    const int32_t hit = Leaf(*bars.first, 0, 63)->GetStart();
    ASSERT_EQ(hit, kBar - 1379);
    EXPECT_TRUE(AllEqual(bar0, 0, hit, 0, 0));
    EXPECT_TRUE(AllEqual(bar0, hit, kBar, 100, -100));

    const auto bar1 = RenderBar(*bars.song, 1);
    const int32_t heardInBar1 = 5000 - 1379;
    EXPECT_TRUE(AllEqual(bar1, 0, heardInBar1, 100, -100));
    EXPECT_TRUE(AllEqual(bar1, heardInBar1, kBar, 0, 0));
}

TEST(Render, RenderingInSixteenthsGivesTheSameFramesAsTheWholeBar)
{
    // Playback renders sixteenths; the file writer whole bars. Hits that start inside a block,
    // ring across block edges and come from the bar before must land on the same frames.
    Bars bars(2);
    bars.song->SetLoop(1);
    AddDrum(*bars.song, ConstantSample(7000, 1200, -400));
    AddDrum(*bars.song, ConstantSample(30000, -900, 2000));
    for (int32_t i = 0; i < 64; i += 7)
        Hit(*bars.first, i % 2, i, i % 3 == 0);
    Hit(*bars.rest, 1, 62);
    bars.song->GetTrack(0)->GetEnvelope().SetPoint(1, 0, 256);
    bars.song->GetTrack(0)->GetEnvelope().SetPoint(1, 100, 40);

    for (int32_t bar = 0; bar < 2; ++bar)
    {
        const SongPosition p = PositionOfBar(*bars.song, bar);
        const auto whole = Render(*bars.song, p, 0, kBar);
        CSampleBuffer pieces;
        pieces.Allocate(kBar);
        const int32_t sixteenth = kBar / 16;
        for (int32_t i = 0; i < 16; ++i)
            bars.song->MixBlock(pieces, i * sixteenth, p, i * sixteenth,
                                i == 15 ? kBar - 15 * sixteenth : sixteenth, {});
        int32_t largestDifference = 0;
        for (int32_t i = 0; i < kBar; ++i)
            largestDifference = std::max({largestDifference, std::abs(pieces[i].left - whole[i].left),
                                          std::abs(pieces[i].right - whole[i].right)});
        // The envelope ramp in bar 1 starts each window from a position rounded down to 1/256
        // of the bar, which may cost a drum up to two steps of its gain of 32 (a step moves
        // 2000 by 8, 1200 by 5); bar 0 has no ramp and must come out identical.
        if (bar == 0)
            EXPECT_EQ(largestDifference, 0);
        else
            EXPECT_LE(largestDifference, 20);
        EXPECT_FALSE(AllEqual(whole, 0, kBar, 0, 0));
    }
}

TEST(Render, BarBlocksGiveTheSameFramesAsTheWholeBarUnderEnvelopeRamps)
{
    // The file writer renders bars in blocks. Ramps between envelope points run across block
    // edges, start inside a block, cross from one bar into the next and reach hits that started
    // in earlier bars; every frame must match the bar rendered whole.
    Bars bars(3);
    bars.song->SetLoop(1);
    AddDrum(*bars.song, ConstantSample(7000, 1200, -400));
    AddDrum(*bars.song, ConstantSample(3 * kBar / 2, -900, 2000));
    for (int32_t i = 0; i < 64; i += 5)
        Hit(*bars.first, i % 2, i, i % 3 == 0);
    Hit(*bars.rest, 0, 3);
    Hit(*bars.rest, 1, 41, true);
    CTrack* second = bars.song->AddTrack();
    CPattern* other = bars.song->AddPattern();
    for (int32_t i = 1; i < 64; i += 6)
        Hit(*other, 1 - i % 2, i);
    second->SetPattern(0, other);
    second->SetPattern(2, other);
    second->SetPan(200);
    second->SetVolume(170);
    CVariableParameter& firstEnvelope = bars.song->GetTrack(0)->GetEnvelope();
    firstEnvelope.SetPoint(0, 128, 256);
    firstEnvelope.SetPoint(1, 37, 40);
    firstEnvelope.SetPoint(1, 100, 200);
    firstEnvelope.SetPoint(1, 201, 10);
    firstEnvelope.SetPoint(2, 3, 300);
    CVariableParameter& secondEnvelope = second->GetEnvelope();
    secondEnvelope.SetPoint(0, 10, 0);
    secondEnvelope.SetPoint(0, 90, 256);
    secondEnvelope.SetPoint(0, 91, 30);
    secondEnvelope.SetPoint(2, 50, 220);

    // Blocks that fall on the gain runs of the mixer, and blocks that cut them anywhere.
    for (const int32_t blockFrames : {16384, 4099, 1000, 255})
    {
        for (int32_t bar = 0; bar < 3; ++bar)
        {
            const SongPosition p = PositionOfBar(*bars.song, bar);
            const auto whole = Render(*bars.song, p, 0, kBar);
            CSampleBuffer blocks;
            blocks.Allocate(kBar);
            for (int32_t offset = 0; offset < kBar; offset += blockFrames)
                bars.song->MixBarBlock(blocks, offset, p, offset, std::min(blockFrames, kBar - offset), {});
            int32_t firstDifference = -1;
            for (int32_t i = 0; i < kBar && firstDifference < 0; ++i)
            {
                if (blocks[i].left != whole[i].left || blocks[i].right != whole[i].right)
                    firstDifference = i;
            }
            EXPECT_EQ(firstDifference, -1) << "blocks of " << blockFrames << ", bar " << bar;
            EXPECT_FALSE(AllEqual(whole, 0, kBar, 0, 0));
        }
    }
}

TEST(Render, ALongSampleIsCutAfterNineFollowingBarVisits)
{
    Bars bars(11);
    bars.song->SetLoop(0);
    AddDrum(*bars.song, ConstantSample(11 * kBar, 800, 800));
    Hit(*bars.first, 0, 0);
    for (int32_t bar = 0; bar < 10; ++bar)
        EXPECT_TRUE(AllEqual(RenderBar(*bars.song, bar), 0, kBar, 100, 100)) << "bar " << bar;
    EXPECT_TRUE(AllEqual(RenderBar(*bars.song, 10), 0, kBar, 0, 0));
}

TEST(Render, EarlierBarsArePlacedAtTheCurrentBarsLength)
{
    // Bar 1 is in 3/4: the hit of bar 0 is heard in it as if bar 0 had been 3 beats long too.
    Bars bars(2);
    bars.song->SetLoop(0);
    bars.song->GetTempoChange(1)->SetTempo(120);
    bars.song->GetTempoChange(1)->SetBeatsPerBar(3);
    AddDrum(*bars.song, ConstantSample(kBar, 800, 800));
    Hit(*bars.first, 0, 0);
    const auto bar1 = RenderBar(*bars.song, 1);
    ASSERT_EQ(bar1.size(), 66150u);
    EXPECT_TRUE(AllEqual(bar1, 0, kBar - 66150, 100, 100));
    EXPECT_TRUE(AllEqual(bar1, kBar - 66150, 66150, 0, 0));
}

struct SignatureCase
{
    int32_t barBeats;
    int32_t patternBeats;
};

class RenderSignature : public ::testing::TestWithParam<SignatureCase>
{
};

TEST_P(RenderSignature, OnlyBeatsStartingInsideTheBarSound)
{
    // A hit on the first undivided beat of every beat of the pattern; beats of a longer
    // pattern that start at or past the bar's end play neither in it nor after it.
    const SignatureCase c = GetParam();
    Bars bars(2);
    bars.song->SetLoop(0);
    bars.song->GetTempoChange(0)->SetBeatsPerBar(c.barBeats);
    bars.first->SetBeatsPerBar(c.patternBeats);
    AddDrum(*bars.song, ConstantSample(1000, 800, 800));
    for (int32_t beat = 0; beat < c.patternBeats; ++beat)
        Hit(*bars.first, 0, beat * 16);

    const auto bar0 = RenderBar(*bars.song, 0);
    const int32_t barLength = c.barBeats * 22050;
    ASSERT_EQ(static_cast<int32_t>(bar0.size()), barLength);
    for (int32_t beat = 0; beat < c.barBeats; ++beat)
    {
        const size_t start = static_cast<size_t>(beat) * 22050;
        const bool sounds = beat < c.patternBeats;
        EXPECT_TRUE(AllEqual(bar0, start, start + 1000, sounds ? 100 : 0, sounds ? 100 : 0))
            << "beat " << beat;
        EXPECT_TRUE(AllEqual(bar0, start + 1000, start + 22050, 0, 0)) << "beat " << beat;
    }
    const auto bar1 = RenderBar(*bars.song, 1);
    EXPECT_TRUE(AllEqual(bar1, 0, bar1.size(), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Render, RenderSignature,
                         ::testing::Values(SignatureCase{3, 4}, SignatureCase{4, 3}, SignatureCase{4, 4}));

TEST(Render, AnEnvelopePointInsideTheWindowSplitsTheRamp)
{
    // Flat at 256 up to a quarter of the bar, down to 0 at half of it, flat at 0 after.
    Bars bars(1);
    AddDrum(*bars.song, ConstantSample(kBar, 25600, 25600));
    Hit(*bars.first, 0, 0);
    CVariableParameter& envelope = bars.song->GetTrack(0)->GetEnvelope();
    envelope.SetPoint(0, 64, 256);
    envelope.SetPoint(0, 128, 0);
    const auto frames = RenderBar(*bars.song, 0);

    EXPECT_TRUE(AllEqual(frames, 0, 22050, 3200, 3200));
    // The ramp starts from the point's value: its first run of 256 frames is still at full level.
    EXPECT_TRUE(AllEqual(frames, 22050, 22050 + 256, 3200, 3200));
    // Track gain 64 ramps by ((0 - 64) << 16) / 22050 = -190 per frame; after 43 runs of 256 the
    // envelope's integer part is 32, so the drum's gain is 32 x 128 x 128 >> 15 = 16.
    EXPECT_EQ(frames[22050 + 43 * 256].left, 1600);
    for (size_t i = 22051; i < 44100; ++i)
        ASSERT_LE(frames[i].left, frames[i - 1].left) << i;
    EXPECT_LT(frames[44099].left, 100);
    EXPECT_TRUE(AllEqual(frames, 44100, kBar, 0, 0));
}

TEST(Render, TheLoopBringsTheLastBarsTailIntoTheFirst)
{
    for (int32_t loop : {1, 0})
    {
        Bars bars(2);
        bars.song->SetLoop(loop);
        AddDrum(*bars.song, ConstantSample(5000, 800, 800));
        Hit(*bars.rest, 0, 63);
        const auto bar0 = RenderBar(*bars.song, 0);
        const int16_t tail = loop ? 100 : 0;
        EXPECT_TRUE(AllEqual(bar0, 0, 5000 - 1379, tail, tail)) << "loop " << loop;
        EXPECT_TRUE(AllEqual(bar0, 5000 - 1379, kBar, 0, 0)) << "loop " << loop;
    }
}

struct SoloCase
{
    SoloLists solo;
    int16_t heard;
};

void PrintTo(const SoloCase& c, std::ostream* out)
{
    *out << c.solo.drums.size() << " drums, " << c.solo.tracks.size() << " tracks listed";
}

class RenderSolo : public ::testing::TestWithParam<SoloCase>
{
};

TEST_P(RenderSolo, UnlistedTracksAndDrumsAddNothingNotEvenRingingEnds)
{
    // Track 0 plays drum 0 (adding 100), track 1 plays drum 1 (adding 200), both hit in bar 0
    // with samples two bars long; bar 1 holds only their ringing ends.
    const SoloCase c = GetParam();
    auto song = EmptySong();
    CPattern* first = song->GetPattern(0);
    CPattern* second = song->AddPattern();
    song->AddTrack();
    song->GetTrack(0)->SetPattern(0, first);
    song->GetTrack(1)->SetPattern(0, second);
    song->GetTrack(1)->SetPattern(1, song->AddPattern());
    song->SetLoop(0);
    AddDrum(*song, ConstantSample(2 * kBar, 800, 800));
    AddDrum(*song, ConstantSample(2 * kBar, 1600, 1600));
    Hit(*first, 0, 0);
    Hit(*second, 1, 0);
    // The song's own lists play no part: the renderer obeys the lists it is given.
    song->SetSoloTracks({0});
    song->SetSoloDrums({0});
    for (int32_t bar : {0, 1})
        EXPECT_TRUE(AllEqual(RenderBar(*song, bar, c.solo), 0, kBar, c.heard, c.heard)) << "bar " << bar;
}

INSTANTIATE_TEST_SUITE_P(Render, RenderSolo,
                         ::testing::Values(SoloCase{{}, 300}, SoloCase{{{}, {0}}, 100},
                                           SoloCase{{{}, {1}}, 200}, SoloCase{{{1}, {}}, 200},
                                           SoloCase{{{0, 1}, {0, 1}}, 300}, SoloCase{{{0}, {1}}, 0},
                                           SoloCase{{{}, {2}}, 0}));

TEST(Render, AVisitWithoutATempoIsSilent)
{
    // A damaged file can leave the first bar without a tempo; it has no length in time.
    Bars bars(1);
    AddDrum(*bars.song, ConstantSample(1000, 800, 800));
    Hit(*bars.first, 0, 0);
    SongPosition position = PositionOfBar(*bars.song, 0);
    position.tempo = 0;
    int32_t peak = -1;
    const auto frames = Render(*bars.song, position, 0, 500, {}, &peak);
    EXPECT_TRUE(AllEqual(frames, 0, 500, 0, 0));
    EXPECT_EQ(peak, 0);
}

TEST(Render, TheLookBackFollowsThePlayOrderThroughRepeats)
{
    // Bar 1 repeats once: its second pass hears the tail of its first, its first pass hears
    // nothing from bar 0, which has no hits.
    Bars bars(2);
    bars.song->SetLoop(0);
    bars.song->GetCoda(1)->SetRepeatStart(0, 1);
    bars.song->GetCoda(1)->SetRepeatCount(0, 1);
    AddDrum(*bars.song, ConstantSample(5000, 800, 800));
    Hit(*bars.rest, 0, 63);
    const int32_t tail = 5000 - 1379;
    const auto firstPass = Render(*bars.song, PositionOfBar(*bars.song, 1, 0), 0, tail);
    const auto secondPass = Render(*bars.song, PositionOfBar(*bars.song, 1, 1), 0, tail + 10);
    EXPECT_TRUE(AllEqual(firstPass, 0, tail, 0, 0));
    EXPECT_TRUE(AllEqual(secondPass, 0, tail, 100, 100));
    EXPECT_TRUE(AllEqual(secondPass, tail, tail + 10, 0, 0));
}

// The longest bar a song holds, 811 beats at one beat per minute, is just under 2^31 frames: a
// hit near its end plus its sound, or the bar placed a couple of visits back, passes 2^31.
namespace
{
struct LongBar
{
    std::unique_ptr<CSong> song;
    CPattern* pattern;
};

LongBar MakeLongBar()
{
    auto song = EmptySong();
    song->GetTempoChange(0)->SetTempo(1);
    song->GetTempoChange(0)->SetBeatsPerBar(811);
    CPattern* pattern = song->GetPattern(0);
    pattern->SetBeatsPerBar(811);
    song->GetTrack(0)->SetPattern(0, pattern);
    return {std::move(song), pattern};
}

constexpr int32_t kLongBar = 811 * CSong::kFramesPerMinute;
} // namespace

TEST(Render, AHitWhoseSoundEndsPast2To31FramesSounds)
{
    LongBar bar = MakeLongBar();
    AddDrum(*bar.song, ConstantSample(2'000'000, 800, 800));
    Hit(*bar.pattern, 0, 811 * 16 - 1);
    const std::vector<StereoFrame> frames =
        Render(*bar.song, PositionOfBar(*bar.song, 0), kLongBar - 256, 256);
    EXPECT_TRUE(AllEqual(frames, 0, 256, 100, 100));
}

TEST(Render, ABarLookedBackPast2To31FramesAddsNoGhostHit)
{
    // The song loops, so its one bar is also the bar before itself. Two visits back it lies
    // 2 x kLongBar frames behind the window, 3,155,296 frames short of 2^32: a 32-bit window start
    // would wrap round onto the bar's first hit, long finished.
    LongBar bar = MakeLongBar();
    AddDrum(*bar.song, ConstantSample(1000, 800, 800));
    Hit(*bar.pattern, 0, 0);
    const auto wrapsToZero = static_cast<int32_t>((int64_t{1} << 32) - 2 * int64_t{kLongBar});
    const std::vector<StereoFrame> frames = Render(*bar.song, PositionOfBar(*bar.song, 0), wrapsToZero, 256);
    EXPECT_TRUE(AllEqual(frames, 0, 256, 0, 0));
}
