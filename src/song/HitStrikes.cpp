/*
 * Turns one hit's expression into strikes, each a frame in the bar and an integer level factor,
 * and supplies the seeded draws for chance and looseness. List spreads the ratchet over the hit's
 * span, shifts each strike, holds it inside the bar and puts a flam's grace strike in front. Roll
 * and Spread hash the visit and the leaf and keep no state, so equal inputs give equal draws in
 * whatever order hits are rendered.
 */
#include "song/HitStrikes.h"

#include <algorithm>
#include <array>

namespace
{
// 4096 × ((v + 12) / 112)^2.1322694, v = 1 .. 127, rounded; the exponent makes 127 exactly
// +4 dB. Generated once and kept here so that no floating point enters a render.
constexpr std::array<int16_t, HitExpression::kMaxVelocity> kVelocityFactors = {
    42,   49,   56,   65,   74,   83,   93,   104,  115,  127,  140,  153,  167,  182,  197,  213,
    230,  247,  265,  283,  303,  322,  343,  364,  386,  409,  432,  456,  481,  506,  532,  559,
    586,  614,  643,  673,  703,  734,  765,  798,  831,  865,  899,  934,  970,  1007, 1044, 1082,
    1121, 1161, 1201, 1242, 1284, 1326, 1369, 1413, 1458, 1504, 1550, 1597, 1644, 1693, 1742, 1792,
    1842, 1894, 1946, 1999, 2052, 2107, 2162, 2218, 2275, 2332, 2390, 2449, 2509, 2569, 2631, 2693,
    2756, 2819, 2883, 2949, 3014, 3081, 3149, 3217, 3286, 3355, 3426, 3497, 3569, 3642, 3716, 3790,
    3866, 3942, 4018, 4096, 4174, 4254, 4333, 4414, 4496, 4578, 4661, 4745, 4830, 4915, 5002, 5089,
    5177, 5265, 5355, 5445, 5536, 5628, 5721, 5814, 5909, 6004, 6100, 6197, 6294, 6393, 6492,
};
// Stops the build if a regenerated table would change the level of a hit at default velocity.
static_assert(kVelocityFactors[HitExpression::kDefaultVelocity - 1] == HitStrikes::kUnityFactor);

// The finaliser of SplitMix64: every input bit moves every output bit.
constexpr uint64_t Scramble(uint64_t x) noexcept
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

constexpr uint64_t Fold(uint64_t hash, int32_t value) noexcept
{
    // Going through uint32_t keeps a negative value from sign-extending over the hash's upper
    // half. Scrambling after each value makes the order count, so swapping line and leaf gives
    // another draw.
    return Scramble(hash ^ static_cast<uint32_t>(value));
}

int32_t ShapedVelocity(const HitExpression& e, int32_t k) noexcept
{
    const int32_t n = e.ratchet;
    int32_t v = e.velocity;
    // Four strikes at velocity 100 rise as 25, 50, 75, 100 and fall in reverse. Low velocities can
    // divide down to 0, hence the minimum below.
    if (e.shape == HitExpression::RatchetShape::Rising)
        v = e.velocity * (k + 1) / n;
    else if (e.shape == HitExpression::RatchetShape::Falling)
        v = e.velocity * (n - k) / n;
    return std::max(v, HitExpression::kMinVelocity);
}
} // namespace

int32_t HitStrikes::VelocityFactor(int32_t velocity) noexcept
{
    const int32_t v = std::clamp(velocity, HitExpression::kMinVelocity, HitExpression::kMaxVelocity);
    return kVelocityFactors[static_cast<size_t>(v - 1)];
}

int32_t HitStrikes::Roll(const HitVisit& visit, int32_t leaf) noexcept
{
    uint64_t hash = Scramble(visit.seed);
    hash = Fold(hash, visit.pattern);
    hash = Fold(hash, visit.line);
    hash = Fold(hash, leaf);
    hash = Fold(hash, visit.step);
    hash = Fold(hash, visit.copy);
    // The top 32 bits scaled to 0 .. 99 without the bias of a remainder.
    return static_cast<int32_t>(((hash >> 32) * 100) >> 32);
}

int32_t HitStrikes::Spread(const HitVisit& visit, int32_t leaf, int32_t stream, int32_t bound) noexcept
{
    // The stream goes into the upper half of the seed. Stream 0 would start from the same hash as
    // Roll, tying looseness to chance, so streams should be nonzero.
    uint64_t hash = Scramble(visit.seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(stream)) << 32));
    hash = Fold(hash, visit.pattern);
    hash = Fold(hash, visit.line);
    hash = Fold(hash, leaf);
    hash = Fold(hash, visit.step);
    hash = Fold(hash, visit.copy);
    // Counts the whole numbers from -bound to bound: 61 for a bound of 30, scaled to 0 .. 60 and
    // then lowered by 30.
    const auto width = static_cast<uint64_t>(2 * static_cast<int64_t>(bound) + 1);
    return static_cast<int32_t>(static_cast<int64_t>(((hash >> 32) * width) >> 32) - bound);
}

int32_t HitStrikes::List(const HitExpression& expression, int32_t start, int32_t span, int32_t barEnd,
                         Strike* strikes, int32_t grooveShift) noexcept
{
    const int32_t n = std::clamp(expression.ratchet, 1, HitExpression::kMaxRatchet);
    // The offset scales with the span, so 24 of 96 steps over 1000 frames is 250 frames, before
    // the groove's move is added.
    const int64_t shift =
        static_cast<int64_t>(span) * expression.offset / HitExpression::kOffsetSteps + grooveShift;
    // Requires barEnd to be at least 1, as clamp needs ordered bounds.
    const auto hold = [barEnd](int64_t frame)
    { return static_cast<int32_t>(std::clamp<int64_t>(frame, 0, barEnd - 1)); };

    // Entry 0 is kept for the grace strike, which is filled in last because it is placed from the
    // first main strike's final frame.
    int32_t count = expression.flamMs > 0 ? 1 : 0;
    for (int32_t k = 0; k < n; ++k)
    {
        // Taken from the start each time, so three strikes over 1000 frames fall at 0, 333 and
        // 666. The bar test uses the unshifted place: a strike beginning past the bar is dropped,
        // one merely shifted past it is held on the last frame.
        const int64_t place = start + static_cast<int64_t>(span) * k / n;
        if (place >= barEnd)
            break;
        strikes[count++] = {hold(place + shift), VelocityFactor(ShapedVelocity(expression, k))};
    }
    if (expression.flamMs > 0)
    {
        const int32_t first = strikes[1].frame;
        // The grace is a share of the first strike's shaped level: with four rising strikes at
        // velocity 100 it is 50 percent of 25, so 12.
        const int32_t velocity =
            std::max(ShapedVelocity(expression, 0) * expression.grace / 100, HitExpression::kMinVelocity);
        // A 30 ms flam lands 1323 frames earlier, or at frame 0 when the bar has no room before
        // the strike.
        strikes[0] = {std::max(first - expression.flamMs * 441 / 10, 0), VelocityFactor(velocity)};
    }
    return count;
}
