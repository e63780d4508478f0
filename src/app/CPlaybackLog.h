#pragma once

#include "engine/IPlaybackObserver.h"
#include "engine/PlaybackMode.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Passes playback's news on to the window's observer and, when a run ends, writes one line on
// the error output: how long it played, how many blocks reached the card late, in which mode and
// on which driver. Someone who hears a crackle can start the window from a terminal and see at
// once whether playback fell behind.
class CPlaybackLog final : public IPlaybackObserver
{
public:
    // The observer is linked, not owned, and must outlive this one.
    explicit CPlaybackLog(IPlaybackObserver& next) : m_next(&next) {}

    // A run starts in this mode on this driver; called before StartPlayback.
    void Begin(const PlaybackMode& mode, std::string driver);
    // The line written at the end of a run.
    static std::string FormatSummary(uint32_t lateBlocks, double seconds, const PlaybackMode& mode,
                                     const std::string& driver);

    void OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level) override;
    void OnPlaybackError(const std::string& message, const std::string& caption) override;
    void OnPlaybackStopped() override;
    void OnPlaybackNotice(const std::string& text) override;
    void OnLateBlocks(uint32_t total) override;

private:
    IPlaybackObserver* m_next;
    // Written by Begin before the playback thread starts, read by that thread at the end.
    PlaybackMode m_mode;
    std::string m_driver;
    std::chrono::steady_clock::time_point m_start{};
    std::atomic<uint32_t> m_lateBlocks{0};
};
