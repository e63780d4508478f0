/*
 * Turns mouse events into pressed, hovered and captured marks and into requests to the host. Hover
 * is tracked by holding the mouse capture, so outside a press MouseMove both changes the look and
 * takes or releases the capture. LButtonUp, Shown and Enable reuse MouseMove to light the button,
 * while CancelMode, Hidden and Disable drop everything through ClearPress without a click.
 */
#include "toolkit/CButtonBehaviour.h"

void CButtonBehaviour::LButtonDown()
{
    if (!m_enabled)
    {
        return;
    }
    m_pressed = true;
    if (!m_captured)
    {
        m_captured = true;
        m_host.TakeCapture();
    }
    m_host.Redraw();
}

void CButtonBehaviour::MouseMove(bool inside)
{
    if (!m_enabled)
    {
        return;
    }
    if (m_pressed)
    {
        // The capture stays held during a press, so the release is seen wherever it happens.
        if (inside != m_hover)
        {
            m_hover = inside;
            m_host.Redraw();
        }
        return;
    }
    if (inside && !m_hover)
    {
        // Holding the capture while hovered is what lets the button see the pointer leave.
        m_hover = true;
        m_captured = true;
        m_host.TakeCapture();
        m_host.Redraw();
    }
    else if (!inside && m_hover)
    {
        m_hover = false;
        m_captured = false;
        m_host.ReleaseCapture();
        m_host.Redraw();
    }
}

void CButtonBehaviour::LButtonUp(bool inside)
{
    if (!m_enabled)
    {
        return;
    }
    // A press that was dragged off the button still holds the capture; it is let go here, and no
    // click follows.
    if (m_captured && !m_hover)
    {
        m_host.ReleaseCapture();
        m_captured = false;
    }
    if (!m_pressed)
    {
        return;
    }
    m_pressed = false;
    if (!m_hover)
    {
        m_host.Redraw();
        return;
    }
    // With the hover mark cleared, MouseMove(true) counts as a fresh arrival and takes the capture
    // again. m_pressed has to be false already, or MouseMove would stop in its press branch.
    m_hover = false;
    MouseMove(inside);
    if (!m_hover)
    {
        m_host.Redraw();
    }
    m_host.Clicked();
}

void CButtonBehaviour::ClearPress()
{
    if (m_captured)
    {
        m_captured = false;
        m_host.ReleaseCapture();
    }
    if (m_hover || m_pressed)
    {
        m_hover = false;
        m_pressed = false;
        m_host.Redraw();
    }
}

void CButtonBehaviour::CancelMode()
{
    ClearPress();
}

void CButtonBehaviour::Shown(bool inside)
{
    if (inside && m_enabled)
    {
        MouseMove(true);
    }
}

void CButtonBehaviour::Hidden()
{
    ClearPress();
}

void CButtonBehaviour::Disable()
{
    if (!m_enabled)
    {
        return;
    }
    // A disabled button ignores LButtonUp, so the press and the capture have to be ended here.
    ClearPress();
    m_enabled = false;
    m_host.Redraw();
}

void CButtonBehaviour::Enable(bool inside)
{
    if (m_enabled)
    {
        return;
    }
    // Set first, since MouseMove returns at once while the button is disabled.
    m_enabled = true;
    m_host.Redraw();
    if (inside)
    {
        MouseMove(true);
    }
}

CButtonBehaviour::Look CButtonBehaviour::CurrentLook() const noexcept
{
    if (!m_enabled)
    {
        return Look::Disabled;
    }
    if (m_hover)
    {
        return m_pressed ? Look::Pressed : Look::Over;
    }
    return Look::Normal;
}
