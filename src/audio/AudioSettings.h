#pragma once

#include "engine/PlaybackMode.h"

#include <string>

class CSettingsStore;

// The user's choice of sound output: the sound library's driver (or our JACK driver), the device
// of that driver (for JACK, the server) and how playback feeds it. Empty names stand for "default": the
// driver the environment names (SDL_AUDIODRIVER) or the library's own pick, and the driver's default device.
struct AudioSettings
{
    static constexpr const char* kSection = "Audio output";
    static constexpr const char* kDriverKey = "Driver";
    static constexpr const char* kDeviceKey = "Device";
    static constexpr const char* kLatencyKey = "Latency";
    static constexpr const char* kBlockKey = "Block frames";
    static constexpr const char* kJackDrumsKey = "JACK drum outputs";

    std::string driver;
    std::string device;
    PlaybackMode mode;
    // With the JACK driver, every drum also plays on outputs of its own.
    bool jackDrumOutputs = false;

    bool operator==(const AudioSettings&) const = default;

    // Missing or unreadable values read as their defaults; the block size is brought in range.
    static AudioSettings Load(const CSettingsStore& store);
    void Save(CSettingsStore& store) const;
};
