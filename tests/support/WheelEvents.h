#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

// Turns the wheel at a point of a top widget the way the window system does: the event goes to
// the child under the point and, when that child ignores it, on to its parents. Qt passes only
// the window system's own wheel events on to the parents, so for a sent one that is done here.
// angle is in eighths of a degree (120 a notch, positive up or to the left); pixels come only from
// touchpads. True when some widget took the event.
inline bool TurnWheel(QWidget& top, QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers = {},
                      QPoint pixels = {})
{
    QWidget* target = top.childAt(at);
    if (target == nullptr)
        target = &top;
    for (; target != nullptr; target = target == &top ? nullptr : target->parentWidget())
    {
        const QPointF local = target->mapFrom(&top, at);
        QWheelEvent event(local, target->mapToGlobal(local), pixels, angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        if (event.isAccepted())
            return true;
    }
    return false;
}

// One plain notch up (positive) or down (negative) at the point.
inline bool TurnNotches(QWidget& top, QPoint at, int notches, Qt::KeyboardModifiers modifiers = {})
{
    return TurnWheel(top, at, QPoint(0, 120 * notches), modifiers);
}
