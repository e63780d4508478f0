#include "ViewFixture.h"
#include "screens/CScreenSelection.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicHScroll.h"

#include <QCursor>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

namespace
{
class ControlBarTest : public ViewFixture
{
protected:
    ControlBarTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.SetPlaybackHooks(
            [this]()
            {
                ++m_starts;
                m_document.GetSong().SetPlaying(1);
                return true;
            },
            [this]() { ++m_stops; });
    }
    // The view outlives this part of the fixture and stops a playing song when it goes; its hooks
    // must not reach counters that are gone by then.
    ~ControlBarTest() override { m_view->SetPlaybackHooks({}, {}); }

    CControlHandler& Bar()
    {
        return static_cast<CControlHandler&>(m_view->GetSection(CBrixPulseView::kControlBar));
    }

    // The bar painted on its own canvas, as the view would.
    CGraphicImage Painted()
    {
        CGraphicImage canvas(780, 39);
        Bar().Paint(canvas);
        return canvas;
    }

    bool Visible(int32_t id) const { return !m_view->GetControl(id)->isHidden(); }

    void MakeSongNonEmpty()
    {
        CSong& song = m_document.GetSong();
        if (song.GetTrackCount() == 0)
            song.AddTrack();
        song.GetTrack(0)->SetPattern(0, song.AddPattern());
    }

    int m_starts = 0;
    int m_stops = 0;
};

// The bar in a shown window, clicked with real mouse events, so that a disabled key is tried the way
// the user would try it; the history's hooks write down what they were asked.
class UndoButtonsTest : public ControlBarTest
{
protected:
    void SetUp() override
    {
        m_view->OnInitialUpdate();
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        const QPoint corner = m_view->mapToGlobal(QPoint(1, 1));
        QCursor::setPos(corner);
        if (QCursor::pos() != corner)
            GTEST_SKIP() << "this platform does not let the test place the cursor";
        CControlHandler::FileActions actions;
        actions.undo = [this]() { m_calls.push_back("undo"); };
        actions.redo = [this]() { m_calls.push_back("redo"); };
        Bar().SetFileActions(actions);
    }

