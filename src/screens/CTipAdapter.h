#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>

class QWidget;

// Shows the window's tooltips: the value of a slider or value control while the pointer is over it
// or drags it, and the whole of a name that its cell had to cut short. The words come from the
// sections; this only follows the pointer and puts the tip on the screen.
class CTipAdapter : public QObject
{
    Q_OBJECT

public:
    // The text for a control's current value; empty when it has none to show.
    using ControlText = std::function<std::string(const QWidget* control)>;

    explicit CTipAdapter(ControlText text);

    // Follows the pointer over the control from now on.
    void Watch(QWidget* control);
    // The control's value changed: its tip follows when it is the one being shown.
    void Refresh(const QWidget* control);
    // A point of the window's own surface (global coordinates) with the text found there; an empty
    // text takes down a name tip shown before.
    void ShowAt(QWidget* owner, const QPoint& global, const std::string& text);

    // What the tip says now; empty when none is shown.
    const QString& Shown() const noexcept { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFor(QWidget* control);
    void Show(QWidget* owner, const QPoint& global, const QString& text);
    void Hide();

    ControlText m_text;
    QPointer<QWidget> m_control;
    bool m_nameShown = false;
    QString m_shown;
};
