#include "screens/CTipAdapter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QToolTip>
#include <QWidget>

CTipAdapter::CTipAdapter(ControlText text) : m_text(std::move(text)) {}

void CTipAdapter::Watch(QWidget* control)
{
    control->installEventFilter(this);
}

void CTipAdapter::Refresh(const QWidget* control)
{
    if (control != nullptr && control == m_control)
        ShowFor(m_control);
}

void CTipAdapter::ShowAt(QWidget* owner, const QPoint& global, const std::string& text)
{
    if (text.empty())
    {
        if (m_nameShown)
            Hide();
        return;
    }
    m_control = nullptr;
    m_nameShown = true;
    // Below and right of the pointer, where it covers neither the name nor the pointer.
    Show(owner, global + QPoint(12, 18), QString::fromStdString(text));
}

bool CTipAdapter::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    switch (event->type())
    {
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        if (control != nullptr && control->isVisible())
        {
            m_control = control;
            ShowFor(control);
        }
        break;
    case QEvent::Leave:
        // A drag goes on with the pointer off the control; its value still matters then.
        if (control == m_control && QGuiApplication::mouseButtons() == Qt::NoButton)
        {
            m_control = nullptr;
            Hide();
        }
        break;
    case QEvent::Hide:
        if (control == m_control)
        {
            m_control = nullptr;
            Hide();
        }
        break;
    case QEvent::ToolTip:
        // The tip is already up, and the style's own would only replace it.
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CTipAdapter::ShowFor(QWidget* control)
{
    const std::string text = m_text(control);
    if (text.empty())
    {
        Hide();
        return;
    }
    m_nameShown = false;
    // Just below the control, so that the value never covers what is being dragged.
    Show(control, control->mapToGlobal(QPoint(0, control->height() + 2)), QString::fromStdString(text));
}

void CTipAdapter::Show(QWidget* owner, const QPoint& global, const QString& text)
{
    if (text == m_shown && QToolTip::isVisible())
        return;
    m_shown = text;
    QToolTip::showText(global, text, owner);
}

void CTipAdapter::Hide()
{
    m_nameShown = false;
    if (m_shown.isEmpty())
        return;
    m_shown.clear();
    QToolTip::hideText();
}
