/*
 * Drives the button, checkbox, scrollbar and option behaviours with mouse and timer calls, without
 * a window. A RecordingHost stands in for the window and remembers capture, timer state and
 * notifications, so a test can compare the look or value a behaviour reports with what it asked of
 * its host. No real clock runs: a test calls Timer() once for each tick and works out the time
 * from the period requested. Bar and Option each join a host to one behaviour and add helpers that
 * press an arrow.
 */
#include "toolkit/CButtonBehaviour.h"
#include "toolkit/CCheckboxBehaviour.h"
#include "toolkit/COptionBehaviour.h"
#include "toolkit/CScrollbarBehaviour.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Records what a behaviour asks of its window, in order, as short words.
class RecordingHost : public CButtonBehaviour::Host,
                      public CCheckboxBehaviour::Host,
                      public CScrollbarBehaviour::Host,
                      public COptionBehaviour::Host
{
public:
    // Holds capture, release and redraw only; timer requests and notifications go to the fields
    // below.
    std::vector<std::string> calls;
    // One entry for each Scrolled call, even when the position is the same as before.
    std::vector<int32_t> positions;
    // Clicks, toggles, scrolls and value steps share this count, which stays unambiguous because a
    // host serves a single behaviour in each test.
    int32_t notifications = 0;
    bool captured = false;
    bool timerRunning = false;
    // Keeps the last period after the timer stops, so timerRunning alone tells whether it is
    // active.
    int32_t timerPeriod = 0;
    int32_t minValue = 0;
    int32_t maxValue = 0;

    // One override answers for each base that declares this same function, so the record does not
    // depend on which behaviour called.
    void TakeCapture() override
    {
        captured = true;
        calls.push_back("capture");
    }
    void ReleaseCapture() override
    {
        captured = false;
        calls.push_back("release");
    }
    void Redraw() override { calls.push_back("redraw"); }
    void Clicked() override { ++notifications; }
    void Toggled() override { ++notifications; }
    void StartTimer(int32_t periodMs) override
    {
        timerRunning = true;
        timerPeriod = periodMs;
    }
    void StopTimer() override { timerRunning = false; }
    // The scrollbar's repaint requests are accepted but leave no trace, so no test here can check
    // them.
    void RedrawAll() override {}
    void RedrawTrack() override {}
    void RedrawArrow(CScrollbarBehaviour::Arrow) override {}
    void Scrolled(int32_t position) override
    {
        ++notifications;
        positions.push_back(position);
    }
    int32_t MinValue() const override { return minValue; }
    int32_t MaxValue() const override { return maxValue; }
    void RedrawText() override {}
    // An overload of its own, because the scrollbar and the option name their arrows with
    // different types.
    void RedrawArrow(COptionBehaviour::Arrow) override {}
    void ValueStepped() override { ++notifications; }
};

// The measures of the program's skin: bars 15 thick, arrows 16 long, tiles 7 long.
constexpr int32_t kThickness = 15;
constexpr int32_t kArrow = 16;
// Two tiles make the shortest thumb, 14 long.
constexpr int32_t kTile = 7;
} // namespace

TEST(ButtonBehaviour, ClickCountsOnlyWhenReleasedOnTheButton)
{
    struct Case
    {
        const char* what;
        // Each entry is one mouse move while the button is held, true when the pointer is on the
        // button.
        std::vector<bool> movesDuringPress;
        bool releaseInside;
        int32_t clicks;
        CButtonBehaviour::Look lookAfter;
    };
    const Case cases[] = {
        {"press and release", {}, true, 1, CButtonBehaviour::Look::Over},
        {"drag off and release", {false}, false, 0, CButtonBehaviour::Look::Normal},
        {"off and back on", {false, true}, true, 1, CButtonBehaviour::Look::Over},
        {"off, on and off again", {false, true, false}, false, 0, CButtonBehaviour::Look::Normal},
    };
    for (const Case& c : cases)
    {
        // A fresh host for each case, so clicks and capture do not carry over.
        RecordingHost host;
        CButtonBehaviour button(host);
        button.MouseMove(true);
        button.LButtonDown();
        EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Pressed) << c.what;
        for (bool inside : c.movesDuringPress)
        {
            button.MouseMove(inside);
            EXPECT_EQ(button.CurrentLook(),
                      inside ? CButtonBehaviour::Look::Pressed : CButtonBehaviour::Look::Normal)
                << c.what;
            // The capture is kept while pressed, so the release is seen wherever it happens.
            EXPECT_TRUE(host.captured) << c.what;
        }
        button.LButtonUp(c.releaseInside);
        EXPECT_EQ(host.notifications, c.clicks) << c.what;
        EXPECT_EQ(button.CurrentLook(), c.lookAfter) << c.what;
        // Hovering keeps the capture so that leaving is seen; off the button it is let go.
        EXPECT_EQ(host.captured, c.releaseInside) << c.what;
    }
}

