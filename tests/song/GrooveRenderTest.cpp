// What a groove does to the sound: one-frame clicks show each swung, templated or loosened hit
// at its frame and level, for every tempo and grid, and the same seed always gives the same feel.

#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/GrooveRules.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/HitExpression.h"
#include "song/RenderFixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace rendertest;
using Grid = GrooveSetting::Grid;

// A one-frame click of 8000, which a drum at default settings mixes as 1000.
struct GrooveClickSong
{
    std::unique_ptr<CSong> song = EmptySong();
    CPattern* pattern = nullptr;

    explicit GrooveClickSong(int32_t tempo = 120, int32_t beats = 4)
    {
        AddDrum(*song, ConstantSample(1, 8000, 8000));
        pattern = song->GetPattern(0);
        pattern->SetBeatsPerBar(beats);
        song->GetTrack(0)->SetPattern(0, pattern);
        song->GetTrack(0)->SetPattern(1, nullptr);
        song->GetTempoChange(0)->SetTempo(tempo);
        song->GetTempoChange(0)->SetBeatsPerBar(beats);
        song->RebuildPlayOrder();
    }
};

std::map<int32_t, int32_t> StruckFrames(const std::vector<StereoFrame>& frames)
{
    std::map<int32_t, int32_t> struck;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i].left != 0)
            struck[static_cast<int32_t>(i)] = frames[i].left;
    }
    return struck;
}

GrooveSetting Swing(int32_t swing, Grid grid)
{
    GrooveSetting g;
    g.swing = swing;
    g.grid = grid;
    return g;
}

struct SwingCase
{
    int32_t tempo;
    int32_t swing;
    Grid grid;
    // Where the hits of beat 2 land: on eighths its downbeat and second eighth (leaves 16, 24),
    // on sixteenths its downbeat, second and fourth sixteenth (leaves 16, 20, 28).
    std::vector<int32_t> frames;
};

// Worked out by hand from the rule the help page gives; each lies within a frame of the exact
// swung time.
const SwingCase kSwingCases[] = {
    {120, 500, Grid::Eighths, {22050, 33075}},
    {120, 540, Grid::Eighths, {22050, 33957}},
    {120, 580, Grid::Eighths, {22050, 34839}},
    {120, 667, Grid::Eighths, {22050, 36757}},
    {120, 750, Grid::Eighths, {22050, 38587}},
    {120, 500, Grid::Sixteenths, {22050, 27562, 38587}},
    {120, 540, Grid::Sixteenths, {22050, 28002, 39027}},
    {120, 580, Grid::Sixteenths, {22050, 28443, 39468}},
    {120, 667, Grid::Sixteenths, {22050, 29403, 40428}},
    {120, 750, Grid::Sixteenths, {22050, 30318, 41343}},
    {97, 500, Grid::Eighths, {27278, 40917}},
    {97, 540, Grid::Eighths, {27278, 42008}},
    {97, 580, Grid::Eighths, {27278, 43099}},
    {97, 667, Grid::Eighths, {27278, 45472}},
    {97, 750, Grid::Eighths, {27278, 47736}},
    {97, 500, Grid::Sixteenths, {27278, 34097, 47736}},
    {97, 540, Grid::Sixteenths, {27278, 34642, 48281}},
    {97, 580, Grid::Sixteenths, {27278, 35188, 48827}},
    {97, 667, Grid::Sixteenths, {27278, 36374, 50013}},
    {97, 750, Grid::Sixteenths, {27278, 37506, 51145}},
    {173, 500, Grid::Eighths, {15294, 22941}},
    {173, 540, Grid::Eighths, {15294, 23552}},
    {173, 580, Grid::Eighths, {15294, 24164}},
    {173, 667, Grid::Eighths, {15294, 25495}},
    {173, 750, Grid::Eighths, {15294, 26764}},
    {173, 500, Grid::Sixteenths, {15294, 19117, 26765}},
    {173, 540, Grid::Sixteenths, {15294, 19422, 27070}},
    {173, 580, Grid::Sixteenths, {15294, 19728, 27376}},
    {173, 667, Grid::Sixteenths, {15294, 20393, 28042}},
    {173, 750, Grid::Sixteenths, {15294, 21028, 28677}},
};

class GrooveSwingTable : public testing::TestWithParam<SwingCase>
{
};
} // namespace

