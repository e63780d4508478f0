#pragma once

#include "engine/IPlaybackClock.h"

// The machine's own tick count and sleep, for playback through a real sound output.
class CSystemClock final : public IPlaybackClock
{
public:
    uint32_t GetTickCount() override;
    void Sleep(uint32_t ms) override;
};