TEST(ButtonBehaviour, HoverTakesTheCaptureAndLeavingLetsItGo)
{
    RecordingHost host;
    CButtonBehaviour button(host);
    button.MouseMove(true);
    EXPECT_TRUE(host.captured);
    EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Over);
    // A second move inside must add nothing: the exact list below allows one capture and one
    // redraw for the whole hover.
    button.MouseMove(true);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"capture", "redraw"}));
    button.MouseMove(false);
    EXPECT_FALSE(host.captured);
    EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Normal);
}

TEST(ButtonBehaviour, DisablingDropsAPressAndNoMouseInputClicksUntilEnabledAgain)
{
    RecordingHost host;
    CButtonBehaviour button(host);
    button.MouseMove(true);
    button.LButtonDown();
    button.Disable();
    EXPECT_FALSE(host.captured);
    EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Disabled);

    // The release of the press it dropped, then whole clicks and a show under the pointer.
    host.calls.clear();
    button.LButtonUp(true);
    // The second round would show any state that the first ignored click left behind.
    for (int i = 0; i < 2; ++i)
    {
        button.MouseMove(true);
        button.LButtonDown();
        button.LButtonUp(true);
    }
    button.Hidden();
    button.Shown(true);
    EXPECT_EQ(host.notifications, 0);
    EXPECT_TRUE(host.calls.empty()) << "a disabled button neither takes the mouse nor changes its look";
    EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Disabled);

    for (bool inside : {false, true})
    {
        SCOPED_TRACE(inside ? "enabled under the pointer" : "enabled away from the pointer");
        // Each pass starts from disabled, so the look and the capture come from Enable alone and
        // not from the pass before.
        button.Disable();
        button.Enable(inside);
        EXPECT_EQ(button.CurrentLook(),
                  inside ? CButtonBehaviour::Look::Over : CButtonBehaviour::Look::Normal);
        EXPECT_EQ(host.captured, inside);
    }
    // The loop ended with Enable(true), so the pointer already counts as on the button and the
    // press needs no move first.
    button.LButtonDown();
    button.LButtonUp(true);
    EXPECT_EQ(host.notifications, 1);
}

TEST(ButtonBehaviour, CancelModeAndHidingDropThePressWithoutAClick)
{
    for (bool hide : {false, true})
    {
        RecordingHost host;
        CButtonBehaviour button(host);
        button.MouseMove(true);
        button.LButtonDown();
        hide ? button.Hidden() : button.CancelMode();
        EXPECT_FALSE(host.captured);
        EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Normal);
        // The user still lets go of the physical button after the press was dropped, and that
        // release must not count as a click.
        button.LButtonUp(true);
        EXPECT_EQ(host.notifications, 0);
        // Shown again under a resting pointer, the over look comes back at once.
        button.Shown(true);
        EXPECT_EQ(button.CurrentLook(), CButtonBehaviour::Look::Over);
    }
}

TEST(CheckboxBehaviour, ReleaseOnTheBoxTogglesAndOffItDoesNot)
{
    RecordingHost host;
    CCheckboxBehaviour box(host);
    // A press counts as on the box without an earlier move. The release carries no position
    // either, so the last MouseMove decides whether it toggles.
    box.LButtonDown();
    EXPECT_EQ(box.CurrentLook(), CCheckboxBehaviour::Look::UncheckedPressed);
    box.MouseMove(false);
    EXPECT_EQ(box.CurrentLook(), CCheckboxBehaviour::Look::Unchecked);
    box.LButtonUp();
    EXPECT_FALSE(box.GetCheck());
    EXPECT_EQ(host.notifications, 0);
    EXPECT_FALSE(host.captured);

    box.LButtonDown();
    // Leaving and coming back while held must restore the pressed look and let the release toggle
    // again.
    box.MouseMove(false);
    box.MouseMove(true);
    EXPECT_EQ(box.CurrentLook(), CCheckboxBehaviour::Look::UncheckedPressed);
    box.LButtonUp();
    EXPECT_TRUE(box.GetCheck());
    EXPECT_EQ(host.notifications, 1);
    EXPECT_EQ(box.CurrentLook(), CCheckboxBehaviour::Look::Checked);
}

