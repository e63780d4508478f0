/*
 * Follows wheel movement from raw event deltas to the values the controls report.
 * CWheelAccumulator turns angles or pixels into whole notches and carries fractions over, and the
 * scrollbar and option behaviours turn steps into positions or values and report them to a host,
 * here RecordingHost. The last tests send wheel events to real controls inside a WheelWindow,
 * which hears scroll positions through direct calls and value changes through posted events. They
 * also settle the direction: an up notch moves a slider forward but scrolls a vertical bar back.
 */
#include "support/WheelEvents.h"
#include "toolkit/CControlListener.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/COptionBehaviour.h"
#include "toolkit/CScrollbarBehaviour.h"
#include "toolkit/CValueChangedEvent.h"
#include "toolkit/CWheelAccumulator.h"

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// The case table fills these fields in order, so {0, 120} is a vertical angle and {0, 0, 0, 10} a
// vertical pixel distance.
struct WheelEvent
{
    int32_t angleX = 0;
    int32_t angleY = 0;
    int32_t pixelX = 0;
    int32_t pixelY = 0;
};
} // namespace

TEST(WheelAccumulator, GathersFractionsIntoWholeNotches)
{
    struct Case
    {
        const char* what;
        std::vector<WheelEvent> events;
        std::vector<int32_t> notches;
        bool sideways;
    };
    // An angle of 120 is one notch. Leftovers are carried: 90 gives 0, 90 + 90 = 180 gives 1 and
    // leaves 60, and 60 + 60 gives 1 again. A change of direction clears them: after 90, -60
    // starts from zero and the next -60 completes -120, one notch back.
    const Case cases[] = {
        {"a plain notch up", {{0, 120}}, {1}, false},
        {"a plain notch down", {{0, -120}}, {-1}, false},
        {"two notches in one event", {{0, -240}}, {-2}, false},
        {"quarter notches make one on the fourth", {{0, 30}, {0, 30}, {0, 30}, {0, 30}}, {0, 0, 0, 1}, false},
        {"what is left over counts towards the next", {{0, 90}, {0, 90}, {0, 60}}, {0, 1, 1}, false},
        {"turning back drops what was gathered", {{0, 90}, {0, -60}, {0, -60}}, {0, 0, -1}, false},
        {"a touchpad that gives only pixels", {{0, 0, 0, 10}, {0, 0, 0, 10}}, {0, 1}, false},
        {"angles win over pixels", {{0, 120, 0, 500}}, {1}, false},
        {"a sideways swipe to the left", {{120, 0}}, {1}, true},
        {"mostly sideways with a little drift", {{-120, 20}}, {-1}, true},
    };
    for (const Case& c : cases)
    {
        // Each case needs a fresh accumulator, since fractions left by the one before would count
        // towards its first event.
        CWheelAccumulator wheel;
        std::vector<int32_t> notches;
        CWheelAccumulator::Turn last;
        for (const WheelEvent& e : c.events)
        {
            last = wheel.Add(e.angleX, e.angleY, e.pixelX, e.pixelY);
            notches.push_back(last.notches);
        }
        EXPECT_EQ(notches, c.notches) << c.what;
        // The direction is checked for the last event of the case alone.
        EXPECT_EQ(last.sideways, c.sideways) << c.what;
    }
}

namespace
{
// Serves as host to both behaviours, so one class can record for scrollbar and option tests. Calls
// about capture, timer and redrawing are ignored. Scrolled collects each reported position,
// ValueStepped counts steps, and minValue and maxValue give an option its range.
class RecordingHost : public CScrollbarBehaviour::Host, public COptionBehaviour::Host
{
public:
    std::vector<int32_t> positions;
    int32_t steps = 0;
    int32_t minValue = 0;
    int32_t maxValue = 0;

    void TakeCapture() override {}
    void ReleaseCapture() override {}
    void StartTimer(int32_t) override {}
    void StopTimer() override {}
    void RedrawAll() override {}
    void RedrawTrack() override {}
    // This and the RedrawArrow below are separate overrides, told apart by the Arrow type of each
    // behaviour.
    void RedrawArrow(CScrollbarBehaviour::Arrow) override {}
    void Scrolled(int32_t position) override { positions.push_back(position); }
    int32_t MinValue() const override { return minValue; }
    int32_t MaxValue() const override { return maxValue; }
    void RedrawText() override {}
    void RedrawArrow(COptionBehaviour::Arrow) override {}
    void ValueStepped() override { ++steps; }
};
} // namespace

