#pragma once

#include <cstdint>
#include <string>

// Hears from a running playback. Every call comes on the playback thread, and OnPlayPosition
// comes while that thread holds the song lock; so an implementation only hands the news on to
// its own thread (the window posts an event to itself, the command line wakes its main loop)
// and never waits there for another thread, never opens a dialog and never calls StopPlayback
// expecting it to wait. Reading the song is allowed: the lock is recursive.
class IPlaybackObserver
{
public:
    virtual ~IPlaybackObserver() = default;

    // The sixteenth (0 to 15) of the bar now being heard, and the peak level (0 to 32768) of
    // the block being heard. Called only when bar or sixteenth differ from the last report;
    // the song's last reported bar, sixteenth and level hold the same values.
    virtual void OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level) = 0;
    // Playback has failed: the message for the user and the caption of its box. Playback then
    // ends, and OnPlaybackStopped follows.
    virtual void OnPlaybackError(const std::string& message, const std::string& caption) = 0;
    // Playback has ended, for whatever reason; the song's playing flag is already clear.
    virtual void OnPlaybackStopped() = 0;
    // Something the user should know that does not stop playback, such as the output falling
    // back to the default device. Comes without the song lock.
    virtual void OnPlaybackNotice(const std::string& /*text*/) {}
    // Blocks reached the card too late and the listener heard a gap; total counts them since
    // this run began. Comes without the song lock, each time the total grows.
    virtual void OnLateBlocks(uint32_t /*total*/) {}
};
