#pragma once

#include "toolkit/CGraphicImage.h"

#include <cstdint>
#include <vector>

class QPainter;

// An off-screen canvas that is finally copied to a window. When the display shows palette indices
// the image also keeps an index buffer, converted from the pixels when a block is copied.
class CGraphicScreenImage : public CGraphicImage
{
public:
    // Asks the display for its colour depth.
    CGraphicScreenImage(int32_t width, int32_t height);
    // For a display of the given depth; 8 means a palette-based display.
    CGraphicScreenImage(int32_t width, int32_t height, int32_t displayBitsPerPixel);

    // Shows the w x h block at (sx, sy) at (dx, dy) of the painter's device. On a screen of two or
    // more device pixels per pixel the block is enlarged by that whole factor, each pixel a crisp
    // square, rather than smoothed.
    void CopyToDC(QPainter& painter, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h);

    bool UsesPalette() const noexcept { return !m_indices.empty(); }
    // The palette index of a pixel as last converted (palette-based displays only).
    uint8_t PaletteIndexAt(int32_t x, int32_t y) const noexcept { return m_indices[y * m_indexStride + x]; }

private:
    void ConvertForCopy(int32_t sx, int32_t sy, int32_t w, int32_t h) noexcept;

    std::vector<uint8_t> m_indices;
    int32_t m_indexStride = 0;
    bool m_convertedWhole = false;
    // 0xAARRGGBB, the form the window system takes for a colour table.
    std::vector<uint32_t> m_colourTable;
};
