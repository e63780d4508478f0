#include "ViewFixture.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "toolkit/CGraphicHScroll.h"

#include <functional>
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
