/*
 * Decodes a stored palette record and maps image pixels to palette indices. The two are
 * independent: ConvertBlock uses only the cube formula of IndexOf and does not consult the loaded
 * entries.
 */
#include "toolkit/CGraphicPalette.h"

#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicResource.h"

std::optional<CGraphicPalette> CGraphicPalette::FromResource(std::string_view name)
{
    if (!CGraphicResource::Exists(name, ResourceType::Palette))
    {
        return std::nullopt;
    }
    CGraphicResource resource;
    resource.Open(name, ResourceType::Palette);
    return FromBytes(resource.Bytes());
}

std::optional<CGraphicPalette> CGraphicPalette::FromBytes(std::span<const uint8_t> bytes)
{
    // The header and table take 4 + 1024 = 1028 bytes; checking first keeps all the reads below in
    // bounds, and extra bytes are ignored.
    if (bytes.size() < 4 + 256 * 4)
    {
        return std::nullopt;
    }
    const int32_t version = bytes[0] | (bytes[1] << 8);
    const int32_t count = bytes[2] | (bytes[3] << 8);
    if (version != 0x300 || count != 256)
    {
        return std::nullopt;
    }
    CGraphicPalette palette;
    for (std::size_t i = 0; i < 256; ++i)
    {
        const uint8_t* entry = bytes.data() + 4 + i * 4;
        palette.m_entries[i] = MakeColour(entry[0], entry[1], entry[2]);
    }
    return palette;
}

void CGraphicPalette::ConvertBlock(const CGraphicImage& image, int32_t x, int32_t y, int32_t w, int32_t h,
                                   uint8_t* indices, int32_t indexStride) noexcept
{
    for (int32_t row = y; row < y + h; ++row)
    {
        const uint8_t* p = image.PixelAddress(x, row);
        uint8_t* out = indices + row * indexStride + x;
        for (int32_t i = 0; i < w; ++i, p += 3)
        {
            // Blue 100, green 0, red 200 fall on levels 3, 0 and 3, giving 255 - (96 + 0 + 3) =
            // 156.
            out[i] = IndexOf(p[0], p[1], p[2]);
        }
    }
}
