/*
 * Turns Qt mouse, wheel and timer events into calls on m_behaviour and paints the state it reports
 * with images from m_skin. m_behaviour answers through the Host overrides, which grab the pointer,
 * run the timer, mark areas for repainting and pass new positions to the listener. Points are
 * split into a distance along and a distance across the bar, so the same code serves both axes.
 * The background, the widget and m_behaviour each hold the bar's length, so SetLength has to
 * change all three together.
 */
#include "toolkit/CGraphicScrollbar.h"

#include "toolkit/CControlListener.h"

#include <QMouseEvent>
#include <algorithm>

namespace
{
QSize BarSize(CScrollSkin::Axis axis, int32_t length, int32_t thickness)
{
    return axis == CScrollSkin::Axis::Vertical ? QSize(thickness, length) : QSize(length, thickness);
}
} // namespace

// The base gets an empty rectangle because the thickness is known only once m_skin is built. The
// later members read m_skin in their initializers, so it has to stay declared before them in the
// class.
CGraphicScrollbar::CGraphicScrollbar(QWidget* parent, int32_t id, CScrollSkin::Axis axis, int32_t x,
                                     int32_t y, int32_t length, const CGraphicImage& backgroundSheet,
                                     const QPoint& backgroundAt, std::string_view skinName, bool visible,
                                     const char* windowText)
    : CGraphicalProducer(parent, id, QRect(), windowText), m_skin(skinName, axis),
      m_creationBackground(
          CutFromSheet(backgroundSheet, backgroundAt, BarSize(axis, length, m_skin.Thickness()))),
      m_background(m_creationBackground),
      m_behaviour(*this, m_skin.Thickness(), m_skin.ArrowLength(), m_skin.TileLength(), length)
{
    setGeometry(QRect(QPoint(x, y), BarSize(axis, length, m_skin.Thickness())));
    connect(&m_timer, &QTimer::timeout, this, [this] { m_behaviour.Timer(); });
    setVisible(visible);
}

// m_behaviour works in one dimension, so a point (5, 40) becomes 40 along and 5 across on a
// vertical bar, and the reverse on a horizontal one.
int32_t CGraphicScrollbar::Along(const QPoint& point) const noexcept
{
    return m_skin.GetAxis() == CScrollSkin::Axis::Vertical ? point.y() : point.x();
}

int32_t CGraphicScrollbar::Across(const QPoint& point) const noexcept
{
    return m_skin.GetAxis() == CScrollSkin::Axis::Vertical ? point.x() : point.y();
}

QRect CGraphicScrollbar::AxisRect(int32_t along, int32_t across, int32_t length,
                                  int32_t thickness) const noexcept
{
    return m_skin.GetAxis() == CScrollSkin::Axis::Vertical ? QRect(across, along, thickness, length)
                                                           : QRect(along, across, length, thickness);
}

void CGraphicScrollbar::SetLength(int32_t length, int32_t lead)
{
    // A call with the current length ends here whatever its lead, so a new lead takes effect only
    // together with a new length.
    if (length == m_behaviour.Length() || length < 1)
    {
        return;
    }
    const bool vertical = m_skin.GetAxis() == CScrollSkin::Axis::Vertical;
    const int32_t creation = vertical ? m_creationBackground.Height() : m_creationBackground.Width();
    const int32_t thickness = m_skin.Thickness();
    // Clamping keeps both lead and tail between 0 and the creation length, so the source lines
    // picked below stay inside the creation background.
    lead = std::clamp(lead, 0, creation);
    const int32_t tail = creation - lead;
    const QSize size = BarSize(m_skin.GetAxis(), length, thickness);
    CGraphicImage background(size.width(), size.height());
    // Built from the background the bar was created with, so that shrinking and growing again
    // gives back every pixel.
    for (int32_t p = 0; p < length && creation > 0; ++p)
    {
        // The fill line is the one at lead. When lead equals the creation length there is no such
        // line, so the last one is used.
        int32_t source = std::min(lead, creation - 1);
        if (p >= length - tail)
        {
            source = p - (length - creation);
        }
        else if (p < lead)
        {
            source = p;
        }
        if (vertical)
        {
            m_creationBackground.Blit(background, 0, p, 0, source, thickness, 1);
        }
        else
        {
            m_creationBackground.Blit(background, p, 0, source, 0, 1, thickness);
        }
    }
    m_background = std::move(background);
    m_behaviour.SetLength(length);
    resize(size);
}

