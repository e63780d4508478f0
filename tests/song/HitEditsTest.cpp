// The row actions on hit expressions: exact values for each, and each one a single undo step.

#include "song/HitEdits.h"

#include "platform/CArchiveWriter.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongHistory.h"
#include "song/CSongWriter.h"
#include "song/HitExpressionFixture.h"
#include "song/RenderFixture.h"
#include "sound/CSoundLibrary.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace
{
using Shape = HitExpression::RatchetShape;

// Five hits of drum 0 in pattern 0, at leaves 0, 16, 20, 40 and 60, with velocities that reach
// both ends of the range and offsets and flams of their own.
class HitEditsTest : public ::testing::Test
{
protected:
    static constexpr int32_t kLeaves[] = {0, 16, 20, 40, 60};
    // Runs parallel to kLeaves, and the two must stay the same length. The 3, 127 and 1 are there
    // for rounding and for the ends of the range: halved they give 2, 64 and 1.
    static constexpr int32_t kVelocities[] = {100, 80, 3, 127, 1};

    HitEditsTest() : m_library(nullptr, std::filesystem::temp_directory_path() / "brix-hitedits-no-library")
    {
        m_song.SetLibrary(&m_library);
        CPattern& pattern = *m_song.GetPattern(0);
        for (size_t k = 0; k < std::size(kLeaves); ++k)
        {
            CBeat* beat = rendertest::Hit(pattern, 0, kLeaves[k]);
            // Offsets come out as -12, -6, 0, 6 and 12, so the hit at index 2 is the one without
            // an offset; it is also the one with a flam. The counts of changed hits expected below
            // rest on this.
            beat->SetExpression(MakeHitExpression(kVelocities[k], 6 * static_cast<int32_t>(k) - 12, 100, 1,
                                                  Shape::Flat, k == 2 ? 20 : 0, 50));
        }
        // Reset follows the setup so that the five hits are the history's starting state and the
        // first Commit holds just what a test changed.
        m_history.Reset(m_song);
    }

    std::vector<CBeat*> Row() { return HitEdits::RowHits(*m_song.GetPattern(0)->GetLine(0)); }

    std::vector<int32_t> Velocities()
    {
        std::vector<int32_t> velocities;
        for (const CBeat* beat : Row())
            velocities.push_back(beat->GetExpression().velocity);
        return velocities;
    }

    std::vector<uint8_t> File()
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, m_song, m_library, true);
        return archive.GetData();
    }

    // Declared before m_song, which is given its address, so that it is destroyed after the song.
    CSoundLibrary m_library;
    CSong m_song;
    CSongHistory m_history;
};

struct VelocityCase
{
    const char* what;
    // Returns how many hits took a new value, which the test checks against its own count.
    std::function<int32_t(std::span<CBeat* const>)> action;
    std::vector<int32_t> velocities;
};
} // namespace

TEST_F(HitEditsTest, RowHitsListsOnlyHitsInTimeOrderThroughTriplets)
{
    // The triplet is made inside the first beat, between the hits at leaves 0 and 16, so a row in
    // time order must list it second of six.
    CBeat* beat = m_song.GetPattern(0)->GetLine(0)->GetRoot()->GetChild(0)->GetChild(1);
    beat->MakeTriplet(beat->GetChild(2));
    CBeat* triplet = beat->GetChild(3);
    triplet->SetHit(1);
    const std::vector<CBeat*> row = Row();
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[0], rendertest::Leaf(*m_song.GetPattern(0), 0, 0));
    EXPECT_EQ(row[1], triplet);
    EXPECT_EQ(row[2], rendertest::Leaf(*m_song.GetPattern(0), 0, 16));
}

