#pragma once

#include "sound/CSampleBuffer.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One drum of the kit: its sample, where the sample came from, the settings that shape it
// and the settings that place it in the mix. Shaping is paid once per prepared version (one
// per tempo while stretch to fit is on), so the renderer only adds finished audio.
class CSound
{
public:
    // A prepared version of the sample for one tempo key. An empty stage 1 stands for the
    // sample unchanged; stage 2 is what gets mixed.
    struct Version
    {
        int32_t tempoKey = 0;
        CSampleBuffer stage1;
        CSampleBuffer stage2;
    };

    static constexpr int32_t kDefaultVolume = 128;
    static constexpr int32_t kDefaultAccent = 384;
    static constexpr int32_t kDefaultPan = 128;
    static constexpr int32_t kDefaultStretchLength = 16;
    static constexpr int32_t kDefaultStretchStart = 0;
    static constexpr int32_t kDefaultStretchOutputLength = 16;

    CSound() = default;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Identity and audio.
    bool HasSample() const;
    std::string GetFileName() const;
    std::string GetFolder() const;
    // The file name without its four-character extension; empty for an empty name.
    std::string GetDisplayName() const;
    // Stores where the sample came from as given (the record reader and tests use it; loading
    // normalises the folder first).
    void SetSource(std::string fileName, std::string folder);
    const CSampleBuffer& GetSample() const { return m_sample; }
    // Replaces the sample and drops every prepared version; takes the drum's lock.
    void SetSample(CSampleBuffer sample);

    // Shaping settings (read-only here; changing them drops the versions).
    bool IsStretchOn() const { return m_stretchOn != 0; }
    int32_t GetStretchLength() const { return m_stretchLength; }
    int32_t GetStretchStart() const { return m_stretchStart; }
    int32_t GetStretchOutputLength() const { return m_stretchOutputLength; }
    bool IsTrimOn() const { return m_trimOn != 0; }
    int32_t GetTrimStart() const { return m_trimStart; }
    int32_t GetTrimLength() const { return m_trimLength; }
    int32_t GetFadeInLength() const { return m_fadeInLength; }
    int32_t GetFadeOutLength() const { return m_fadeOutLength; }
    bool IsTuningOn() const { return m_tuningOn != 0; }
    int32_t GetPitch() const { return m_pitch; }
    bool IsReversed() const { return m_reversed != 0; }

    // Mix settings: read by the mixer at mixing time, so changing them needs no rebuild and
    // no lock.
    int32_t GetVolume() const { return m_volume.load(std::memory_order_relaxed); }
    void SetVolume(int32_t volume) { m_volume.store(volume, std::memory_order_relaxed); }
    int32_t GetAccent() const { return m_accent.load(std::memory_order_relaxed); }
    void SetAccent(int32_t accent) { m_accent.store(accent, std::memory_order_relaxed); }
    int32_t GetPan() const { return m_pan.load(std::memory_order_relaxed); }
    void SetPan(int32_t pan) { m_pan.store(pan, std::memory_order_relaxed); }
    bool IsMuted() const { return m_muted.load(std::memory_order_relaxed) != 0; }
    void SetMuted(bool muted) { m_muted.store(muted ? 1 : 0, std::memory_order_relaxed); }

    // Versions. With stretch on, drops the versions whose tempo is not in the list, keeping
    // the order of the rest; otherwise does nothing. Takes the drum's lock.
    void ForgetVersions(std::vector<int32_t> tempos);
    // The index of the version for this tempo, built on first use. The caller holds the lock.
    int32_t GetVersionIndex(int32_t tempo);
    // The audio to mix of a version. The caller holds the lock.
    const CSampleBuffer& GetVersion(int32_t index) const;
    int32_t GetVersionCount() const { return static_cast<int32_t>(m_versions.size()); }
    int32_t GetVersionKey(int32_t index) const;

    // The drum's own lock; taken after the song's lock, never before it.
    std::mutex& GetLock() { return m_lock; }

private:
    void BuildStage1(Version& version) const;
    void BuildStage2(Version& version) const;
    void DropVersions();

    CSampleBuffer m_sample;
    std::vector<Version> m_versions;
    std::string m_fileName;
    std::string m_folder;

    int32_t m_stretchOn = 0;
    int32_t m_stretchLength = kDefaultStretchLength;
    int32_t m_stretchStart = kDefaultStretchStart;
    int32_t m_stretchOutputLength = kDefaultStretchOutputLength;

    int32_t m_trimOn = 0;
    int32_t m_trimStart = 0;
    int32_t m_trimLength = 0;
    int32_t m_fadeInLength = 0;
    int32_t m_fadeOutLength = 0;

    int32_t m_tuningOn = 0;
    int32_t m_pitch = 0;

    int32_t m_reversed = 0;

    std::atomic<int32_t> m_volume{kDefaultVolume};
    std::atomic<int32_t> m_accent{kDefaultAccent};
    std::atomic<int32_t> m_pan{kDefaultPan};
    std::atomic<int32_t> m_muted{0};

    std::mutex m_lock;
};
