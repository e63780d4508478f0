/*
 * Edits the expressions of a list of beats as one action. Each edit hands Apply a small function
 * from old expression to new; Apply holds the lock, passes over beats that are not hit, and writes
 * and counts only real changes. Edits of a single property go through With, which snaps the value
 * into range, while Reset and PasteProperties replace the whole expression. RowHits and
 * CopyProperties only read, also under the lock.
 */
#include "song/HitEdits.h"

#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPatternLine.h"

#include <algorithm>
#include <stdexcept>

namespace
{
using Expression = HitExpression;

// Rounds numerator / denominator to the nearest whole number, halves away from zero; the
// denominator is positive.
int32_t RoundedQuotient(int64_t numerator, int64_t denominator)
{
    // Division truncates toward zero, so negatives are rounded by magnitude: 250 / 100 gives 3 and
    // -250 / 100 gives -3, where adding half directly would give -2.
    const int64_t half = denominator / 2;
    return static_cast<int32_t>(numerator >= 0 ? (numerator + half) / denominator
                                               : -((-numerator + half) / denominator));
}

// Changes every hit beat among the hits by what change makes of its expression (and its place in
// the list); returns how many came out different.
template <typename Change> int32_t Apply(std::span<CBeat* const> hits, Change change)
{
    // The lock comes from the first beat, so an empty list has to leave here. The beats must all
    // belong under that same lock, since no other is taken.
    if (hits.empty())
        return 0;
    // One lock over the whole action: playback hears all of it or none.
    CSynchLock lock(hits.front()->GetLock());
    int32_t changed = 0;
    for (size_t k = 0; k < hits.size(); ++k)
    {
        CBeat* beat = hits[k];
        // A skipped beat still uses up its k, which keeps k equal to the place in the caller's
        // list.
        if (beat->GetHit() == 0)
            continue;
        const Expression before = beat->GetExpression();
        const Expression after = change(before, k);
        // An edit that changes nothing is never written, so a velocity already at its limit does
        // not count when pushed further.
        if (after != before && beat->SetExpression(after))
            ++changed;
    }
    return changed;
}

// Walks the tree depth first in child order, which gives the time order the edits rely on. A
// divided beat is never listed itself, only the hit beats beneath it.
void CollectHits(CBeat& beat, std::vector<CBeat*>& hits)
{
    if (beat.IsUndivided())
    {
        if (beat.GetHit() != 0)
            hits.push_back(&beat);
        return;
    }
    for (const auto& child : beat.GetChildren())
        CollectHits(*child, hits);
}

// splitmix64: every bit of the seed and the index reaches every bit of the result.
uint64_t Mix(uint64_t x) noexcept
{
    // Without this addition an input of 0 would stay 0 through every later step. Changing a
    // constant here changes what each saved seed produces.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}
} // namespace

HitEdits::Range HitEdits::RangeOf(HitProperty property) noexcept
{
    switch (property)
    {
    case HitProperty::Velocity:
        return {Expression::kMinVelocity, Expression::kMaxVelocity, Expression::kDefaultVelocity};
    case HitProperty::Offset:
        return {-Expression::kMaxOffset, Expression::kMaxOffset, 0};
    case HitProperty::Chance:
        return {Expression::kMinChance, Expression::kMaxChance, Expression::kMaxChance};
    case HitProperty::Ratchet:
        return {1, Expression::kMaxRatchet, 1};
    case HitProperty::Flam:
        return {0, Expression::kMaxFlamMs, 0};
    }
    return {};
}

int32_t HitEdits::Get(const HitExpression& expression, HitProperty property) noexcept
{
    switch (property)
    {
    case HitProperty::Velocity:
        return expression.velocity;
    case HitProperty::Offset:
        return expression.offset;
    case HitProperty::Chance:
        return expression.chance;
    case HitProperty::Ratchet:
        return expression.ratchet;
    case HitProperty::Flam:
        return expression.flamMs;
    }
    return 0;
}

int32_t HitEdits::Snap(HitProperty property, int32_t value) noexcept
{
    const Range range = RangeOf(property);
    value = std::clamp(value, range.minimum, range.maximum);
    // With a shortest flam of 5 ms, 1 and 2 go to 0 while 3 and 4 go to 5, so no value between off
    // and the shortest survives.
    if (property == HitProperty::Flam && value > 0 && value < Expression::kMinFlamMs)
        value = 2 * value < Expression::kMinFlamMs ? 0 : Expression::kMinFlamMs;
    return value;
}

HitExpression HitEdits::With(HitExpression expression, HitProperty property, int32_t value) noexcept
{
    // Snapping here lets callers pass unbounded sums and products. The expression is a copy, so
    // the caller's own stays unchanged.
    value = Snap(property, value);
    switch (property)
    {
    case HitProperty::Velocity:
        expression.velocity = value;
        break;
    case HitProperty::Offset:
        expression.offset = value;
        break;
    case HitProperty::Chance:
        expression.chance = value;
        break;
    case HitProperty::Ratchet:
        expression.ratchet = value;
        break;
    case HitProperty::Flam:
        expression.flamMs = value;
        break;
    }
    return expression;
}

int32_t HitEdits::NotchStep(HitProperty property) noexcept
{
    switch (property)
    {
    case HitProperty::Velocity:
        return 4;
    case HitProperty::Offset:
        // A 24th of the beat: finer than a player hears as a step, coarse enough to reach the
        // half beat in a dozen notches.
        return 4;
    case HitProperty::Chance:
        return 5;
    case HitProperty::Ratchet:
        return 1;
    case HitProperty::Flam:
        // Equals the shortest flam, so one notch up from 0 switches it on and one back switches it
        // off. A step of 2 would snap back to 0 and never get there.
        return 5;
    }
    return 1;
}

std::vector<CBeat*> HitEdits::RowHits(const CPatternLine& line)
{
    std::vector<CBeat*> hits;
    // Held while the tree is walked. The pointers returned are only good until the line's tree is
    // rebuilt, as an undo does; a HitKey outlasts that.
    CSynchLock lock(line.GetLock());
    if (line.GetRoot() != nullptr)
        CollectHits(*line.GetRoot(), hits);
    return hits;
}

int32_t HitEdits::SetProperty(std::span<CBeat* const> hits, HitProperty property,
                              std::span<const int32_t> values)
{
    // Checked before anything is written, so a mismatch leaves the song as it was. Beats that are
    // not hit need a value too, as values are indexed by list place.
    if (values.size() != hits.size())
        throw std::invalid_argument("HitEdits::SetProperty: one value per hit");
    return Apply(hits, [&](const Expression& e, size_t k) { return With(e, property, values[k]); });
}

int32_t HitEdits::Nudge(std::span<CBeat* const> hits, HitProperty property, int32_t notches)
{
    // Each hit is clamped alone, so a nudge up and back may not restore it: velocity 125 goes to
    // 127, then down to 123.
    const int32_t by = notches * NotchStep(property);
    return Apply(hits, [&](const Expression& e, size_t) { return With(e, property, Get(e, property) + by); });
}

int32_t HitEdits::SetVelocity(std::span<CBeat* const> hits, int32_t velocity)
{
    return Apply(hits, [&](const Expression& e, size_t) { return With(e, HitProperty::Velocity, velocity); });
}

int32_t HitEdits::ScaleVelocity(std::span<CBeat* const> hits, int32_t percent)
{
    // A negative percentage acts as 0, which With then raises to the minimum velocity of 1.
    // Rounding takes 25 at 50 percent from 12.5 to 13.
    percent = std::max(percent, 0);
    return Apply(
        hits, [&](const Expression& e, size_t)
        { return With(e, HitProperty::Velocity, RoundedQuotient(int64_t{e.velocity} * percent, 100)); });
}

int32_t HitEdits::RampVelocity(std::span<CBeat* const> hits, int32_t from, int32_t to)
{
    // The ramp counts the hits it reaches, so a beat in the list that is not hit takes no step.
    std::vector<CBeat*> struck;
    for (CBeat* beat : hits)
    {
        if (beat->GetHit() != 0)
            struck.push_back(beat);
    }
    // The index of the last struck hit: 0 for a single hit and -1 for none. The test on last below
    // therefore also prevents a division by zero.
    const auto last = static_cast<int64_t>(struck.size()) - 1;
    return Apply(struck,
                 [&](const Expression& e, size_t k)
                 {
                     // Each value is computed from the start, so rounding does not build up: 100
                     // to 90 over five hits gives 100, 97, 95, 92, 90.
                     const int32_t value =
                         last <= 0
                             ? from
                             : from + RoundedQuotient(int64_t{to - from} * static_cast<int64_t>(k), last);
                     return With(e, HitProperty::Velocity, value);
                 });
}

int32_t HitEdits::HumaniseAmount(uint32_t seed, int32_t index, int32_t amount) noexcept
{
    // Keeps the width below positive; a negative amount would otherwise wrap to a huge unsigned
    // divisor.
    if (amount <= 0)
        return 0;
    // Seed and index fill separate halves, so no two pairs share an input. An amount of 8 gives 17
    // outcomes, 0 to 16, less 8: -8 to +8.
    const uint64_t draw = Mix((uint64_t{seed} << 32) ^ static_cast<uint32_t>(index));
    return static_cast<int32_t>(draw % static_cast<uint64_t>(2 * amount + 1)) - amount;
}

int32_t HitEdits::HumaniseVelocity(std::span<CBeat* const> hits, int32_t amount, uint32_t seed)
{
    return Apply(hits,
                 [&](const Expression& e, size_t k)
                 {
                     // The draw follows the place in this list, so the same hit can get another
                     // amount when a different selection is humanised with the same seed.
                     return With(e, HitProperty::Velocity,
                                 e.velocity + HumaniseAmount(seed, static_cast<int32_t>(k), amount));
                 });
}

int32_t HitEdits::ClearOffsets(std::span<CBeat* const> hits)
{
    return Apply(hits, [](const Expression& e, size_t) { return With(e, HitProperty::Offset, 0); });
}

int32_t HitEdits::Reset(std::span<CBeat* const> hits)
{
    // Also restores the ratchet shape and the grace level, which no HitProperty covers.
    return Apply(hits, [](const Expression&, size_t) { return Expression{}; });
}

std::vector<HitExpression> HitEdits::CopyProperties(std::span<CBeat* const> hits)
{
    std::vector<HitExpression> copied;
    if (hits.empty())
        return copied;
    CSynchLock lock(hits.front()->GetLock());
    for (const CBeat* beat : hits)
    {
        // Only struck beats are copied, so rests leave no gaps in the list.
        if (beat->GetHit() != 0)
            copied.push_back(beat->GetExpression());
    }
    return copied;
}

int32_t HitEdits::PasteProperties(std::span<CBeat* const> hits, const std::vector<HitExpression>& copied)
{
    if (copied.empty())
        return 0;
    // Counted apart from k, because k also advances over beats that are not hit. Three copies over
    // five hits are used as 0, 1, 2, 0, 1.
    int32_t next = 0;
    return Apply(hits,
                 [&](const Expression&, size_t)
                 {
                     const Expression& e = copied[static_cast<size_t>(next)];
                     next = (next + 1) % static_cast<int32_t>(copied.size());
                     // An expression with any field out of range is replaced whole by the
                     // defaults, not clamped field by field.
                     return e.IsValid() ? e : Expression{};
                 });
}
