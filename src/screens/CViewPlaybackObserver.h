#pragma once

#include "engine/IPlaybackObserver.h"

#include <QPointer>

class CBrixPulseView;

// Hands the playback thread's news to the window thread as posted events, so that nothing the
// sections do in answer runs on the playback thread or while it holds the song lock.
class CViewPlaybackObserver : public IPlaybackObserver
{
public:
    explicit CViewPlaybackObserver(CBrixPulseView& view);

    void OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level) override;
    void OnPlaybackError(const std::string& message, const std::string& caption) override;
    void OnPlaybackStopped() override;
    // Both end up in the bottom strip of the window; the playback thread only posts them.
    void OnPlaybackNotice(const std::string& text) override;
    void OnLateBlocks(uint32_t total) override;

private:
    QPointer<CBrixPulseView> m_view;
};
