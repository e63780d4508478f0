/*
 * Drives toolkit controls inside a shown window with simulated mouse and key input and checks what
 * they report and which look they take. The window is both the parent of the controls and their
 * listener: clicks and scrolling arrive as direct calls, value changes as posted events, and each
 * is appended to a list that the tests compare. A test builds its control as a child of the
 * window, shows the window, and only then moves and presses. Tests of repeating arrows wait in the
 * event loop, so that timers can run.
 */
#include "toolkit/CControlListener.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/CValueChangedEvent.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
// The view's part in these tests: a window that hears the controls the way the view will.
class ListeningWindow : public QWidget, public CControlListener
{
public:
    std::vector<int32_t> commands;
    std::vector<int32_t> scrollPositions;
    std::vector<int32_t> postedValues;

    void OnControlCommand(int32_t id, QWidget*) override { commands.push_back(id); }
    // Kept beside scrollPositions, which collects both directions, so that a test can tell that
    // the horizontal handler was the one called.
    std::vector<int32_t> horizontalPositions;

    void OnControlHScroll(int32_t, int32_t position, QWidget*) override
    {
        scrollPositions.push_back(position);
        horizontalPositions.push_back(position);
    }
    void OnControlVScroll(int32_t, int32_t position, QWidget*) override
    {
        scrollPositions.push_back(position);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == CValueChangedEvent::EventType())
        {
            // As the view does: the value is read when the posted event is handled.
            const auto* changed = static_cast<CValueChangedEvent*>(event);
            // The type check above makes the static_cast valid, but the sender need not be an
            // option. An event from another kind of control counts as handled and records nothing.
            if (auto* option = dynamic_cast<CGraphicOption*>(changed->Control()))
            {
                postedValues.push_back(option->GetValue());
            }
            return true;
        }
        // Everything else has to reach QWidget, which does the window's ordinary event handling.
        return QWidget::event(event);
    }
};

// The sheet is as large as the test window, so a control can use its own window position as the
// source point and stay inside the sheet.
CGraphicImage SolidSheet(GraphicColour colour)
{
    CGraphicImage sheet(400, 300);
    sheet.FillRect(0, 0, 400, 300, colour);
    return sheet;
}

// Waits until the condition holds, for at most the given time; the margins are generous because the
// machine may be busy, and the tests assert only order and counts.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns at once without
    // running the event loop.
    while (!condition())
    {
        if (clock.elapsed() > timeoutMs)
        {
            return false;
        }
        // qWait keeps processing events while it waits; a plain sleep would hold up the timers and
        // posted events that the condition depends on.
        QTest::qWait(10);
    }
    return true;
}

class ControlWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_window = std::make_unique<ListeningWindow>();
        m_window->resize(400, 300);
    }

    // Has to come before any Move, Press, Release or DoubleClick, because windowHandle() is null
    // until the native window has been created.
    void ShowWindow()
    {
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QWindow* Handle() { return m_window->windowHandle(); }
    // Input goes to the window in window coordinates and Qt picks the widget that receives it.
    // Covering, hiding and mouse grabs therefore take part in the result, which they would not if
    // events were sent straight to a control.
    void Move(QPoint at) { QTest::mouseMove(Handle(), at); }
    void Press(QPoint at) { QTest::mousePress(Handle(), Qt::LeftButton, {}, at); }
    void Release(QPoint at) { QTest::mouseRelease(Handle(), Qt::LeftButton, {}, at); }
    void DoubleClick(QPoint at) { QTest::mouseDClick(Handle(), Qt::LeftButton, {}, at); }

    // The window owns the button through Qt's parent relation, so tests use the pointer without
    // deleting it. Each look comes from a sheet of one colour, red for normal, green for hovered
    // and blue for pressed, so a single pixel tells which look was painted.
    CGraphicButton* MakeButton(const QRect& rect)
    {
        return new CGraphicButton(m_window.get(), 1001, rect, m_normal, rect.topLeft(), m_over,
                                  rect.topLeft(), m_pressed, rect.topLeft());
    }

    std::unique_ptr<ListeningWindow> m_window;
    CGraphicImage m_normal = SolidSheet(MakeColour(200, 0, 0));
    CGraphicImage m_over = SolidSheet(MakeColour(0, 200, 0));
    CGraphicImage m_pressed = SolidSheet(MakeColour(0, 0, 200));
};

