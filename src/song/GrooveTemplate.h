#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// One place of a template: how far a hit there moves, in 1/kTicksPerBeat of a beat, and its
// velocity as a percentage of the hit's own.
struct GrooveSlot
{
    int32_t timing = 0;
    int32_t velocity = 100;
    bool operator==(const GrooveSlot&) const = default;
};

// A feel lifted from a bar of 4/4: a slot per sixteenth or per 48th (twelve to the beat, so that
// both sixteenths and triplets have places of their own). It is kept per beat: beat b of a bar in
// any metre plays the template's beat b mod 4, so a 3/4 bar takes its first three beats and a 5/4
// bar begins the template again on its fifth.
struct GrooveTemplate
{
    static constexpr int32_t kBeats = 4;
    static constexpr int32_t kTicksPerBeat = 960;
    // Half a beat either way: further would pass the next beat's hits.
    static constexpr int32_t kMaxTiming = kTicksPerBeat / 2;
    static constexpr int32_t kMaxVelocity = 200;
    static constexpr int32_t kCoarse = 4;
    static constexpr int32_t kFine = 12;
    static constexpr int32_t kMaxSlots = kBeats * kFine;
    static constexpr size_t kMaxNameLength = 64;

    std::string name;
    // kCoarse or kFine; only the first kBeats × slotsPerBeat slots are used, the rest stay at
    // their defaults.
    int32_t slotsPerBeat = kCoarse;
    std::array<GrooveSlot, kMaxSlots> places{};

    int32_t SlotCount() const noexcept { return kBeats * slotsPerBeat; }
    bool IsValid() const noexcept;
    bool operator==(const GrooveTemplate&) const = default;

    // The templates that come with the program: a few shuffles and pushes.
    static const std::vector<GrooveTemplate>& Shipped();
};
