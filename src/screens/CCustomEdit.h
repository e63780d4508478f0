#pragma once

#include <QLineEdit>
#include <cstdint>

class CBrixPulseView;

// The sections' one-line edit box for names and numbers. The section opens it for one entry; the
// entry is reported as a command with the box's identifier once, when Enter is released or when
// the box loses the focus, whichever comes first. Later reports of an entry already made would
// reach whatever the section shows by then (another pattern), so there are none.
class CCustomEdit : public QLineEdit
{
    Q_OBJECT

public:
    CCustomEdit(CBrixPulseView* view, int32_t id, const QRect& rect);

    int32_t Id() const noexcept { return m_id; }

    // Starts an entry: the next Enter or loss of the focus reports it.
    void Open() noexcept { m_open = true; }
    // Ends the entry without reporting it (the section closed the box itself).
    void Close() noexcept { m_open = false; }
    bool IsOpen() const noexcept { return m_open; }
    // Ends the entry and says whether it was open: the caller then reports it itself, at once,
    // rather than through the posted command.
    bool TakeEntry() noexcept;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PostCommit();

    CBrixPulseView* m_view;
    int32_t m_id;
    bool m_open = false;
};
