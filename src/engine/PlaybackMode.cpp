/*
 * Limits the low-latency block size and translates latency modes to and from their names.
 */
#include "engine/PlaybackMode.h"

#include <algorithm>

int32_t PlaybackMode::ClampBlockFrames(int32_t frames) noexcept
{
    return std::clamp(frames, kMinBlockFrames, kMaxBlockFrames);
}

const char* PlaybackMode::GetLatencyName(LatencyMode latency) noexcept
{
    return latency == LatencyMode::Low ? "low" : "standard";
}

// Matching is exact and case-sensitive, so "Low" gives nullopt.
std::optional<LatencyMode> PlaybackMode::ParseLatency(std::string_view name) noexcept
{
    if (name == "standard")
        return LatencyMode::Standard;
    if (name == "low")
        return LatencyMode::Low;
    return std::nullopt;
}
