/*
 * Plays one pattern as an endless series of rounds and works out how long the last ones ring on.
 * m_rounds and m_positions run in parallel, current round first, and stay at kRoundsHeard entries:
 * the constructor fills them with copies of the first pattern, and Advance puts a round in front
 * and drops the oldest. Mix and MixRingOut hand the list to the song's mixer, the latter with
 * silent rounds in front. Patterns are held by plain pointer, so the song is asked whether it
 * still has one before its data is read.
 */
#include "song/CPatternLoop.h"

#include "platform/CSynchLock.h"
#include "platform/TextCase.h"
#include "song/CPattern.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace
{
// A song read from a file may have no tempo in its first bar; a loop still needs one.
constexpr int32_t kFallbackTempo = 120;

// How many single-letter edits turn one name into the other, capped just above what counts as
// near.
size_t EditDistance(const std::string& a, const std::string& b)
{
    // One row of the edit table is reused: before pass i, row[j] is the distance from the first i
    // - 1 letters of a to the first j of b. For "ab" and "b" the row goes from 0 1 to 1 1 and then
    // 2 1, so the distance is 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
        {
            // The old row[j] is the next column's diagonal, so it is saved before being
            // overwritten.
            const size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}
} // namespace

CPatternLoop::CPatternLoop(CSong& song, CPattern* pattern, bool wrapped) : m_song(song), m_wrapped(wrapped)
{
    CSynchLock lock(m_song.GetLock());
    m_position = FindRoundPosition(m_song, pattern);
    // The rounds before the first are the copies before it, as a seamless loop's are.
    for (int32_t round = 0; round < PatternRound::kRoundsHeard; ++round)
    {
        // The copy number equals the pass of the matching position: 0, -1, -2 and so on.
        // GetRoundPattern relies on this to find a round by its pass.
        m_rounds.push_back({pattern, m_position.step, -round});
        SongPosition earlier = m_position;
        earlier.pass = -round;
        m_positions.push_back(earlier);
    }
}

std::vector<PatternRound> CPatternLoop::HeardRounds() const
{
    if (m_round == 0 && !m_wrapped)
        return {m_rounds.front()};
    return m_rounds;
}

SongPosition CPatternLoop::FindRoundPosition(CSong& song, const CPattern* pattern)
{
    CSynchLock lock(song.GetLock());
    // The index test comes before the pattern is dereferenced, since the pointer may belong to one
    // already deleted.
    if (!pattern || song.GetPatternIndex(pattern) < 0)
        return {};
    // The first bar that holds the pattern on any track is also its first visit: the play order
    // reaches each bar for the first time in order of the bars.
    int32_t first = std::numeric_limits<int32_t>::max();
    for (const auto& track : song.GetTracks())
    {
        const std::vector<CPattern*>& bars = track->GetBars();
        const auto found = std::find(bars.begin(), bars.end(), pattern);
        if (found != bars.end())
            first = std::min(first, static_cast<int32_t>(found - bars.begin()));
    }
    if (first != std::numeric_limits<int32_t>::max())
    {
        const std::vector<SongPosition> visits = song.GetBarVisits(first);
        if (!visits.empty())
            return visits.front();
    }
    // Placed nowhere, or only in bars a cut play order never reaches.
    SongPosition position;
    // Bar -1 marks a position outside the song's bars, while tempo and beats still give the round
    // a length.
    position.step = 0;
    position.bar = -1;
    position.tempo = song.GetStartTempo() > 0 ? song.GetStartTempo() : kFallbackTempo;
    position.beatsPerBar = pattern->GetBeatsPerBar();
    return position;
}

// Names need not be unique, so several patterns can come back. With "Fill" and "fill" in the song,
// "fill" finds just the second, while "FILL" finds both.
std::vector<CPattern*> CPatternLoop::FindByName(const CSong& song, const std::string& name)
{
    CSynchLock lock(song.GetLock());
    std::vector<CPattern*> exact;
    std::vector<CPattern*> anyCase;
    const std::string lower = ToLowerAscii(name);
    for (const auto& pattern : song.GetPatterns())
    {
        const std::string own = pattern->GetName();
        if (own == name)
            exact.push_back(pattern.get());
        else if (ToLowerAscii(own) == lower)
            anyCase.push_back(pattern.get());
    }
    return exact.empty() ? anyCase : exact;
}

std::vector<std::string> CPatternLoop::NearNames(const CSong& song, const std::string& name)
{
    CSynchLock lock(song.GetLock());
    const std::string lower = ToLowerAscii(name);
    std::vector<std::string> near;
    for (const auto& pattern : song.GetPatterns())
    {
        const std::string own = pattern->GetName();
        const std::string ownLower = ToLowerAscii(own);
        // An empty string is found in every other, so without the empty tests an empty name would
        // be near to all.
        const bool contains =
            !lower.empty() && !ownLower.empty() &&
            (ownLower.find(lower) != std::string::npos || lower.find(ownLower) != std::string::npos);
        // A third of the shorter name may differ, but at least one letter: lengths 6 and 9 allow 2
        // edits, lengths 2 and 5 allow 1.
        const size_t allowed = std::max<size_t>(1, std::min(lower.size(), ownLower.size()) / 3);
        if ((contains || EditDistance(lower, ownLower) <= allowed) &&
            std::find(near.begin(), near.end(), own) == near.end())
            near.push_back(own);
    }
    return near;
}

int32_t CPatternLoop::GetBarLength() const noexcept
{
    if (m_position.tempo <= 0 || m_position.beatsPerBar <= 0)
        return 0;
    // Computed in 64 bits and capped, since a slow tempo with many beats could pass the 32-bit
    // range.
    const int64_t frames =
        static_cast<int64_t>(m_position.beatsPerBar) * CSong::kFramesPerMinute / m_position.tempo;
    return static_cast<int32_t>(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max()));
}

