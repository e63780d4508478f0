#pragma once

#include "toolkit/GraphicColour.h"

#include <cstdint>
#include <string_view>
#include <vector>

class CGraphicImage;

// An image with a per-pixel opacity, blended onto a canvas. Each pixel is 4 bytes: opacity
// (0 transparent, 255 opaque), then blue, green, red; rows top first without padding.
class CGraphicAlphaImage
{
public:
    // The pixels are not cleared: the image is loaded or filled by its user.
    CGraphicAlphaImage(int32_t width, int32_t height);

    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }

    // Fills the image from the resource of that name: Raw, then RAW_C, then the pair RGB_BMP_C and
    // A_BMP_C. False when a resource exists but does not fit this image, leaving the pixels as they
    // were; a name with no resource (or only one of the two planes) counts as success.
    bool Load(std::string_view name);

    // Blends the w x h block at (sx, sy) onto the canvas at (dx, dy), through the canvas's origin and
    // clip: each channel becomes (a * source + (256 - a) * canvas) >> 8.
    void Draw(CGraphicImage& canvas, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
              int32_t h) const noexcept;
    // The same with the roles exchanged: the opacity says how much of the canvas shows through.
    void DrawInverse(CGraphicImage& canvas, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                     int32_t h) const noexcept;

    void CopyFrom(const CGraphicAlphaImage& other);
    // The pixel at (x, y) moves to (y, x); width and height are exchanged.
    void Transpose();
    void MirrorHorizontally() noexcept;
    void MirrorVertically() noexcept;

    // Sets every pixel to the opacity and colour.
    void Fill(uint8_t opacity, GraphicColour colour) noexcept;

    uint8_t* PixelAddress(int32_t x, int32_t y) noexcept { return m_pixels.data() + (y * m_width + x) * 4; }
    const uint8_t* PixelAddress(int32_t x, int32_t y) const noexcept
    {
        return m_pixels.data() + (y * m_width + x) * 4;
    }

private:
    template <bool Inverse>
    void DrawBlended(CGraphicImage& canvas, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                     int32_t h) const noexcept;
    bool LoadPacked(const uint8_t* bytes, std::size_t size) noexcept;
    bool LoadPlanes(std::string_view name);

    int32_t m_width;
    int32_t m_height;
    std::vector<uint8_t> m_pixels;
};
