#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// How far ahead of the card live playback renders. Standard keeps a quarter of a second or more
// queued and renders a sixteenth of a bar at a time, which is safe on any machine; low latency
// renders small blocks of a fixed size and keeps only about two of them queued beyond the
// device's own buffer, so that an edit is heard within milliseconds.
enum class LatencyMode : int32_t
{
    Standard = 0,
    Low = 1
};

struct PlaybackMode
{
    static constexpr int32_t kDefaultBlockFrames = 256;
    static constexpr int32_t kMinBlockFrames = 64;
    static constexpr int32_t kMaxBlockFrames = 2048;

    LatencyMode latency = LatencyMode::Standard;
    // The block size of the low-latency mode, in frames; standard playback ignores it.
    int32_t blockFrames = kDefaultBlockFrames;

    bool operator==(const PlaybackMode&) const = default;

    // The block size brought inside the allowed range.
    static int32_t ClampBlockFrames(int32_t frames) noexcept;
    // The names the settings store and the command line use: "standard" and "low".
    static const char* GetLatencyName(LatencyMode latency) noexcept;
    static std::optional<LatencyMode> ParseLatency(std::string_view name) noexcept;
};
