#pragma once

#include <cstdint>

// How a pattern's hits are moved and weighted by their place in the bar, on top of each hit's own
// offset and velocity: swing, a template from the song's list with how much of it applies, and a
// seeded looseness. The defaults play the grid straight.
struct GrooveSetting
{
    enum class Grid : uint8_t
    {
        Eighths = 0,
        Sixteenths = 1,
    };

    // Swing is the share of a pair of eighths or sixteenths the first of them takes, in tenths
    // of a percent, so that 667 is a triplet feel within a frame at any tempo.
    static constexpr int32_t kStraight = 500;
    static constexpr int32_t kMaxSwing = 750;
    static constexpr int32_t kNoTemplate = -1;
    // Templates the song can hold: the file keys them by a 16-bit index.
    static constexpr int32_t kMaxTemplates = 1000;
    static constexpr int32_t kMaxAmount = 100;
    static constexpr int32_t kMaxHumaniseMs = 30;
    static constexpr int32_t kMaxHumaniseVelocity = 40;

    int32_t swing = kStraight;
    Grid grid = Grid::Sixteenths;
    // An index into the song's templates, or kNoTemplate.
    int32_t templateIndex = kNoTemplate;
    // How much of the template's timing and velocity apply, in percent.
    int32_t timingAmount = kMaxAmount;
    int32_t velocityAmount = kMaxAmount;
    // Looseness: each hit moves by up to this many ms either way and its velocity by up to this
    // many steps, by a hash seeded like chance.
    int32_t humaniseMs = 0;
    int32_t humaniseVelocity = 0;

    bool IsValid() const noexcept
    {
        return swing >= kStraight && swing <= kMaxSwing &&
               (grid == Grid::Eighths || grid == Grid::Sixteenths) && templateIndex >= kNoTemplate &&
               templateIndex < kMaxTemplates && timingAmount >= 0 && timingAmount <= kMaxAmount &&
               velocityAmount >= 0 && velocityAmount <= kMaxAmount && humaniseMs >= 0 &&
               humaniseMs <= kMaxHumaniseMs && humaniseVelocity >= 0 &&
               humaniseVelocity <= kMaxHumaniseVelocity;
    }
    // Whether it leaves every hit where and as loud as the grid and the hit itself put it.
    bool IsStraight() const noexcept
    {
        return swing == kStraight && templateIndex == kNoTemplate && humaniseMs == 0 && humaniseVelocity == 0;
    }
    bool operator==(const GrooveSetting&) const = default;
};
