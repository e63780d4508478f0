#pragma once

#include "toolkit/CButtonBehaviour.h"
#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicalProducer.h"

// A skinned push button: shows its own rectangle cut from the normal, over or pressed state sheet
// and tells its listener when it is clicked. Disabled (QWidget::setEnabled), it shows its disabled
// look, the normal one unless a disabled sheet was given, and takes no clicks.
class CGraphicButton : public CGraphicalProducer, private CButtonBehaviour::Host
{
    Q_OBJECT

public:
    // Cuts the rect-sized block at each source position of its sheet; the sheets are not kept.
    CGraphicButton(QWidget* parent, int32_t id, const QRect& rect, const CGraphicImage& normalSheet,
                   const QPoint& normalAt, const CGraphicImage& overSheet, const QPoint& overAt,
                   const CGraphicImage& pressedSheet, const QPoint& pressedAt);

    // Cuts the disabled look from its sheet as the constructor cuts the others.
    void SetDisabledLook(const CGraphicImage& disabledSheet, const QPoint& disabledAt);

    void DrawInto(CGraphicImage& canvas, int32_t x, int32_t y) override;
    void CancelMode() override;

    CButtonBehaviour::Look CurrentLook() const noexcept { return m_behaviour.CurrentLook(); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void TakeCapture() override;
    void ReleaseCapture() override;
    void Redraw() override;
    void Clicked() override;

    CGraphicImage m_normal;
    CGraphicImage m_over;
    CGraphicImage m_pressed;
    CGraphicImage m_disabled;
    CButtonBehaviour m_behaviour;
};