TEST(CheckboxBehaviour, DoubleClickTogglesTwice)
{
    RecordingHost host;
    CCheckboxBehaviour box(host);
    // A double-click: press, release, the second press (ignored by the box), release.
    box.LButtonDown();
    box.LButtonUp();
    // This release has no press of its own and still toggles. The box goes to checked and back, so
    // it ends unchecked with two notifications.
    box.LButtonUp();
    EXPECT_FALSE(box.GetCheck());
    EXPECT_EQ(host.notifications, 2);
}

TEST(CheckboxBehaviour, SetCheckEndsThePressSilently)
{
    RecordingHost host;
    CCheckboxBehaviour box(host);
    box.LButtonDown();
    // The new state comes from the program and not from the mouse, so the press ends and the look
    // changes without a notification.
    box.SetCheck(true);
    EXPECT_FALSE(host.captured);
    EXPECT_FALSE(box.IsPressing());
    EXPECT_EQ(box.CurrentLook(), CCheckboxBehaviour::Look::Checked);
    EXPECT_EQ(host.notifications, 0);
}

namespace
{
// The host is declared before the bar because members are built in that order and the bar is
// constructed with the host. Points are given as distance along the bar, then across it; 7 lies
// within the thickness of 15.
struct Bar
{
    RecordingHost host;
    CScrollbarBehaviour bar;

    // A vertical bar 200 long: arrows at [0, 16) and [184, 200), track 168.
    explicit Bar(int32_t length = 200) : bar(host, kThickness, kArrow, kTile, length) {}

    void PressBack()
    {
        // The move comes first, as with a real pointer, so the arrow is already hovered when the
        // press arrives.
        bar.MouseMove(5, 7);
        bar.LButtonDown(5, 7);
    }
    void PressForward()
    {
        // For the default length this is 195, inside the forward arrow's [184, 200).
        const int32_t along = bar.Length() - 5;
        bar.MouseMove(along, 7);
        bar.LButtonDown(along, 7);
    }
};
} // namespace

// A step adds or takes 1, rounds to the nearest snap, and moves one whole snap instead if that
// would leave the position where it was. With snap 10, 50 + 1 = 51 rounds back to 50, so the
// result is 60, while 47 + 1 = 48 rounds to 50 and is accepted.
TEST(ScrollbarBehaviour, StepsRoundToTheSnapAndNeverStandStill)
{
    struct Case
    {
        const char* what;
        int32_t snap;
        int32_t start;
        bool forward;
        int32_t expected;
    };
    const Case cases[] = {
        {"plain step forward", 1, 50, true, 51},
        {"back arrow at the minimum still reports", 1, 0, false, 0},
        {"forward arrow at the maximum", 1, 100, true, 100},
        {"one forward rounds back to 50, so 60", 10, 50, true, 60},
        {"one back rounds back to 50, so 40", 10, 50, false, 40},
        {"off the grid rounds to the nearest", 10, 47, true, 50},
        {"snap step stops at the maximum", 10, 100, true, 100},
    };
    for (const Case& c : cases)
    {
        Bar b;
        b.bar.SetRange(0, 100, 10);
        b.bar.SetSnap(c.snap);
        // SetPos does not round to the snap: were 47 stored as 50, the step forward would give 60
        // and not 50.
        b.bar.SetPos(c.start);
        c.forward ? b.PressForward() : b.PressBack();
        // Exactly one entry is expected, so the setup calls must report nothing, and a press at
        // either end of the range must still report once.
        EXPECT_EQ(b.host.positions, std::vector<int32_t>{c.expected}) << c.what;
        EXPECT_EQ(b.bar.Position(), c.expected) << c.what;
        EXPECT_EQ(b.bar.ArrowShown(c.forward ? CScrollbarBehaviour::Arrow::Forward
                                             : CScrollbarBehaviour::Arrow::Back),
                  CScrollbarBehaviour::ArrowLook::Pressed)
            << c.what;
    }
}