    CGraphicButton& Button(int32_t id) { return *static_cast<CGraphicButton*>(m_view->GetControl(id)); }
    void Click(int32_t id)
    {
        const QPoint at = Button(id).geometry().center();
        // The pointer itself goes there too: a key that lets the mouse go hands the pointer's move on
        // to the control under the real pointer, which would take the mouse if the pointer rested there.
        QCursor::setPos(m_view->mapToGlobal(at));
        QTest::mouseMove(m_view->windowHandle(), at);
        QTest::mousePress(m_view->windowHandle(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(m_view->windowHandle(), Qt::LeftButton, {}, at);
    }
    // The key's look as it draws itself.
    CGraphicImage Drawn(int32_t id)
    {
        CGraphicButton& button = Button(id);
        CGraphicImage image(button.width(), button.height());
        button.DrawInto(image, 0, 0);
        return image;
    }

    std::vector<std::string> m_calls;
};

// The bar's background with a sheet of the skin laid over it, as the bar makes its state sheets.
CGraphicImage BarSheet(const char* faces)
{
    CGraphicImage sheet(780, 39);
    sheet.FillRect(0, 0, 780, 39, 0xFFFFFF);
    sheet.Load("ControlBarBackground");
    if (faces != nullptr)
    {
        CGraphicAlphaImage overlay(764, 23);
        overlay.Fill(0, 0);
        overlay.Load(faces);
        overlay.Draw(sheet, 8, 8, 0, 0, 764, 23);
    }
    return sheet;
}

// Whether the image is the block of the sheet at the given place.
bool IsBlockOf(const CGraphicImage& image, const CGraphicImage& sheet, const QPoint& at)
{
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            if (image.GetPixel(x, y) != sheet.GetPixel(at.x() + x, at.y() + y))
                return false;
    return true;
}

bool SameColumns(const CGraphicImage& a, const CGraphicImage& b, int32_t from, int32_t to)
{
    for (int32_t y = 20; y < 27; ++y)
        for (int32_t x = from; x < to; ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
                return false;
    return true;
}
} // namespace

TEST_F(ControlBarTest, PlayAndStopShareOnePlace)
{
    EXPECT_TRUE(Visible(CControlHandler::kPlay));
    EXPECT_FALSE(Visible(CControlHandler::kStop));
    EXPECT_EQ(m_view->GetControl(CControlHandler::kPlay)->geometry(),
              m_view->GetControl(CControlHandler::kStop)->geometry());
}

TEST_F(ControlBarTest, PlayWithAnEmptySongDoesNotStart)
{
    CSong& song = m_document.GetSong();
    for (int32_t i = 0; i < song.GetTrackCount(); ++i)
        song.GetTrack(i)->SetBars({});
    ASSERT_EQ(song.GetLengthInBars(), 0);
    Bar().OnCommand(CControlHandler::kPlay);
    EXPECT_EQ(m_starts, 0);
    EXPECT_TRUE(Visible(CControlHandler::kPlay));
    EXPECT_FALSE(Visible(CControlHandler::kStop));
}

// F10 chooses between the selection and a loop of the shown pattern; while a loop plays, showing
// another pattern hands it on, and nothing else does.
TEST_F(ControlBarTest, PatternModeLoopsTheShownPatternAndFollowsItWhilePlaying)
{
    CSong& song = m_document.GetSong();
    CPattern* first = song.GetPattern(0);
    CPattern* second = song.AddPattern();
    CScreenSelection& selection = m_view->GetSelection();
    std::vector<CPattern*> handed;
    m_view->SetLoopHook([&](CPattern* pattern) { handed.push_back(pattern); });
    selection.SetPattern(0);
    EXPECT_EQ(m_view->GetLoopPattern(), nullptr);

    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F10, Qt::NoModifier, nullptr));
    EXPECT_TRUE(m_view->IsPatternMode());
    EXPECT_EQ(m_view->GetLoopPattern(), first);
    // Stopped, a change waits for the start, which reads the loop pattern itself.
    selection.SetPattern(1);
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(m_view->GetLoopPattern(), second);

    // Placed in no bar of an empty song, the pattern still plays.
    for (int32_t i = 0; i < song.GetTrackCount(); ++i)
        song.GetTrack(i)->SetBars({});
    Bar().OnCommand(CControlHandler::kPlay);
    EXPECT_EQ(m_starts, 1);
    selection.SetPattern(0);
    EXPECT_EQ(handed, std::vector<CPattern*>{first});

    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F10, Qt::NoModifier, nullptr));
    EXPECT_FALSE(m_view->IsPatternMode());
    EXPECT_EQ(m_view->GetLoopPattern(), nullptr);
    selection.SetPattern(1);
    EXPECT_EQ(handed, std::vector<CPattern*>{first});
    m_view->SetLoopHook({});
}

TEST_F(ControlBarTest, PlayShowsStopUntilPlaybackReportsItsEnd)
{
    MakeSongNonEmpty();
    Bar().OnCommand(CControlHandler::kPlay);
    EXPECT_EQ(m_starts, 1);
    EXPECT_FALSE(Visible(CControlHandler::kPlay));
    EXPECT_TRUE(Visible(CControlHandler::kStop));

    // Stop only asks; the buttons change back when the end is reported.
    Bar().OnCommand(CControlHandler::kStop);
    EXPECT_EQ(m_stops, 1);
    EXPECT_TRUE(Visible(CControlHandler::kStop));
    m_document.GetSong().SetPlaying(0);
    m_view->PostPlayStopped();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Visible(CControlHandler::kPlay));
    EXPECT_FALSE(Visible(CControlHandler::kStop));
}

