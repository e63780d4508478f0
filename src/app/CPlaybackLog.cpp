/*
 * Forwards each playback callback to the next observer while keeping the run's figures, which
 * Begin resets and OnPlaybackStopped turns into one line on stderr, so Begin has to come before
 * the run it describes.
 */
#include "app/CPlaybackLog.h"

#include <cstdio>

void CPlaybackLog::Begin(const PlaybackMode& mode, std::string driver)
{
    m_mode = mode;
    m_driver = std::move(driver);
    // The steady clock keeps the duration right even if the system time is changed during
    // playback.
    m_start = std::chrono::steady_clock::now();
    m_lateBlocks.store(0);
}

// One late block in 12.34 seconds at low latency, with 256 frames and an empty driver name, gives
// "playback ended: 1 late block in 12.3 s (low latency, 256-frame blocks, driver default)".
std::string CPlaybackLog::FormatSummary(uint32_t lateBlocks, double seconds, const PlaybackMode& mode,
                                        const std::string& driver)
{
    char figures[96];
    std::snprintf(figures, sizeof figures, "playback ended: %u late block%s in %.1f s", lateBlocks,
                  lateBlocks == 1 ? "" : "s", seconds);
    std::string text = figures;
    if (mode.latency == LatencyMode::Low)
        text += " (low latency, " + std::to_string(mode.blockFrames) + "-frame blocks";
    else
        text += " (standard latency";
    text += ", driver " + (driver.empty() ? std::string("default") : driver) + ")";
    return text;
}

void CPlaybackLog::OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level)
{
    m_next->OnPlayPosition(bar, sixteenth, level);
}

void CPlaybackLog::OnPlaybackError(const std::string& message, const std::string& caption)
{
    m_next->OnPlaybackError(message, caption);
}

void CPlaybackLog::OnPlaybackStopped()
{
    const std::chrono::duration<double> played = std::chrono::steady_clock::now() - m_start;
    const std::string line = FormatSummary(m_lateBlocks.load(), played.count(), m_mode, m_driver);
    std::fprintf(stderr, "brixpulse: %s\n", line.c_str());
    m_next->OnPlaybackStopped();
}

void CPlaybackLog::OnPlaybackNotice(const std::string& text)
{
    m_next->OnPlaybackNotice(text);
}

void CPlaybackLog::OnLateBlocks(uint32_t total)
{
    // Replaces the stored count instead of adding to it, so the summary shows the last total
    // reported.
    m_lateBlocks.store(total);
    m_next->OnLateBlocks(total);
}