bool CPatternLoop::IsPlayable() const
{
    CSynchLock lock(m_song.GetLock());
    return GetPattern() && m_song.GetPatternIndex(GetPattern()) >= 0 && GetBarLength() > 0;
}

SongPosition CPatternLoop::GetEarlierPosition(int32_t back) const
{
    // Rounds before the first were never heard, even where a seamless loop's look-back hears them.
    if (back < 0 || back > m_round || static_cast<size_t>(back) >= m_positions.size())
        return {};
    return m_positions[static_cast<size_t>(back)];
}

CPattern* CPatternLoop::GetRoundPattern(int32_t pass) const noexcept
{
    for (const PatternRound& round : m_rounds)
        if (round.copy == pass)
            return round.pattern;
    return nullptr;
}

void CPatternLoop::Advance(CPattern* next)
{
    CSynchLock lock(m_song.GetLock());
    // Read before the insertion below, because GetPattern returns the front of the list.
    CPattern* pattern = next ? next : GetPattern();
    ++m_round;
    m_position = FindRoundPosition(m_song, pattern);
    m_position.pass = m_round;
    // Both lists must change together. If three rounds were kept, copies 0, -1, -2 would become 1,
    // 0, -1.
    m_rounds.insert(m_rounds.begin(), PatternRound{pattern, m_position.step, m_round});
    m_positions.insert(m_positions.begin(), m_position);
    if (m_rounds.size() > static_cast<size_t>(PatternRound::kRoundsHeard))
    {
        m_rounds.pop_back();
        m_positions.pop_back();
    }
}

int32_t CPatternLoop::Mix(CSampleBuffer& output, int32_t outputOffset, int32_t offset, int32_t count,
                          const SoloLists& solo)
{
    // Only the current position is passed, so the rounds ringing on get no tempo or beats of their
    // own.
    return m_song.MixPatternRounds(output, outputOffset, m_position, HeardRounds(), offset, count, solo);
}