TEST_P(GrooveSwingTable, EverySwungHitLandsOnItsFrame)
{
    const SwingCase& c = GetParam();
    GrooveClickSong click(c.tempo);
    const std::vector<int32_t> leaves =
        c.grid == Grid::Eighths ? std::vector<int32_t>{16, 24} : std::vector<int32_t>{16, 20, 28};
    for (int32_t leaf : leaves)
        Hit(*click.pattern, 0, leaf);
    click.song->SetGroove(Swing(c.swing, c.grid));
    std::map<int32_t, int32_t> expected;
    for (int32_t frame : c.frames)
        expected[frame] = 1000;
    EXPECT_EQ(StruckFrames(RenderBar(*click.song, 0)), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GrooveSwingTable, testing::ValuesIn(kSwingCases),
                         [](const testing::TestParamInfo<SwingCase>& info)
                         {
                             return std::to_string(info.param.tempo) + "bpm_" +
                                    std::to_string(info.param.swing) +
                                    (info.param.grid == Grid::Eighths ? "_eighths" : "_sixteenths");
                         });

// Hits off the swung grid keep their share of the half of the pair they lie in: a sixteenth
// triplet over beat 2's first eighth and a 32nd after its second eighth, at 120 bpm (beat 2
// spans 22050 .. 44100).
TEST(GrooveSwing, TripletsAndThirtySecondsMoveInProportionInsideTheirPair)
{
    struct Case
    {
        const char* what;
        GrooveSetting groove;
        std::map<int32_t, int32_t> struck;
    };
    const Case cases[] = {
        {"straight", Swing(500, Grid::Eighths), {{25725, 1000}, {29400, 1000}, {35831, 1000}}},
        // Eighths at 66.7 %: the triplets at 1/6 and 1/3 of the pair go to 2/9 and 4/9 of it,
        // the 32nd at 5/8 to 0.75 of it.
        {"eighths 66.7", Swing(667, Grid::Eighths), {{26952, 1000}, {31854, 1000}, {38592, 1000}}},
        {"eighths 58", Swing(580, Grid::Eighths), {{26313, 1000}, {30576, 1000}, {37154, 1000}}},
        // Sixteenths: the second triplet lies in the first pair's later half and is pulled in
        // toward its end; the 32nd, a quarter into the second pair, lands halfway into the
        // pair's stretched first half.
        {"sixteenths 66.7", Swing(667, Grid::Sixteenths), {{26952, 1000}, {30627, 1000}, {36751, 1000}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GrooveClickSong click;
        click.pattern->EnsureLines();
        CBeat* beat = click.pattern->GetLine(0)->GetRoot()->GetChild(1);
        beat->MakeTriplet(beat->GetChild(0));
        // The triplets after the first start at 1/6 and 1/3 of the beat.
        for (int32_t t : {1, 2})
        {
            CBeat* leaf = beat->GetChild(t);
            while (leaf->GetChildCount() > 0)
                leaf = leaf->GetChild(0);
            leaf->SetHit(1);
        }
        // The third sixteenth's third 64th: the 32nd after the second eighth.
        beat->GetChild(3)->GetChild(2)->SetHit(1);
        click.song->SetGroove(c.groove);
        EXPECT_EQ(StruckFrames(RenderBar(*click.song, 0)), c.struck);
    }
}

namespace
{
// A template that moves and weights only beat 2's third sixteenth (the second eighth): a quarter
// of a beat late at 64 % of the hit's velocity.
GrooveTemplate LateSoftEighth()
{
    GrooveTemplate t;
    t.name = "late soft eighth";
    t.slotsPerBeat = GrooveTemplate::kCoarse;
    t.places[1 * GrooveTemplate::kCoarse + 2] = {240, 64};
    return t;
}

int32_t LevelOfVelocity(int32_t velocity)
{
    GrooveClickSong click;
    HitExpression e;
    e.velocity = velocity;
    Hit(*click.pattern, 0, 24)->SetExpression(e);
    return StruckFrames(RenderBar(*click.song, 0)).at(33075);
}
} // namespace

TEST(GrooveTemplate, TimingAndVelocityFollowTheirAmounts)
{
    struct Case
    {
        int32_t timing;
        int32_t velocity;
        int32_t frame;
        int32_t level;
    };
    // A quarter beat is 5512.5 frames at 120 bpm; half of it 2756.25, both rounded toward zero.
    // Velocity 64 at 100 %, 82 at 50 % (100 − 36 / 2), the hit's own at 0 %.
    const Case cases[] = {
        {0, 0, 33075, 1000},
        {50, 0, 33075 + 2756, 1000},
        {100, 0, 33075 + 5512, 1000},
        {0, 50, 33075, LevelOfVelocity(82)},
        {0, 100, 33075, LevelOfVelocity(64)},
        {100, 100, 33075 + 5512, LevelOfVelocity(64)},
    };
    EXPECT_EQ(LevelOfVelocity(64), 437);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.timing) + " % timing, " + std::to_string(c.velocity) + " % velocity");
        GrooveClickSong click;
        Hit(*click.pattern, 0, 24);
        // The slot's neighbours are untouched.
        Hit(*click.pattern, 0, 16);
        GrooveSetting g;
        g.templateIndex = click.song->AddGrooveTemplate(LateSoftEighth());
        g.timingAmount = c.timing;
        g.velocityAmount = c.velocity;
        click.song->SetGroove(g);
        const std::map<int32_t, int32_t> expected{{22050, 1000}, {c.frame, c.level}};
        EXPECT_EQ(StruckFrames(RenderBar(*click.song, 0)), expected);
    }
}

