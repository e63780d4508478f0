/*
 * Parses the headers of an in-memory BMP once, in the constructor, and keeps the fields that
 * describe its layout. Matches answers from those fields and has to return true before FileRow is
 * used, because FileRow does no checking of its own.
 */
#include "toolkit/CBitmapFile.h"

namespace
{
uint32_t ReadU32(const uint8_t* p) noexcept
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadU16(const uint8_t* p) noexcept
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr std::size_t kHeadersSize = 14 + 40;
} // namespace

CBitmapFile::CBitmapFile(std::span<const uint8_t> bytes) noexcept : m_bytes(bytes)
{
    if (bytes.size() < kHeadersSize)
    {
        return;
    }
    const uint8_t* p = bytes.data();
    m_pixelOffset = ReadU32(p + 10);
    m_width = static_cast<int32_t>(ReadU32(p + 18));
    m_height = static_cast<int32_t>(ReadU32(p + 22));
    m_bitCount = ReadU16(p + 28);
    m_compression = static_cast<int32_t>(ReadU32(p + 30));
    // Sizes beyond any screen are refused here so that the stride arithmetic below cannot overflow.
    if (m_width < 0 || m_width > 65535 || m_height < 0 || m_height > 65535 || m_bitCount > 32)
    {
        return;
    }
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes, and (15 + 3) &
    // ~3 gives 16.
    m_rowStride = ((m_width * m_bitCount / 8) + 3) & ~3;
    m_headerValid = true;
}

bool CBitmapFile::Matches(int32_t bitCount, int32_t width, int32_t height) const noexcept
{
    if (!m_headerValid || m_bitCount != bitCount || m_compression != 0 || m_width != width ||
        m_height != height)
    {
        return false;
    }
    // Summed in 64 bits, because a pixel offset near the top of 32 bits would wrap round and seem
    // to fit.
    return static_cast<uint64_t>(m_pixelOffset) +
               static_cast<uint64_t>(m_rowStride) * static_cast<uint64_t>(m_height) <=
           m_bytes.size();
}