TEST(ScrollbarBehaviour, HeldArrowRepeatsAfterFiveTicksThenEveryTick)
{
    Bar b;
    b.bar.SetRange(0, 100, 10);
    b.bar.SetPos(0);
    // The first step happens at the press itself, before any tick, and brings the position to 1.
    b.PressForward();
    EXPECT_TRUE(b.host.timerRunning);
    EXPECT_EQ(b.host.timerPeriod, 100);
    std::vector<int32_t> ticksWithStep;
    for (int32_t tick = 1; tick <= 8; ++tick)
    {
        // Comparing the count before and after a tick shows which ticks stepped.
        const int32_t before = b.host.notifications;
        b.bar.Timer();
        if (b.host.notifications != before)
        {
            ticksWithStep.push_back(tick);
        }
    }
    // A step at the press, then at 500, 600, 700 and 800 ms.
    EXPECT_EQ(ticksWithStep, (std::vector<int32_t>{5, 6, 7, 8}));
    // One step from the press and four from the ticks: 1 + 4 = 5.
    EXPECT_EQ(b.bar.Position(), 5);
    b.bar.LButtonUp();
    EXPECT_FALSE(b.host.timerRunning);
    EXPECT_FALSE(b.host.captured);
    // The arrow keeps its pressed look until the pointer moves over it again and enters it afresh.
    EXPECT_EQ(b.bar.ArrowShown(CScrollbarBehaviour::Arrow::Forward), CScrollbarBehaviour::ArrowLook::Pressed);
    b.bar.MouseMove(195, 7);
    EXPECT_EQ(b.bar.ArrowShown(CScrollbarBehaviour::Arrow::Forward), CScrollbarBehaviour::ArrowLook::Over);
    EXPECT_TRUE(b.host.captured);
    // 100 is on the track, so the pointer leaves the arrow and the hover capture ends.
    b.bar.MouseMove(100, 7);
    EXPECT_FALSE(b.host.captured);
    EXPECT_EQ(b.bar.ArrowShown(CScrollbarBehaviour::Arrow::Forward), CScrollbarBehaviour::ArrowLook::Normal);
}

TEST(ScrollbarBehaviour, ThumbGeometryFollowsPageAndPosition)
{
    Bar b;
    b.bar.SetRange(0, 100, 10);
    b.bar.SetPos(50);
    // Track 168: thumb 168 * 10 / 110 = 15, offset (168 - 15) * 50 / 100 = 76.
    EXPECT_EQ(b.bar.ThumbLength(), 15);
    EXPECT_EQ(b.bar.ThumbOffset(), 76);
    // The proportional length would be 168 * 1 / 1001 = 0, so the minimum of two tiles takes over.
    b.bar.SetRange(0, 1000, 1);
    EXPECT_EQ(b.bar.ThumbLength(), 2 * kTile);
    // Minimum and maximum are equal, so there is nowhere to scroll: the thumb fills the track and
    // stays at offset 0.
    b.bar.SetRange(5, 5, 3);
    EXPECT_EQ(b.bar.ThumbLength(), b.bar.TrackLength());
    EXPECT_EQ(b.bar.ThumbOffset(), 0);
}

TEST(ScrollbarBehaviour, PressOnTheTrackPagesTowardsIt)
{
    Bar b;
    b.bar.SetRange(0, 100, 10);
    b.bar.SetPos(50);
    // The thumb covers [16 + 76, 16 + 91).
    b.bar.LButtonDown(40, 7);
    EXPECT_EQ(b.host.positions, std::vector<int32_t>{40});
    b.bar.LButtonUp();
    // At position 40 the thumb's offset is 153 * 40 / 100 = 61, so it covers [77, 92) and 150 lies
    // beyond it: one page of 10 forward gives 50.
    b.bar.LButtonDown(150, 7);
    EXPECT_EQ(b.host.positions, (std::vector<int32_t>{40, 50}));
    // A held press on the track starts the timer just as a held arrow does.
    EXPECT_TRUE(b.host.timerRunning);
    b.bar.LButtonUp();
    EXPECT_FALSE(b.host.captured);
}

