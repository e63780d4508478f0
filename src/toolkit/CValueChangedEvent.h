#pragma once

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <cstdint>

// Posted to a value control's parent when the user stepped its value. It is posted rather than sent,
// so the parent reads the value when it handles the event: by then several steps may have happened.
class CValueChangedEvent : public QEvent
{
public:
    CValueChangedEvent(int32_t id, QWidget* control);

    // The event type, registered with Qt once.
    static QEvent::Type EventType();

    int32_t Id() const noexcept { return m_id; }
    // Null when the control was destroyed before the event was handled.
    QWidget* Control() const noexcept { return m_control.data(); }

private:
    int32_t m_id;
    QPointer<QWidget> m_control;
};
