/*
 * Drives the main view through its Route, Post and PreTranslateKey calls, or through real key
 * events, and checks which section hears what, in which order and in whose coordinates. The
 * recording sections write the calls they get into m_log, and a test compares what Taken hands
 * over with the list it expects. Time comes from m_now instead of a clock, so the waits around a
 * screen switch are exact. Playback notices are queued for the window's thread, so those tests run
 * processEvents before they look.
 */
#include "ViewFixture.h"
#include "screens/CCustomEdit.h"
#include "screens/CViewPlaybackObserver.h"
#include "song/CSong.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>
#include <algorithm>
#include <thread>

namespace
{
class RoutingTest : public ViewFixture
{
protected:
    // The tests' coordinates rely on this 780 by 538 layout: the song section starts at y 39, the
    // drum list at y 184 and the pattern editor at x 324, y 184, so view point (330, 190) is (6,
    // 6) in the editor. The log is emptied last, so that calls recorded during set-up don't count.
    CBrixPulseView& View()
    {
        CBrixPulseView& view = MakeRecordingView();
        view.SetTickSource([this]() { return m_now; });
        view.Layout(780, 538);
        m_log.calls.clear();
        return view;
    }

    // Read from the platform rather than fixed, so the tests on either side of the limit hold
    // whatever interval the desktop uses.
    static uint32_t DoubleClickTime()
    {
        return static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    }

    // Swapping with an empty list clears the log in the same step, so a later check sees only the
    // calls made since this one.
    std::vector<std::string> Taken()
    {
        std::vector<std::string> calls;
        calls.swap(m_log.calls);
        return calls;
    }

    // The tick source reads this at each call, so a test lets time pass by changing it; it stands
    // still otherwise.
    uint32_t m_now = 1000;
};

using Calls = std::vector<std::string>;
} // namespace

TEST_F(RoutingTest, MovesGoToTheSectionUnderThePointerWithLocalCoordinatesAndLeaveTheOldOne)
{
    CBrixPulseView& view = View();
    view.RouteMouseMove(10, 200);
    view.RouteMouseMove(11, 201);
    view.RouteMouseMove(330, 190);
    // The strip at the bottom belongs to no section: the hover stays where it was.
    view.RouteMouseMove(5, 530);
    EXPECT_EQ(Taken(), (Calls{"drums OnMouseMove 10,16", "drums OnMouseMove 11,17", "drums OnMouseLeave",
                              "pattern OnMouseMove 6,6"}));
    EXPECT_EQ(view.GetHoverSection(), &view.GetSection(CBrixPulseView::kPatternEditor));
}

TEST_F(RoutingTest, TheCapturingSectionGetsEveryMoveAndRelease)
{
    CBrixPulseView& view = View();
    CSectionHandler& drums = view.GetSection(CBrixPulseView::kDrumList);
    view.RouteButtonDown(Qt::LeftButton, 100, 200, false);
    view.SetCaptureSection(&drums);
    // The pointer is over the song section now, but the capture wins. The coordinates stay
    // relative to the drum list and may leave its bounds: 60 - 184 = -124.
    view.RouteMouseMove(500, 60);
    view.RouteButtonUp(Qt::LeftButton, 500, 60);
    EXPECT_EQ(Taken(), (Calls{"drums OnLButtonDown 100,16", "drums OnMouseMove 500,-124",
                              "drums OnLButtonUp 500,-124"}));
    view.SetCaptureSection(nullptr);
    // Without a capture the position decides again, so the song section gets y 60 - 39 = 21.
    view.RouteButtonUp(Qt::RightButton, 500, 60);
    EXPECT_EQ(Taken(), (Calls{"song OnRButtonUp 500,21"}));
}

TEST_F(RoutingTest, EscCancelsOnlyADragInProgress)
{
    CBrixPulseView& view = View();
    EXPECT_FALSE(view.PreTranslateKey(Qt::Key_Escape, Qt::NoModifier, nullptr));
    EXPECT_TRUE(Taken().empty());
    view.SetCaptureSection(&view.GetSection(CBrixPulseView::kPatternEditor));
    // The result is false whether or not a drag was cancelled, so only the log tells the two cases
    // apart.
    EXPECT_FALSE(view.PreTranslateKey(Qt::Key_Escape, Qt::NoModifier, nullptr));
    EXPECT_EQ(Taken(), (Calls{"pattern CancelCapture"}));
}

TEST_F(RoutingTest, ADoubleClickIsDeliveredAsAPressThatSeesTheFlag)
{
    CBrixPulseView& view = View();
    view.RouteButtonDown(Qt::LeftButton, 400, 300, true);
    // A plain press straight after the double one must not carry the flag over, and none may be
    // left once routing has returned.
    view.RouteButtonDown(Qt::LeftButton, 400, 300, false);
    EXPECT_EQ(Taken(), (Calls{"pattern OnLButtonDown 76,116 double", "pattern OnLButtonDown 76,116"}));
    EXPECT_FALSE(view.IsDoubleClick());
}

