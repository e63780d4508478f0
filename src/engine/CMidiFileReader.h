#pragma once

#include "engine/MidiFileData.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// Reads Standard MIDI Files of type 0 and 1 with a division in ticks per quarter note. Every
// length and count is checked against the bytes that are left, so a damaged or hostile file ends
// in a CError naming the file and what is wrong, in time and memory bounded by the file's size
// and by kMaxFileBytes and kMaxEvents.
class CMidiFileReader
{
public:
    // A file that is not one this reader takes, or is damaged; what() is the text the user sees.
    class CError : public std::runtime_error
    {
    public:
        explicit CError(const std::string& message) : std::runtime_error(message) {}
    };

    // Far more than any groove or song needs, yet small enough to hold in memory at once.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    // Notes, tempo and metre changes kept from one file.
    static constexpr size_t kMaxEvents = 1'000'000;

    // `displayName` names the file in messages.
    static MidiFile Read(const uint8_t* data, size_t size, const std::string& displayName);
    static MidiFile ReadFile(const std::string& path);
};
