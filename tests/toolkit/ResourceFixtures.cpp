/*
 * Builds resource bytes in memory so that tests can feed the loaders known pictures. The bitmap
 * makers get a zeroed file with its headers filled in from BitmapHeaders, then write the pixels
 * row by row through a callback. Compress wraps such bytes in the stored form, and FixtureTable
 * keeps names, types and bytes alive while a registration lays them over the program's resources.
 */
#include "ResourceFixtures.h"

#include <zlib.h>

namespace fixtures
{
namespace
{
// Returns the whole file with its pixel area zeroed, so the callers need to write just pixels,
// padding and palette. The stride must already be rounded up to a multiple of 4.
Bytes BitmapHeaders(int32_t width, int32_t height, int32_t bitCount, int32_t paletteEntries, int32_t stride)
{
    // A 14-byte file header, a 40-byte info header and 4 bytes per palette entry: pixels start at
    // 54 for 24 bits and at 54 + 1024 = 1078 for 8 bits with 256 entries.
    const uint32_t pixelOffset = 14 + 40 + static_cast<uint32_t>(paletteEntries) * 4;
    Bytes bytes(pixelOffset + static_cast<std::size_t>(stride) * height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PatchU32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    PatchU32(bytes, 10, pixelOffset);
    PatchU32(bytes, 14, 40);
    PatchU32(bytes, 18, static_cast<uint32_t>(width));
    // A positive height marks the rows as stored bottom-up, which is why the makers flip y.
    PatchU32(bytes, 22, static_cast<uint32_t>(height));
    PatchU16(bytes, 26, 1);
    PatchU16(bytes, 28, static_cast<uint16_t>(bitCount));
    PatchU32(bytes, 30, 0);
    PatchU32(bytes, 46, static_cast<uint32_t>(paletteEntries));
    return bytes;
}
} // namespace

// Writes the low byte first whatever the host's byte order. The vector is not grown, so offset + 4
// must lie within it.
void PatchU32(Bytes& bytes, std::size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void PatchU16(Bytes& bytes, std::size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

Bytes MakeBitmap24(int32_t width, int32_t height, uint32_t (*colourAt)(int32_t x, int32_t y))
{
    // Rounds the row up to 4 bytes: a width of 5 gives (15 + 3) & ~3 = 16, one byte of padding.
    const int32_t stride = (width * 3 + 3) & ~3;
    Bytes bytes = BitmapHeaders(width, height, 24, 0, stride);
    const std::size_t offset = 14 + 40;
    for (int32_t k = 0; k < height; ++k)
    {
        // Stored row 0 is the picture's bottom row: with height 3, k = 0, 1, 2 asks for y = 2, 1,
        // 0.
        const int32_t y = height - 1 - k;
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t colour = colourAt(x, y); // 0x00BBGGRR
            uint8_t* p = bytes.data() + offset + static_cast<std::size_t>(k) * stride + x * 3;
            p[0] = static_cast<uint8_t>(colour >> 16);
            p[1] = static_cast<uint8_t>(colour >> 8);
            p[2] = static_cast<uint8_t>(colour);
        }
        // Padding bytes carry a marker so that a reader that takes them as pixels shows it.
        for (int32_t pad = width * 3; pad < stride; ++pad)
        {
            bytes[offset + static_cast<std::size_t>(k) * stride + pad] = 0xEE;
        }
    }
    return bytes;
}

Bytes MakeBitmap8(int32_t width, int32_t height, uint8_t (*valueAt)(int32_t x, int32_t y))
{
    const int32_t stride = (width + 3) & ~3;
    Bytes bytes = BitmapHeaders(width, height, 8, 256, stride);
    const std::size_t offset = 14 + 40 + 256 * 4;
    // A grey ramp, so that a pixel's value can be read back directly from any of its colour
    // channels. The fourth byte of each entry stays 0.
    for (int32_t i = 0; i < 256; ++i)
    {
        bytes[14 + 40 + i * 4] = bytes[14 + 40 + i * 4 + 1] = bytes[14 + 40 + i * 4 + 2] =
            static_cast<uint8_t>(i);
    }
    for (int32_t k = 0; k < height; ++k)
    {
        const int32_t y = height - 1 - k;
        for (int32_t x = 0; x < width; ++x)
        {
            bytes[offset + static_cast<std::size_t>(k) * stride + x] = valueAt(x, y);
        }
        for (int32_t pad = width; pad < stride; ++pad)
        {
            bytes[offset + static_cast<std::size_t>(k) * stride + pad] = 0xEE;
        }
    }
    return bytes;
}

Bytes Compress(const Bytes& plain)
{
    // The buffer takes the worst-case length. compress2 then overwrites size with the real one,
    // which the resize below relies on.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes stored(4 + size);
    const int result = compress2(stored.data() + 4, &size, plain.data(), static_cast<uLong>(plain.size()), 9);
    if (result != Z_OK)
    {
        throw std::runtime_error("compress2 failed");
    }
    stored.resize(4 + size);
    PatchU32(stored, 0, static_cast<uint32_t>(plain.size()));
    return stored;
}

// The entry holds raw pointers into the strings and bytes just stored. Deques keep their elements
// in place on push_back, whereas a growing vector of strings could move short ones and leave
// earlier c_str pointers dangling.
FixtureTable& FixtureTable::Add(const std::string& name, const std::string& type, Bytes bytes)
{
    m_names.push_back(name);
    m_types.push_back(type);
    m_bytes.push_back(std::move(bytes));
    m_entries.push_back(
        {m_names.back().c_str(), m_types.back().c_str(), m_bytes.back().data(), m_bytes.back().size()});
    return *this;
}

// The entries point into this table, so it must outlive the returned registration. Finish the Add
// calls first, because a further one may move the storage of m_entries.
std::unique_ptr<CResourceStore::Registration> FixtureTable::Register()
{
    return std::make_unique<CResourceStore::Registration>(CResourceStore::Program(), m_entries);
}
} // namespace fixtures