TEST(ScrollbarWheel, EachStepMovesAsAnArrowClickDoesWithItsSnapLimitsAndNotification)
{
    struct Case
    {
        const char* what;
        int32_t snap;
        int32_t wheelLines;
        int32_t start;
        int32_t steps;
        std::vector<int32_t> reported;
    };
    // With a snap of 10, 50 + 1 would snap back to 50, so the step goes to 60. Three lines a notch
    // lead from 10 to 13 and 16. At a limit the remaining steps are dropped: five steps back from
    // 2 report 1 and 0, while five steps at 100 report 100 a single time.
    const Case cases[] = {
        {"one step forward", 1, 1, 50, 1, {51}},
        {"two steps back, one report each", 1, 1, 50, -2, {49, 48}},
        {"a step that the snap would undo moves a whole snap", 10, 1, 50, 1, {60}},
        {"three lines a notch", 1, 3, 10, 2, {13, 16}},
        {"at the maximum it still reports, once", 1, 1, 100, 5, {100}},
        {"up to the minimum and no further", 1, 1, 2, -5, {1, 0}},
    };
    for (const Case& c : cases)
    {
        RecordingHost host;
        CScrollbarBehaviour bar(host, 15, 16, 7, 200);
        bar.SetRange(0, 100, 10);
        bar.SetSnap(c.snap);
        bar.SetWheelLines(c.wheelLines);
        // SetPos is not reported to the host; the expected lists hold wheel steps alone.
        bar.SetPos(c.start);
        bar.Wheel(c.steps);
        EXPECT_EQ(host.positions, c.reported) << c.what;
        EXPECT_EQ(bar.Position(), c.reported.back()) << c.what;
    }
}

TEST(ScrollbarWheel, DoesNothingWhileAnArrowIsHeldOrOnAnEmptyRange)
{
    RecordingHost host;
    CScrollbarBehaviour bar(host, 15, 16, 7, 200);
    bar.SetRange(0, 100, 10);
    bar.SetPos(50);
    bar.MouseMove(5, 7);
    // Pressing the arrow at (5, 7) moves the bar from 50 to 49 at once and leaves the arrow held,
    // so the wheel that follows must change nothing.
    bar.LButtonDown(5, 7);
    ASSERT_EQ(host.positions, std::vector<int32_t>{49});
    bar.Wheel(3);
    EXPECT_EQ(host.positions, std::vector<int32_t>{49});
    // Released first, so that the empty range is the one reason left for the next wheel step to do
    // nothing.
    bar.LButtonUp();
    bar.SetRange(5, 5, 1);
    bar.Wheel(1);
    EXPECT_EQ(bar.Position(), 5);
    // The position went from 49 to 5 with the new range, without a report to the host.
    EXPECT_EQ(host.positions.size(), 1u);
}

TEST(OptionWheel, StepsWrapAroundAsTheArrowsDo)
{
    RecordingHost host;
    host.minValue = 1;
    host.maxValue = 16;
    COptionBehaviour option(host, 80, 15, 15, 16);
    option.SetValue(15);
    // Two steps from 15 pass 16 and wrap to 1, and each counts as a step. One step back from 1
    // wraps to 16.
    option.Wheel(2);
    EXPECT_EQ(option.GetValue(), 1);
    EXPECT_EQ(host.steps, 2);
    option.Wheel(-1);
    EXPECT_EQ(option.GetValue(), 16);
    EXPECT_EQ(host.steps, 3);
}

namespace
{
// Hears the controls as the view does, and notes the wheel events no control took.
class WheelWindow : public QWidget, public CControlListener
{
public:
    std::vector<int32_t> horizontal;
    std::vector<int32_t> vertical;
    std::vector<int32_t> posted;
    int32_t wheelsReachingMe = 0;

    void OnControlCommand(int32_t, QWidget*) override {}
    void OnControlHScroll(int32_t, int32_t position, QWidget*) override { horizontal.push_back(position); }
    void OnControlVScroll(int32_t, int32_t position, QWidget*) override { vertical.push_back(position); }

protected:
    // Value changes arrive as posted events, so posted fills when the event loop runs and not
    // during the wheel call. The type is checked before the static_cast, which depends on it.
    bool event(QEvent* event) override
    {
        if (event->type() == CValueChangedEvent::EventType())
        {
            auto* option = dynamic_cast<CGraphicOption*>(static_cast<CValueChangedEvent*>(event)->Control());
            posted.push_back(option->GetValue());
            return true;
        }
        return QWidget::event(event);
    }
    // Qt hands a wheel event that a child ignores on to its parent, so this counts what the
    // controls declined. Accepting it ends the journey here.
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheelsReachingMe;
        event->accept();
    }
};