TEST(ScrollbarBehaviour, DraggedThumbMovesInWholeSnaps)
{
    Bar b;
    b.bar.SetRange(0, 1000, 100);
    b.bar.SetSnap(100);
    b.bar.SetPos(0);
    const int32_t thumbStart = kArrow + b.bar.ThumbOffset();
    // Takes hold of the thumb two units in; grabbing it alone must not report a position.
    b.bar.LButtonDown(thumbStart + 2, 7);
    EXPECT_TRUE(b.bar.IsDragging());
    EXPECT_TRUE(b.host.positions.empty());
    // The moves run on to 259, past the bar's end at 200, so the drag has to stop at the maximum.
    for (int32_t along = thumbStart; along < 260; along += 3)
    {
        b.bar.MouseMove(along, 7);
    }
    // Asserted and not just expected, because back() below must not be called on an empty vector.
    ASSERT_FALSE(b.host.positions.empty());
    for (int32_t position : b.host.positions)
    {
        EXPECT_EQ(position % 100, 0) << position;
        EXPECT_GE(position, 0);
        EXPECT_LE(position, 1000);
    }
    EXPECT_EQ(b.host.positions.back(), 1000);
    b.bar.LButtonUp();
    EXPECT_FALSE(b.bar.IsDragging());
    EXPECT_FALSE(b.host.captured);
}

TEST(ScrollbarBehaviour, EmptyRangeIgnoresPresses)
{
    Bar b;
    // The maximum lies below the minimum, so it is raised to 3 and the range holds that one value.
    b.bar.SetRange(3, 1, 5);
    EXPECT_EQ(b.bar.Maximum(), 3);
    EXPECT_EQ(b.bar.Position(), 3);
    b.PressForward();
    b.bar.LButtonDown(100, 7);
    EXPECT_EQ(b.host.notifications, 0);
    EXPECT_FALSE(b.host.timerRunning);
}

TEST(ScrollbarBehaviour, ThumbLongerThanItsTrackDoesNotDrag)
{
    // 40 long: track 8, shorter than the smallest thumb of two tiles.
    Bar b(40);
    b.bar.SetRange(0, 10, 1);
    b.bar.SetPos(0);
    b.bar.LButtonDown(kArrow + 1, 7);
    ASSERT_TRUE(b.bar.IsDragging());
    // The thumb is 14 long on a track of 8, which leaves 8 - 14 = -6 to travel. The drag must
    // therefore hold the position and not calculate one from that distance.
    b.bar.MouseMove(kArrow + 30, 7);
    EXPECT_EQ(b.bar.Position(), 0);
}

TEST(ScrollbarBehaviour, CancelModeEndsADrag)
{
    Bar b;
    b.bar.SetRange(0, 100, 10);
    b.bar.SetPos(0);
    b.bar.LButtonDown(kArrow + 2, 7);
    ASSERT_TRUE(b.host.captured);
    b.bar.CancelMode();
    EXPECT_FALSE(b.bar.IsDragging());
    EXPECT_FALSE(b.host.captured);
    // After the cancel this is an ordinary move, so it must not carry the thumb along.
    b.bar.MouseMove(150, 7);
    EXPECT_EQ(b.bar.Position(), 0);
}

TEST(ScrollbarBehaviour, CancelModeStopsTheRepeatAndLetsTheMouseGo)
{
    Bar b;
    b.bar.SetRange(0, 100, 10);
    b.PressForward();
    b.bar.CancelMode();
    EXPECT_FALSE(b.host.timerRunning);
    EXPECT_FALSE(b.host.captured);
    // The press itself already stepped once, so the tick is measured against this count and not
    // against zero.
    const int32_t before = b.host.notifications;
    // A tick that arrives after the timer was stopped must not step.
    b.bar.Timer();
    EXPECT_EQ(b.host.notifications, before);
}

namespace
{
// Joins a host to an option behaviour, host first for the same reason as in Bar. The limits live
// in the host, where they start as 0 and 0.
struct Option
{
    RecordingHost host;
    // 80 x 15 with arrows 16 wide and 15 high at the top.
    COptionBehaviour option{host, 80, 15, kThickness, kArrow};

    Option(int32_t minimum, int32_t maximum, int32_t value)
    {
        // The limits are filled in before the value is set, so the range is already in place when
        // SetValue runs.
        host.minValue = minimum;
        host.maxValue = maximum;
        option.SetValue(value);
    }
    // With a width of 80 the left arrow covers x from 0 to 15 and the right one from 64 to 79, so
    // 3 and 75 press arrows and 40 falls between them.
    void Press(int32_t x)
    {
        option.MouseMove(x, 7);
        option.LButtonDown(x, 7);
    }
};
} // namespace

