#pragma once

#include "platform/CDeferredSynchObject.h"
#include "song/GrooveRules.h"

#include <cstdint>
#include <memory>

struct HitVisit;
struct MixFrame;
class CBeat;
class CPattern;
class CSound;

// One drum's row in a pattern: a beat tree whose first level has one beat per beat of the bar,
// with its layout in sample frames cached for one tempo and one sound length.
class CPatternLine
{
public:
    explicit CPatternLine(CPattern* pattern);
    // A deep copy, beats and caches included, owned by the given pattern.
    CPatternLine(const CPatternLine& other, CPattern* pattern);
    CPatternLine(const CPatternLine&) = delete;
    CPatternLine& operator=(const CPatternLine&) = delete;
    ~CPatternLine();

    CBeat* GetRoot() const noexcept { return m_root.get(); }
    // Replaces the tree, e.g. with one read from a file; the beats are given to this line.
    void SetRoot(std::unique_ptr<CBeat> root);

    void OnBeatsPerBarChanged();
    // Lays the tree out for the tempo and the groove unless the cached layout is still current.
    void UpdateLayout(CSound& sound, int32_t tempo, const GrooveShape& groove = GrooveShape{});

    // In 64 bits: a hit near the end of the longest bar plus a long sample passes 2^31 frames.
    int64_t GetLastEnd() const;
    void SetLastEnd(int64_t lastEnd);
    int32_t GetCachedTempo() const;
    void SetCachedTempo(int32_t tempo);
    int32_t GetCachedSoundLength() const;
    void SetCachedSoundLength(int32_t length);

    CPattern* GetPattern() const noexcept { return m_pattern; }
    void SetPattern(CPattern* pattern);
    CInternalSynchObject& GetLock() const noexcept { return m_lock; }

    // Mixes the line's hits that sound in the window; the gains are 16.16 with per-frame steps,
    // given for the window's start, whose first skip frames are passed over (CPatternLineRender.cpp).
    void Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t skip,
                int32_t count, CSound& sound, int32_t leftGain, int32_t leftStep, int32_t rightGain,
                int32_t rightStep, int32_t tempo, int32_t beatsPerBar, const HitVisit& visit,
                const GrooveShape& groove);
    // Where the line's last hit that sounds in a bar of that tempo and beats per bar stops
    // sounding, in frames from the bar's start; -1 when no hit sounds there.
    int64_t GetLastSoundEnd(CSound& sound, int32_t tempo, int32_t beatsPerBar, const GrooveShape& groove);

private:
    void AppendFirstLevelBeat();

    std::unique_ptr<CBeat> m_root;
    int64_t m_lastEnd = -1;
    // Past this frame no strike of the line sounds, however its hits are moved, ratcheted or
    // flammed: the renderer skips the tree from there. Laid out with the rest.
    int64_t m_strikeEnd = -1;
    int32_t m_cachedTempo = -1;
    int32_t m_cachedSoundLength = -1;
    GrooveShape m_cachedGroove;
    CPattern* m_pattern;
    mutable CDeferredSynchObject m_lock;
};
