#include "toolkit/CGraphicButton.h"

#include "toolkit/CControlListener.h"

#include <QCursor>
#include <QMouseEvent>

CGraphicButton::CGraphicButton(QWidget* parent, int32_t id, const QRect& rect,
                               const CGraphicImage& normalSheet, const QPoint& normalAt,
                               const CGraphicImage& overSheet, const QPoint& overAt,
                               const CGraphicImage& pressedSheet, const QPoint& pressedAt)
    : CGraphicalProducer(parent, id, rect, "CGraphicButton"),
      m_normal(CutFromSheet(normalSheet, normalAt, rect.size())),
      m_over(CutFromSheet(overSheet, overAt, rect.size())),
      m_pressed(CutFromSheet(pressedSheet, pressedAt, rect.size())), m_disabled(m_normal), m_behaviour(*this)
{
    show();
}

void CGraphicButton::SetDisabledLook(const CGraphicImage& disabledSheet, const QPoint& disabledAt)
{
    m_disabled = CutFromSheet(disabledSheet, disabledAt, size());
    update();
}

void CGraphicButton::DrawInto(CGraphicImage& canvas, int32_t x, int32_t y)
{
    const CGraphicImage* image = &m_normal;
    switch (m_behaviour.CurrentLook())
    {
    case CButtonBehaviour::Look::Over:
        image = &m_over;
        break;
    case CButtonBehaviour::Look::Pressed:
        image = &m_pressed;
        break;
    case CButtonBehaviour::Look::Disabled:
        image = &m_disabled;
        break;
    case CButtonBehaviour::Look::Normal:
        break;
    }
    image->Blit(canvas, x, y, 0, 0, image->Width(), image->Height());
}

void CGraphicButton::CancelMode()
{
    m_behaviour.CancelMode();
}

void CGraphicButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
    {
        return;
    }
    // The pointer always arrives before it presses; a press without a movement before it (a window
    // that appeared under a still pointer) is seen the same way.
    m_behaviour.MouseMove(IsVisibleAt(event->position().toPoint()));
    m_behaviour.LButtonDown();
}

void CGraphicButton::mouseMoveEvent(QMouseEvent* event)
{
    m_behaviour.MouseMove(IsVisibleAt(event->position().toPoint()));
}

void CGraphicButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_behaviour.LButtonUp(IsVisibleAt(event->position().toPoint()));
    }
}

void CGraphicButton::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double-click does nothing, so its release finds no press: one click.
}

void CGraphicButton::showEvent(QShowEvent* event)
{
    CGraphicalProducer::showEvent(event);
    m_behaviour.Shown(IsVisibleAt(mapFromGlobal(QCursor::pos())));
}

void CGraphicButton::hideEvent(QHideEvent* event)
{
    CGraphicalProducer::hideEvent(event);
    m_behaviour.Hidden();
}

void CGraphicButton::changeEvent(QEvent* event)
{
    CGraphicalProducer::changeEvent(event);
    if (event->type() != QEvent::EnabledChange)
    {
        return;
    }
    // Qt keeps the mouse from a disabled widget; the behaviour must also let go of a press or hover
    // it holds, and light up again at once if the resting pointer is over it when enabled.
    if (isEnabled())
    {
        m_behaviour.Enable(isVisible() && IsVisibleAt(mapFromGlobal(QCursor::pos())));
    }
    else
    {
        m_behaviour.Disable();
    }
}

void CGraphicButton::TakeCapture()
{
    GrabPointer();
}

void CGraphicButton::ReleaseCapture()
{
    ReleasePointer();
}

void CGraphicButton::Redraw()
{
    update();
}

void CGraphicButton::Clicked()
{
    if (CControlListener* listener = Listener())
    {
        listener->OnControlCommand(Id(), this);
    }
}
