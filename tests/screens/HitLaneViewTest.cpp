// The hit lane at the foot of the pattern grid and the per-hit menu, through the view's own mouse
// and key routing: what they write into the song file, and that each gesture is one undo step.

#include "ViewFixture.h"
#include "platform/CArchiveWriter.h"
#include "screens/CScreenSelection.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "toolkit/CGraphicTextOption.h"
#include "toolkit/CGraphicVScroll.h"

#include <string>
#include <vector>

namespace
{
constexpr int32_t kLaneSectionX = 324;
constexpr int32_t kLaneSectionY = 184;
// The grid's foot is at 301; the lane's header row starts three rows above it, its bars 15 below
// that: lane rows 2 (the top value) and 33 (the lowest) are at these section rows.
constexpr int32_t kLaneTopY = 250 + 15 + 2;
constexpr int32_t kLaneBottomY = 250 + 15 + 33;
// One hit on each beat of the first drum's row: leaf k is drawn at 10 + 6k in the section.
constexpr int32_t kLaneLeaves[] = {0, 16, 32, 48};
// The middle of the first drum's grid row.
constexpr int32_t kGridRowY = 31 + 7;
constexpr int32_t LeafX(int32_t leaf)
{
    return 10 + 6 * leaf;
}

class HitLaneViewTest : public ViewFixture
{
protected:
    HitLaneViewTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
        Editor().SetModifierSource([this]() { return m_modifiers; });
        // The hits are set as the user sets them, each a step before the gestures under test.
        for (const int32_t leaf : kLaneLeaves)
        {
            Press(Qt::LeftButton, LeafX(leaf), kGridRowY);
            Release(Qt::LeftButton, LeafX(leaf), kGridRowY);
            m_view->CommitEdit();
        }
        m_view->GetSelection().SetDrum(Song().GetSound(0));
    }

    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }
    CSong& Song() { return m_document.GetSong(); }
    CBeat* Leaf(int32_t index)
    {
        return Song()
            .GetPattern(0)
            ->GetLine(0)
            ->GetRoot()
            ->GetChild(index / 16)
            ->GetChild(index / 4 % 4)
            ->GetChild(index % 4);
    }
    std::vector<HitExpression> Expressions()
    {
        std::vector<HitExpression> values;
        for (const int32_t leaf : kLaneLeaves)
            values.push_back(Leaf(leaf)->GetExpression());
        return values;
    }
    std::vector<int32_t> Velocities()
    {
        std::vector<int32_t> values;
        for (const HitExpression& e : Expressions())
            values.push_back(e.velocity);
        return values;
    }
    std::vector<uint8_t> File()
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, Song(), m_library, true);
        return archive.GetData();
    }
    bool Key(int key) { return m_view->PreTranslateKey(key, Qt::NoModifier, nullptr); }
    void Press(Qt::MouseButton button, int32_t x, int32_t y, bool twice = false)
    {
        m_view->RouteButtonDown(button, kLaneSectionX + x, kLaneSectionY + y, twice);
    }
    void Move(int32_t x, int32_t y) { m_view->RouteMouseMove(kLaneSectionX + x, kLaneSectionY + y); }
    void Release(Qt::MouseButton button, int32_t x, int32_t y)
    {
        m_view->RouteButtonUp(button, kLaneSectionX + x, kLaneSectionY + y);
    }
    // The gesture made exactly one step, which undo takes back to `before` and redo brings again.
    void ExpectOneStep(const std::vector<uint8_t>& before, int32_t steps)
    {
        m_view->CommitEdit();
        EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps + 1);
        const std::vector<uint8_t> after = File();
        EXPECT_NE(after, before);
        m_view->UndoStep();
        EXPECT_EQ(File(), before);
        m_view->RedoStep();
        EXPECT_EQ(File(), after);
    }

    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
};
} // namespace

TEST_F(HitLaneViewTest, LHidesAndShowsTheLaneAndTheGridGivesItThreeRows)
{
    auto& vScroll = *static_cast<CGraphicVScroll*>(m_view->GetControl(CPatternHandler::kVScroll));
    while (Song().GetSoundCount() < 20)
        Song().AddSound();
    Editor().UpdateScrollRanges();
    // The scrollbar's last first row: the rows the grid cannot show at once.
    const auto lastRow = [&vScroll]() { return vScroll.Behaviour().Maximum(); };
    const int32_t plainLast = lastRow();
    EXPECT_FALSE(Editor().IsLaneShown());
    EXPECT_FALSE(m_view->GetControl(CPatternHandler::kLaneSelector)->isVisible());
    ASSERT_TRUE(Key(Qt::Key_L));
    EXPECT_TRUE(Editor().IsLaneShown());
    EXPECT_EQ(lastRow(), plainLast + 3);
    EXPECT_FALSE(m_view->GetControl(CPatternHandler::kLaneSelector)->isHidden());
    // The property keys are the lane's only while it shows.
    EXPECT_TRUE(Key(Qt::Key_3));
    EXPECT_EQ(
        static_cast<CGraphicTextOption*>(m_view->GetControl(CPatternHandler::kLaneSelector))->GetValue(), 2);
    ASSERT_TRUE(Key(Qt::Key_L));
    EXPECT_EQ(lastRow(), plainLast);
    EXPECT_FALSE(Key(Qt::Key_3));
}

