#pragma once

#include "engine/CPlayback.h"

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <optional>

class CPattern;
class IPlaybackClock;

// What `brixpulse play` asks of a playback; anything left unset keeps the song's own setting.
struct TerminalPlaybackOptions
{
    // The selection: bars firstBar up to, not including, endBar, counted from 0.
    std::optional<int32_t> firstBar;
    std::optional<int32_t> endBar;
    std::optional<bool> loop;
    // Set from outside, typically by a SIGINT handler, to stop the sound and return.
    const std::atomic<bool>* stop = nullptr;
    // The clock the playback waits by; null for the system clock.
    IPlaybackClock* clock = nullptr;
    bool raisePriority = true;
    // How far ahead of the card the playback renders.
    PlaybackMode mode;
    // A pattern to loop instead of the selection; the line then names it rather than a bar.
    CPattern* pattern = nullptr;
};

// Plays the song's selection (or a pattern in a loop) through an output from the factory and
// shows on the stream the bar (or pattern) and sixteenth being heard (both counted from 1) with a level
// meter, on one line that is rewritten as playback moves. Returns when the selection has played out without
// looping, when the stop flag is set, or on a failure, whose caption and message are written to the stream.
// Notices of the output, such as a fallback to the default device, get a line of their own, and
// the run ends with a line that counts the blocks that reached the card too late.
// Returns 0 after a clean end or stop, 1 after a failure or when there is nothing to play.
int RunTerminalPlayback(CSong& song, const TerminalPlaybackOptions& options,
                        CPlayback::OutputFactory outputFactory, std::ostream& out);
