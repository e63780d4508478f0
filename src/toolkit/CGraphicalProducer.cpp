#include "toolkit/CGraphicalProducer.h"

#include "toolkit/CControlListener.h"
#include "toolkit/CGraphicScreenImage.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CGraphicalProducer::CGraphicalProducer(QWidget* parent, int32_t id, const QRect& rect, const char* windowText)
    : QWidget(parent), m_id(id)
{
    setObjectName(QString::fromLatin1(windowText));
    setGeometry(rect);
    // Every pixel is painted from the control's own image, so there is nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

CGraphicalProducer::~CGraphicalProducer()
{
    if (m_holdsCapture)
    {
        qApp->removeEventFilter(this);
    }
}

CControlListener* CGraphicalProducer::Listener() const
{
    return m_listener != nullptr ? m_listener : dynamic_cast<CControlListener*>(parentWidget());
}

CGraphicImage CGraphicalProducer::CutFromSheet(const CGraphicImage& sheet, const QPoint& at,
                                               const QSize& size)
{
    CGraphicImage image(size.width(), size.height());
    sheet.Blit(image, 0, 0, at.x(), at.y(), size.width(), size.height());
    return image;
}

void CGraphicalProducer::GrabPointer()
{
    if (!m_holdsCapture)
    {
        m_holdsCapture = true;
        // Esc reaches the focused window, never this one; watching the application sees it anyway.
        qApp->installEventFilter(this);
    }
    // Only a visible window can hold the mouse; a hidden control keeps its own flag all the same.
    if (isVisible() && QWidget::mouseGrabber() != this)
    {
        grabMouse();
    }
}

void CGraphicalProducer::ReleasePointer()
{
    if (m_holdsCapture)
    {
        m_holdsCapture = false;
        qApp->removeEventFilter(this);
    }
    if (QWidget::mouseGrabber() == this)
    {
        releaseMouse();
        ForwardPointerPosition();
    }
}

void CGraphicalProducer::ForwardPointerPosition() const
{
    // The move that took the pointer off this control was this control's to see while it held the
    // mouse; the window now under the pointer gets it as well, as the system would send it after
    // a capture ends, so that a section there knows it is hovered before the next click.
    const QPoint global = QCursor::pos();
    QWidget* target = QApplication::widgetAt(global);
    if (target == nullptr || target == this || target->window() != window())
    {
        return;
    }
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseMove, QPointF(target->mapFromGlobal(global)),
                                                QPointF(global), Qt::NoButton, QApplication::mouseButtons(),
                                                QApplication::keyboardModifiers()));
}

bool CGraphicalProducer::IsVisibleAt(const QPoint& point) const
{
    if (!rect().contains(point))
    {
        return false;
    }
    QWidget* top = window();
    const QPoint inTop = mapTo(top, point);
    return top->rect().contains(inTop) && top->childAt(inTop) == this;
}

void CGraphicalProducer::paintEvent(QPaintEvent*)
{
    CGraphicScreenImage image(width(), height());
    DrawInto(image, 0, 0);
    QPainter painter(this);
    image.CopyToDC(painter, 0, 0, 0, 0, width(), height());
}

bool CGraphicalProducer::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate)
    {
        CancelMode();
    }
    return QWidget::event(event);
}

bool CGraphicalProducer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    {
        // The key goes on to the view, which cancels its own sections' drags with it.
        CancelMode();
    }
    return QWidget::eventFilter(watched, event);
}

void CGraphicalProducer::wheelEvent(QWheelEvent* event)
{
    if (!TakesWheel())
    {
        // Ignored, the event goes on to the view, which hands it to the section under the pointer.
        event->ignore();
        return;
    }
    event->accept();
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    const CWheelAccumulator::Turn turn = m_wheel.Add(angle.x(), angle.y(), pixels.x(), pixels.y());
    if (turn.notches == 0)
        return;
    if (CControlListener* listener = Listener())
        listener->OnControlWheel(this);
    WheelTurned(turn);
}