// A template is a bar of 4/4 kept per beat: a 5/4 bar plays its first beat again on the fifth,
// a 3/4 bar stops after its third.
TEST(GrooveTemplate, OtherMetresTakeTheTemplateBeatByBeat)
{
    GrooveTemplate t;
    t.slotsPerBeat = GrooveTemplate::kFine;
    // A tenth of a beat late on the first beat's downbeat; 2205 frames at 120 bpm.
    t.places[0] = {96, 100};
    t.places[3 * GrooveTemplate::kFine] = {-96, 100};
    for (int32_t beats : {3, 5})
    {
        SCOPED_TRACE(std::to_string(beats) + " beats");
        GrooveClickSong click(120, beats);
        std::map<int32_t, int32_t> expected;
        for (int32_t beat = 0; beat < beats; ++beat)
        {
            Hit(*click.pattern, 0, beat * 16);
            const int32_t shift = beat % 4 == 0 ? 2205 : beat % 4 == 3 ? -2205 : 0;
            expected[beat * 22050 + shift] = 1000;
        }
        GrooveSetting g;
        g.templateIndex = click.song->AddGrooveTemplate(t);
        click.pattern->SetOwnGroove(g);
        EXPECT_EQ(StruckFrames(RenderBar(*click.song, 0)), expected);
    }
}

// The groove comes on top of the hit's own offset, and what it moves past the bar's end lands
// on the bar's last frame, as an offset would.
TEST(GrooveTemplate, AddsToTheHitsOwnOffsetAndStaysInTheBar)
{
    GrooveClickSong click;
    HitExpression late;
    late.offset = 24; // a quarter of the leaf's 1378 frames: 344
    Hit(*click.pattern, 0, 24)->SetExpression(late);
    Hit(*click.pattern, 0, 63);
    GrooveTemplate t;
    t.places[15] = {GrooveTemplate::kMaxTiming, 100};
    GrooveSetting g = Swing(667, Grid::Eighths);
    g.templateIndex = click.song->AddGrooveTemplate(t);
    click.song->SetGroove(g);
    EXPECT_EQ(StruckFrames(RenderBar(*click.song, 0)),
              (std::map<int32_t, int32_t>{{36757 + 344, 1000}, {88199, 1000}}));
}

// The layout a line keeps for its tempo must be laid out again when the groove changes: a
// pattern's own groove, the song's, and following the song again are each heard at once.
TEST(GrooveSetting, EveryChangeIsHeardOnTheNextRender)
{
    GrooveClickSong click;
    Hit(*click.pattern, 0, 24);
    const auto frameOf = [&click] { return StruckFrames(RenderBar(*click.song, 0)).begin()->first; };
    EXPECT_EQ(frameOf(), 33075);
    click.song->SetGroove(Swing(750, Grid::Eighths));
    EXPECT_EQ(frameOf(), 38587);
    click.pattern->SetOwnGroove(Swing(580, Grid::Eighths));
    EXPECT_EQ(frameOf(), 34839);
    click.pattern->SetOwnGroove(GrooveSetting{});
    EXPECT_EQ(frameOf(), 33075);
    click.pattern->SetOwnGroove(std::nullopt);
    EXPECT_EQ(frameOf(), 38587);
}

namespace
{
std::unique_ptr<GrooveClickSong> LooseSong(uint32_t seed)
{
    auto click = std::make_unique<GrooveClickSong>();
    click->song->GetTrack(0)->SetPattern(1, click->pattern);
    click->song->RebuildPlayOrder();
    for (int32_t leaf = 0; leaf < 64; leaf += 4)
        Hit(*click->pattern, 0, leaf);
    GrooveSetting g;
    g.humaniseMs = 10;
    g.humaniseVelocity = 12;
    click->song->SetGroove(g);
    click->song->SetChanceSeed(seed);
    return click;
}
} // namespace

