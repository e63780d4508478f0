// The lane strip over a real pattern row: its bars sit on the hits' grid lines, its strokes write
// the hits and make one undo step each, and it draws each property's bars.

#include "platform/CArchiveWriter.h"
#include "screens/CHitLane.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongHistory.h"
#include "song/CSongWriter.h"
#include "sound/CSoundLibrary.h"
#include "toolkit/CGraphicImage.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A four-beat row of sixteen leaves a beat, 96 pixels a beat: leaf k sits at 6 + 6k.
constexpr int32_t kOrigin = 6;
constexpr int32_t kBarPixels = 4 * 96;
constexpr int32_t kLeaves[] = {0, 1, 16, 40};

class HitLaneTest : public ::testing::Test
{
protected:
    HitLaneTest() : m_library(nullptr, std::filesystem::temp_directory_path() / "brix-hitlane-no-library")
    {
        m_song.SetLibrary(&m_library);
        CPattern& pattern = *m_song.GetPattern(0);
        pattern.EnsureLines();
        for (int32_t leaf : kLeaves)
            Leaf(leaf)->SetHit(1);
        m_history.Reset(m_song);
        m_lane.SetHeight(40);
        m_lane.Show(pattern.GetLine(0), kBarPixels, kOrigin);
    }

    CBeat* Leaf(int32_t index)
    {
        return m_song.GetPattern(0)
            ->GetLine(0)
            ->GetRoot()
            ->GetChild(index / 16)
            ->GetChild(index / 4 % 4)
            ->GetChild(index % 4);
    }

    std::vector<int32_t> Velocities()
    {
        std::vector<int32_t> values;
        for (int32_t leaf : kLeaves)
            values.push_back(Leaf(leaf)->GetExpression().velocity);
        return values;
    }

    std::vector<uint8_t> File()
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, m_song, m_library, true);
        return archive.GetData();
    }

    // Commits the stroke and checks that it is one step that undo and redo take back and bring.
    void ExpectOneStep(const std::vector<uint8_t>& before)
    {
        const int32_t steps = m_history.GetUndoCount();
        ASSERT_TRUE(m_history.Commit(m_song));
        EXPECT_EQ(m_history.GetUndoCount(), steps + 1);
        const std::vector<uint8_t> after = File();
        EXPECT_NE(after, before);
        m_history.Undo(m_song);
        EXPECT_EQ(File(), before);
        m_history.Redo(m_song);
        EXPECT_EQ(File(), after);
    }

    CSoundLibrary m_library;
    CSong m_song;
    CSongHistory m_history;
    CHitLane m_lane;
};
} // namespace

TEST_F(HitLaneTest, BarsSitOnTheHitsGridLinesAndNeverTouch)
{
    const std::vector<CLaneBehaviour::Bar>& bars = m_lane.GetBehaviour().GetBars();
    ASSERT_EQ(bars.size(), 4u);
    const int32_t expected[][2] = {{3, 9}, {10, 16}, {99, 106}, {243, 250}};
    for (size_t k = 0; k < bars.size(); ++k)
    {
        EXPECT_EQ(bars[k].left, expected[k][0]) << k;
        EXPECT_EQ(bars[k].right, expected[k][1]) << k;
        EXPECT_EQ(bars[k].value, 100) << k;
    }
    EXPECT_EQ(m_lane.HitAt(12), Leaf(1));
    EXPECT_EQ(m_lane.HitAt(9), nullptr);
}

TEST_F(HitLaneTest, AClickSetsOneHitsVelocityAsOneUndoStep)
{
    const std::vector<uint8_t> before = File();
    // Row 2 is the top of a 40-row lane: velocity 127.
    EXPECT_TRUE(m_lane.Press(102, 2, {}));
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{100, 100, 127, 100}));
    EXPECT_TRUE(m_lane.Release(102, 2));
    ExpectOneStep(before);
    // Undo and redo rebuild the row's beats: the lane is shown again, as the window does.
    m_lane.Show(m_song.GetPattern(0)->GetLine(0), kBarPixels, kOrigin);
    EXPECT_EQ(m_lane.TipAt(102, 120), "Velocity 127");
    EXPECT_EQ(m_lane.TipAt(60, 120), "");
}

TEST_F(HitLaneTest, ADrawnRampWritesEachHitAndIsOneUndoStep)
{
    const std::vector<uint8_t> before = File();
    m_lane.Press(3, 37, {});
    // Live: the song follows the stroke while it is drawn.
    EXPECT_TRUE(m_lane.Move(102, 2));
    EXPECT_EQ(Leaf(16)->GetExpression().velocity, 127);
    EXPECT_TRUE(m_lane.Release(250, 2));
    // The line from (3, 37) to (250, 2) at the bar centres 5.5, 12.5, 102.5 and 246.5.
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{2, 6, 52, 125}));
    ExpectOneStep(before);
}

TEST_F(HitLaneTest, ARelativeDragAndADoubleClickReset)
{
    m_lane.Press(102, 30, {});
    m_lane.Release(102, 30);
    m_history.Commit(m_song);
    ASSERT_EQ(Velocities(), (std::vector<int32_t>{100, 100, 26, 100}));
    const std::vector<uint8_t> before = File();
    // Ten rows down (126 velocity steps over 35 rows: 36) across the first three hits; the third
    // stops at the bottom.
    m_lane.Press(5, 20, {true, false});
    m_lane.Release(104, 30);
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{64, 64, 1, 100}));
    ExpectOneStep(before);

    m_lane.Show(m_song.GetPattern(0)->GetLine(0), kBarPixels, kOrigin);
    const std::vector<uint8_t> ramped = File();
    EXPECT_TRUE(m_lane.DoubleClick(102, {}));
    EXPECT_EQ(Velocities(), (std::vector<int32_t>{64, 64, 100, 100}));
    ExpectOneStep(ramped);
}

TEST_F(HitLaneTest, TheOffsetLaneWorksFromItsMiddleAndACancelPutsTheHitsBack)
{
    m_lane.SetProperty(HitProperty::Offset);
    const std::vector<uint8_t> before = File();
    m_lane.Press(5, 2, {});
    m_lane.Move(250, 37);
    EXPECT_EQ(Leaf(0)->GetExpression().offset, 48);
    EXPECT_TRUE(m_lane.Cancel());
    EXPECT_EQ(File(), before);
    EXPECT_FALSE(m_history.Commit(m_song));

    EXPECT_TRUE(m_lane.Press(246, 37, {}));
    EXPECT_TRUE(m_lane.Release(246, 37));
    EXPECT_EQ(Leaf(40)->GetExpression().offset, -48);
    ExpectOneStep(before);

    // Drawn from the middle row: the early hit's bar hangs below it, the others are a line.
    CGraphicImage canvas(300, 40);
    m_lane.Show(m_song.GetPattern(0)->GetLine(0), kBarPixels, kOrigin);
    m_lane.Paint(canvas, 300);
    const int32_t middle = m_lane.GetBehaviour().RowOf(0);
    const GraphicColour lane = canvas.GetPixel(60, 10);
    EXPECT_NE(canvas.GetPixel(246, middle + 10), lane);
    EXPECT_EQ(canvas.GetPixel(246, middle - 3), lane);
    EXPECT_EQ(canvas.GetPixel(102, middle + 3), lane);
    EXPECT_EQ(canvas.GetPixel(102, middle - 3), lane);
    EXPECT_EQ(canvas.GetPixel(102, middle), canvas.GetPixel(246, middle + 1));
}
