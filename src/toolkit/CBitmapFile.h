#pragma once

#include <cstdint>
#include <span>

// A Windows BMP file held in memory (file header, 40-byte information header, pixel rows bottom-up),
// as the skin's compressed bitmap resources inflate to. Only reads; the bytes stay with their owner.
class CBitmapFile
{
public:
    explicit CBitmapFile(std::span<const uint8_t> bytes) noexcept;

    // True when the file is an uncompressed bitmap of this bit count and size whose rows all lie
    // inside the bytes; a damaged header or pixel offset can then never lead past the end.
    bool Matches(int32_t bitCount, int32_t width, int32_t height) const noexcept;

    // Row k of the file, counted from the first row stored, which is the bottom row of the picture.
    const uint8_t* FileRow(int32_t k) const noexcept
    {
        return m_bytes.data() + m_pixelOffset + k * m_rowStride;
    }

private:
    std::span<const uint8_t> m_bytes;
    bool m_headerValid = false;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_bitCount = 0;
    int32_t m_compression = -1;
    uint32_t m_pixelOffset = 0;
    int32_t m_rowStride = 0;
};
