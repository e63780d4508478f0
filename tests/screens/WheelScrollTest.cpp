#include "ViewFixture.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "support/WheelEvents.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicTextOption.h"
#include "toolkit/CGraphicVScroll.h"

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Section corners in the view at the nominal size.
constexpr int32_t kDrumsY = 184;
constexpr int32_t kPatternX = 324;
constexpr int32_t kPatternY = 184;

class WheelScrollTest : public ViewFixture
{
protected:
    WheelScrollTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
    }

    CSong& Song() { return m_document.GetSong(); }
    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }
    CSongHandler& Arranger()
    {
        return static_cast<CSongHandler&>(m_view->GetSection(CBrixPulseView::kSongArranger));
    }
    template <class Control> Control& Get(int32_t id)
    {
        return *static_cast<Control*>(m_view->GetControl(id));
    }

    // Notches at a point of the view; positive up.
    void Notches(int32_t x, int32_t y, int notches, Qt::KeyboardModifiers modifiers = {})
    {
        TurnNotches(*m_view, QPoint(x, y), notches, modifiers);
    }
};
} // namespace

TEST_F(WheelScrollTest, ThePatternGridScrollsItsRowsAndWithShiftItsColumns)
{
    while (Song().GetSoundCount() < 18)
        Song().AddSound();
    Editor().UpdateScrollRanges();
    auto& rows = Get<CGraphicVScroll>(CPatternHandler::kVScroll);
    auto& columns = Get<CGraphicHScroll>(CPatternHandler::kHScroll);
    ASSERT_EQ(rows.Behaviour().Maximum(), 2);
    const int32_t gridX = kPatternX + 100;
    const int32_t gridY = kPatternY + 100;

    Notches(gridX, gridY, -1);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 1);
    EXPECT_EQ(columns.GetPos(), 0);

    Notches(gridX, gridY, -1, Qt::ShiftModifier);
    EXPECT_EQ(columns.GetPos(), 24) << "one column step, as the arrow makes";
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 1);

    // Past the last row the grid stays at the end; back up it stops at the first.
    Notches(gridX, gridY, -5);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 2);
    Notches(gridX, gridY, 4);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 0);

    // The drum list beside the grid shows the same rows, so it scrolls them too.
    Notches(60, kDrumsY + 100, -1);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 1);
}

TEST_F(WheelScrollTest, TheArrangerScrollsItsBarsAndItsTracksOnlyWhereTheyOverflow)
{
    for (int32_t b = 0; b < 30; ++b)
        Song().GetTrack(0)->SetPattern(b, Song().GetPattern(0));
    Arranger().UpdateScrollRanges();
    auto& bars = Get<CGraphicHScroll>(CSongHandler::kHScroll);
    auto& tracks = Get<CGraphicVScroll>(CSongHandler::kVScroll);
    const int32_t cellX = 128 + 49 * 2 + 24;
    const int32_t rowY = kArrangerTop + 31 + 17 + 7;

    // Two tracks fit: the wheel over their rows scrolls the bars, one bar a notch.
    Notches(cellX, rowY, -1);
    EXPECT_EQ(bars.GetPos(), 49);

    while (Song().GetTrackCount() < 7)
        Song().AddTrack();
    Arranger().UpdateScrollRanges();
    Notches(cellX, rowY, -1);
    EXPECT_EQ(tracks.GetPos(), 1);
    EXPECT_EQ(bars.GetPos(), 49);

    // Shift, or a place outside the rows (the tempo line), takes the bars again.
    Notches(cellX, rowY, -1, Qt::ShiftModifier);
    EXPECT_EQ(bars.GetPos(), 98);
    Notches(cellX, kArrangerTop + 101, 1);
    EXPECT_EQ(bars.GetPos(), 49);
    EXPECT_EQ(tracks.GetPos(), 1);
}

TEST_F(WheelScrollTest, ASliderStepsOnceANotchThroughTheArrowsPathWithItsUndoStep)
{
    CSound* drum = Song().GetSound(0);
    auto& level = Get<CGraphicHScroll>(CDrumsHandler::kLevelBase);
    ASSERT_EQ(drum->GetVolume(), 128);
    const QPoint onSlider = level.geometry().center();

    Notches(onSlider.x(), onSlider.y(), 1);
    EXPECT_EQ(drum->GetVolume(), 129);
    EXPECT_TRUE(m_document.IsModified());
    QCoreApplication::processEvents();
    m_view->UndoStep();
    EXPECT_EQ(Song().GetSound(0)->GetVolume(), 128);

    // A high-resolution wheel: three quarters move nothing, the fourth makes the step.
    for (int i = 0; i < 3; ++i)
        TurnWheel(*m_view, onSlider, QPoint(0, -30));
    EXPECT_EQ(Song().GetSound(0)->GetVolume(), 128);
    TurnWheel(*m_view, onSlider, QPoint(0, -30));
    EXPECT_EQ(Song().GetSound(0)->GetVolume(), 127);

    // At the top of the range further notches leave it there.
    const int32_t top = level.Behaviour().Maximum();
    level.SetPos(top);
    Notches(onSlider.x(), onSlider.y(), 3);
    EXPECT_EQ(level.GetPos(), top);
    EXPECT_EQ(Song().GetSound(0)->GetVolume(), top);
}

