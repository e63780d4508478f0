/*
 * Reads the platform's tick count and blocks the calling thread for at least the requested
 * milliseconds.
 */
#include "engine/CSystemClock.h"

#include "platform/TickCount.h"

#include <chrono>
#include <thread>

uint32_t CSystemClock::GetTickCount()
{
    return GetTickCount32();
}

void CSystemClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
