#pragma once

#include "song/HitExpression.h"

#include <cstdint>
#include <span>
#include <vector>

class CBeat;
class CPatternLine;

// The five properties of a hit that the lane and the grid edit one at a time.
enum class HitProperty
{
    Velocity,
    Offset,
    Chance,
    Ratchet,
    Flam,
};

// Edits of the expressions of a set of hits (a row, or the hits a user picked), each applied
// under the song's lock so that playback never hears half of one. They change the song and
// nothing else: the caller commits the history once per action, so one action is one undo step.
// Every action returns how many hits it changed; 0 means the song is as it was. Hits are listed
// in time order, as RowHits gives them; a beat that is not hit takes no expression and is passed
// over.
class HitEdits
{
public:
    struct Range
    {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t standard = 0;
    };

    HitEdits() = delete;

    // The values a property takes in the lane: a flam's runs from 0 (off) to its longest.
    static Range RangeOf(HitProperty property) noexcept;
    static int32_t Get(const HitExpression& expression, HitProperty property) noexcept;
    // The nearest value the property can hold: clamped to its range, and a flam shorter than the
    // shortest one goes off (below half of it) or up to the shortest.
    static int32_t Snap(HitProperty property, int32_t value) noexcept;
    static HitExpression With(HitExpression expression, HitProperty property, int32_t value) noexcept;
    // How far one wheel notch moves the property.
    static int32_t NotchStep(HitProperty property) noexcept;

    // The hit undivided beats of a line, in time order.
    static std::vector<CBeat*> RowHits(const CPatternLine& line);

    // Hit k takes values[k] (snapped); the lists must be as long as each other.
    static int32_t SetProperty(std::span<CBeat* const> hits, HitProperty property,
                               std::span<const int32_t> values);
    // Moves the property of every hit by notches wheel steps, each hit held in range on its own.
    static int32_t Nudge(std::span<CBeat* const> hits, HitProperty property, int32_t notches);
    static int32_t SetVelocity(std::span<CBeat* const> hits, int32_t velocity);
    // Velocity × percent / 100, rounded to nearest and held in 1 .. 127.
    static int32_t ScaleVelocity(std::span<CBeat* const> hits, int32_t percent);
    // From `from` at the first hit to `to` at the last, in even steps by the hits' order (not their
    // time apart), each rounded to nearest; one hit takes `from`.
    static int32_t RampVelocity(std::span<CBeat* const> hits, int32_t from, int32_t to);
    // Moves each velocity by a whole amount in -amount .. +amount, drawn from the seed and the hit's
    // place in the list: the same seed gives the same result, another seed another one.
    static int32_t HumaniseVelocity(std::span<CBeat* const> hits, int32_t amount, uint32_t seed);
    // The amount humanising hit `index` with `seed` adds before it is held in range.
    static int32_t HumaniseAmount(uint32_t seed, int32_t index, int32_t amount) noexcept;
    static int32_t ClearOffsets(std::span<CBeat* const> hits);
    // Every property back to its default.
    static int32_t Reset(std::span<CBeat* const> hits);

    static std::vector<HitExpression> CopyProperties(std::span<CBeat* const> hits);
    // Hit k takes copied[k], round again from the first when the hits outnumber the copies: one
    // copied hit pastes onto every hit, a copied bar's worth repeats along a longer row.
    static int32_t PasteProperties(std::span<CBeat* const> hits, const std::vector<HitExpression>& copied);
};
