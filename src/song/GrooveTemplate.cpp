/*
 * Builds the built-in groove templates and checks any template against its limits. MakeShipped
 * describes most feels as a single beat, which Repeating copies into all four beats of the grid.
 * Shipped builds that list once and hands out the same one from then on.
 */
#include "song/GrooveTemplate.h"

#include <initializer_list>

namespace
{
// A template whose every beat has the same slots.
GrooveTemplate Repeating(const char* name, int32_t slotsPerBeat, std::initializer_list<GrooveSlot> beat)
{
    GrooveTemplate t;
    t.name = name;
    t.slotsPerBeat = slotsPerBeat;
    // Beat b starts at b × slotsPerBeat, so slot 3 of beat 2 on the coarse grid is place 11. The
    // list must hold no more than slotsPerBeat entries, or it would run into the next beat's
    // slots.
    for (int32_t b = 0; b < GrooveTemplate::kBeats; ++b)
    {
        int32_t i = 0;
        for (const GrooveSlot& slot : beat)
            t.places[static_cast<size_t>(b * slotsPerBeat + i++)] = slot;
    }
    return t;
}

std::vector<GrooveTemplate> MakeShipped()
{
    std::vector<GrooveTemplate> shipped;
    // The second and fourth sixteenths lean back and soften.
    shipped.push_back(
        Repeating("Lazy sixteenths", GrooveTemplate::kCoarse, {{0, 104}, {36, 82}, {0, 94}, {28, 80}}));
    // The off-beat eighth comes early and louder, as if the player leans into it.
    shipped.push_back(
        Repeating("Eighth push", GrooveTemplate::kCoarse, {{0, 100}, {-12, 86}, {-30, 112}, {-10, 84}}));
    // A triplet-leaning shuffle with the ghost notes low: the sixteenths land near the 48th grid's
    // triplet places.
    shipped.push_back(Repeating("Heavy shuffle", GrooveTemplate::kFine,
                                {{0, 108},
                                 {0, 60},
                                 {0, 70},
                                 {70, 72},
                                 {0, 70},
                                 {0, 60},
                                 {120, 96},
                                 {0, 60},
                                 {0, 70},
                                 {110, 66},
                                 {0, 60},
                                 {0, 60}}));
    // Starts with four equal beats, then places 4 and 12, the first slots of beats 1 and 3, are
    // replaced. This has to happen before push_back, which stores a copy.
    GrooveTemplate backbeat =
        Repeating("Late backbeat", GrooveTemplate::kCoarse, {{0, 100}, {0, 88}, {0, 96}, {0, 88}});
    // The second and fourth beats drag and hit harder.
    for (int32_t beat : {1, 3})
        backbeat.places[static_cast<size_t>(beat * GrooveTemplate::kCoarse)] = {24, 116};
    shipped.push_back(backbeat);
    // On the fine grid the sixteenths fall on slots 3, 6 and 9, the only ones delayed here: slot 6
    // moves 60 of 960 ticks, a sixteenth of a beat. Hits on the other slots after the first keep
    // their time but drop to 70 percent.
    shipped.push_back(Repeating("Soft shuffle", GrooveTemplate::kFine,
                                {{0, 100},
                                 {0, 70},
                                 {0, 70},
                                 {30, 78},
                                 {0, 70},
                                 {0, 70},
                                 {60, 90},
                                 {0, 70},
                                 {0, 70},
                                 {45, 74},
                                 {0, 70},
                                 {0, 70}}));
    return shipped;
}
} // namespace

bool GrooveTemplate::IsValid() const noexcept
{
    // The grid is checked first because SlotCount below depends on it.
    if (name.size() > kMaxNameLength || (slotsPerBeat != kCoarse && slotsPerBeat != kFine))
        return false;
    for (int32_t i = 0; i < kMaxSlots; ++i)
    {
        const GrooveSlot& slot = places[static_cast<size_t>(i)];
        // Unused slots must hold defaults, places 16 to 47 on the coarse grid. Equality compares
        // the whole array, so leftovers there would make two templates that play alike compare as
        // different.
        if (i >= SlotCount() ? !(slot == GrooveSlot{})
                             : slot.timing < -kMaxTiming || slot.timing > kMaxTiming || slot.velocity < 0 ||
                                   slot.velocity > kMaxVelocity)
            return false;
    }
    return true;
}

const std::vector<GrooveTemplate>& GrooveTemplate::Shipped()
{
    // A function-local static is built on the first call, and the returned reference stays valid
    // while the program runs.
    static const std::vector<GrooveTemplate> shipped = MakeShipped();
    return shipped;
}
