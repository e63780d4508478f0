/*
 * Builds the event on a Qt event type that is registered once, at the first call.
 */
#include "toolkit/CValueChangedEvent.h"

CValueChangedEvent::CValueChangedEvent(int32_t id, QWidget* control)
    : QEvent(EventType()), m_id(id), m_control(control)
{
}

QEvent::Type CValueChangedEvent::EventType()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
