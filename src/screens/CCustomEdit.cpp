/*
 * A frameless, transparent line edit that turns a released Enter or a loss of focus into one
 * posted command. Both paths end in PostCommit, where TakeEntry clears the open flag, so whichever
 * comes second posts nothing.
 */
#include "screens/CCustomEdit.h"

#include "screens/CBrixPulseView.h"

#include <QKeyEvent>

namespace
{
bool IsEnter(const QKeyEvent* event)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}
} // namespace

CCustomEdit::CCustomEdit(CBrixPulseView* view, int32_t id, const QRect& rect)
    : QLineEdit(view), m_view(view), m_id(id)
{
    setObjectName(QStringLiteral("Edit"));
    setGeometry(rect);
    setAlignment(Qt::AlignCenter);
    setFrame(false);
    // The section's artwork shows through around the text.
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    setFont(font);
}

void CCustomEdit::keyPressEvent(QKeyEvent* event)
{
    // Enter would otherwise reach the window's default button or beep; its release commits.
    if (IsEnter(event))
    {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CCustomEdit::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat can deliver releases while Enter is still held; those go to QLineEdit and commit
    // nothing.
    if (IsEnter(event) && !event->isAutoRepeat())
    {
        event->accept();
        PostCommit();
        return;
    }
    QLineEdit::keyReleaseEvent(event);
}

void CCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    PostCommit();
}

// Reads and clears the flag together, so a second call returns false until Open is called again.
bool CCustomEdit::TakeEntry() noexcept
{
    const bool open = m_open;
    m_open = false;
    return open;
}

void CCustomEdit::PostCommit()
{
    if (TakeEntry())
        m_view->PostCommand(m_id, this);
}