TEST_F(RoutingTest, ThePressAndReleaseRightAfterAScreenSwitchAreDropped)
{
    CBrixPulseView& view = View();
    view.ShowSoundsScreen();
    // Exactly the double-click time after the switch still counts as too early; the next test
    // starts one tick later. The release is dropped together with its press, so the new screen
    // never sees half a click.
    m_now += DoubleClickTime();
    view.RouteButtonDown(Qt::LeftButton, 100, 100, true);
    view.RouteButtonUp(Qt::LeftButton, 100, 100);
    EXPECT_TRUE(Taken().empty());
    // The guard is used up by the first press.
    view.RouteButtonDown(Qt::LeftButton, 100, 100, false);
    view.RouteButtonUp(Qt::LeftButton, 100, 100);
    EXPECT_EQ(Taken(), (Calls{"sounds OnLButtonDown 100,61", "sounds OnLButtonUp 100,61"}));
}

TEST_F(RoutingTest, APressLaterThanTheDoubleClickTimeAfterASwitchIsDelivered)
{
    CBrixPulseView& view = View();
    view.ShowSoundsScreen();
    m_now += DoubleClickTime() + 1;
    view.RouteButtonDown(Qt::RightButton, 100, 100, false);
    view.RouteButtonUp(Qt::RightButton, 100, 100);
    EXPECT_EQ(Taken(), (Calls{"sounds OnRButtonDown 100,61", "sounds OnRButtonUp 100,61"}));
}

TEST_F(RoutingTest, TheSwitchGuardSurvivesTheTickCounterWrapping)
{
    CBrixPulseView& view = View();
    m_now = 0xFFFFFFF0u;
    view.ShowSongScreen();
    // As an unsigned difference, 0x20 - 0xFFFFFFF0 is 0x30, or 48 ticks, so the press still falls
    // within the guard. Comparing the two values directly would place it long before the switch.
    m_now = 0x20;
    view.RouteButtonDown(Qt::RightButton, 10, 200, false);
    view.RouteButtonUp(Qt::RightButton, 10, 200);
    // A right press uses up the same guard, and the left release is not affected by it.
    view.RouteButtonUp(Qt::LeftButton, 10, 200);
    EXPECT_EQ(Taken(), (Calls{"drums OnLButtonUp 10,16"}));
}

TEST_F(RoutingTest, PlaybackNotificationsReachAllSixSectionsHiddenOrNot)
{
    View();
    m_view->PostPlayPosition();
    m_view->PostPlayStopped();
    QCoreApplication::processEvents();
    const Calls calls = Taken();
    for (const char* name : {"bar", "song", "drums", "pattern", "sounds", "audio"})
    {
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(name) + " OnPlayPosition"), 1) << name;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string(name) + " OnPlayStopped"), 1) << name;
    }
    // In array order.
    EXPECT_EQ(calls.front(), "bar OnPlayPosition");
    // Index 5 is the sixth call: the position notice has gone through the six sections before the
    // stop notice begins.
    EXPECT_EQ(calls[5], "audio OnPlayPosition");
}

TEST_F(RoutingTest, PlaybackNotificationsMayComeFromAnotherThread)
{
    View();
    std::thread playback([this]() { m_view->PostPlayPosition(); });
    // Joining first leaves the log to this thread alone; the queued notice is delivered by
    // processEvents below.
    playback.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(m_log.calls.begin(), m_log.calls.end(), "audio OnPlayPosition"), 1);
}

TEST_F(RoutingTest, SpaceTogglesPlayAndStopThroughTheControlBar)
{
    CBrixPulseView& view = View();
    // The result is false although the key has its effect, so the command is looked for in the
    // log, after the event loop has run.
    EXPECT_FALSE(view.PreTranslateKey(Qt::Key_Space, Qt::NoModifier, &view));
    QCoreApplication::processEvents();
    EXPECT_EQ(Taken(), (Calls{"bar OnCommand 1001"}));

    // The song's playing flag alone decides what Space sends: command 1001 while it is clear, 1008
    // while it is set.
    m_document.GetSong().SetPlaying(1);
    view.PreTranslateKey(Qt::Key_Space, Qt::NoModifier, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(Taken(), (Calls{"bar OnCommand 1008"}));
    m_document.GetSong().SetPlaying(0);
}

TEST_F(RoutingTest, SpaceTypedIntoAnEditBoxIsTextNotPlay)
{
    CBrixPulseView& view = View();
    CCustomEdit edit(&view, 9001, QRect(10, 60, 80, 15));
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_Space);
    QTest::keyClick(&edit, Qt::Key_A);
    // Gives a queued command the chance to arrive, since otherwise its absence below would prove
    // nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), QStringLiteral(" a"));
    // Only commands are ruled out, not other calls, because showing the window and moving the
    // focus may be recorded as well.
    EXPECT_TRUE(std::none_of(m_log.calls.begin(), m_log.calls.end(),
                             [](const std::string& call)
                             { return call.find("OnCommand") != std::string::npos; }));
}

