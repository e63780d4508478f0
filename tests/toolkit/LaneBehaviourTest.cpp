// The lane's strokes with exact values: a click, a drawn ramp, a relative drag, a stroke limited
// to the selection and a double-click reset.

#include "toolkit/CLaneBehaviour.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace
{
using Stroke = CLaneBehaviour::Stroke;
constexpr CLaneBehaviour::Modifiers kPlain{};
constexpr CLaneBehaviour::Modifiers kRelative{true, false};
constexpr CLaneBehaviour::Modifiers kSelectionOnly{false, true};

// Eight bars nine pixels wide with a gap of one between them: bar k spans x 10k .. 10k + 8 and
// its centre is 10k + 4. Values 0 .. 100 over rows 100 .. 0, so a value is 100 - y.
class LaneBehaviourTest : public ::testing::Test
{
protected:
    explicit LaneBehaviourTest(std::vector<int32_t> values = std::vector<int32_t>(8, 50))
    {
        m_lane.SetRange(0, 100, 50);
        m_lane.SetRows(0, 100);
        std::vector<CLaneBehaviour::Bar> bars;
        for (int32_t k = 0; k < static_cast<int32_t>(values.size()); ++k)
            bars.push_back({10 * k, 10 * k + 9, values[static_cast<size_t>(k)]});
        m_lane.SetBars(bars);
    }

    std::vector<int32_t> Values() const
    {
        std::vector<int32_t> values;
        for (const CLaneBehaviour::Bar& bar : m_lane.GetBars())
            values.push_back(bar.value);
        return values;
    }

    CLaneBehaviour m_lane;
};

class LaneBehaviourMixedTest : public LaneBehaviourTest
{
protected:
    LaneBehaviourMixedTest() : LaneBehaviourTest({50, 60, 70, 80, 90, 95, 100, 0}) {}
};
} // namespace

TEST_F(LaneBehaviourTest, AClickSetsTheOneBarUnderThePointerFromItsHeight)
{
    EXPECT_TRUE(m_lane.Press(34, 30, kPlain));
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 50, 50, 70, 50, 50, 50, 50}));
    EXPECT_EQ(m_lane.Release(34, 30), (Stroke{{3}, {70}}));
    EXPECT_FALSE(m_lane.IsStroking());

    // A click in the gap between two bars, or one that gives a bar its own value, makes no step.
    EXPECT_FALSE(m_lane.Press(39, 10, kPlain));
    EXPECT_EQ(m_lane.Release(39, 10), std::nullopt);
    m_lane.Press(34, 30, kPlain);
    EXPECT_EQ(m_lane.Release(34, 30), std::nullopt);
}

TEST_F(LaneBehaviourTest, ADragDrawsARampThroughTheBarCentresAndGivesBackWhatItLeaves)
{
    m_lane.Press(4, 90, kPlain);
    // Halfway: the line from (4, 90) to (39, 55) spans bars 0 to 3.
    EXPECT_TRUE(m_lane.Move(39, 55));
    EXPECT_EQ(Values(), (std::vector<int32_t>{10, 20, 30, 40, 50, 50, 50, 50}));
    // Back again: bars 2 and 3 are no longer spanned and show what they held.
    EXPECT_TRUE(m_lane.Move(19, 75));
    EXPECT_EQ(Values(), (std::vector<int32_t>{10, 20, 50, 50, 50, 50, 50, 50}));
    const std::optional<Stroke> stroke = m_lane.Release(74, 20);
    const std::vector<int32_t> ramp = {10, 20, 30, 40, 50, 60, 70, 80};
    EXPECT_EQ(Values(), ramp);
    // Bar 4 already held 50: only the bars that changed are reported.
    EXPECT_EQ(stroke, (Stroke{{0, 1, 2, 3, 5, 6, 7}, {10, 20, 30, 40, 60, 70, 80}}));
}

TEST_F(LaneBehaviourTest, ARampDrawnRightToLeftIsTheSame)
{
    m_lane.Press(74, 20, kPlain);
    m_lane.Release(4, 90);
    EXPECT_EQ(Values(), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(LaneBehaviourTest, BarCentresOutsideTheLineTakeTheValueOfItsNearestEnd)
{
    // Pressed right of bar 1's centre and dragged to the left of bar 3's: both ends hold.
    m_lane.Press(17, 80, kPlain);
    m_lane.Release(31, 66);
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 20, 27, 34, 50, 50, 50, 50}));
}