// The window's transport as it really behaves: a start is refused while the song plays, a stop
// waits for the run to end, and every run that ends posts its notice, which the window handles
// later, after whatever the user did in between.
TEST_F(ControlBarTest, TheButtonsFollowTheSongWhateverOrderTheEndNoticeArrivesIn)
{
    CSong& song = m_document.GetSong();
    m_view->SetPlaybackHooks(
        [&song]()
        {
            if (song.GetPlaying() != 0)
                return false;
            song.SetPlaying(1);
            return true;
        },
        [this, &song]()
        {
            song.SetPlaying(0);
            m_view->PostPlayStopped();
        });
    const auto play = [this]() { Bar().OnCommand(CControlHandler::kPlay); };
    const auto stop = [this]() { Bar().OnCommand(CControlHandler::kStop); };
    const auto runEnds = [this, &song]()
    {
        song.SetPlaying(0);
        m_view->PostPlayStopped();
    };
    const auto notices = []() { QCoreApplication::processEvents(); };
    struct Case
    {
        const char* name;
        std::vector<std::function<void()>> steps;
        bool playing;
    };
    const Case cases[] = {
        {"stopped and played again before the notice", {play, stop, play, notices}, true},
        {"ended and played again before the notice", {play, runEnds, play, notices}, true},
        {"ended with its notice handled", {play, runEnds, notices}, false},
        {"stopped with its notice handled", {play, stop, notices}, false},
    };
    MakeSongNonEmpty();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& step : c.steps)
            step();
        EXPECT_EQ(song.GetPlaying() != 0, c.playing);
        EXPECT_EQ(Visible(CControlHandler::kStop), c.playing);
        EXPECT_EQ(Visible(CControlHandler::kPlay), !c.playing);
        // The button shown does what it says, and the other one comes back in its place.
        if (Visible(CControlHandler::kStop))
        {
            stop();
            notices();
        }
        ASSERT_TRUE(Visible(CControlHandler::kPlay));
        play();
        EXPECT_NE(song.GetPlaying(), 0);
        EXPECT_TRUE(Visible(CControlHandler::kStop));
        stop();
        notices();
    }
}

TEST_F(ControlBarTest, NewWhilePlayingStopsFirst)
{
    std::vector<std::string> order;
    CControlHandler::FileActions actions;
    actions.newSong = [&]() { order.push_back(m_stops == 1 ? "new after stop" : "new while playing"); };
    Bar().SetFileActions(actions);
    m_document.GetSong().SetPlaying(1);
    Bar().OnCommand(CControlHandler::kNew);
    EXPECT_EQ(order, std::vector<std::string>{"new after stop"});
}

TEST_F(ControlBarTest, TheClipLightStaysOnForEightPaintsAfterAFullScaleBlock)
{
    CSong& song = m_document.GetSong();
    song.SetPlaying(1);
    song.SetLastReportedLevel(0);
    const CGraphicImage dark = Painted();
    song.SetLastReportedLevel(32767);
    const CGraphicImage lit = Painted();
    EXPECT_FALSE(SameColumns(dark, lit, 308, 322));
    song.SetLastReportedLevel(0);
    for (int i = 1; i < 8; ++i)
        EXPECT_TRUE(SameColumns(Painted(), lit, 308, 322)) << "paint " << i;
    EXPECT_TRUE(SameColumns(Painted(), dark, 308, 322));
}

TEST_F(ControlBarTest, ALevelJustBelowClippingDoesNotLightTheClipLight)
{
    CSong& song = m_document.GetSong();
    song.SetPlaying(1);
    song.SetLastReportedLevel(32766);
    Painted();
    EXPECT_EQ(Bar().GetClipHold(), 0);
}

TEST_F(ControlBarTest, HalfScaleLightsTheFirstFiftySixColumns)
{
    CSong& song = m_document.GetSong();
    song.SetPlaying(1);
    song.SetLastReportedLevel(0);
    const CGraphicImage dark = Painted();
    song.SetLastReportedLevel(32766);
    const CGraphicImage full = Painted();
    song.SetLastReportedLevel(16384);
    const CGraphicImage half = Painted();
    EXPECT_TRUE(SameColumns(half, full, 210, 266));
    EXPECT_TRUE(SameColumns(half, dark, 266, 322));
    EXPECT_FALSE(SameColumns(full, dark, 210, 266)) << "the lit meter must differ from the unlit one";
}

TEST_F(ControlBarTest, TheMeterStaysDarkWhenNotPlaying)
{
    CSong& song = m_document.GetSong();
    song.SetPlaying(1);
    song.SetLastReportedLevel(0);
    const CGraphicImage dark = Painted();
    song.SetPlaying(0);
    song.SetLastReportedLevel(32767);
    EXPECT_TRUE(SameColumns(Painted(), dark, 210, 322));
}