// The first point lies inside the rectangle 20, 20, 64 by 23 that the button tests use, the second
// well outside it.
const QPoint kOnButton(40, 30);
const QPoint kOffButton(200, 200);
} // namespace

// A click needs both the press and the release on the button; what happens in between does not
// matter. The first round ends outside and leaves the list empty, so the single 1001 at the end
// can only come from the second round.
TEST_F(ControlWidgets, ButtonDraggedOffGivesNoClickAndBackOnGivesOne)
{
    CGraphicButton* button = MakeButton(QRect(20, 20, 64, 23));
    ShowWindow();

    Move(kOnButton);
    Press(kOnButton);
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Pressed);
    Move(kOffButton);
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Normal);
    Release(kOffButton);
    EXPECT_TRUE(m_window->commands.empty());
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Normal);
    // A hovered button holds the mouse grab, so letting go outside must also give the grab back,
    // or other widgets would get no mouse input.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    Move(kOnButton);
    Press(kOnButton);
    Move(kOffButton);
    Move(kOnButton);
    Release(kOnButton);
    EXPECT_EQ(m_window->commands, std::vector<int32_t>{1001});
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Over);

    // The look the window shows is the one the state names.
    CGraphicImage canvas(64, 23);
    button->DrawInto(canvas, 0, 0);
    EXPECT_EQ(canvas.GetPixel(10, 10), MakeColour(0, 200, 0));
}

TEST_F(ControlWidgets, DisabledButtonShowsItsDisabledLookAndTakesNoClick)
{
    CGraphicButton* button = MakeButton(QRect(20, 20, 64, 23));
    button->SetDisabledLook(SolidSheet(MakeColour(90, 90, 90)), QPoint(20, 20));
    ShowWindow();
    // Reads the painted pixel, because the disabled look is checked by its colour and not through
    // CurrentLook.
    const auto drawn = [button]()
    {
        CGraphicImage canvas(64, 23);
        button->DrawInto(canvas, 0, 0);
        return canvas.GetPixel(10, 10);
    };

    // Disabled while hovered: the capture goes with the hover.
    Move(kOffButton);
    Move(kOnButton);
    ASSERT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Over);
    ASSERT_EQ(QWidget::mouseGrabber(), button);
    button->setEnabled(false);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(drawn(), MakeColour(90, 90, 90));
    Move(kOffButton);
    Move(kOnButton);
    Press(kOnButton);
    Release(kOnButton);
    EXPECT_TRUE(m_window->commands.empty());
    EXPECT_EQ(drawn(), MakeColour(90, 90, 90));

    button->setEnabled(true);
    // The pointer still rests on the button here, so the check only asks that the disabled look is
    // gone and leaves open which look replaces it.
    EXPECT_NE(drawn(), MakeColour(90, 90, 90));
    Move(kOffButton);
    Move(kOnButton);
    Press(kOnButton);
    Release(kOnButton);
    // A single command also shows that the press made while disabled was not kept for later.
    EXPECT_EQ(m_window->commands, std::vector<int32_t>{1001});
}

// The same gesture counts differently: the button reports one command, while the box takes both
// presses, reports twice and is back at unchecked, since two toggles cancel out.
TEST_F(ControlWidgets, DoubleClickClicksAButtonOnceAndTogglesACheckboxTwice)
{
    MakeButton(QRect(20, 20, 64, 23));
    auto* box = new CGraphicCheckbox(m_window.get(), 2002, QRect(20, 100, 60, 12), m_normal, QPoint(0, 0),
                                     m_over, QPoint(0, 0), m_pressed, QPoint(0, 0), m_over, QPoint(0, 0));
    ShowWindow();

    Move(kOnButton);
    DoubleClick(kOnButton);
    EXPECT_EQ(m_window->commands, std::vector<int32_t>{1001});

    Move(QPoint(30, 105));
    DoubleClick(QPoint(30, 105));
    EXPECT_EQ(m_window->commands, (std::vector<int32_t>{1001, 2002, 2002}));
    EXPECT_FALSE(box->GetCheck());
}

