/*
 * Relays playback callbacks to the view. Position and stop go through the view's own Post methods;
 * errors, notices and late-block counts are queued as lambdas for the view's thread. Every
 * callback does nothing once the QPointer is null.
 */
#include "screens/CViewPlaybackObserver.h"

#include "screens/CBrixPulseView.h"

#include <QMessageBox>
#include <QMetaObject>

CViewPlaybackObserver::CViewPlaybackObserver(CBrixPulseView& view) : m_view(&view) {}

void CViewPlaybackObserver::OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level)
{
    // The song keeps the position and level; the sections read them when the event arrives.
    (void)bar, (void)sixteenth, (void)level;
    if (m_view)
        m_view->PostPlayPosition();
}

void CViewPlaybackObserver::OnPlaybackError(const std::string& message, const std::string& caption)
{
    CBrixPulseView* view = m_view.data();
    if (view == nullptr)
        return;
    // Copied now, because the lambda runs after this call returns, when the caller's strings may
    // be gone.
    const QString text = QString::fromStdString(message);
    const QString title = QString::fromStdString(caption);
    // With the view as context object, Qt drops the queued call if the view is destroyed first.
    QMetaObject::invokeMethod(
        view, [view, text, title]() { QMessageBox::warning(view->window(), title, text); },
        Qt::QueuedConnection);
}

void CViewPlaybackObserver::OnPlaybackStopped()
{
    if (m_view)
        m_view->PostPlayStopped();
}

void CViewPlaybackObserver::OnPlaybackNotice(const std::string& text)
{
    CBrixPulseView* view = m_view.data();
    if (view == nullptr)
        return;
    QMetaObject::invokeMethod(
        view, [view, notice = QString::fromStdString(text)]() { view->ShowNotice(notice); },
        Qt::QueuedConnection);
}

void CViewPlaybackObserver::OnLateBlocks(uint32_t total)
{
    CBrixPulseView* view = m_view.data();
    if (view == nullptr)
        return;
    // Captured by value, so each queued call shows the total it was given.
    QMetaObject::invokeMethod(
        view, [view, total]() { view->ShowLateBlocks(total); }, Qt::QueuedConnection);
}
