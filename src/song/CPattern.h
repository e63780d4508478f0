#pragma once

#include "platform/CDeferredSynchObject.h"
#include "song/GrooveSetting.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct HitVisit;
struct MixFrame;
struct SoloLists;
class CPatternLine;
class CSong;

// One bar's worth of hits: a line per drum (line i belongs to drum i; drums without a line are
// silent in it), a name and the number of first-level beats of every line.
class CPattern
{
public:
    explicit CPattern(CSong* song);
    // A deep copy for the same song: name, beats per bar and every line with its beats.
    CPattern(const CPattern& other);
    CPattern& operator=(const CPattern&) = delete;
    ~CPattern();

    // Appends lines until there is one per drum of the song.
    void EnsureLines();
    // The index in the song's pattern list, -1 when it is not there.
    int32_t GetIndex() const;

    int32_t GetBeatsPerBar() const;
    void SetBeatsPerBar(int32_t beatsPerBar);
    // Stores the number as read from a file, leaving the lines' trees as they were read.
    void StoreBeatsPerBar(int32_t beatsPerBar);
    std::string GetName() const;
    void SetName(std::string name);

    // The pattern's own groove, or none when it follows the song's.
    std::optional<GrooveSetting> GetOwnGroove() const;
    void SetOwnGroove(std::optional<GrooveSetting> groove);

    int32_t GetLineCount() const;
    CPatternLine* GetLine(int32_t index) const;
    std::vector<std::unique_ptr<CPatternLine>>& GetLines() { return m_lines; }
    const std::vector<std::unique_ptr<CPatternLine>>& GetLines() const { return m_lines; }

    CSong* GetSong() const noexcept { return m_song; }
    CInternalSynchObject& GetLock() const noexcept { return m_lock; }

    // Adds frames [windowStart + skip, windowStart + skip + count) of this pattern's bar, with
    // the gains ramping linearly from their start to their end values across the ramp
    // [windowStart, windowStart + length), which holds them (CPatternRender.cpp). Tempo and
    // beats per bar are those of the bar being played; the visit (seed, step and copy) decides
    // which hits left to chance play.
    void Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t length,
                int32_t skip, int32_t count, CSong& song, int32_t leftStart, int32_t leftEnd,
                int32_t rightStart, int32_t rightEnd, const SoloLists& solo, int32_t tempo,
                int32_t beatsPerBar, const HitVisit& visit);
    // Where the last sound of the lines that pass the solo list ends, in frames from this
    // pattern's bar start when played in a bar of that tempo and beats per bar; -1 when no hit
    // sounds. Muted drums do not sound.
    int64_t GetLastSoundEnd(CSong& song, const SoloLists& solo, int32_t tempo, int32_t beatsPerBar);

private:
    std::vector<std::unique_ptr<CPatternLine>> m_lines;
    std::string m_name;
    int32_t m_beatsPerBar;
    std::optional<GrooveSetting> m_ownGroove;
    CSong* m_song;
    mutable CDeferredSynchObject m_lock;
};