// The cover spans 10 to 69 in both directions and the button 20 to 83 across. The point (40, 30)
// therefore belongs to the cover, while (78, 30) is on the strip of the button that stays free.
TEST_F(ControlWidgets, CoveredButtonDoesNotLight)
{
    CGraphicButton* button = MakeButton(QRect(20, 20, 64, 23));
    auto* cover = new QWidget(m_window.get());
    cover->setGeometry(10, 10, 60, 60);
    cover->raise();
    ShowWindow();

    Move(kOnButton);
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Normal);
    Move(QPoint(78, 30));
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Over);
}

TEST_F(ControlWidgets, HiddenButtonLosesItsLookAndShowsItAgainUnderTheCursor)
{
    CGraphicButton* button = MakeButton(QRect(20, 20, 64, 23));
    ShowWindow();
    Move(kOnButton);
    ASSERT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Over);
    button->hide();
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Normal);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // No move is sent after show(), so the button has to find the hover from where the cursor
    // really stands. The cursor is put there first, and the test is skipped if it did not arrive.
    QCursor::setPos(m_window->mapToGlobal(kOnButton));
    if (m_window->mapFromGlobal(QCursor::pos()) != kOnButton)
    {
        GTEST_SKIP() << "this platform does not let the test place the cursor";
    }
    button->show();
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Over);
}

TEST_F(ControlWidgets, HeldScrollArrowRepeatsAfterAPauseAndStopsOnRelease)
{
    auto* bar = new CGraphicVScroll(m_window.get(), 3021, 300, 20, 200, m_normal, QPoint(300, 20));
    bar->SetRange(0, 100, 10);
    bar->SetPos(0);
    ShowWindow();
    // The bar is 15 wide and its arrows 16 long, so this is the middle of the forward arrow: x 300
    // + 7, and 8 up from the end at 220.
    const QPoint forwardArrow(307, 20 + 200 - 8);

    Move(forwardArrow);
    Press(forwardArrow);
    EXPECT_EQ(m_window->scrollPositions, std::vector<int32_t>{1});
    // The first repeat comes 500 ms after the press; well before that there is none.
    QTest::qWait(100);
    EXPECT_EQ(m_window->scrollPositions.size(), 1u);
    // Three entries are the step of the press itself and at least two repeats.
    ASSERT_TRUE(WaitFor([&] { return m_window->scrollPositions.size() >= 3; }));
    Release(forwardArrow);
    // Counted after the release, so a repeat that arrives just before it is still included. Each
    // report is one step further from 0, so entry i holds i + 1 and the final position equals the
    // number of reports.
    const std::size_t atRelease = m_window->scrollPositions.size();
    for (std::size_t i = 0; i < atRelease; ++i)
    {
        EXPECT_EQ(m_window->scrollPositions[i], static_cast<int32_t>(i + 1));
    }
    // Long enough to show a repeat timer that was left running.
    QTest::qWait(300);
    EXPECT_EQ(m_window->scrollPositions.size(), atRelease);
    EXPECT_EQ(bar->GetPos(), static_cast<int32_t>(atRelease));
}