TEST_F(WheelScrollTest, AValueControlStepsThroughItsChoicesAsItsArrowsDo)
{
    Editor().OnCommand(CPatternHandler::kNew);
    ASSERT_EQ(Song().GetPatternCount(), 2);
    auto& selector = Get<CGraphicTextOption>(CPatternHandler::kSelector);
    selector.SetValue(0, true);
    QCoreApplication::processEvents();
    const QPoint on = selector.geometry().center();

    Notches(on.x(), on.y(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(selector.GetValue(), 1);
    // Up again wraps round to the first, as the right arrow does.
    Notches(on.x(), on.y(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(selector.GetValue(), 0);
}

TEST_F(WheelScrollTest, TheSoundListScrollsThreeRowsANotch)
{
    const auto sounds = std::filesystem::path(m_folder.path().toStdString()) / "Sounds";
    std::filesystem::create_directories(sounds);
    for (int i = 0; i < 40; ++i)
        std::ofstream(sounds / ("extra" + std::to_string(100 + i) + ".wav")) << "x";
    m_view->ShowSoundsScreen();
    auto& browser = static_cast<CSoundsHandler&>(m_view->GetSection(CBrixPulseView::kSoundBrowser));
    browser.OnCommand(CSoundsHandler::kRefresh);
    CGraphicImage canvas(167, 486);
    browser.Paint(canvas);
    ASSERT_GT(Get<CGraphicVScroll>(CSoundsHandler::kVScroll).Behaviour().Maximum(), 10);

    const int32_t listX = 50;
    const int32_t listY = 39 + 31 + 17 * 5;
    Notches(listX, listY, -1);
    EXPECT_EQ(browser.GetFirstVisibleRow(), 3);
    for (int i = 0; i < 4; ++i)
        TurnWheel(*m_view, QPoint(listX, listY), QPoint(0, -30));
    EXPECT_EQ(browser.GetFirstVisibleRow(), 6);
    // Over the list's own scrollbar a notch is three rows as well.
    const QPoint onBar = Get<CGraphicVScroll>(CSoundsHandler::kVScroll).geometry().center();
    Notches(onBar.x(), onBar.y(), 1);
    EXPECT_EQ(browser.GetFirstVisibleRow(), 3);
}

// Notches on one control in a row are one undo step: fifteen on a pan slider take one Ctrl+Z. The
// run ends when the pointer leaves the slider, when a second goes by without a notch, when
// another control is turned, or when something else is edited; the notches after that are a step
// of their own. The clock is the view's, so no test waits for the second.
TEST_F(WheelScrollTest, NotchesInARowOnOneControlAreOneUndoStep)
{
    uint32_t now = 5000;
    m_view->SetTickSource([&now]() { return now; });
    const QPoint onPan = Get<CGraphicHScroll>(CDrumsHandler::kPanBase).geometry().center();
    const QPoint onLevel = Get<CGraphicHScroll>(CDrumsHandler::kLevelBase).geometry().center();
    const auto pan = [this]() { return Song().GetSound(0)->GetPan(); };
    // Notches a little apart, with the window's own work done between them as it would be.
    const auto turn = [&](const QPoint& at, int notches)
    {
        for (int i = 0; i < notches; ++i)
        {
            Notches(at.x(), at.y(), 1);
            now += 150;
            QCoreApplication::processEvents();
        }
    };
    const auto leave = [this]()
    {
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(m_view->GetControl(CDrumsHandler::kPanBase), &left);
    };

    const int32_t start = pan();
    turn(onPan, 15);
    ASSERT_EQ(pan(), start + 15);
    EXPECT_FALSE(m_view->CommitEdit()) << "the run goes on while the wheel turns";
    leave();
    EXPECT_EQ(m_document.GetHistory().GetUndoCount(), 1);
    m_view->UndoStep();
    EXPECT_EQ(pan(), start);

    struct Ending
    {
        const char* name;
        std::function<void()> end;
        // Steps besides the two runs of notches.
        int32_t others;
    };
    const Ending endings[] = {
        {"the pointer leaves", leave, 0},
        {"a second without a notch", [&]() { now += CBrixPulseView::kWheelRunMs; }, 0},
        {"another control turned", [&]() { turn(onLevel, 2); }, 1},
        {"a click in the pattern grid",
         [this]()
         {
             m_view->RouteButtonDown(Qt::LeftButton, 324 + 34, 184 + 36, false);
             m_view->RouteButtonUp(Qt::LeftButton, 324 + 34, 184 + 36);
         },
         1},
    };
    for (const Ending& ending : endings)
    {
        SCOPED_TRACE(ending.name);
        m_document.OnNewDocument();
        m_view->OnInitialUpdate();
        turn(onPan, 3);
        ending.end();
        turn(onPan, 2);
        leave();
        m_view->CommitEdit();
        EXPECT_EQ(m_document.GetHistory().GetUndoCount(), 2 + ending.others);
        m_view->UndoStep();
        EXPECT_EQ(pan(), start + 3);
    }
}