void CGraphicScrollbar::DrawArrow(CGraphicImage& canvas, CScrollbarBehaviour::Arrow arrow) const
{
    const bool back = arrow == CScrollbarBehaviour::Arrow::Back;
    const CGraphicAlphaImage* image = back ? &m_skin.BackNormal() : &m_skin.ForwardNormal();
    switch (m_behaviour.ArrowShown(arrow))
    {
    case CScrollbarBehaviour::ArrowLook::Over:
        image = back ? &m_skin.BackOver() : &m_skin.ForwardOver();
        break;
    case CScrollbarBehaviour::ArrowLook::Pressed:
        image = back ? &m_skin.BackPressed() : &m_skin.ForwardPressed();
        break;
    case CScrollbarBehaviour::ArrowLook::Normal:
        break;
    }
    // The forward arrow ends flush with the bar: at length 200 with arrows of 16 it starts at 184.
    // RedrawArrow computes the same start, so the two have to change together.
    const int32_t along = back ? 0 : m_behaviour.Length() - m_skin.ArrowLength();
    m_skin.DrawAlong(*image, canvas, along, 0, m_skin.ArrowLength());
}

// Works in bar coordinates, where the track runs from a to n - a and the thumb from a + f to a + f
// + s. Each stretch is laid in whole tiles of l, then closed with one piece cut to what is left.
// The thumb comes last.
void CGraphicScrollbar::DrawTrackAndThumb(CGraphicImage& canvas) const
{
    const int32_t n = m_behaviour.Length();
    const int32_t a = m_skin.ArrowLength();
    const int32_t l = m_skin.TileLength();
    const int32_t s = m_behaviour.ThumbLength();
    // A position far outside the range puts the thumb far off the bar; nothing past the bar's ends
    // shows, so the tiles need not be walked out there.
    const int32_t f = std::clamp(m_behaviour.ThumbOffset(), -(s + a + l), n);

    int32_t t = 0;
    // Stops while a remainder of 1 to l pixels is left, for f above 0. With f = 25 and l = 10,
    // tiles go at 0 and 10 and the closing piece at 20 is 5 long.
    for (; t < f - l; t += l)
    {
        m_skin.DrawAlong(m_skin.Track(), canvas, a + t, 0, l);
    }
    m_skin.DrawAlong(m_skin.Track(), canvas, a + t, 0, f - t);

    const int32_t g = n - l - a;
    int32_t u = a + f + s;
    // The same walk behind the thumb, up to the forward arrow. With n = 100, a = 10, l = 10 and u
    // starting at 65, tiles go at 65 and 75, and the piece at 85 is 5 long.
    for (; u < g; u += l)
    {
        m_skin.DrawAlong(m_skin.Track(), canvas, u, 0, l);
    }
    m_skin.DrawAlong(m_skin.Track(), canvas, u, 0, (n - a) - u);

    const int32_t thumbStart = a + f;
    const int32_t thumbEnd = a + f + s;
    m_skin.DrawAlong(m_skin.ThumbLead(), canvas, thumbStart, 0, l);
    m_skin.DrawAlong(m_skin.ThumbTrail(), canvas, thumbEnd - l, 0, l);
    int32_t m = thumbStart + l;
    // The middle fills what the two end tiles leave. A thumb of 45 from 0 with tiles of 10 has its
    // ends at 0 and 35, whole middles at 10 and 20, and a piece of 5 at 30.
    for (; m < thumbEnd - 2 * l; m += l)
    {
        m_skin.DrawAlong(m_skin.ThumbMiddle(), canvas, m, 0, l);
    }
    m_skin.DrawAlong(m_skin.ThumbMiddle(), canvas, m, 0, (thumbEnd - l) - m);
}

void CGraphicScrollbar::DrawInto(CGraphicImage& canvas, int32_t x, int32_t y)
{
    // Moves the canvas origin to (x, y), so that the drawing below can count from the bar's own
    // corner.
    CGraphicImage::ScopedOrigin origin(canvas, x, y);
    m_background.Blit(canvas, 0, 0, 0, 0, m_background.Width(), m_background.Height());
    DrawArrow(canvas, CScrollbarBehaviour::Arrow::Back);
    DrawArrow(canvas, CScrollbarBehaviour::Arrow::Forward);
    DrawTrackAndThumb(canvas);
}

