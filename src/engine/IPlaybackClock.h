#pragma once

#include <cstdint>

// The time source the playback thread waits by. The real one reads GetTickCount32 and sleeps;
// tests use a simulated one so that the thread's timing is exact and repeatable.
class IPlaybackClock
{
public:
    virtual ~IPlaybackClock() = default;
    // Milliseconds, on the same clock as the output's end time; wraps round like any tick count.
    virtual uint32_t GetTickCount() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};
