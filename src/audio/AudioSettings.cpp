/*
 * Reads the sound output choices from a settings store and writes them back under the same keys,
 * clamping the block size both ways so that neither side passes on one out of range.
 */
#include "audio/AudioSettings.h"

#include "platform/CSettingsStore.h"

AudioSettings AudioSettings::Load(const CSettingsStore& store)
{
    AudioSettings settings;
    settings.driver = store.GetString(kSection, kDriverKey, {});
    settings.device = store.GetString(kSection, kDeviceKey, {});
    const std::string latency =
        store.GetString(kSection, kLatencyKey, PlaybackMode::GetLatencyName(LatencyMode::Standard));
    // Text that names no latency parses to nothing and becomes Standard, as a missing entry does.
    settings.mode.latency = PlaybackMode::ParseLatency(latency).value_or(LatencyMode::Standard);
    settings.mode.blockFrames =
        PlaybackMode::ClampBlockFrames(store.GetInt(kSection, kBlockKey, PlaybackMode::kDefaultBlockFrames));
    // Stored as a number: 0 is off, and other values count as on.
    settings.jackDrumOutputs = store.GetInt(kSection, kJackDrumsKey, 0) != 0;
    return settings;
}

void AudioSettings::Save(CSettingsStore& store) const
{
    store.SetString(kSection, kDriverKey, driver);
    store.SetString(kSection, kDeviceKey, device);
    store.SetString(kSection, kLatencyKey, PlaybackMode::GetLatencyName(mode.latency));
    store.SetInt(kSection, kBlockKey, PlaybackMode::ClampBlockFrames(mode.blockFrames));
    store.SetInt(kSection, kJackDrumsKey, jackDrumOutputs ? 1 : 0);
    store.Flush();
}
