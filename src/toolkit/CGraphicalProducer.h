#pragma once

#include "toolkit/CGraphicImage.h"
#include "toolkit/CWheelAccumulator.h"

#include <QWidget>
#include <cstdint>

class CControlListener;

// The base of the skinned controls: a child window of the view that paints itself by drawing its
// look into one of the toolkit's images and copying that to the screen, takes the mouse capture
// while a press or hover needs every movement, and gives up a press in progress (cancel mode) when
// the window loses activation or Esc is pressed while it holds the capture.
class CGraphicalProducer : public QWidget
{
    Q_OBJECT

public:
    // A child of parent at rect (parent coordinates), with the control identifier id; windowText is
    // the control's kind, kept as the object name.
    CGraphicalProducer(QWidget* parent, int32_t id, const QRect& rect, const char* windowText);
    ~CGraphicalProducer() override;

    int32_t Id() const noexcept { return m_id; }

    // Draws the control's current look with its top-left corner at (x, y).
    virtual void DrawInto(CGraphicImage& canvas, int32_t x, int32_t y) = 0;

    // Ends a press or drag in progress without its effect and lets the mouse go.
    virtual void CancelMode() = 0;

    // Who is told about clicks and scrolling: by default the parent, when it listens.
    void SetListener(CControlListener* listener) noexcept { m_listener = listener; }
    CControlListener* Listener() const;

    bool HoldsCapture() const noexcept { return m_holdsCapture; }

protected:
    // A copy of the size-sized block at `at` of a state sheet or background sheet.
    static CGraphicImage CutFromSheet(const CGraphicImage& sheet, const QPoint& at, const QSize& size);

    void GrabPointer();
    void ReleasePointer();
    void ForwardPointerPosition() const;
    // True when the point (control coordinates) lies on the control and no other window covers it.
    bool IsVisibleAt(const QPoint& point) const;

    // Controls that take the wheel say so; the others let it go on to the section beneath them.
    virtual bool TakesWheel() const { return false; }
    // Whole notches of the wheel turned over the control (see CWheelAccumulator::Turn).
    virtual void WheelTurned(const CWheelAccumulator::Turn& turn) { (void)turn; }

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int32_t m_id;
    CControlListener* m_listener = nullptr;
    bool m_holdsCapture = false;
    CWheelAccumulator m_wheel;
};