TEST_F(ControlWidgets, ACheckboxWhoseFirstPressComesAsADoubleClickStillToggles)
{
    // Qt makes a double-click of a press that follows one elsewhere closely enough; the box must
    // take it as the press it is.
    auto* box = new CGraphicCheckbox(m_window.get(), 2002, QRect(20, 100, 60, 12), m_normal, QPoint(0, 0),
                                     m_over, QPoint(0, 0), m_pressed, QPoint(0, 0), m_over, QPoint(0, 0));
    ShowWindow();
    const QPointF at(10, 5);
    QMouseEvent second(QEvent::MouseButtonDblClick, at, box->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    // Sent straight to the box, so that the double-click is the very first event it gets;
    // DoubleClick would send an ordinary press before it.
    QApplication::sendEvent(box, &second);
    QMouseEvent release(QEvent::MouseButtonRelease, at, box->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(box, &release);
    EXPECT_EQ(m_window->commands, std::vector<int32_t>{2002});
    EXPECT_TRUE(box->GetCheck());
}

TEST_F(ControlWidgets, DoubleClickOnAScrollArrowStepsTwice)
{
    auto* bar = new CGraphicVScroll(m_window.get(), 3021, 300, 20, 200, m_normal, QPoint(300, 20));
    bar->SetRange(0, 100, 10);
    // Starting at 10 leaves room for two steps back.
    bar->SetPos(10);
    ShowWindow();
    const QPoint backArrow(307, 28);
    Move(backArrow);
    DoubleClick(backArrow);
    EXPECT_EQ(m_window->scrollPositions, (std::vector<int32_t>{9, 8}));
}

// Escape goes to the window, not to the bar by name, and still has to end the press: both the
// repeating and the capture stop while the button is physically down. The release at the end keeps
// the simulated button from staying down for the next test.
TEST_F(ControlWidgets, EscapeEndsAHeldArrowAndLetsTheMouseGo)
{
    auto* bar = new CGraphicVScroll(m_window.get(), 3021, 300, 20, 200, m_normal, QPoint(300, 20));
    bar->SetRange(0, 100, 10);
    ShowWindow();
    const QPoint forwardArrow(307, 20 + 200 - 8);
    Move(forwardArrow);
    Press(forwardArrow);
    ASSERT_TRUE(bar->Behaviour().IsRepeating());
    QTest::keyClick(Handle(), Qt::Key_Escape);
    EXPECT_FALSE(bar->Behaviour().IsRepeating());
    EXPECT_FALSE(bar->HoldsCapture());
    Release(forwardArrow);
}

TEST_F(ControlWidgets, NumberOptionPostsEachStepAndWrapsAtTheTop)
{
    auto* option = new CGraphicNumberOption(m_window.get(), 3010, QRect(20, 150, 80, 15), 1, 16, m_normal,
                                            QPoint(20, 150));
    ShowWindow();

    // Posted, not sent: nothing arrives before the events are processed.
    option->SetValue(16, true);
    EXPECT_TRUE(m_window->postedValues.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window->postedValues, std::vector<int32_t>{16});

    // 6 pixels in from the right end of the option, at half its height.
    const QPoint rightArrow(20 + 80 - 6, 157);
    Move(rightArrow);
    Press(rightArrow);
    // One step up from the top value 16 goes round to 1, and it happens on the press without
    // waiting for a repeat.
    EXPECT_EQ(option->GetValue(), 1);
    EXPECT_EQ(m_window->postedValues, (std::vector<int32_t>{16, 1}));

    // Four entries are the 16, the 1 and two repeats. Stopping there keeps the value well below
    // 16, where another wrap would break the rising order checked below.
    ASSERT_TRUE(WaitFor([&] { return m_window->postedValues.size() >= 4; }));
    Release(rightArrow);
    // Delivers a change that was posted but not yet handled, so that the copied list is complete.
    QCoreApplication::processEvents();
    const std::vector<int32_t> values = m_window->postedValues;
    // Begins at index 2 because the step from index 0 to 1 is the fall from 16 to 1.
    for (std::size_t i = 2; i < values.size(); ++i)
    {
        EXPECT_GT(values[i], values[i - 1]);
    }
    EXPECT_EQ(values.back(), option->GetValue());
    QTest::qWait(200);
    EXPECT_EQ(m_window->postedValues.size(), values.size());
}

TEST_F(ControlWidgets, LosingActivationDropsAPressWithoutAClick)
{
    CGraphicButton* button = MakeButton(QRect(20, 20, 64, 23));
    ShowWindow();
    Move(kOnButton);
    Press(kOnButton);
    ASSERT_TRUE(button->HoldsCapture());
    // Sent to the button directly, so the test does not depend on the platform moving the
    // activation to another window.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(button, &deactivate);
    EXPECT_FALSE(button->HoldsCapture());
    EXPECT_EQ(button->CurrentLook(), CButtonBehaviour::Look::Normal);
    // The press has been forgotten by now, so a release over the button must not complete a click.
    Release(kOnButton);
    EXPECT_TRUE(m_window->commands.empty());
}

TEST_F(ControlWidgets, HorizontalBarReportsHorizontalScrolling)
{
    auto* bar = new CGraphicHScroll(m_window.get(), 3020, 20, 250, 300, m_normal, QPoint(20, 250));
    bar->SetRange(0, 100, 10);
    bar->SetPos(50);
    ShowWindow();
    // A press on the track after the thumb pages forward by one page.
    const QPoint afterThumb(20 + 280, 257);
    Move(afterThumb);
    Press(afterThumb);
    // Released at once, before a held press would start to repeat, so exactly one page of 10 is
    // added to 50.
    Release(afterThumb);
    EXPECT_EQ(m_window->horizontalPositions, std::vector<int32_t>{60});
    EXPECT_EQ(bar->GetPos(), 60);
}
