#include "toolkit/CGraphicCheckbox.h"

#include "toolkit/CControlListener.h"

#include <QMouseEvent>

CGraphicCheckbox::CGraphicCheckbox(QWidget* parent, int32_t id, const QRect& rect,
                                   const CGraphicImage& uncheckedSheet, const QPoint& uncheckedAt,
                                   const CGraphicImage& uncheckedPressedSheet,
                                   const QPoint& uncheckedPressedAt, const CGraphicImage& checkedPressedSheet,
                                   const QPoint& checkedPressedAt, const CGraphicImage& checkedSheet,
                                   const QPoint& checkedAt)
    : CGraphicalProducer(parent, id, rect, "CGraphicCheckbox"),
      m_unchecked(CutFromSheet(uncheckedSheet, uncheckedAt, rect.size())),
      m_uncheckedPressed(CutFromSheet(uncheckedPressedSheet, uncheckedPressedAt, rect.size())),
      m_checkedPressed(CutFromSheet(checkedPressedSheet, checkedPressedAt, rect.size())),
      m_checked(CutFromSheet(checkedSheet, checkedAt, rect.size())), m_behaviour(*this)
{
    show();
}

void CGraphicCheckbox::DrawInto(CGraphicImage& canvas, int32_t x, int32_t y)
{
    const CGraphicImage* image = &m_unchecked;
    switch (m_behaviour.CurrentLook())
    {
    case CCheckboxBehaviour::Look::UncheckedPressed:
        image = &m_uncheckedPressed;
        break;
    case CCheckboxBehaviour::Look::CheckedPressed:
        image = &m_checkedPressed;
        break;
    case CCheckboxBehaviour::Look::Checked:
        image = &m_checked;
        break;
    case CCheckboxBehaviour::Look::Unchecked:
        break;
    }
    image->Blit(canvas, x, y, 0, 0, image->Width(), image->Height());
}

void CGraphicCheckbox::CancelMode()
{
    m_behaviour.CancelMode();
}

void CGraphicCheckbox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_behaviour.LButtonDown();
    }
}

void CGraphicCheckbox::mouseMoveEvent(QMouseEvent* event)
{
    // There is no hover look: only the client rectangle counts, covered or not.
    m_behaviour.MouseMove(rect().contains(event->position().toPoint()));
}

void CGraphicCheckbox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_behaviour.LButtonUp();
    }
}

void CGraphicCheckbox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click is a press like any other, so that two quick clicks
    // (such as Ctrl+clicks that solo a drum and clear the solo again) both toggle. Qt may also
    // take a first click on this box for the second of a double-click begun elsewhere.
    mousePressEvent(event);
}

void CGraphicCheckbox::hideEvent(QHideEvent* event)
{
    CGraphicalProducer::hideEvent(event);
    // A hidden window cannot see the release that would end a press.
    m_behaviour.CancelMode();
}

void CGraphicCheckbox::TakeCapture()
{
    GrabPointer();
}

void CGraphicCheckbox::ReleaseCapture()
{
    ReleasePointer();
}

void CGraphicCheckbox::Redraw()
{
    update();
}

void CGraphicCheckbox::Toggled()
{
    if (CControlListener* listener = Listener())
    {
        listener->OnControlCommand(Id(), this);
    }
}
