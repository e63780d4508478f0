#pragma once

#include "engine/PlaybackMode.h"

#include <string>

class CSettingsStore;

// The user's choice of sound output: the sound library's driver, the device of that driver and
// how playback feeds it. Empty names stand for "default": the driver the environment names
// (SDL_AUDIODRIVER) or the library's own pick, and the driver's default device.
struct AudioSettings
{
    static constexpr const char* kSection = "Audio output";
    static constexpr const char* kDriverKey = "Driver";
    static constexpr const char* kDeviceKey = "Device";
    static constexpr const char* kLatencyKey = "Latency";
    static constexpr const char* kBlockKey = "Block frames";

    std::string driver;
    std::string device;
    PlaybackMode mode;

    bool operator==(const AudioSettings&) const = default;

    // Missing or unreadable values read as their defaults; the block size is brought in range.
    static AudioSettings Load(const CSettingsStore& store);
    void Save(CSettingsStore& store) const;
};
