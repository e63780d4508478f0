#pragma once

#include <Qt>

class CBrixPulseView;
class QWidget;

// The view's key table, applied before a key reaches any control: transport, save, undo and
// redo, the screen switches, the audio settings' test keys, and the row keys that a shown
// section may take.
class CViewKeys
{
public:
    explicit CViewKeys(CBrixPulseView& view) : m_view(view) {}

    // True when the key is consumed; focus is the widget that has the keyboard.
    bool Translate(int key, Qt::KeyboardModifiers modifiers, QWidget* focus) const;

private:
    CBrixPulseView& m_view;
};
