/*
 * Checks how the main view shares its client area between the control bar and two alternative sets
 * of sections, and how controls, hit testing and the bottom strip follow a change of size. Many
 * tests call Layout directly and compare rectangles and extra sizes; two show the widget and let
 * Qt deliver the resize. Sizes are measured against a minimum of 780 x 538, of which the last 13
 * rows are the strip, so the sections end at y = 525.
 */
#include "ViewFixture.h"

#include <QImage>
#include <QPixmap>
#include <QRect>

namespace
{
// One section's expected state. The rectangle already includes the extra size: a control bar 900
// wide has an extra width of 120 over its nominal 780.
struct Expected
{
    CBrixPulseView::SectionIndex index;
    QRect rect;
    int32_t extraWidth;
    int32_t extraHeight;
};

void ExpectLayout(const CBrixPulseView& view, const std::vector<Expected>& table)
{
    for (const Expected& row : table)
    {
        const CSectionHandler& section = view.GetSection(row.index);
        EXPECT_EQ(section.GetRect(), row.rect) << "section " << row.index;
        EXPECT_EQ(section.GetExtraWidth(), row.extraWidth) << "section " << row.index;
        EXPECT_EQ(section.GetExtraHeight(), row.extraHeight) << "section " << row.index;
    }
}

// Two screens tile the same area below the control bar. Arranger, drum list and editor fill its
// height as 145 + 341, browser and audio settings as 486; the widths are 324 + 456 and 167 + 613,
// both 780.
const std::vector<Expected> kNominal = {
    {CBrixPulseView::kControlBar, QRect(0, 0, 780, 39), 0, 0},
    {CBrixPulseView::kSongArranger, QRect(0, 39, 780, 145), 0, 0},
    {CBrixPulseView::kDrumList, QRect(0, 184, 324, 341), 0, 0},
    {CBrixPulseView::kPatternEditor, QRect(324, 184, 456, 341), 0, 0},
    {CBrixPulseView::kSoundBrowser, QRect(0, 39, 167, 486), 0, 0},
    {CBrixPulseView::kAudioSettings, QRect(167, 39, 613, 486), 0, 0},
};
} // namespace

using LayoutTest = ViewFixture;

TEST_F(LayoutTest, TheMinimumClientAreaGivesEverySectionItsNominalSize)
{
    CBrixPulseView& view = MakeView();
    view.resize(780, 538);
    view.Layout(780, 538);
    ExpectLayout(view, kNominal);
    // The sections leave exactly the bottom strip free.
    EXPECT_EQ(view.GetSection(CBrixPulseView::kPatternEditor).GetRect().bottom() + 1, 538 - 13);
    EXPECT_EQ(view.GetSection(CBrixPulseView::kAudioSettings).GetRect().right() + 1, 780);
}

TEST_F(LayoutTest, ALargerWindowStretchesOnlyTheSectionsThatGrow)
{
    CBrixPulseView& view = MakeView();
    // 120 wider and 68 taller than the minimum. The drum list and the sound browser keep their
    // widths and take just the height; the control bar and the arranger take just the width.
    view.Layout(900, 606);
    ExpectLayout(view, {
                           {CBrixPulseView::kControlBar, QRect(0, 0, 900, 39), 120, 0},
                           {CBrixPulseView::kSongArranger, QRect(0, 39, 900, 145), 120, 0},
                           {CBrixPulseView::kDrumList, QRect(0, 184, 324, 409), 0, 68},
                           {CBrixPulseView::kPatternEditor, QRect(324, 184, 576, 409), 120, 68},
                           {CBrixPulseView::kSoundBrowser, QRect(0, 39, 167, 554), 0, 68},
                           {CBrixPulseView::kAudioSettings, QRect(167, 39, 733, 554), 120, 68},
                       });
}

TEST_F(LayoutTest, AWindowBelowTheMinimumKeepsThePreviousLayout)
{
    CBrixPulseView& view = MakeView();
    view.Layout(900, 606);
    // 779 fails on width alone and 537 on height alone. Had the second call been applied, the
    // extra width would read 220 instead of 120.
    view.Layout(779, 700);
    view.Layout(1000, 537);
    EXPECT_EQ(view.GetSection(CBrixPulseView::kControlBar).GetExtraWidth(), 120);
    EXPECT_EQ(view.GetSection(CBrixPulseView::kDrumList).GetExtraHeight(), 68);
    view.Layout(780, 538);
    ExpectLayout(view, kNominal);
}

TEST_F(LayoutTest, ResizingTheWidgetLaysTheSectionsOut)
{
    CBrixPulseView& view = MakeView();
    view.resize(850, 600);
    view.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.GetSection(CBrixPulseView::kPatternEditor).GetRect(), QRect(324, 184, 526, 403));
}

