// The top of the renderer: one window of one bar visit, summed in 32 bits and clipped to 16.

#include "platform/CSynchLock.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/HitStrikes.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Stores the sums clipped to 16 bits and returns the largest magnitude stored, 0 to 32768.
// Saturating packing is exactly the clip, so on x86 four frames go through at once.
int32_t ClipToOutput(const MixFrame* __restrict in, StereoFrame* __restrict out, int32_t count) noexcept
{
    int32_t highest = 0;
    int32_t lowest = 0;
    int32_t i = 0;
#if defined(__SSE2__)
    __m128i high = _mm_setzero_si128();
    __m128i low = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4)
    {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 2));
        const __m128i packed = _mm_packs_epi32(first, second);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
        high = _mm_max_epi16(high, packed);
        low = _mm_min_epi16(low, packed);
    }
    alignas(16) int16_t highs[8];
    alignas(16) int16_t lows[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(highs), high);
    _mm_store_si128(reinterpret_cast<__m128i*>(lows), low);
    for (int k = 0; k < 8; ++k)
    {
        highest = std::max<int32_t>(highest, highs[k]);
        lowest = std::min<int32_t>(lowest, lows[k]);
    }
#endif
    for (; i < count; ++i)
    {
        const int32_t left = std::clamp(in[i].left, -32768, 32767);
        const int32_t right = std::clamp(in[i].right, -32768, 32767);
        out[i].left = static_cast<int16_t>(left);
        out[i].right = static_cast<int16_t>(right);
        highest = std::max({highest, left, right});
        lowest = std::min({lowest, left, right});
    }
    return std::max(highest, -lowest);
}

} // namespace

int32_t CSong::MixBlock(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                        int32_t offset, int32_t count, const SoloLists& solo, TailWrap wrap, int32_t copy)
{
    return Mix(output, outputOffset, position, offset, count, solo, false, wrap, copy);
}

int32_t CSong::MixBarBlock(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                           int32_t offset, int32_t count, const SoloLists& solo, TailWrap wrap, int32_t copy)
{
    return Mix(output, outputOffset, position, offset, count, solo, true, wrap, copy);
}

void CSong::UseVersionBudget()
{
    // Drums can reach the list without AddSound (the file reader, the screens); whichever way,
    // their versions count against this song's budget before they are built.
    for (const std::unique_ptr<CSound>& sound : m_sounds)
    {
        if (sound->GetVersionBudget() != &m_versionBudget)
            sound->SetVersionBudget(&m_versionBudget);
    }
}

MixFrame* CSong::StartMix(int32_t count)
{
    UseVersionBudget();

    // The accumulator keeps its capacity between blocks; only the frames in use are cleared.
    if (m_accumulator.size() < static_cast<size_t>(count))
        m_accumulator.resize(static_cast<size_t>(count));
    MixFrame* accumulator = m_accumulator.data();
    std::fill_n(accumulator, count, MixFrame{0, 0});
    return accumulator;
}

int32_t CSong::Mix(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position, int32_t offset,
                   int32_t count, const SoloLists& solo, bool rampsFromBar, TailWrap wrap, int32_t copy)
{
    assert(count >= 0 && outputOffset >= 0);
    assert(static_cast<int64_t>(outputOffset) + count <= output.GetFrameCount());
    CSynchLock lock(m_lock);
    MixFrame* accumulator = StartMix(count);

    // A visit without a tempo has no length in time; it renders as silence rather than
    // dividing by zero further down.
    if (position.tempo > 0 && position.beatsPerBar > 0)
    {
        const int32_t master = m_masterVolume;
        for (size_t i = 0; i < m_tracks.size(); ++i)
        {
            if (solo.PassesTrack(static_cast<int32_t>(i)))
                m_tracks[i]->Render(accumulator, 0, position, offset, count, *this, master, master, solo,
                                    rampsFromBar, wrap, copy);
        }
    }

    return ClipToOutput(accumulator, output.Data() + outputOffset, count);
}