// As large as the test window, so a control can use its own position as the source point in the
// sheet.
CGraphicImage Sheet()
{
    CGraphicImage sheet(400, 300);
    sheet.FillRect(0, 0, 400, 300, 0x808080);
    return sheet;
}
} // namespace

TEST(ControlWheel, ASliderTakesOneStepANotchUpForwardAndQuarterNotchesAddUp)
{
    WheelWindow window;
    window.resize(400, 300);
    const CGraphicImage sheet = Sheet();
    // The window is the parent and deletes the control, so the raw pointer needs no delete.
    auto* slider = new CGraphicHScroll(&window, 5050, 20, 50, 200, sheet, QPoint(20, 50));
    slider->SetRange(0, 256, 16);
    slider->SetPos(128);
    const QPoint on(120, 57);

    TurnNotches(window, on, 1);
    EXPECT_EQ(window.horizontal, std::vector<int32_t>{129});
    // Three events of -30 make -90, short of a notch. The fourth completes -120 and takes the
    // slider from 129 back to 128.
    for (int i = 0; i < 3; ++i)
        TurnWheel(window, on, QPoint(0, -30));
    EXPECT_EQ(window.horizontal.size(), 1u) << "three quarters are not a notch yet";
    TurnWheel(window, on, QPoint(0, -30));
    EXPECT_EQ(window.horizontal, (std::vector<int32_t>{129, 128}));
    // A swipe to the left moves the slider to the left.
    TurnWheel(window, on, QPoint(120, 0));
    EXPECT_EQ(slider->GetPos(), 127);
    EXPECT_EQ(window.wheelsReachingMe, 0);
}

TEST(ControlWheel, AVerticalBarScrollsBackOnAnUpNotchAndABarThatScrollsAViewToo)
{
    WheelWindow window;
    window.resize(400, 300);
    const CGraphicImage sheet = Sheet();
    auto* rows = new CGraphicVScroll(&window, 3021, 300, 20, 200, sheet, QPoint(300, 20));
    rows->SetRange(0, 40, 10);
    rows->SetPos(10);
    auto* columns = new CGraphicHScroll(&window, 3020, 20, 250, 200, sheet, QPoint(20, 250));
    columns->SetRange(0, 1000, 200);
    columns->SetLineStep(24);
    columns->SetPos(100);
    // This reverses the horizontal bar's direction to that of a scrolled view: a down notch now
    // moves it forward by one line step, 100 + 24 = 124, where a plain slider would go back.
    columns->SetWheelScrollsView(true);

    TurnNotches(window, QPoint(307, 100), 2);
    EXPECT_EQ(window.vertical, (std::vector<int32_t>{9, 8}));
    TurnNotches(window, QPoint(100, 257), -1);
    EXPECT_EQ(window.horizontal, std::vector<int32_t>{124});
}

TEST(ControlWheel, AValueControlStepsAndPostsAndAButtonPassesTheWheelOn)
{
    WheelWindow window;
    window.resize(400, 300);
    const CGraphicImage sheet = Sheet();
    auto* option = new CGraphicNumberOption(&window, 3010, QRect(20, 20, 80, 15), 1, 16, sheet,
                                            QPoint(20, 20), CGraphicOption::Style(), true);
    // The false keeps this change from being posted: the list below holds the wheel's change
    // alone.
    option->SetValue(16, false);
    TurnNotches(window, QPoint(60, 27), 1);
    // Delivers the posted value change to the window; before this call the list is still empty.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.posted, std::vector<int32_t>{1}) << "wraps to the minimum as the right arrow does";

    new CGraphicButton(&window, 1001, QRect(200, 100, 50, 20), sheet, QPoint(200, 100), sheet,
                       QPoint(200, 100), sheet, QPoint(200, 100));
    // The point lies inside the button, so the window can count this wheel only if the button lets
    // it through.
    TurnNotches(window, QPoint(220, 110), 1);
    EXPECT_EQ(window.wheelsReachingMe, 1);
}
