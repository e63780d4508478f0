#pragma once

#include "effects/CEffect.h"

#include <memory>
#include <span>
#include <string_view>
#include <vector>

// The registry of effect classes: song files and presets name an effect by its class name, and
// the audio screen's chooser offers twelve of them in a fixed order. Records are constant data,
// so the registry needs no start-up code and no instance.
class CEffectClassList
{
public:
    static constexpr int NotOffered = -1;

    struct Record
    {
        // The name stored in song files, e.g. "CDelay".
        const char* className;
        // Position in the chooser, 1 to 12 (0 is "(No effect)"), or NotOffered.
        int menuPosition;
        std::unique_ptr<CEffect> (*create)();
        // True when the effect is of exactly this class, not merely derived from it.
        bool (*isInstance)(const CEffect& effect);
    };

    // Every registered class, the base CEffect included.
    static std::span<const Record> GetAllClasses() noexcept;
    // The class of that name, or nullptr when none is registered under it.
    static const Record* FindByName(std::string_view className) noexcept;
    // The record of the effect's own class, for writing its name; nullptr for an unregistered
    // class.
    static const Record* FindByEffect(const CEffect& effect) noexcept;
    // The classes the chooser offers, in menu order.
    static std::vector<const Record*> GetOfferedClasses();
    // A new effect of the class, its table as the constructor builds it.
    static std::unique_ptr<CEffect> Create(const Record& record);
};
