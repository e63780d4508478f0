/*
 * Follows a press from LButtonDown to LButtonUp under mouse capture, and flips the value at the
 * release if the pointer's last known place was on the box. CancelMode and SetCheck end a press
 * early without calling Toggled.
 */
#include "toolkit/CCheckboxBehaviour.h"

void CCheckboxBehaviour::LButtonDown()
{
    m_pressing = true;
    // Set without waiting for a movement, so a press and release with the mouse at rest still
    // toggles.
    m_inside = true;
    m_captured = true;
    m_host.TakeCapture();
    m_host.Redraw();
}

void CCheckboxBehaviour::MouseMove(bool inside)
{
    if (m_pressing && inside != m_inside)
    {
        m_inside = inside;
        m_host.Redraw();
    }
}

void CCheckboxBehaviour::LButtonUp()
{
    if (m_captured)
    {
        m_host.ReleaseCapture();
        m_captured = false;
    }
    m_pressing = false;
    if (m_inside)
    {
        m_checked = !m_checked;
        m_host.Redraw();
        m_host.Toggled();
    }
    else
    {
        m_host.Redraw();
    }
}

void CCheckboxBehaviour::CancelMode()
{
    if (m_captured)
    {
        m_captured = false;
        m_host.ReleaseCapture();
    }
    if (m_inside || m_pressing)
    {
        // Without this, a release arriving after the cancel would still toggle the box.
        m_inside = false;
        m_pressing = false;
        m_host.Redraw();
    }
}

void CCheckboxBehaviour::SetCheck(bool checked)
{
    m_pressing = false;
    if (m_captured)
    {
        m_captured = false;
        m_host.ReleaseCapture();
    }
    m_checked = checked;
    m_host.Redraw();
}

CCheckboxBehaviour::Look CCheckboxBehaviour::CurrentLook() const noexcept
{
    if (m_pressing && m_inside)
    {
        return m_checked ? Look::CheckedPressed : Look::UncheckedPressed;
    }
    return m_checked ? Look::Checked : Look::Unchecked;
}
