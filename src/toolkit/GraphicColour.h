#pragma once

#include <cstdint>

// Colours of the toolkit and the screens are 0x00BBGGRR values, red in the low byte; all bits set
// means "no colour" where a drawing call allows one to be left out.
using GraphicColour = uint32_t;

inline constexpr GraphicColour kNoColour = 0xFFFFFFFFu;

constexpr GraphicColour MakeColour(uint8_t red, uint8_t green, uint8_t blue) noexcept
{
    return static_cast<GraphicColour>(red) | (static_cast<GraphicColour>(green) << 8) |
           (static_cast<GraphicColour>(blue) << 16);
}

constexpr uint8_t ColourRed(GraphicColour colour) noexcept
{
    return static_cast<uint8_t>(colour);
}
constexpr uint8_t ColourGreen(GraphicColour colour) noexcept
{
    return static_cast<uint8_t>(colour >> 8);
}
constexpr uint8_t ColourBlue(GraphicColour colour) noexcept
{
    return static_cast<uint8_t>(colour >> 16);
}
