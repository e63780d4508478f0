#pragma once

#include <cstdint>

// How one hit is played beyond on or off: its loudness, its place against the grid, the chance
// that it sounds on a pass, how many times it is struck and a grace strike before it. Every field
// at its default plays the hit exactly as a plain hit has always played.
struct HitExpression
{
    enum class RatchetShape : uint8_t
    {
        Flat = 0,
        Rising = 1,
        Falling = 2,
    };

    static constexpr int32_t kMinVelocity = 1;
    static constexpr int32_t kMaxVelocity = 127;
    static constexpr int32_t kDefaultVelocity = 100;
    // The offset is counted in 1/kOffsetSteps of the beat's own span, up to half of it either way.
    static constexpr int32_t kOffsetSteps = 96;
    static constexpr int32_t kMaxOffset = 48;
    static constexpr int32_t kMinChance = 1;
    static constexpr int32_t kMaxChance = 100;
    static constexpr int32_t kMaxRatchet = 8;
    // A flam of 0 ms is no flam; otherwise it lies within these bounds.
    static constexpr int32_t kMinFlamMs = 5;
    static constexpr int32_t kMaxFlamMs = 60;
    static constexpr int32_t kMinGrace = 10;
    static constexpr int32_t kMaxGrace = 100;
    static constexpr int32_t kDefaultGrace = 50;

    int32_t velocity = kDefaultVelocity;
    int32_t offset = 0;
    int32_t chance = kMaxChance;
    int32_t ratchet = 1;
    RatchetShape shape = RatchetShape::Flat;
    int32_t flamMs = 0;
    // The grace strike's share of the hit's velocity, in percent; kept with the flam off too, so
    // that switching the flam back on finds the level the user chose.
    int32_t grace = kDefaultGrace;

    bool IsDefault() const noexcept { return *this == HitExpression{}; }
    // Whether every field lies within its range.
    bool IsValid() const noexcept
    {
        return velocity >= kMinVelocity && velocity <= kMaxVelocity && offset >= -kMaxOffset &&
               offset <= kMaxOffset && chance >= kMinChance && chance <= kMaxChance && ratchet >= 1 &&
               ratchet <= kMaxRatchet &&
               (shape == RatchetShape::Flat || shape == RatchetShape::Rising ||
                shape == RatchetShape::Falling) &&
               (flamMs == 0 || (flamMs >= kMinFlamMs && flamMs <= kMaxFlamMs)) && grace >= kMinGrace &&
               grace <= kMaxGrace;
    }
    bool operator==(const HitExpression&) const = default;
};
