#pragma once

#include "toolkit/GraphicColour.h"

#include <cstdint>
#include <vector>

class CGraphicAlphaImage;
class CGraphicImage;

// A string rasterised into one bit per pixel (set = ink) and the conversion of that mask into
// coloured, blended text. The bitmap is (text width + 16) pixels wide with the text starting 8
// pixels in; rows are padded to 16 bits, most significant bit leftmost, top row first. Reading a row
// from its second byte up to its last but one therefore skips the left margin and covers the text
// width rounded up to 16.
class CTextMask
{
public:
    // An all-clear mask for a text measured at textWidth x height font pixels.
    CTextMask(int32_t textWidth, int32_t height);

    int32_t TextWidth() const noexcept { return m_textWidth; }
    int32_t Height() const noexcept { return m_height; }
    int32_t BitmapWidth() const noexcept { return m_textWidth + 16; }
    int32_t Stride() const noexcept { return m_stride; }

    // Bitmap coordinates: the text's first column is x = 8.
    void SetInk(int32_t x, int32_t y) noexcept;
    bool Ink(int32_t x, int32_t y) const noexcept;
    uint8_t* Row(int32_t y) noexcept { return m_bits.data() + static_cast<std::size_t>(y) * m_stride; }
    const uint8_t* Row(int32_t y) const noexcept
    {
        return m_bits.data() + static_cast<std::size_t>(y) * m_stride;
    }
    bool HasInk() const noexcept;

    // The text as an alpha image: one pixel per bit, or with supersampling one pixel per 3 x 3 bits
    // with graded opacity. A colour of kNoColour takes the background's colour for the pixels; with
    // both colours given every pixel becomes opaque, the background mixed with the text colour.
    CGraphicAlphaImage ToAlphaImage(bool supersampled, GraphicColour colour, GraphicColour background) const;

    // Blends the text onto the canvas with its top-left corner at (x, y), through the canvas's origin
    // and clip; returns the text width in output pixels. With only a background the text is a stencil
    // through which the canvas shows.
    int32_t Draw(CGraphicImage& canvas, int32_t x, int32_t y, bool supersampled, GraphicColour colour,
                 GraphicColour background) const;

private:
    int32_t m_textWidth;
    int32_t m_height;
    int32_t m_stride;
    std::vector<uint8_t> m_bits;
};