TEST_F(LayoutTest, ControlsRightOfTheStretchColumnMoveWithTheWindowAndBack)
{
    CBrixPulseView& view = MakeView();
    view.Layout(780, 538);
    QWidget* play = view.GetControl(CControlHandler::kPlay);
    QWidget* quit = view.GetControl(CControlHandler::kQuit);
    ASSERT_NE(play, nullptr);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->pos(), QPoint(708, 8));

    view.Layout(900, 600);
    EXPECT_EQ(quit->pos(), QPoint(828, 8));
    EXPECT_EQ(play->pos(), QPoint(8, 8));
    EXPECT_EQ(view.GetControl(CControlHandler::kNew)->pos(), QPoint(488, 8));

    // Going back to the minimum shows that positions do not drift: a shift that was added but not
    // taken back would leave Quit at x = 828.
    view.Layout(780, 538);
    EXPECT_EQ(quit->pos(), QPoint(708, 8));
    EXPECT_EQ(view.GetControl(CControlHandler::kVolume)->pos(), QPoint(84, 16));
}

TEST_F(LayoutTest, SectionsHitTestWithExclusiveRightAndBottomEdges)
{
    CBrixPulseView& view = MakeView();
    view.Layout(780, 538);
    struct Case
    {
        int32_t x;
        int32_t y;
        CSectionHandler* expected;
    };
    // Left and top edges belong to a section, right and bottom edges to what follows it: 324 is
    // the editor's first column, 323 the drum list's last. Row 524 is the last of 184 + 341, and
    // at 525 no section answers.
    const Case cases[] = {
        {324, 200, &view.GetSection(CBrixPulseView::kPatternEditor)},
        {323, 200, &view.GetSection(CBrixPulseView::kDrumList)},
        {0, 0, &view.GetSection(CBrixPulseView::kControlBar)},
        {779, 38, &view.GetSection(CBrixPulseView::kControlBar)},
        {779, 39, &view.GetSection(CBrixPulseView::kSongArranger)},
        {0, 184, &view.GetSection(CBrixPulseView::kDrumList)},
        {779, 524, &view.GetSection(CBrixPulseView::kPatternEditor)},
        {0, 525, nullptr},
        {780, 100, nullptr},
        {-1, 100, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view.SectionAt(c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST_F(LayoutTest, TheSoundsScreenHidesTheSongSectionsFromHitTesting)
{
    CBrixPulseView& view = MakeView();
    view.Layout(780, 538);
    view.ShowSoundsScreen();
    EXPECT_EQ(view.SectionAt(100, 100), &view.GetSection(CBrixPulseView::kSoundBrowser));
    EXPECT_EQ(view.SectionAt(167, 100), &view.GetSection(CBrixPulseView::kAudioSettings));
    EXPECT_EQ(view.SectionAt(500, 300), &view.GetSection(CBrixPulseView::kAudioSettings));
    EXPECT_FALSE(view.IsSongScreen());
    view.ShowSongScreen();
    EXPECT_EQ(view.SectionAt(100, 100), &view.GetSection(CBrixPulseView::kSongArranger));
    EXPECT_TRUE(view.IsSongScreen());
}

TEST_F(LayoutTest, HiddenSectionsAreLaidOutLikeVisibleOnes)
{
    CBrixPulseView& view = MakeView();
    view.Layout(880, 600);
    // The song screen is showing, yet this section has its full size: 613 + 100 wide and 486 + 62
    // high.
    EXPECT_TRUE(view.GetSection(CBrixPulseView::kAudioSettings).IsHidden());
    EXPECT_EQ(view.GetSection(CBrixPulseView::kAudioSettings).GetRect(), QRect(167, 39, 713, 548));
}

TEST_F(LayoutTest, FindSectionMatchesTheExactClassAndFallsBackToTheControlBar)
{
    CBrixPulseView& view = MakeView();
    EXPECT_EQ(&view.FindSection(typeid(CPatternHandler)), &view.GetSection(CBrixPulseView::kPatternEditor));
    EXPECT_EQ(&view.FindSection(typeid(CSoundsHandler)), &view.GetSection(CBrixPulseView::kSoundBrowser));
    EXPECT_EQ(&view.FindSection(typeid(CSectionHandler)), &view.GetSection(CBrixPulseView::kControlBar));
}

TEST_F(LayoutTest, AWiderWindowCarriesTheBottomStripOnInItsOwnColours)
{
    CBrixPulseView& view = MakeView();
    view.resize(900, 600);
    view.show();
    QCoreApplication::processEvents();
    const QImage shown = view.grab().toImage();
    // The pixel coordinates below assume one image pixel per widget unit; a grab at a higher
    // device pixel ratio would be larger and stop here.
    ASSERT_EQ(shown.size(), QSize(900, 600));
    // The strip is right-aligned, its first column at x = 120; left of it every row goes on in
    // the colour that row has at the strip's left edge.
    for (int y = 600 - 13; y < 600; ++y)
    {
        const QRgb edge = shown.pixel(120, y);
        // A sum of 765 is pure white. Ruling it out keeps a row that is blank on both sides from
        // passing the comparison below.
        EXPECT_NE(qRed(edge) + qGreen(edge) + qBlue(edge), 3 * 255) << "row " << y;
        for (int x : {0, 60, 119})
            EXPECT_EQ(shown.pixel(x, y), edge) << "at " << x << "," << y;
    }
}