// Each action on the row: the velocities it leaves, then undo and redo of its one history step
// give back the file's bytes before and after it.
TEST_F(HitEditsTest, VelocityActionsGiveExactValuesAndAreOneUndoStepEach)
{
    // Ramps go by place in the list, not by time: 20 to 120 over five hits is 25 a step. From 127
    // to 1 the step is -31.5, and the change is rounded rather than the result: -31.5 becomes -32,
    // giving 95, and -94.5 becomes -95, giving 32. One nudge is 4 velocity units, held to 1 to
    // 127, so -2 takes 100 to 92 and 3 to 1.
    const VelocityCase cases[] = {
        {"set", [](auto hits) { return HitEdits::SetVelocity(hits, 90); }, {90, 90, 90, 90, 90}},
        // Halves round away from zero; nothing goes below 1.
        {"scale down", [](auto hits) { return HitEdits::ScaleVelocity(hits, 50); }, {50, 40, 2, 64, 1}},
        {"scale up", [](auto hits) { return HitEdits::ScaleVelocity(hits, 150); }, {127, 120, 5, 127, 2}},
        {"ramp up", [](auto hits) { return HitEdits::RampVelocity(hits, 20, 120); }, {20, 45, 70, 95, 120}},
        {"ramp down", [](auto hits) { return HitEdits::RampVelocity(hits, 127, 1); }, {127, 95, 64, 32, 1}},
        {"nudge up",
         [](auto hits) { return HitEdits::Nudge(hits, HitProperty::Velocity, 1); },
         {104, 84, 7, 127, 5}},
        {"nudge down",
         [](auto hits) { return HitEdits::Nudge(hits, HitProperty::Velocity, -2); },
         {92, 72, 1, 119, 1}},
    };
    for (const VelocityCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> before = File();
        const std::vector<int32_t> original = Velocities();
        const std::vector<CBeat*> row = Row();
        const int32_t changed = c.action(row);
        EXPECT_EQ(Velocities(), c.velocities);
        // A hit already at its target does not count as changed: scaling by 50 leaves the 1 at 1,
        // so that action must return 4, not 5.
        int32_t differing = 0;
        for (size_t k = 0; k < original.size(); ++k)
            differing += original[k] != c.velocities[k] ? 1 : 0;
        EXPECT_EQ(changed, differing);
        // Only the velocity moved.
        EXPECT_EQ(row[2]->GetExpression().flamMs, 20);
        EXPECT_EQ(row[4]->GetExpression().offset, 12);

        const int32_t steps = m_history.GetUndoCount();
        ASSERT_TRUE(m_history.Commit(m_song));
        EXPECT_EQ(m_history.GetUndoCount(), steps + 1);
        const std::vector<uint8_t> after = File();
        m_history.Undo(m_song);
        EXPECT_EQ(File(), before);
        EXPECT_EQ(Velocities(), original);
        m_history.Redo(m_song);
        EXPECT_EQ(File(), after);
        // The redo put the edit back, so it is undone again: the next case expects the original
        // velocities.
        m_history.Undo(m_song);
    }
}

TEST_F(HitEditsTest, RampStepsOverBeatsInTheListThatAreNotHit)
{
    CPattern& pattern = *m_song.GetPattern(0);
    CBeat* silent = rendertest::Leaf(pattern, 0, 8);
    const std::vector<CBeat*> list = {rendertest::Leaf(pattern, 0, 0), silent,
                                      rendertest::Leaf(pattern, 0, 16), rendertest::Leaf(pattern, 0, 20)};
    // The silent beat takes no step of the ramp: three hits get 10, 60 and 110. Were it counted,
    // the second hit would get 77. The hits at leaves 40 and 60 are not in the list and keep 127
    // and 1.
    EXPECT_EQ(HitEdits::RampVelocity(list, 10, 110), 3);
    EXPECT_EQ(silent->GetHit(), 0);
    EXPECT_TRUE(silent->GetExpression().IsDefault());
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{10, 60, 110, 127, 1}));
}

