#pragma once

#include "toolkit/GraphicColour.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class CGraphicImage;

// The program's 256-colour palette: a 4 x 8 x 8 colour cube, white at index 0 and black at 255,
// used when the display shows palette indices. Because the palette is a regular cube, matching a
// colour is one formula per pixel, without search or dithering.
class CGraphicPalette
{
public:
    static constexpr const char* kResourceName = "GlobalPalette";

    // Reads a palette record (version 0x300, 256 entries of red, green, blue, flags); empty when the
    // resource is missing or is not such a record.
    static std::optional<CGraphicPalette> FromResource(std::string_view name = kResourceName);
    static std::optional<CGraphicPalette> FromBytes(std::span<const uint8_t> bytes);

    // The nearest cube level in each channel, rounded by adding half a step.
    static constexpr uint8_t IndexOf(uint8_t blue, uint8_t green, uint8_t red) noexcept
    {
        const int32_t bl = (blue + 16 > 255 ? 255 : blue + 16) >> 5;
        const int32_t gl = (green + 16 > 255 ? 255 : green + 16) >> 5;
        const int32_t rl = (red + 32 > 255 ? 255 : red + 32) >> 6;
        return static_cast<uint8_t>(255 - (bl * 32 + gl * 4 + rl));
    }
    static constexpr uint8_t IndexOf(GraphicColour colour) noexcept
    {
        return IndexOf(ColourBlue(colour), ColourGreen(colour), ColourRed(colour));
    }

    // Converts the w x h block at (x, y) of the image (image coordinates) into palette indices,
    // written at the same place of a buffer of one byte per pixel with the given row stride.
    static void ConvertBlock(const CGraphicImage& image, int32_t x, int32_t y, int32_t w, int32_t h,
                             uint8_t* indices, int32_t indexStride) noexcept;

    GraphicColour Entry(int32_t index) const noexcept { return m_entries[static_cast<std::size_t>(index)]; }

private:
    std::array<GraphicColour, 256> m_entries{};
};
