#pragma once

#include "toolkit/CGraphicalProducer.h"
#include "toolkit/CScrollSkin.h"
#include "toolkit/CScrollbarBehaviour.h"

#include <QTimer>
#include <string_view>

// A skinned scrollbar drawn from the skin a scheme descriptor names: two arrow keys, a track of
// tiles and a thumb of tiles over a background cut from a sheet. The base of the vertical and the
// horizontal bar, which differ only in their axis.
class CGraphicScrollbar : public CGraphicalProducer, private CScrollbarBehaviour::Host
{
    Q_OBJECT

public:
    // Throws CResourceException when the scheme descriptor is missing or damaged.
    CGraphicScrollbar(QWidget* parent, int32_t id, CScrollSkin::Axis axis, int32_t x, int32_t y,
                      int32_t length, const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                      std::string_view skinName, bool visible, const char* windowText);

    void SetRange(int32_t minimum, int32_t maximum, int32_t page)
    {
        m_behaviour.SetRange(minimum, maximum, page);
    }
    void SetPos(int32_t position) { m_behaviour.SetPos(position); }
    void SetLineStep(int32_t step) noexcept { m_behaviour.SetLineStep(step); }
    void SetSnap(int32_t snap) noexcept { m_behaviour.SetSnap(snap); }
    int32_t GetPos() const noexcept { return m_behaviour.Position(); }
    // How many line steps one notch of the wheel makes.
    void SetWheelLines(int32_t lines) noexcept { m_behaviour.SetWheelLines(lines); }
    // A horizontal bar is a slider unless told otherwise: turning the wheel up moves it forward, as
    // it raises a value. A bar that scrolls a view moves back instead, as the view's rows do.
    void SetWheelScrollsView(bool scrollsView) noexcept { m_wheelScrollsView = scrollsView; }
    // Steps the bar as the wheel does: forward for positive steps, back for negative ones.
    void Wheel(int32_t steps) { m_behaviour.Wheel(steps); }
    // With this on, a press with Ctrl held does not scroll: the listener hears it as a command
    // (OnControlCommand), so that the holder can give the bar's row a second switch.
    void SetCtrlClickCommand(bool on) noexcept { m_ctrlClickCommand = on; }

    // Makes the bar `length` long: the first `lead` pixels and the last (creation length - lead) of
    // the background keep their places and the line at `lead` fills the space between. A length
    // below the creation length keeps the end whole and cuts the lead short.
    void SetLength(int32_t length, int32_t lead);

    const CScrollbarBehaviour& Behaviour() const noexcept { return m_behaviour; }
    const CScrollSkin& Skin() const noexcept { return m_skin; }

    void DrawInto(CGraphicImage& canvas, int32_t x, int32_t y) override;
    void CancelMode() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool TakesWheel() const override { return true; }
    void WheelTurned(const CWheelAccumulator::Turn& turn) override;

private:
    void TakeCapture() override;
    void ReleaseCapture() override;
    void StartTimer(int32_t periodMs) override;
    void StopTimer() override;
    void RedrawAll() override;
    void RedrawTrack() override;
    void RedrawArrow(CScrollbarBehaviour::Arrow arrow) override;
    void Scrolled(int32_t position) override;

    int32_t Along(const QPoint& point) const noexcept;
    int32_t Across(const QPoint& point) const noexcept;
    void Press(const QPoint& point);
    // True when the press was taken as a command instead of scrolling.
    bool PressAsCommand(const QMouseEvent& event);
    // A rectangle given along and across the bar, in control coordinates.
    QRect AxisRect(int32_t along, int32_t across, int32_t length, int32_t thickness) const noexcept;
    void DrawArrow(CGraphicImage& canvas, CScrollbarBehaviour::Arrow arrow) const;
    void DrawTrackAndThumb(CGraphicImage& canvas) const;

    CScrollSkin m_skin;
    CGraphicImage m_creationBackground;
    CGraphicImage m_background;
    CScrollbarBehaviour m_behaviour;
    QTimer m_timer;
    bool m_wheelScrollsView = false;
    bool m_ctrlClickCommand = false;
};
