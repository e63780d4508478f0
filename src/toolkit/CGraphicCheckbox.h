#pragma once

#include "toolkit/CCheckboxBehaviour.h"
#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicalProducer.h"

// A skinned checkbox: its rectangle cut from four state sheets (unchecked, unchecked while pressed,
// checked while pressed, checked); tells its listener when the user toggles it. Starts unchecked.
class CGraphicCheckbox : public CGraphicalProducer, private CCheckboxBehaviour::Host
{
    Q_OBJECT

public:
    CGraphicCheckbox(QWidget* parent, int32_t id, const QRect& rect, const CGraphicImage& uncheckedSheet,
                     const QPoint& uncheckedAt, const CGraphicImage& uncheckedPressedSheet,
                     const QPoint& uncheckedPressedAt, const CGraphicImage& checkedPressedSheet,
                     const QPoint& checkedPressedAt, const CGraphicImage& checkedSheet,
                     const QPoint& checkedAt);

    // Ends a press in progress and sets the value; nobody is told.
    void SetCheck(bool checked) { m_behaviour.SetCheck(checked); }
    bool GetCheck() const noexcept { return m_behaviour.GetCheck(); }

    void DrawInto(CGraphicImage& canvas, int32_t x, int32_t y) override;
    void CancelMode() override;

    CCheckboxBehaviour::Look CurrentLook() const noexcept { return m_behaviour.CurrentLook(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void TakeCapture() override;
    void ReleaseCapture() override;
    void Redraw() override;
    void Toggled() override;

    CGraphicImage m_unchecked;
    CGraphicImage m_uncheckedPressed;
    CGraphicImage m_checkedPressed;
    CGraphicImage m_checked;
    CCheckboxBehaviour m_behaviour;
};
