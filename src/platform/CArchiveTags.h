#pragma once

#include <cstddef>
#include <cstdint>

// The 16-bit tags that precede objects in an archive, and the limits of the map that numbers the
// classes and objects. Both directions must agree on them byte for byte, so they live in one place.
namespace ArchiveTags
{
constexpr std::uint16_t Null = 0x0000;
constexpr std::uint16_t NewClass = 0xFFFF;
constexpr std::uint16_t ClassFlag = 0x8000;
// Announces a 32-bit tag for indices that no longer fit beside the class flag in 16 bits.
constexpr std::uint16_t BigIndex = 0x7FFF;
constexpr std::uint32_t BigClassFlag = 0x80000000u;
constexpr std::uint32_t MaxMapCount = 0x3FFFFFFEu;
// Class names are stored in a fixed buffer of 64 characters including the terminator.
constexpr std::size_t MaxClassNameLength = 63;
} // namespace ArchiveTags
