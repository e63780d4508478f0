#pragma once

#include "song/CSong.h"
#include "song/PatternRound.h"
#include "song/SongPosition.h"

#include <cstdint>
#include <string>
#include <vector>

class CPattern;
class CSampleBuffer;
struct SoloLists;

// One pattern played round and round, as pattern mode plays it and as a pattern is written to a
// file. Each round is one bar at the tempo and beats per bar of the bar the pattern first appears
// in (its first visit in the play order), or, for a pattern placed nowhere, at the song's start
// tempo with the pattern's own beats. Its hits left to chance play as on that visit, the k-th
// round as the k-th copy of a written selection, so every round varies and a file written with
// copies reproduces what was heard. The pattern can be changed from one round to the next; the
// earlier rounds ring on into the later ones as earlier bars do in a song.
//
// The ends are those of a looped selection: the first round starts in silence, and every round
// after it plays as a seamless loop, so that where its look-back reaches past the first round it
// hears the first pattern's rounds before it, as if the loop had been going round already. A
// loop made `wrapped` plays its first round that way too.
//
// The loop holds pointers to the song's patterns; every call must be made under the song lock.
// A pattern deleted meanwhile is no longer played (IsPlayable) nor heard ringing.
class CPatternLoop
{
public:
    // With `wrapped`, the first round is a seamless loop too, so that a file of the rounds loops
    // without a seam; otherwise it starts in silence.
    CPatternLoop(CSong& song, CPattern* pattern, bool wrapped = false);

    // The visit a round of the pattern plays as (its pass left 0); the empty position when the
    // song does not hold the pattern.
    static SongPosition FindRoundPosition(CSong& song, const CPattern* pattern);
    // The song's patterns named `name`: exact matches, or else those whose name differs only in
    // letter case.
    static std::vector<CPattern*> FindByName(const CSong& song, const std::string& name);
    // Names of the song's patterns close to `name` (a shared start, one contained in the other or
    // a few letters different), for telling the user what they may have meant.
    static std::vector<std::string> NearNames(const CSong& song, const std::string& name);

    CPattern* GetPattern() const noexcept { return m_rounds.front().pattern; }
    // The current round's visit, its pass being the round's number from 0.
    const SongPosition& GetPosition() const noexcept { return m_position; }
    int32_t GetRound() const noexcept { return m_round; }
    int32_t GetBarLength() const noexcept;
    // Whether the current round can be played: the song still holds its pattern and the bar has
    // a length.
    bool IsPlayable() const;
    // The visit of the round `back` rounds before the current one; empty before the first.
    SongPosition GetEarlierPosition(int32_t back) const;
    // The pattern that the round whose visit has this pass played; null for a round too old
    // to be kept.
    CPattern* GetRoundPattern(int32_t pass) const noexcept;

    // Moves on to the next round, which plays `next`, or the same pattern again when null. The
    // tempo and beats are looked up again, so an edit of the pattern's bar counts from there.
    void Advance(CPattern* next = nullptr);

    // Mixes frames [offset, offset + count) of the current round, with the ringing ends of the
    // rounds before it. Returns the peak.
    int32_t Mix(CSampleBuffer& output, int32_t outputOffset, int32_t offset, int32_t count,
                const SoloLists& solo);
    // After the current round, when nothing follows: how long its sounds and those of the rounds
    // before it go on, and frames [offset, offset + count) of them.
    CSong::RingOut MeasureRingOut(const SoloLists& solo);
    int32_t MixRingOut(CSampleBuffer& output, int32_t outputOffset, int32_t offset, int32_t count,
                       const SoloLists& solo);

private:
    // The rounds the current one hears: all of them, or only itself in a first round that
    // starts in silence.
    std::vector<PatternRound> HeardRounds() const;

    CSong& m_song;
    bool m_wrapped;
    // The current round first, then the ones before it (those before the first being the first
    // pattern's copies -1, -2, ...), PatternRound::kRoundsHeard in all.
    std::vector<PatternRound> m_rounds;
    // The visit of each round in m_rounds.
    std::vector<SongPosition> m_positions;
    SongPosition m_position;
    int32_t m_round = 0;
};