TEST_F(HitLaneViewTest, ADrawnRampGivesEachHitItsValueInOneUndoStep)
{
    ASSERT_TRUE(Key(Qt::Key_L));
    const std::vector<uint8_t> before = File();
    const int32_t steps = m_document.GetHistory().GetUndoCount();
    // From the lowest row at the first bar to the top row at the last, the pointer passing the
    // bars between: a ramp in one stroke.
    Press(Qt::LeftButton, LeafX(0), kLaneBottomY);
    Move(LeafX(16), 290);
    Move(LeafX(32), 280);
    // Live: the song follows the stroke while it is drawn, and nothing is a step yet.
    EXPECT_NE(Velocities(), (std::vector<int32_t>{100, 100, 100, 100}));
    EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps);
    Release(Qt::LeftButton, LeafX(48), kLaneTopY);
    // The line from (10, row 33) to (298, row 2) read at each bar's centre, half a pixel right.
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{1, 43, 85, 127}));
    ExpectOneStep(before, steps);
}

TEST_F(HitLaneViewTest, AClickSetsOneBarOfTheChosenPropertyAndADoubleClickResetsIt)
{
    ASSERT_TRUE(Key(Qt::Key_L));
    ASSERT_TRUE(Key(Qt::Key_3));
    const int32_t steps = m_document.GetHistory().GetUndoCount();
    const std::vector<uint8_t> before = File();
    Press(Qt::LeftButton, LeafX(16), kLaneBottomY);
    Release(Qt::LeftButton, LeafX(16), kLaneBottomY);
    std::vector<HitExpression> expected(4);
    expected[1].chance = HitExpression::kMinChance;
    EXPECT_EQ(Expressions(), expected);
    EXPECT_EQ(Editor().GetTipAt(LeafX(16), kLaneBottomY), "Plays 1% of passes");
    ExpectOneStep(before, steps);

    Press(Qt::LeftButton, LeafX(16), 280);
    Release(Qt::LeftButton, LeafX(16), 280);
    m_view->CommitEdit();
    ASSERT_GT(Leaf(16)->GetExpression().chance, HitExpression::kMinChance);
    ASSERT_LT(Leaf(16)->GetExpression().chance, HitExpression::kMaxChance);
    const std::vector<uint8_t> clicked = File();
    // The second press of a double-click puts the bar back to its default, a step of its own.
    Press(Qt::LeftButton, LeafX(16), 280, true);
    Release(Qt::LeftButton, LeafX(16), 280);
    m_view->CommitEdit();
    EXPECT_EQ(Expressions(), std::vector<HitExpression>(4));
    m_view->UndoStep();
    EXPECT_EQ(File(), clicked);
}

TEST_F(HitLaneViewTest, CtrlRightClickOnAHitOpensItsMenuAndEachChoiceIsOneStep)
{
    std::vector<std::string> offered;
    std::string wanted;
    Editor().SetMenuChooser(
        [&](const std::vector<std::string>& entries)
        {
            offered = entries;
            const auto found = std::find(entries.begin(), entries.end(), wanted);
            return found == entries.end() ? -1 : static_cast<int32_t>(found - entries.begin());
        });
    HitExpression expected;
    struct Choice
    {
        std::string entry;
        void (*apply)(HitExpression&);
    };
    const Choice choices[] = {
        {"Ratchet/3 strikes", [](HitExpression& e) { e.ratchet = 3; }},
        {"Ratchet shape/Falling", [](HitExpression& e) { e.shape = HitExpression::RatchetShape::Falling; }},
        {"Flam/30 ms", [](HitExpression& e) { e.flamMs = 30; }},
        {"Chance/25 %", [](HitExpression& e) { e.chance = 25; }},
        {"Reset hit", [](HitExpression& e) { e = HitExpression{}; }},
    };
    m_modifiers = Qt::ControlModifier;
    for (const Choice& choice : choices)
    {
        wanted = choice.entry;
        const std::vector<uint8_t> before = File();
        const int32_t steps = m_document.GetHistory().GetUndoCount();
        Press(Qt::RightButton, LeafX(16), kGridRowY);
        Release(Qt::RightButton, LeafX(16), kGridRowY);
        choice.apply(expected);
        EXPECT_EQ(Leaf(16)->GetExpression(), expected) << choice.entry;
        EXPECT_EQ(Leaf(16)->GetAccent(), 0) << "Ctrl+right-click is not an accent";
        ExpectOneStep(before, steps);
    }
    EXPECT_NE(std::find(offered.begin(), offered.end(), "Reset hit"), offered.end());

    // Dismissed, or away from a hit, the menu changes nothing.
    const std::vector<uint8_t> before = File();
    wanted.clear();
    offered.clear();
    Press(Qt::RightButton, LeafX(16), kGridRowY);
    Release(Qt::RightButton, LeafX(16), kGridRowY);
    Press(Qt::RightButton, LeafX(8), kGridRowY);
    Release(Qt::RightButton, LeafX(8), kGridRowY);
    m_view->CommitEdit();
    EXPECT_EQ(File(), before);
    EXPECT_EQ(Leaf(8)->GetHit(), 0);
}
