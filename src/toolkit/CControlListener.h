#pragma once

#include <cstdint>

class QWidget;

// What the skinned controls tell the window that holds them, at the moment it happens: a button
// clicked or a checkbox toggled by the user (the new value is read with GetCheck), and a scrollbar
// moved or stepped (sent even when the position did not change), and a turn of the wheel over a
// control before the step it makes. Value controls post their changes
// instead (CValueChangedEvent). The holder must not delete the control while it is being told.
class CControlListener
{
public:
    virtual ~CControlListener() = default;

    virtual void OnControlCommand(int32_t id, QWidget* control) = 0;
    virtual void OnControlHScroll(int32_t id, int32_t position, QWidget* control) = 0;
    virtual void OnControlVScroll(int32_t id, int32_t position, QWidget* control) = 0;
    // The wheel is about to step the control; what it reports next comes from the wheel.
    virtual void OnControlWheel(QWidget* control) { (void)control; }
};