CSong::RingOut CSong::MeasureRingOut(const SongPosition& last, const SoloLists& solo, TailWrap wrap)
{
    CSynchLock lock(m_lock);
    RingOut ring;
    if (last.IsEmpty() || last.tempo <= 0 || last.beatsPerBar <= 0)
        return ring;
    // The versions that tell how long each hit sounds are built here if not yet.
    UseVersionBudget();

    int64_t longestSample = 0;
    for (size_t i = 0; i < m_sounds.size(); ++i)
    {
        if (solo.PassesDrum(static_cast<int32_t>(i)))
            longestSample = std::max<int64_t>(longestSample, m_sounds[i]->GetSample().GetFrameCount());
    }
    int64_t sounding = 0;
    int64_t reached = 0;
    for (size_t i = 0; i < m_tracks.size(); ++i)
    {
        if (solo.PassesTrack(static_cast<int32_t>(i)))
            m_tracks[i]->MeasureRingOut(last, *this, solo, wrap, sounding, reached);
    }
    ring.frames = static_cast<int32_t>(std::min(reached, longestSample));
    ring.stillSounding = sounding > ring.frames;
    return ring;
}

int32_t CSong::MixRingOut(CSampleBuffer& output, int32_t outputOffset, const SongPosition& last,
                          int32_t offset, int32_t count, const SoloLists& solo, TailWrap wrap, int32_t copy)
{
    assert(count >= 0 && outputOffset >= 0 && offset >= 0);
    assert(static_cast<int64_t>(outputOffset) + count <= output.GetFrameCount());
    CSynchLock lock(m_lock);
    MixFrame* accumulator = StartMix(count);
    if (!last.IsEmpty() && last.tempo > 0 && last.beatsPerBar > 0)
    {
        const int32_t master = m_masterVolume;
        for (size_t i = 0; i < m_tracks.size(); ++i)
        {
            if (solo.PassesTrack(static_cast<int32_t>(i)))
                m_tracks[i]->RenderRingOut(accumulator, 0, last, offset, count, *this, master, master, solo,
                                           wrap, copy);
        }
    }
    return ClipToOutput(accumulator, output.Data() + outputOffset, count);
}

int32_t CSong::MixPatternRounds(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                                const std::vector<PatternRound>& rounds, int32_t offset, int32_t count,
                                const SoloLists& solo)
{
    assert(count >= 0 && outputOffset >= 0);
    assert(static_cast<int64_t>(outputOffset) + count <= output.GetFrameCount());
    CSynchLock lock(m_lock);
    MixFrame* accumulator = StartMix(count);
    const int64_t barLength =
        position.tempo > 0 ? static_cast<int64_t>(position.beatsPerBar) * kFramesPerMinute / position.tempo
                           : 0;
    if (barLength > 0 && count > 0)
    {
        // A track at its default volume and pan with a flat envelope: the pattern as drawn.
        const int32_t left = (256 - CTrack::kDefaultPan) * m_masterVolume * CTrack::kDefaultVolume >> 15;
        const int32_t right = m_masterVolume * CTrack::kDefaultVolume * CTrack::kDefaultPan >> 15;
        const size_t heard = std::min(rounds.size(), static_cast<size_t>(PatternRound::kRoundsHeard));
        for (size_t k = 0; k < heard; ++k)
        {
            const PatternRound& round = rounds[k];
            // The window thread may have deleted a pattern that is still ringing here.
            if (!round.pattern || GetPatternIndex(round.pattern) < 0)
                continue;
            // Earlier rounds are placed as if as long as this bar, as earlier bar visits are.
            const HitVisit visit{m_chanceSeed, round.step, round.copy};
            round.pattern->Render(accumulator, 0, offset + static_cast<int64_t>(k) * barLength, count, 0,
                                  count, *this, left, left, right, right, solo, position.tempo,
                                  position.beatsPerBar, visit);
        }
    }
    return ClipToOutput(accumulator, output.Data() + outputOffset, count);
}