void CGraphicScrollbar::CancelMode()
{
    m_behaviour.CancelMode();
}

void CGraphicScrollbar::Press(const QPoint& point)
{
    // The pointer always arrives before it presses; a press with no movement before it is seen the
    // same way, so that a press on an arrow steps it.
    if (!m_behaviour.IsDragging())
    {
        m_behaviour.MouseMove(Along(point), Across(point));
    }
    m_behaviour.LButtonDown(Along(point), Across(point));
}

// A Ctrl press counts as taken even when nobody listens, so it does not fall back to scrolling.
bool CGraphicScrollbar::PressAsCommand(const QMouseEvent& event)
{
    if (!m_ctrlClickCommand || (event.modifiers() & Qt::ControlModifier) == 0)
    {
        return false;
    }
    if (CControlListener* listener = Listener())
    {
        listener->OnControlCommand(Id(), this);
    }
    return true;
}

void CGraphicScrollbar::mousePressEvent(QMouseEvent* event)
{
    // The button is tested first because PressAsCommand notifies the listener; swapped, a right
    // press with Ctrl would send the command too.
    if (event->button() == Qt::LeftButton && !PressAsCommand(*event))
    {
        Press(event->position().toPoint());
    }
}

void CGraphicScrollbar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double-click steps again.
    if (event->button() == Qt::LeftButton && !PressAsCommand(*event))
    {
        Press(event->position().toPoint());
    }
}

void CGraphicScrollbar::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_behaviour.MouseMove(Along(point), Across(point));
}

void CGraphicScrollbar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_behaviour.LButtonUp();
    }
}

void CGraphicScrollbar::WheelTurned(const CWheelAccumulator::Turn& turn)
{
    // Up and left lead back on a vertical bar and on a bar that scrolls a view; on a slider up
    // raises the value, while a sideways swipe still follows the hand.
    const bool sliderUp =
        m_skin.GetAxis() == CScrollSkin::Axis::Horizontal && !turn.sideways && !m_wheelScrollsView;
    // Positive steps move the bar forward, so two notches up give -2 on a vertical bar and +2 on a
    // slider.
    Wheel(sliderUp ? turn.notches : -turn.notches);
}

void CGraphicScrollbar::hideEvent(QHideEvent* event)
{
    CGraphicalProducer::hideEvent(event);
    // A hidden bar would go on repeating with nobody holding the button.
    m_behaviour.CancelMode();
}

void CGraphicScrollbar::TakeCapture()
{
    // Besides the mouse, this starts the base's watch for Esc, which ends the drag through
    // CancelMode.
    GrabPointer();
}

void CGraphicScrollbar::ReleaseCapture()
{
    ReleasePointer();
}

void CGraphicScrollbar::StartTimer(int32_t periodMs)
{
    // The timer repeats, calling m_behaviour.Timer() at each period until StopTimer.
    m_timer.start(periodMs);
}

void CGraphicScrollbar::StopTimer()
{
    m_timer.stop();
}

void CGraphicScrollbar::RedrawAll()
{
    update();
}

void CGraphicScrollbar::RedrawTrack()
{
    // Covers the strip between the arrows, where the thumb moves, so a scroll need not mark the
    // arrows for repainting.
    update(AxisRect(m_skin.ArrowLength(), 0, m_behaviour.TrackLength(), m_skin.Thickness()));
}

void CGraphicScrollbar::RedrawArrow(CScrollbarBehaviour::Arrow arrow)
{
    const int32_t along =
        arrow == CScrollbarBehaviour::Arrow::Back ? 0 : m_behaviour.Length() - m_skin.ArrowLength();
    update(AxisRect(along, 0, m_skin.ArrowLength(), m_skin.Thickness()));
}

// Without a listener the position is not reported, but m_behaviour still holds it for GetPos.
void CGraphicScrollbar::Scrolled(int32_t position)
{
    CControlListener* listener = Listener();
    if (listener == nullptr)
    {
        return;
    }
    if (m_skin.GetAxis() == CScrollSkin::Axis::Vertical)
    {
        listener->OnControlVScroll(Id(), position, this);
    }
    else
    {
        listener->OnControlHScroll(Id(), position, this);
    }
}
