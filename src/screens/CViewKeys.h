#pragma once

#include <Qt>
#include <optional>

class CBrixPulseView;
class QKeyEvent;
class QObject;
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
    // A key press or release the view's filter saw on watched: whether it was consumed, or
    // nothing when it is not this window's to act on.
    std::optional<bool> Filter(QObject* watched, const QKeyEvent& key) const;

private:
    // Ctrl+S and Ctrl+F4: stores the song where it came from and drops the autosave copy.
    void SaveQuietly() const;

    CBrixPulseView& m_view;
};