TEST_F(ControlBarTest, TheVolumeSliderSetsTheMasterVolumeAndFollowsANewSong)
{
    Bar().OnHScroll(CControlHandler::kVolume, 200);
    EXPECT_EQ(m_document.GetSong().GetMasterVolume(), 200);
    EXPECT_TRUE(m_document.IsModified());

    m_document.GetSong().SetMasterVolume(40);
    m_view->OnInitialUpdate();
    auto* slider = dynamic_cast<CGraphicHScroll*>(m_view->GetControl(CControlHandler::kVolume));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetPos(), 40);
}

TEST_F(UndoButtonsTest, ClicksReachTheHistoryOnlyWhileItHasSomethingToDo)
{
    struct Case
    {
        const char* name;
        bool canUndo;
        bool canRedo;
        std::vector<std::string> calls;
    };
    // In this order each key is switched on and off at least once, with the pointer resting on it
    // from the click before.
    const Case cases[] = {
        {"undo only", true, false, {"undo"}},
        {"redo only", false, true, {"redo"}},
        {"both", true, true, {"undo", "redo"}},
        {"neither again", false, false, {}},
    };
    // A fresh bar: nothing has been done, so there is nothing to undo or redo.
    Click(CControlHandler::kUndo);
    Click(CControlHandler::kRedo);
    EXPECT_TRUE(m_calls.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bar().SetUndoState(c.canUndo, c.canRedo);
        m_calls.clear();
        Click(CControlHandler::kUndo);
        Click(CControlHandler::kRedo);
        EXPECT_EQ(m_calls, c.calls);
    }
}

TEST_F(UndoButtonsTest, ADisabledKeyDrawsTheSkinsDisabledFace)
{
    const CGraphicImage disabledSheet = BarSheet("ControlBarButtonsDisabled");
    const CGraphicImage bare = BarSheet(nullptr);
    for (const int32_t id : {CControlHandler::kUndo, CControlHandler::kRedo})
    {
        SCOPED_TRACE(id);
        const QPoint at = Button(id).pos();
        // A fresh bar has nothing to undo or redo.
        EXPECT_TRUE(IsBlockOf(Drawn(id), disabledSheet, at));
        ASSERT_FALSE(IsBlockOf(Drawn(id), bare, at)) << "the skin has no disabled face here";
    }
    Bar().SetUndoState(true, false);
    EXPECT_FALSE(
        IsBlockOf(Drawn(CControlHandler::kUndo), disabledSheet, Button(CControlHandler::kUndo).pos()));
    EXPECT_TRUE(
        IsBlockOf(Drawn(CControlHandler::kRedo), disabledSheet, Button(CControlHandler::kRedo).pos()));
}

// The window may learn the history's state before the view has made the bar's keys.
TEST_F(ControlBarTest, TheKeysTakeAStateToldBeforeTheyWereMade)
{
    m_view->SetPlaybackHooks({}, {});
    m_view = std::make_unique<CBrixPulseView>(
        m_document,
        [](CBrixPulseView::SectionIndex index) -> std::unique_ptr<CSectionHandler>
        {
            switch (index)
            {
            case CBrixPulseView::kControlBar:
            {
                auto bar = std::make_unique<CControlHandler>();
                bar->SetUndoState(true, false);
                return bar;
            }
            case CBrixPulseView::kSongArranger:
                return std::make_unique<CSongHandler>();
            case CBrixPulseView::kDrumList:
                return std::make_unique<CDrumsHandler>();
            case CBrixPulseView::kPatternEditor:
                return std::make_unique<CPatternHandler>();
            case CBrixPulseView::kSoundBrowser:
                return std::make_unique<CSoundsHandler>();
            default:
                return std::make_unique<CAudioHandler>();
            }
        });
    EXPECT_TRUE(m_view->GetControl(CControlHandler::kUndo)->isEnabled());
    EXPECT_FALSE(m_view->GetControl(CControlHandler::kRedo)->isEnabled());
}
