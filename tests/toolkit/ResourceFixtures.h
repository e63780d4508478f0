#pragma once

#include "platform/CResourceStore.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Builders for resource bytes in the forms the skin is stored in, and a small table of such
// resources laid over the program's own for the life of a test.
namespace fixtures
{
using Bytes = std::vector<uint8_t>;

// A bottom-up BMP file. pixel(x, y) gives the stored bytes of the picture's pixel (x, y), y = 0 the
// top row: 3 bytes (B, G, R) for 24 bits, 1 byte for 8 bits.
Bytes MakeBitmap24(int32_t width, int32_t height, uint32_t (*colourAt)(int32_t x, int32_t y));
Bytes MakeBitmap8(int32_t width, int32_t height, uint8_t (*valueAt)(int32_t x, int32_t y));
// Overwrites a 32-bit or 16-bit header field of a BMP file.
void PatchU32(Bytes& bytes, std::size_t offset, uint32_t value);
void PatchU16(Bytes& bytes, std::size_t offset, uint16_t value);

// 4-byte little-endian length + zlib stream, as every compressed resource is stored.
Bytes Compress(const Bytes& plain);

class FixtureTable
{
public:
    FixtureTable() = default;
    FixtureTable(const FixtureTable&) = delete;
    FixtureTable& operator=(const FixtureTable&) = delete;

    FixtureTable& Add(const std::string& name, const std::string& type, Bytes bytes);
    // Lays the table over the program's resources until the returned registration ends.
    std::unique_ptr<CResourceStore::Registration> Register();

private:
    std::deque<std::string> m_names;
    std::deque<std::string> m_types;
    std::deque<Bytes> m_bytes;
    std::vector<ResourceEntry> m_entries;
};
} // namespace fixtures