TEST(GrooveHumanise, TheSeedAndTheVisitDecideAndNothingElse)
{
    auto song = LooseSong(7);
    const std::map<int32_t, int32_t> first = StruckFrames(RenderBar(*song->song, 0));
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(StruckFrames(RenderBar(*song->song, 0)), first);
    EXPECT_EQ(StruckFrames(RenderBar(*LooseSong(7)->song, 0)), first);
    EXPECT_NE(StruckFrames(RenderBar(*LooseSong(8)->song, 0)), first);
    // The next bar plays the same pattern on another visit, and so loosens it otherwise.
    EXPECT_NE(StruckFrames(RenderBar(*song->song, 1)), first);
    // Every hit stays within 10 ms (441 frames) of its sixteenth, hits a sixteenth apart keep
    // their order, and some move.
    auto straight = LooseSong(7);
    straight->song->SetGroove(GrooveSetting{});
    const std::map<int32_t, int32_t> grid = StruckFrames(RenderBar(*straight->song, 0));
    ASSERT_EQ(grid.size(), first.size());
    int32_t moved = 0;
    for (auto a = first.begin(), b = grid.begin(); a != first.end(); ++a, ++b)
    {
        EXPECT_LE(std::abs(a->first - b->first), 441) << b->first;
        moved += a->first != b->first;
    }
    EXPECT_GT(moved, 8);
}

namespace
{
std::vector<StereoFrame> RenderGrooveCopy(CSong& song, int32_t copy)
{
    const SongPosition p = PositionOfBar(song, 0);
    const int32_t length = p.beatsPerBar * CSong::kFramesPerMinute / p.tempo;
    CSampleBuffer out;
    out.Allocate(length);
    song.MixBarBlock(out, 0, p, 0, length, {}, TailWrap::IfLooping, copy);
    return std::vector<StereoFrame>(out.Data(), out.Data() + length);
}
} // namespace

// Over 10,000 visits one hit's looseness stays within its bound, reaches out to it on both sides
// and is centred on the grid.
TEST(GrooveHumanise, TheSpreadOverTenThousandHitsStaysWithinItsBound)
{
    GrooveClickSong click(2000);
    Hit(*click.pattern, 0, 32); // frame 2646 of a 5292-frame bar
    GrooveSetting g;
    g.humaniseMs = 5; // 220 frames
    click.song->SetGroove(g);
    click.song->SetChanceSeed(0x5EEDu);
    int32_t lowest = 0;
    int32_t highest = 0;
    int64_t sum = 0;
    for (int32_t copy = 0; copy < 10000; ++copy)
    {
        const std::map<int32_t, int32_t> struck = StruckFrames(RenderGrooveCopy(*click.song, copy));
        ASSERT_EQ(struck.size(), 1u);
        const int32_t shift = struck.begin()->first - 2646;
        ASSERT_LE(std::abs(shift), 220) << "copy " << copy;
        lowest = std::min(lowest, shift);
        highest = std::max(highest, shift);
        sum += shift;
    }
    EXPECT_LE(lowest, -210);
    EXPECT_GE(highest, 210);
    // An even draw of ±220 has a standard deviation of 127; the mean of 10,000 lies within 4 of 0
    // with near certainty.
    EXPECT_LE(std::abs(sum / 10000.0), 4.0);
}

TEST(GrooveHumanise, VelocitySpreadStaysWithinItsStepsOverTenThousandHits)
{
    GrooveShape shape;
    shape.setting.humaniseVelocity = 12;
    const GroovePlace place = GrooveRules::Place(shape, 0, 0, 22050);
    std::map<int32_t, int32_t> byFactor;
    for (int32_t step = 0; step < 10000; ++step)
    {
        HitStrikes::Strike strikes[HitStrikes::kMaxStrikes];
        const HitVisit visit{0xABCDu, step, 0, 0, 0};
        ASSERT_EQ(GrooveRules::List(HitExpression{}, place, visit, 5, 1000, 1378, 88200, strikes), 1);
        EXPECT_EQ(strikes[0].frame, 1000);
        ++byFactor[strikes[0].factor];
    }
    // Every velocity from 88 to 112 turns up, about equally often, and no other.
    ASSERT_EQ(byFactor.size(), 25u);
    for (int32_t v = 88; v <= 112; ++v)
    {
        ASSERT_TRUE(byFactor.contains(HitStrikes::VelocityFactor(v))) << v;
        EXPECT_NEAR(byFactor[HitStrikes::VelocityFactor(v)], 400, 100) << v;
    }
}
