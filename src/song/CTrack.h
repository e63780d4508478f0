#pragma once

#include "platform/CDeferredSynchObject.h"
#include "song/CVariableParameter.h"
#include "song/TailWrap.h"

#include <cstdint>
#include <utility>
#include <vector>

struct MixFrame;
struct SoloLists;
struct SongPosition;
class CPattern;
class CSong;

// One row of the arrangement: the pattern placed in each bar (null for an empty bar), the
// track's volume, pan and volume envelope. The bar list may be shorter than the song.
class CTrack
{
public:
    static constexpr int32_t kDefaultVolume = 128;
    static constexpr int32_t kDefaultPan = 128;

    explicit CTrack(CSong* song);
    CTrack(const CTrack&) = delete;
    CTrack& operator=(const CTrack&) = delete;

    // 0 for an empty bar list, else 1 + the last non-empty bar, but at least 1.
    int32_t GetLength() const;
    bool HasPatterns() const;
    // The pattern in a bar, null for an empty bar or one past the bar list.
    CPattern* GetPattern(int32_t bar) const;
    // Extends the bar list as needed; rebuilds the song's play order when the length changes.
    void SetPattern(int32_t bar, CPattern* pattern);
    void RemovePattern(const CPattern* pattern);
    // Both ignore indices at or beyond the bar list's count.
    void InsertBar(int32_t index);
    void DeleteBar(int32_t index);

    int32_t GetBarCount() const;
    const std::vector<CPattern*>& GetBars() const { return m_bars; }
    // Replaces the bar list as stored, without rebuilding the play order.
    void SetBars(std::vector<CPattern*> bars);

    int32_t GetVolume() const;
    void SetVolume(int32_t volume);
    int32_t GetPan() const;
    void SetPan(int32_t pan);
    CVariableParameter& GetEnvelope() { return m_envelope; }
    const CVariableParameter& GetEnvelope() const { return m_envelope; }

    CSong* GetSong() const noexcept { return m_song; }
    CInternalSynchObject& GetLock() const noexcept { return m_lock; }

    // Adds the track's share of frames [offset, offset + count) of the position's bar to the
    // accumulator from accumulatorOffset on, with the masters as gains (CTrackRender.cpp). The
    // level ramps between envelope points are cut from this window, or with rampsFromBar from
    // the whole bar, which the window must then lie in.
    void Render(MixFrame* accumulator, int32_t accumulatorOffset, const SongPosition& position,
                int32_t offset, int32_t count, CSong& song, int32_t leftMaster, int32_t rightMaster,
                const SoloLists& solo, bool rampsFromBar, TailWrap wrap = TailWrap::IfLooping,
                int32_t copy = 0) const;

    // How far past the end of the visit `last` the track's hits sound when nothing follows it,
    // raising the two figures: sounding, where their sounds end; reached, where they end or the
    // look-back stops reaching them, whichever comes first.
    void MeasureRingOut(const SongPosition& last, CSong& song, const SoloLists& solo, TailWrap wrap,
                        int64_t& sounding, int64_t& reached) const;
    // Adds the track's share of frames [offset, offset + count) after the end of the visit, as
    // if empty bars as long as it followed, at the level its envelope reaches at the bar's end.
    void RenderRingOut(MixFrame* accumulator, int32_t accumulatorOffset, const SongPosition& last,
                       int32_t offset, int32_t count, CSong& song, int32_t leftMaster, int32_t rightMaster,
                       const SoloLists& solo, TailWrap wrap, int32_t copy = 0) const;

    // The left and right gains (16.16 envelopes) of the track's volume and pan under the
    // master's; the caller holds the lock.
    std::pair<int32_t, int32_t> Gains(int32_t leftMaster, int32_t rightMaster) const;

private:
    std::vector<CPattern*> m_bars;
    int32_t m_volume = kDefaultVolume;
    int32_t m_pan = kDefaultPan;
    CVariableParameter m_envelope{256};
    CSong* m_song;
    mutable CDeferredSynchObject m_lock;
};
