/*
 * Works out in two stages how a groove moves one hit. Place turns the groove shape and a beat's
 * length into a fixed shift, a velocity percentage and looseness bounds. List then draws the
 * looseness for one visit and passes the sum to HitStrikes::List. LastStrike runs the same layout
 * without a visit, taking the largest late draw.
 */
#include "song/GrooveRules.h"

#include <algorithm>

namespace
{
// Separate streams give timing and velocity different hashes; on one stream a later hit would also
// tend to be a louder one.
constexpr int32_t kTimingStream = 1;
constexpr int32_t kVelocityStream = 2;
} // namespace

int32_t GrooveRules::SwingShift(int32_t swing, GrooveSetting::Grid grid, int32_t place, int32_t span) noexcept
{
    if (swing == GrooveSetting::kStraight || span <= 0)
        return 0;
    int64_t pairStart = 0;
    int64_t pair = span;
    if (grid == GrooveSetting::Grid::Sixteenths)
    {
        // The second half takes the odd frame: a span of 101 splits into 50 and 51.
        const int32_t half = span / 2;
        pair = place < half ? half : span - half;
        pairStart = place < half ? 0 : half;
    }
    const int64_t d = place - pairStart;
    // At swing 667 in a pair of 1000 frames, 500 moves to 667 and 750 to (667000 + 500 × 333) /
    // 1000 = 833, so the shifts are 167 and 83.
    const int64_t moved =
        2 * d <= pair ? 2 * d * swing / 1000 : (swing * pair + (2 * d - pair) * (1000 - swing)) / 1000;
    return static_cast<int32_t>(moved - d);
}

GroovePlace GrooveRules::Place(const GrooveShape& shape, int32_t beat, int32_t place, int32_t span) noexcept
{
    const GrooveSetting& s = shape.setting;
    GroovePlace result;
    result.shift = SwingShift(s.swing, s.grid, place, span);
    if (shape.slotsPerBeat > 0 && span > 0)
    {
        // With 4 slots and a span of 1000, place 125 rounds up to slot 1, while 900 gives 4 and is
        // held at 3.
        const int64_t nearest =
            (static_cast<int64_t>(place) * shape.slotsPerBeat * 2 + span) / (2 * int64_t{span});
        const auto slot = static_cast<int32_t>(std::clamp<int64_t>(nearest, 0, shape.slotsPerBeat - 1));
        const GrooveSlot& g =
            shape.places[static_cast<size_t>((beat % GrooveTemplate::kBeats) * shape.slotsPerBeat + slot)];
        // Dividing last keeps small moves: timing 24 at 100 percent over 24000 frames gives 600.
        result.shift += static_cast<int32_t>(static_cast<int64_t>(g.timing) * s.timingAmount * span /
                                             (100 * GrooveTemplate::kTicksPerBeat));
        result.velocity = 100 + (g.velocity - 100) * s.velocityAmount / 100;
    }
    result.jitterFrames = s.humaniseMs * 441 / 10;
    result.jitterSteps = s.humaniseVelocity;
    return result;
}

namespace
{
HitExpression Weighted(const HitExpression& expression, int32_t percent, int32_t steps)
{
    HitExpression e = expression;
    // The draw is added after rounding and the clamp comes last, so even a slot at 0 percent
    // leaves a velocity of at least 1.
    e.velocity = std::clamp((expression.velocity * percent + 50) / 100 + steps, HitExpression::kMinVelocity,
                            HitExpression::kMaxVelocity);
    return e;
}
} // namespace

int32_t GrooveRules::List(const HitExpression& expression, const GroovePlace& place, const HitVisit& visit,
                          int32_t leaf, int32_t start, int32_t span, int32_t barEnd,
                          HitStrikes::Strike* strikes) noexcept
{
    const int32_t jitter =
        place.jitterFrames > 0 ? HitStrikes::Spread(visit, leaf, kTimingStream, place.jitterFrames) : 0;
    const int32_t steps =
        place.jitterSteps > 0 ? HitStrikes::Spread(visit, leaf, kVelocityStream, place.jitterSteps) : 0;
    return HitStrikes::List(Weighted(expression, place.velocity, steps), start, span, barEnd, strikes,
                            place.shift + jitter);
}

int32_t GrooveRules::LastStrike(const HitExpression& expression, const GroovePlace& place, int32_t start,
                                int32_t span, int32_t barEnd) noexcept
{
    HitStrikes::Strike strikes[HitStrikes::kMaxStrikes];
    const int32_t count =
        HitStrikes::List(expression, start, span, barEnd, strikes, place.shift + place.jitterFrames);
    // Stays at -1 when the hit has no strikes.
    int32_t last = -1;
    for (int32_t i = 0; i < count; ++i)
        last = std::max(last, strikes[i].frame);
    return last;
}