TEST_F(LaneBehaviourMixedTest, ARelativeDragMovesEveryCrossedBarByTheSameAmount)
{
    EXPECT_FALSE(m_lane.Press(14, 50, kRelative));
    // Ten up across bars 1 to 4: bar 4 stops at the top.
    EXPECT_TRUE(m_lane.Move(44, 40));
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 70, 80, 90, 100, 95, 100, 0}));
    // Going back left keeps the bars crossed; the amount follows the pointer's height only.
    m_lane.Move(14, 70);
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 40, 50, 60, 70, 95, 100, 0}));
    EXPECT_EQ(m_lane.Release(14, 70), (Stroke{{1, 2, 3, 4}, {40, 50, 60, 70}}));
}

TEST_F(LaneBehaviourMixedTest, ARelativeDragDownHoldsEachBarAtTheBottom)
{
    m_lane.Press(64, 20, kRelative);
    m_lane.Release(74, 85);
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 60, 70, 80, 90, 95, 35, 0}));
}

TEST_F(LaneBehaviourMixedTest, AStrokeLimitedToTheSelectionLeavesOtherBars)
{
    m_lane.SetSelection({false, true, false, true, false, true});
    m_lane.Press(4, 90, kSelectionOnly);
    EXPECT_EQ(m_lane.Release(74, 20), (Stroke{{1, 3, 5}, {20, 40, 60}}));
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 20, 70, 40, 90, 60, 100, 0}));

    // The double-click puts the selected bars back to the default.
    EXPECT_EQ(m_lane.DoubleClick(0, kSelectionOnly), (Stroke{{1, 3, 5}, {50, 50, 50}}));
}

TEST_F(LaneBehaviourMixedTest, ADoubleClickResetsTheBarUnderThePointer)
{
    EXPECT_EQ(m_lane.DoubleClick(25, kPlain), (Stroke{{2}, {50}}));
    EXPECT_EQ(m_lane.DoubleClick(25, kPlain), std::nullopt);
    EXPECT_EQ(m_lane.DoubleClick(29, kPlain), std::nullopt);
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 60, 50, 80, 90, 95, 100, 0}));
}

TEST_F(LaneBehaviourMixedTest, ACancelledStrokePutsBackEveryBar)
{
    m_lane.Press(4, 0, kPlain);
    m_lane.Move(74, 0);
    EXPECT_TRUE(m_lane.Cancel());
    EXPECT_EQ(Values(), (std::vector<int32_t>{50, 60, 70, 80, 90, 95, 100, 0}));
    EXPECT_EQ(m_lane.Release(74, 0), std::nullopt);
}

TEST_F(LaneBehaviourTest, ValuesAreHeldInRangeAndSnapped)
{
    EXPECT_EQ(m_lane.ValueAt(-20), 100);
    EXPECT_EQ(m_lane.ValueAt(130), 0);
    EXPECT_EQ(m_lane.RowOf(100), 0);
    EXPECT_EQ(m_lane.RowOf(25), 75);
    // A flam-like lane: nothing between off and its shortest length.
    m_lane.SetSnap([](int32_t v) { return v > 0 && v < 5 ? (v < 3 ? 0 : 5) : v; });
    EXPECT_EQ(m_lane.ValueAt(98), 0);
    EXPECT_EQ(m_lane.ValueAt(97), 5);
    m_lane.Press(4, 98, kPlain);
    EXPECT_EQ(m_lane.Release(24, 96), (Stroke{{0, 1, 2}, {0, 5, 5}}));
}

TEST(LaneBehaviourScale, ALaneShorterThanItsRangeStillReachesBothEnds)
{
    // Velocity over a 40-pixel lane: every row is about three steps, and both ends are reached.
    CLaneBehaviour lane;
    lane.SetRange(1, 127, 100);
    lane.SetRows(10, 50);
    EXPECT_EQ(lane.ValueAt(10), 127);
    EXPECT_EQ(lane.ValueAt(50), 1);
    EXPECT_EQ(lane.ValueAt(30), 64);
    EXPECT_EQ(lane.RowOf(100), 19);
}