CSong::RingOut CPatternLoop::MeasureRingOut(const SoloLists& solo)
{
    CSynchLock lock(m_song.GetLock());
    CSong::RingOut ring;
    const int64_t barLength = GetBarLength();
    if (barLength <= 0)
        return ring;
    int64_t longestSample = 0;
    for (size_t i = 0; i < m_song.GetSounds().size(); ++i)
    {
        if (solo.PassesDrum(static_cast<int32_t>(i)))
            longestSample = std::max<int64_t>(
                longestSample, m_song.GetSound(static_cast<int32_t>(i))->GetSample().GetFrameCount());
    }
    // As after a song's last bar: the round k back is heard for kRoundsHeard - 1 - k empty bars.
    int64_t sounding = 0;
    int64_t reached = 0;
    const std::vector<PatternRound> rounds = HeardRounds();
    for (size_t k = 0; k < rounds.size(); ++k)
    {
        CPattern* pattern = rounds[k].pattern;
        if (!pattern || m_song.GetPatternIndex(pattern) < 0)
            continue;
        const int64_t end = pattern->GetLastSoundEnd(m_song, solo, m_position.tempo, m_position.beatsPerBar);
        if (end < 0)
            continue;
        // The end counts from the round's own bar start, and the silence begins k + 1 bars later.
        // With a bar of 1000 frames, a sound of the round one back (k = 1) that ends at 2500 rings
        // 500 frames into it.
        const int64_t past = end - static_cast<int64_t>(k + 1) * barLength;
        sounding = std::max(sounding, past);
        // sounding keeps the full tail, reached only what the mixer's look-back can still deliver.
        // If four rounds were heard, the round one back would be limited to 2 bars.
        reached = std::max(reached, std::min(past, static_cast<int64_t>(PatternRound::kRoundsHeard - 1 -
                                                                        static_cast<int32_t>(k)) *
                                                       barLength));
    }
    ring.frames = static_cast<int32_t>(std::min(reached, longestSample));
    // Tells the caller that the tail was cut short by the look-back or by the longest sample.
    ring.stillSounding = sounding > ring.frames;
    return ring;
}

int32_t CPatternLoop::MixRingOut(CSampleBuffer& output, int32_t outputOffset, int32_t offset, int32_t count,
                                 const SoloLists& solo)
{
    CSynchLock lock(m_song.GetLock());
    const int32_t barLength = GetBarLength();
    const std::vector<PatternRound> played = HeardRounds();
    int32_t peak = 0;
    int32_t from = offset;
    const int32_t end = offset + count;
    // Each pass stays inside one empty bar, as the number of silent rounds changes at its end.
    // With a bar of 1000, offset 900 and count 300, the first pass mixes 100 frames behind one
    // silent round, the second 200 frames from bar offset 0 behind two.
    while (from < end)
    {
        // The empty bars after the loop are silent rounds in front of the ones played.
        const int32_t emptyBar = barLength > 0 ? from / barLength : 0;
        // Without a bar length a single pass covers the whole range with no rounds, so the loop
        // still ends.
        const int32_t to =
            barLength > 0
                ? static_cast<int32_t>(std::min<int64_t>(end, static_cast<int64_t>(emptyBar + 1) * barLength))
                : end;
        std::vector<PatternRound> rounds;
        // The newest played round lands at index emptyBar + 1, which must stay below kRoundsHeard
        // to be heard; this is the same limit MeasureRingOut applies for k = 0. Later bars are
        // mixed from an empty list.
        if (barLength > 0 && emptyBar < PatternRound::kRoundsHeard - 1)
        {
            rounds.assign(static_cast<size_t>(emptyBar + 1), PatternRound{});
            rounds.insert(rounds.end(), played.begin(), played.end());
        }
        peak = std::max(peak, m_song.MixPatternRounds(output, outputOffset + (from - offset), m_position,
                                                      rounds, from - emptyBar * barLength, to - from, solo));
        from = to;
    }
    return peak;
}