TEST_F(RoutingTest, SpaceOnTheWindowReachesTheControlBar)
{
    CBrixPulseView& view = View();
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    // A real key event this time, not a direct PreTranslateKey call. The exact list below also
    // fails if the key is handled twice on its way.
    QTest::keyClick(&view, Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(Taken(), (Calls{"bar OnCommand 1001"}));
}

TEST_F(RoutingTest, FunctionKeysSwitchScreensAndDriveTheTransport)
{
    CBrixPulseView& view = View();
    view.ShowSoundsScreen();
    EXPECT_TRUE(view.PreTranslateKey(Qt::Key_F5, Qt::NoModifier, nullptr));
    EXPECT_TRUE(view.IsSongScreen());
    // Throws away whatever the screen switch recorded, so that the next check sees F9 alone.
    Taken();
    EXPECT_TRUE(view.PreTranslateKey(Qt::Key_F9, Qt::NoModifier, nullptr));
    // No event loop has run since the key, so F9 delivers its command within the call.
    EXPECT_EQ(Taken(), (Calls{"bar OnCommand 1001"}));
    // F7 and F8 belong to the audio settings and do nothing while they are hidden.
    EXPECT_TRUE(view.PreTranslateKey(Qt::Key_F7, Qt::NoModifier, nullptr));
    EXPECT_TRUE(Taken().empty());
    view.ShowSoundsScreen();
    view.PreTranslateKey(Qt::Key_F8, Qt::NoModifier, nullptr);
    EXPECT_EQ(Taken(), (Calls{"audio OnCommand 5002"}));
}

// An entry is reported once: a second report would reach whatever the section shows by then.
TEST_F(RoutingTest, AnEditBoxReportsEachEntryOnceOnEnterOrOnLosingTheFocus)
{
    CBrixPulseView& view = View();
    view.show();
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    // An edit box made through its section's factory belongs to that section.
    auto& pattern =
        dynamic_cast<RecordingSection<CPatternHandler>&>(view.GetSection(CBrixPulseView::kPatternEditor));
    CCustomEdit* edit = pattern.MakeEdit(3500, 10, 10, 80, 15);

    // Open starts an entry, and an entry yields one report. Enter spends it here, so losing the
    // focus afterwards has nothing left to tell.
    edit->Open();
    edit->setFocus();
    QTest::keyClicks(edit, "Kick");
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(Taken(), (Calls{"pattern OnCommand 3500"}));
    EXPECT_EQ(edit->text(), QStringLiteral("Kick"));
    view.setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Taken().empty()) << "the entry was reported already";

    // Without Enter, leaving the box reports the entry, and only once.
    edit->Open();
    edit->setFocus();
    QTest::keyClicks(edit, "Snare");
    view.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Taken(), (Calls{"pattern OnCommand 3500"}));
    // Focus and Enter without a new Open: the earlier entry was spent when the focus left, so
    // neither Enter nor leaving again may report.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Return);
    view.setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Taken().empty()) << "a box not opened again has no entry";
}

TEST_F(RoutingTest, TheInitialUpdateTellsEverySectionInOrder)
{
    CBrixPulseView& view = View();
    view.OnInitialUpdate();
    EXPECT_EQ(Taken(), (Calls{"bar OnSongChanged", "song OnSongChanged", "drums OnSongChanged",
                              "pattern OnSongChanged", "sounds OnSongChanged", "audio OnSongChanged"}));
}

TEST_F(RoutingTest, ThePlaybackObserverHandsItsNewsToTheWindowThread)
{
    CBrixPulseView& view = View();
    CViewPlaybackObserver observer(view);
    std::thread playback(
        [&observer]()
        {
            observer.OnPlayPosition(3, 7, 1000);
            observer.OnPlaybackStopped();
        });
    // The thread has finished, so both notices have been posted, yet none may have been delivered
    // before this thread runs its event loop.
    playback.join();
    // Nothing reaches a section on the playback thread.
    EXPECT_TRUE(m_log.calls.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(std::count(m_log.calls.begin(), m_log.calls.end(), "pattern OnPlayPosition"), 1);
    EXPECT_EQ(std::count(m_log.calls.begin(), m_log.calls.end(), "bar OnPlayStopped"), 1);
}
