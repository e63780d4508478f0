/*
 * Joins a COptionBehaviour, which holds the value and the arrow states, to Qt's events, timer and
 * painting. Mouse and wheel input goes into m_behaviour, which calls back through the private Host
 * methods for capture, timing, redraws and value steps. DrawInto reads that state back, clamping
 * the value first, and ValueStepped posts a change to the parent.
 */
#include "toolkit/CGraphicOption.h"

#include "toolkit/CValueChangedEvent.h"

#include <QCoreApplication>
#include <QMouseEvent>

// The skin must be initialised before m_behaviour, which takes its measures; m_timer is built
// after both, so the behaviour's constructor must not call the timer methods of its host.
CGraphicOption::CGraphicOption(QWidget* parent, int32_t id, const QRect& rect,
                               const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                               const Style& style, bool visible)
    : CGraphicalProducer(parent, id, rect, "CGraphicOption"),
      m_skin(style.skinName, CScrollSkin::Axis::Horizontal),
      m_font(style.fontName, style.fontSize, style.supersample), m_textColour(style.textColour),
      m_textOffset(style.textOffset), m_background(CutFromSheet(backgroundSheet, backgroundAt, rect.size())),
      m_behaviour(*this, rect.width(), rect.height(), m_skin.Thickness(), m_skin.ArrowLength())
{
    connect(&m_timer, &QTimer::timeout, this, [this] { m_behaviour.Timer(); });
    setVisible(visible);
}

void CGraphicOption::SetValue(int32_t value, bool notify)
{
    m_behaviour.SetValue(value);
    if (notify)
    {
        ValueStepped();
    }
}

void CGraphicOption::DrawArrow(CGraphicImage& canvas, COptionBehaviour::Arrow arrow) const
{
    const bool left = arrow == COptionBehaviour::Arrow::Left;
    const CGraphicAlphaImage* image = left ? &m_skin.BackNormal() : &m_skin.ForwardNormal();
    switch (m_behaviour.ArrowShown(arrow))
    {
    case COptionBehaviour::ArrowLook::Over:
        image = left ? &m_skin.BackOver() : &m_skin.ForwardOver();
        break;
    case COptionBehaviour::ArrowLook::Pressed:
        image = left ? &m_skin.BackPressed() : &m_skin.ForwardPressed();
        break;
    case COptionBehaviour::ArrowLook::Normal:
        break;
    }
    const int32_t x = left ? 0 : width() - m_skin.ArrowLength();
    m_skin.DrawAlong(*image, canvas, x, m_behaviour.ArrowTop(), m_skin.ArrowLength());
}

int32_t CGraphicOption::TextRoom() const
{
    // At width 120 with 16-pixel arrows this gives 120 - 32 - 2 = 86.
    return width() - 2 * m_skin.ArrowLength() - 2;
}

std::string CGraphicOption::GetCutText() const
{
    const int32_t value = m_behaviour.GetValue();
    // SetValue stores without a range check, so a value not yet clamped may stand here; ValueText
    // is asked only for one in range.
    if (value < MinValue() || value > MaxValue())
    {
        return std::string();
    }
    const std::string text = ValueText(value);
    // This uses the same font and room as DrawInto, so a result equal to the input means nothing
    // is cut when painted.
    return m_font.Elide(text, TextRoom()) == text ? std::string() : text;
}

void CGraphicOption::DrawInto(CGraphicImage& canvas, int32_t x, int32_t y)
{
    CGraphicImage::ScopedOrigin origin(canvas, x, y);
    const int32_t w = width();
    const int32_t h = height();
    const int32_t a = m_skin.ArrowLength();
    const int32_t l = m_skin.TileLength();
    m_background.Blit(canvas, 0, 0, 0, 0, w, h);
    DrawArrow(canvas, COptionBehaviour::Arrow::Left);
    DrawArrow(canvas, COptionBehaviour::Arrow::Right);
    // The last tile is shortened to end at the right arrow: width 100, arrows of 16 and tiles of
    // 30 start tiles at 16, 46 and 76, the last 8 long.
    for (int32_t t = a; t < w - a; t += l)
    {
        m_skin.DrawAlong(m_skin.Track(), canvas, t, 0, std::min(l, (w - a) - t));
    }

    m_behaviour.ClampValue();
    const int32_t value = m_behaviour.GetValue();
    // With an empty range the value ends below the minimum, and there is nothing to show.
    if (value >= MinValue())
    {
        // The text is cut first and measured after, so that centring uses the width really drawn.
        const std::string text = m_font.Elide(ValueText(value), TextRoom());
        const int32_t textWidth = m_font.TextWidth(text);
        m_font.DrawText(canvas, (w - textWidth) / 2, m_textOffset + h - m_font.Height(), text, m_textColour);
    }
}

void CGraphicOption::CancelMode()
{
    m_behaviour.CancelMode();
}

void CGraphicOption::Press(const QPoint& point)
{
    // As with the scrollbars, a press is seen after a movement to its point.
    m_behaviour.MouseMove(point.x(), point.y());
    m_behaviour.LButtonDown(point.x(), point.y());
}

void CGraphicOption::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        Press(event->position().toPoint());
    }
}

void CGraphicOption::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt delivers the second press of a quick pair as a double click, so without this handler fast
    // clicking would lose steps.
    if (event->button() == Qt::LeftButton)
    {
        Press(event->position().toPoint());
    }
}

void CGraphicOption::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_behaviour.MouseMove(point.x(), point.y());
}

void CGraphicOption::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        const QPoint point = event->position().toPoint();
        m_behaviour.LButtonUp(point.x(), point.y());
    }
}

void CGraphicOption::WheelTurned(const CWheelAccumulator::Turn& turn)
{
    // Up raises the value like the right arrow; a sideways swipe follows the hand.
    m_behaviour.Wheel(turn.sideways ? -turn.notches : turn.notches);
}

void CGraphicOption::hideEvent(QHideEvent* event)
{
    CGraphicalProducer::hideEvent(event);
    // A control hidden while an arrow is held may not see the release, so the press is ended here.
    m_behaviour.CancelMode();
}

void CGraphicOption::TakeCapture()
{
    GrabPointer();
}

void CGraphicOption::ReleaseCapture()
{
    ReleasePointer();
}

void CGraphicOption::StartTimer(int32_t periodMs)
{
    // Starting a running QTimer restarts it with the new period, so the repeat can change speed
    // without a stop in between.
    m_timer.start(periodMs);
}

void CGraphicOption::StopTimer()
{
    m_timer.stop();
}

void CGraphicOption::RedrawText()
{
    const int32_t a = m_skin.ArrowLength();
    update(QRect(a, 0, width() - 2 * a, height()));
}

void CGraphicOption::RedrawArrow(COptionBehaviour::Arrow arrow)
{
    const int32_t a = m_skin.ArrowLength();
    update(QRect(arrow == COptionBehaviour::Arrow::Left ? 0 : width() - a, 0, a, height()));
}

void CGraphicOption::ValueStepped()
{
    if (QWidget* parent = parentWidget())
    {
        // The event queue owns and deletes the event, so it must come from new. If the value steps
        // again before delivery, the parent reads the newer one.
        QCoreApplication::postEvent(parent, new CValueChangedEvent(Id(), this));
    }
}