TEST_F(HitEditsTest, ClearOffsetsKeepsEverythingElse)
{
    const std::vector<CBeat*> row = Row();
    const HitExpression flammed = row[2]->GetExpression();
    // The hit at index 2 has offset 0 already: four hits change.
    EXPECT_EQ(HitEdits::ClearOffsets(row), 4);
    for (const CBeat* beat : row)
        EXPECT_EQ(beat->GetExpression().offset, 0);
    EXPECT_EQ(row[2]->GetExpression(), flammed);
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{100, 80, 3, 127, 1}));
    EXPECT_EQ(HitEdits::ClearOffsets(row), 0);
    // The first hit, at velocity 100 with its offset now cleared, already equals the default
    // expression, so Reset changes the other four.
    EXPECT_EQ(HitEdits::Reset(row), 4);
    for (const CBeat* beat : row)
        EXPECT_TRUE(beat->GetExpression().IsDefault());
}

TEST_F(HitEditsTest, HumaniseIsRepeatableForASeedAndStaysWithinItsAmount)
{
    const std::vector<CBeat*> row = Row();
    HitEdits::SetVelocity(row, 64);
    const std::vector<uint8_t> level = File();
    HitEdits::HumaniseVelocity(row, 10, 1234);
    const std::vector<int32_t> first = Velocities();
    for (int32_t v : first)
    {
        EXPECT_GE(v, 54);
        EXPECT_LE(v, 74);
    }
    EXPECT_NE(first, std::vector<int32_t>(5, 64));

    // The draw is added to the velocity a hit has, so the row must be levelled again before each
    // comparison, or the second draw would pile up on the first.
    HitEdits::SetVelocity(row, 64);
    EXPECT_EQ(File(), level);
    HitEdits::HumaniseVelocity(row, 10, 1234);
    EXPECT_EQ(Velocities(), first);

    HitEdits::SetVelocity(row, 64);
    HitEdits::HumaniseVelocity(row, 10, 1235);
    EXPECT_NE(Velocities(), first);

    HitEdits::SetVelocity(row, 64);
    EXPECT_EQ(HitEdits::HumaniseVelocity(row, 0, 1234), 0);
    HitEdits::SetVelocity(row, 125);
    // 125 plus or minus 40 would reach 165; the top is held at 127 while the bottom stays at 85.
    HitEdits::HumaniseVelocity(row, 40, 99);
    for (int32_t v : Velocities())
    {
        EXPECT_GE(v, 85);
        EXPECT_LE(v, 127);
    }
}

TEST(HitEditsHumanise, DrawsEveryAmountInItsSpanEvenly)
{
    constexpr int32_t kAmount = 3;
    int32_t counts[2 * kAmount + 1] = {};
    constexpr int32_t kDraws = 7000;
    for (int32_t k = 0; k < kDraws; ++k)
    {
        // The draw depends on its arguments alone, here a fixed seed and a running index, so the
        // counts below are the same on each run.
        const int32_t a = HitEdits::HumaniseAmount(77, k, kAmount);
        ASSERT_GE(a, -kAmount);
        ASSERT_LE(a, kAmount);
        ++counts[a + kAmount];
    }
    // Seven possible amounts share 7000 draws, about 1000 each. Chance alone spreads a count by
    // roughly 29, so a margin of 150 catches a bias, such as end values drawn half as often,
    // without being tight.
    for (int32_t count : counts)
    {
        EXPECT_GT(count, 850);
        EXPECT_LT(count, 1150);
    }
}

