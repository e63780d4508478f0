#pragma once

#include "song/HitExpression.h"

#include <cstdint>

// Which visit of a bar a render belongs to, and the place of the hits it looks at: what decides
// whether a hit left to chance plays. Copy is the copy of a written selection, or the round of a
// looped playback, so that live playback and a file written with copies agree.
struct HitVisit
{
    uint32_t seed = 0;
    int32_t step = 0; // the bar's index in the play order
    int32_t copy = 0;
    int32_t pattern = 0;
    int32_t line = 0;
};

// How a hit with an expression turns into strikes of its drum's sound: where each falls in its
// bar and how loud it is, in integer arithmetic that every render shares.
//
// - Velocity scales the drum's level (or accent level) by a Q12 factor from a fixed table:
//   4096 × ((v + 12) / 112)^2.1323, rounded, so that 100 is exactly 4096 (the level as it has
//   always been: the mix skips the scaling there), 127 is +4.0 dB, 1 is -39.8 dB, and every step
//   up is louder. The mix's gains are whole steps of 1/256, so at a drum's default level the
//   quietest velocities can round to silence.
// - Offset moves every strike by span × steps / 96 frames (rounded toward zero), span being the
//   beat's own length; a strike is then held inside the bar it plays in: never before its first
//   frame, never at or past its end (it lands on the last frame).
// - Ratchet: n strikes, strike k at start + span × k / n (rounded down) before the offset; a
//   strike whose place is at or past the bar's end is cut, as a beat there would be. Shape: flat
//   gives every strike the hit's velocity v; rising gives strike k v × (k + 1) / n, falling
//   v × (n − k) / n (rounded down, at least 1), so the loudest strike is the last or the first.
// - Flam: a grace strike flam × 441 / 10 frames (ms at 44.1 kHz, rounded down) before the first
//   strike, at grace % of that strike's velocity (rounded down, at least 1), held at the bar's
//   start.
// - Chance: the hit plays on a visit when a hash of the seed, its pattern, line and leaf index and
//   the visit's step and copy, taken to 0 .. 99, is below its chance; all its strikes go together.
class HitStrikes
{
public:
    static constexpr int32_t kUnityFactor = 4096;
    static constexpr int32_t kMaxStrikes = HitExpression::kMaxRatchet + 1;

    struct Strike
    {
        int32_t frame = 0;  // from the bar's start
        int32_t factor = 0; // Q12 level factor
    };

    HitStrikes() = delete;

    static int32_t VelocityFactor(int32_t velocity) noexcept;
    // 0 .. 99, the same for the same arguments on every machine.
    static int32_t Roll(const HitVisit& visit, int32_t leaf) noexcept;
    static bool Plays(const HitVisit& visit, int32_t leaf, int32_t chance) noexcept
    {
        return chance >= HitExpression::kMaxChance || Roll(visit, leaf) < chance;
    }
    // An even draw from -bound .. bound, the same for the same arguments on every machine, from
    // the hash chance uses; each stream is a draw of its own.
    static int32_t Spread(const HitVisit& visit, int32_t leaf, int32_t stream, int32_t bound) noexcept;
    // Fills `strikes` (kMaxStrikes of room) for a hit at `start` with a span of `span` frames in a
    // bar that ends at `barEnd` (start < barEnd); returns how many. The grace strike comes first.
    // A groove's move of `shift` frames adds to the offset's before the strikes are held in the bar.
    static int32_t List(const HitExpression& expression, int32_t start, int32_t span, int32_t barEnd,
                        Strike* strikes, int32_t shift = 0) noexcept;
};
