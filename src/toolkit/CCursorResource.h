#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// A cursor of the program's resources: "BXCR", width, height, hot spot x and y (16-bit
// little-endian), then width x height pixels top row first, each R, G, B and straight alpha.
class CCursorResource
{
public:
    CCursorResource() = default;

    // Reads the cursor resource of that name (e.g. "106"); false when there is none or it is not
    // a whole cursor, and then the object is left as it was.
    bool Load(std::string_view name);

    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    int32_t HotSpotX() const noexcept { return m_hotSpotX; }
    int32_t HotSpotY() const noexcept { return m_hotSpotY; }
    // Width * Height * 4 bytes: R, G, B, A per pixel, rows top first.
    const std::vector<uint8_t>& Pixels() const noexcept { return m_pixels; }

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_hotSpotX = 0;
    int32_t m_hotSpotY = 0;
    std::vector<uint8_t> m_pixels;
};