TEST_F(HitEditsTest, PastedPropertiesGoInOrderAndRoundAgainOverALongerRow)
{
    const std::vector<CBeat*> row = Row();
    const HitExpression ghost = MakeHitExpression(30, -6, 60, 1, Shape::Flat, 0, 50);
    const HitExpression roll = MakeHitExpression(110, 0, 100, 4, Shape::Rising, 15, 30);
    const std::vector<CBeat*> source = {row[0], row[1]};
    row[0]->SetExpression(ghost);
    row[1]->SetExpression(roll);
    // Commits the two source expressions first, so that the later Commit holds the paste alone and
    // its undo returns to the bytes in before.
    m_history.Commit(m_song);
    const std::vector<HitExpression> copied = HitEdits::CopyProperties(source);
    ASSERT_EQ(copied, (std::vector<HitExpression>{ghost, roll}));

    // A beat in the target list that is not hit takes nothing and uses up no copy.
    CBeat* silent = rendertest::Leaf(*m_song.GetPattern(0), 0, 30);
    const std::vector<CBeat*> target = {row[2], silent, row[3], row[4]};
    const std::vector<uint8_t> before = File();
    // Three hits share two copies: ghost, roll, then ghost again. Had the silent beat used up
    // roll, row[3] would have got ghost.
    EXPECT_EQ(HitEdits::PasteProperties(target, copied), 3);
    EXPECT_EQ(row[2]->GetExpression(), ghost);
    EXPECT_TRUE(silent->GetExpression().IsDefault());
    EXPECT_EQ(row[3]->GetExpression(), roll);
    EXPECT_EQ(row[4]->GetExpression(), ghost);

    ASSERT_TRUE(m_history.Commit(m_song));
    const std::vector<uint8_t> after = File();
    m_history.Undo(m_song);
    EXPECT_EQ(File(), before);
    m_history.Redo(m_song);
    EXPECT_EQ(File(), after);
    // With no copies there is nothing to go round over, and the call must return 0 and leave the
    // hits alone.
    EXPECT_EQ(HitEdits::PasteProperties(target, {}), 0);
}

TEST(HitEditsValues, SnapHoldsEachPropertyToWhatAHitCanCarry)
{
    struct SnapCase
    {
        HitProperty property;
        int32_t value;
        int32_t snapped;
    };
    // Flam has a gap in its range: 0 or 5 to 60. Values inside the gap go to the nearer end, 2 to
    // 0 and 3 to 5.
    const SnapCase cases[] = {
        {HitProperty::Velocity, 0, 1}, {HitProperty::Velocity, 200, 127}, {HitProperty::Offset, -60, -48},
        {HitProperty::Offset, 49, 48}, {HitProperty::Chance, 0, 1},       {HitProperty::Chance, 101, 100},
        {HitProperty::Ratchet, 0, 1},  {HitProperty::Ratchet, 9, 8},      {HitProperty::Flam, -3, 0},
        {HitProperty::Flam, 2, 0},     {HitProperty::Flam, 3, 5},         {HitProperty::Flam, 4, 5},
        {HitProperty::Flam, 61, 60},   {HitProperty::Flam, 5, 5},
    };
    for (const SnapCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.property) << " " << c.value);
        EXPECT_EQ(HitEdits::Snap(c.property, c.value), c.snapped);
        const HitExpression e = HitEdits::With(HitExpression{}, c.property, c.value);
        EXPECT_TRUE(e.IsValid());
        EXPECT_EQ(HitEdits::Get(e, c.property), c.snapped);
    }
}

TEST_F(HitEditsTest, SetPropertyTakesOneValuePerHit)
{
    const std::vector<CBeat*> row = Row();
    const std::vector<int32_t> chances = {100, 75, 50, 25, 1};
    // The first hit already has chance 100, so four of the five change.
    EXPECT_EQ(HitEdits::SetProperty(row, HitProperty::Chance, chances), 4);
    for (size_t k = 0; k < row.size(); ++k)
        EXPECT_EQ(row[k]->GetExpression().chance, chances[k]);
    // A list of values shorter than the row is refused with an exception instead of being repeated
    // as PasteProperties does with its copies.
    const std::vector<int32_t> tooFew = {1, 2};
    EXPECT_THROW(HitEdits::SetProperty(row, HitProperty::Chance, tooFew), std::invalid_argument);
}