TEST(OptionBehaviour, HeldArrowWrapsAndAcceleratesFromHalfASecond)
{
    Option o(1, 16, 16);
    // Stepping up from the maximum 16 wraps to 1 at once, before any tick.
    o.Press(75);
    EXPECT_EQ(o.option.GetValue(), 1);
    EXPECT_EQ(o.host.notifications, 1);
    EXPECT_EQ(o.host.timerPeriod, 20);
    std::vector<int32_t> stepTimesMs;
    for (int32_t tick = 1; tick <= 50; ++tick)
    {
        const int32_t before = o.host.notifications;
        o.option.Timer();
        if (o.host.notifications != before)
        {
            // Ticks are 20 ms apart, so the first repeat, at tick 25, is recorded as 500.
            stepTimesMs.push_back(tick * 20);
        }
    }
    EXPECT_EQ(stepTimesMs, (std::vector<int32_t>{500, 600, 700, 800, 900, 1000}));
    // The press left the value at 1 and six repeats follow: 1 + 6 = 7.
    EXPECT_EQ(o.option.GetValue(), 7);

    // After 50 ticks more, the steps come every 80 ms, then faster: count the second and third second.
    int32_t stepsInSecondSecond = 0;
    for (int32_t tick = 51; tick <= 100; ++tick)
    {
        const int32_t before = o.host.notifications;
        o.option.Timer();
        stepsInSecondSecond += o.host.notifications - before;
    }
    // A steady step every 100 ms would give 10 in this second, so more than 10 shows that the
    // repeat sped up.
    EXPECT_GT(stepsInSecondSecond, 10);
    // Released while still on the arrow, so the look returns to over and not to normal.
    o.option.LButtonUp(75, 7);
    EXPECT_FALSE(o.host.timerRunning);
    EXPECT_EQ(o.option.ArrowShown(COptionBehaviour::Arrow::Right), COptionBehaviour::ArrowLook::Over);
}

TEST(OptionBehaviour, LeftArrowWrapsBelowTheMinimumToTheMaximum)
{
    Option o(1, 16, 1);
    o.Press(3);
    EXPECT_EQ(o.option.GetValue(), 16);
    EXPECT_EQ(o.option.ArrowShown(COptionBehaviour::Arrow::Left), COptionBehaviour::ArrowLook::Pressed);
    o.option.LButtonUp(3, 7);
    // A second press away from the limit steps plainly, from 16 to 15.
    o.Press(3);
    EXPECT_EQ(o.option.GetValue(), 15);
}

TEST(OptionBehaviour, PressBetweenTheArrowsDoesNothing)
{
    Option o(0, 10, 5);
    o.Press(40);
    EXPECT_EQ(o.option.GetValue(), 5);
    EXPECT_EQ(o.host.notifications, 0);
    EXPECT_FALSE(o.host.captured);
}

TEST(OptionBehaviour, EmptyRangeLeavesTheValueBelowTheMinimum)
{
    Option o(0, -1, 3);
    // No value fits a range of 0 to -1. The result must stay below 0, so the maximum has the last
    // word: applying the minimum last would turn 3 into 0.
    o.option.ClampValue();
    EXPECT_LT(o.option.GetValue(), 0);
}

TEST(OptionBehaviour, CancelModeLeavesNoPressBehind)
{
    Option o(0, 10, 5);
    o.Press(75);
    // Sliding off the arrow while it is held keeps the capture, so the cancel has both a press and
    // a capture to clear.
    o.option.MouseMove(40, 7);
    ASSERT_TRUE(o.host.captured);
    o.option.CancelMode();
    EXPECT_FALSE(o.host.captured);
    EXPECT_FALSE(o.host.timerRunning);
    // Hovering the arrow again shows the over look and leaving it lets the mouse go.
    o.option.MouseMove(75, 7);
    EXPECT_EQ(o.option.ArrowShown(COptionBehaviour::Arrow::Right), COptionBehaviour::ArrowLook::Over);
    o.option.MouseMove(40, 7);
    EXPECT_FALSE(o.host.captured);
}
