#pragma once

#include <QLineEdit>
#include <cstdint>

class CBrixPulseView;

// The sections' one-line edit box for names and numbers. It reports a commit of its text as a
// command with its own identifier, once when Enter is released and once more when it loses the
// focus; the owning section treats both as the same commit.
class CCustomEdit : public QLineEdit
{
    Q_OBJECT

public:
    CCustomEdit(CBrixPulseView* view, int32_t id, const QRect& rect);

    int32_t Id() const noexcept { return m_id; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void PostCommit();

    CBrixPulseView* m_view;
    int32_t m_id;
};
