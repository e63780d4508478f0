#pragma once

#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/HitStrikes.h"

#include <array>
#include <cstdint>

// What a pattern's lines lay their hits out with: its groove setting and the slots of the
// template it names (slotsPerBeat 0 without one). A value, so that a line can keep the one it
// was laid out for and see when it changed.
struct GrooveShape
{
    GrooveSetting setting;
    int32_t slotsPerBeat = 0;
    std::array<GrooveSlot, GrooveTemplate::kMaxSlots> places{};

    bool IsStraight() const noexcept { return setting.IsStraight(); }
    bool operator==(const GrooveShape&) const = default;
};

// What a groove does to one hit, worked out when its bar is laid out for a tempo: a move in
// frames, a velocity percentage, and the bounds of its seeded looseness.
struct GroovePlace
{
    int32_t shift = 0;
    int32_t velocity = 100;
    int32_t jitterFrames = 0;
    int32_t jitterSteps = 0;

    bool IsNone() const noexcept { return *this == GroovePlace{}; }
    bool operator==(const GroovePlace&) const = default;
};

// The groove's arithmetic, in integers that every render and the MIDI export share. A hit's place
// is taken in its beat (a first-level beat of the pattern, `span` frames long):
// - Swing on eighths takes the beat as the pair, on sixteenths each half of it (the first half
//   floor(span / 2) frames). A hit d frames into a pair of L frames, at swing S (tenths of a
//   percent), moves to floor(2·d·S / 1000) when 2·d <= L, else to floor((S·L + (2·d − L)(1000 − S))
//   / 1000): the pair's first half stretches to S, its second shrinks to the rest, and a hit off
//   the swung grid (a triplet, a 32nd) keeps its share of the half it lies in.
// - A template gives the hit the slot nearest its straight place within its beat (halves round
//   up; the nearest past the beat's last slot is the last), of the template's beat b mod 4. Its
//   timing moves the hit timing × amount × span / (100 × 960) frames (toward zero), added to the
//   swing's move; its velocity scales the hit's: 100 + (velocity − 100) × amount / 100 percent.
// - Humanise moves each strike of a hit by an even draw of up to ms × 441 / 10 frames and its
//   velocity by one of up to the steps given, both from chance's hash of the seed, the hit's place
//   and the visit, so that every render of a song agrees.
// The hit's velocity becomes (v × percent + 50) / 100 plus the draw, held in 1 .. 127; the move
// adds to the hit's own offset and the strikes stay in their bar as offset strikes do.
class GrooveRules
{
public:
    GrooveRules() = delete;

    // The place of a hit `place` frames into beat `beat` of `span` frames.
    static GroovePlace Place(const GrooveShape& shape, int32_t beat, int32_t place, int32_t span) noexcept;
    // The swing's move alone, for a hit `place` frames into a beat of `span` frames.
    static int32_t SwingShift(int32_t swing, GrooveSetting::Grid grid, int32_t place, int32_t span) noexcept;
    // The strikes of a hit with its groove on a visit, as HitStrikes::List gives them.
    static int32_t List(const HitExpression& expression, const GroovePlace& place, const HitVisit& visit,
                        int32_t leaf, int32_t start, int32_t span, int32_t barEnd,
                        HitStrikes::Strike* strikes) noexcept;
    // The latest frame any visit can strike the hit at: its looseness taken at the late end.
    static int32_t LastStrike(const HitExpression& expression, const GroovePlace& place, int32_t start,
                              int32_t span, int32_t barEnd) noexcept;
};
