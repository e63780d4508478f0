/*
 * Holds text as a mask of one bit per pixel and turns it into an image with alpha to draw on a
 * canvas. SetInk marks the pixels; Draw then has ToAlphaImage convert them, either one to one or
 * by shrinking blocks of 3 x 3 bits to one smoothed pixel. Which of the two colours is given
 * decides whether the glyphs, their surroundings or both are painted.
 */
#include "toolkit/CTextMask.h"

#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <cassert>

namespace
{
// Weights of the three bits of one supersampled pixel, by row within its 3 x 3 block. A fully inked
// block sums to 8 * 28 + 31 = 255, so solid glyph stems stay fully opaque.
constexpr int32_t kOuterRowWeights[3] = {28, 28, 28};
// 255 / 9 leaves a remainder of 3, which the centre bit takes on top of its 28.
constexpr int32_t kMiddleRowWeights[3] = {28, 31, 28};
} // namespace

// Each row has a spare byte on either side of the text and is rounded up to 16 bits. A text width
// of 20 gives (20 + 31) / 16 * 2 = 6 bytes, of which bytes 1 to 4 are converted.
CTextMask::CTextMask(int32_t textWidth, int32_t height)
    : m_textWidth(textWidth), m_height(height), m_stride((textWidth + 16 + 15) / 16 * 2),
      m_bits(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(height), 0)
{
    assert(textWidth >= 0 && height >= 0);
}

void CTextMask::SetInk(int32_t x, int32_t y) noexcept
{
    assert(x >= 0 && x < m_stride * 8 && y >= 0 && y < m_height);
    // The highest bit is the leftmost pixel. x counts the spare byte, so x = 10 sets 0x20 in byte
    // 1 and comes out as pixel 2.
    Row(y)[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
}

bool CTextMask::Ink(int32_t x, int32_t y) const noexcept
{
    return (Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

bool CTextMask::HasInk() const noexcept
{
    for (uint8_t byte : m_bits)
    {
        if (byte != 0)
        {
            return true;
        }
    }
    return false;
}

CGraphicAlphaImage CTextMask::ToAlphaImage(bool supersampled, GraphicColour colour,
                                           GraphicColour background) const
{
    const int32_t roundedWidth = (m_textWidth + 15) / 16 * 16;
    // The extra column and row take up incomplete blocks: 32 pixels give 32 / 3 + 1 = 11 columns,
    // and the last pixel, index 31, falls into column 10.
    const int32_t outWidth = supersampled ? roundedWidth / 3 + 1 : roundedWidth;
    const int32_t outHeight = supersampled ? m_height / 3 + 1 : m_height;
    CGraphicAlphaImage image(outWidth, outHeight);
    image.Fill(0, colour != kNoColour ? colour : background);

    const int32_t lastByte = m_stride - 2;
    for (int32_t r = 0; r < m_height; ++r)
    {
        const uint8_t* row = Row(r);
        if (!supersampled)
        {
            uint8_t* out = image.PixelAddress(0, r);
            for (int32_t b = 1; b <= lastByte; ++b)
            {
                for (int32_t bit = 0; bit < 8; ++bit, out += 4)
                {
                    out[0] = (row[b] & (0x80 >> bit)) != 0 ? 255 : 0;
                }
            }
            continue;
        }
        const int32_t* weights = r % 3 == 1 ? kMiddleRowWeights : kOuterRowWeights;
        uint8_t* outRow = image.PixelAddress(0, r / 3);
        int32_t index = 0;
        for (int32_t b = 1; b <= lastByte; ++b)
        {
            for (int32_t bit = 0; bit < 8; ++bit, ++index)
            {
                if ((row[b] & (0x80 >> bit)) != 0)
                {
                    uint8_t* out = outRow + (index / 3) * 4;
                    // Adds up over three mask rows, so it relies on the alpha starting at 0. A
                    // block's weights total 255, so the byte cannot overflow.
                    out[0] = static_cast<uint8_t>(out[0] + weights[index % 3]);
                }
            }
        }
    }

    // With both colours known, they are blended here and the result is made opaque. Four outer
    // bits give an alpha of 112, so a channel of 200 over 0 becomes 112 * 200 / 255 = 87.
    if (colour != kNoColour && background != kNoColour)
    {
        const int32_t channels[3] = {ColourBlue(colour), ColourGreen(colour), ColourRed(colour)};
        const int32_t backs[3] = {ColourBlue(background), ColourGreen(background), ColourRed(background)};
        for (int32_t y = 0; y < outHeight; ++y)
        {
            uint8_t* p = image.PixelAddress(0, y);
            for (int32_t x = 0; x < outWidth; ++x, p += 4)
            {
                const int32_t a = p[0];
                for (int32_t c = 0; c < 3; ++c)
                {
                    p[1 + c] = static_cast<uint8_t>((a * channels[c] + (255 - a) * backs[c]) / 255);
                }
                p[0] = 255;
            }
        }
    }
    return image;
}

int32_t CTextMask::Draw(CGraphicImage& canvas, int32_t x, int32_t y, bool supersampled, GraphicColour colour,
                        GraphicColour background) const
{
    const int32_t scale = supersampled ? 3 : 1;
    // Returned even when nothing is painted. It comes from the unrounded text width, so the
    // padding columns of the image are not drawn.
    const int32_t width = m_textWidth / scale;
    // With neither a text colour nor a background there is nothing to paint; the stencil mode would
    // otherwise paint the "no colour" value itself, white, around the glyphs.
    if (m_textWidth == 0 || (colour == kNoColour && background == kNoColour))
    {
        return width;
    }
    const CGraphicAlphaImage image = ToAlphaImage(supersampled, colour, background);
    if (colour == kNoColour)
    {
        image.DrawInverse(canvas, x, y, 0, 0, width, m_height / scale);
    }
    else
    {
        image.Draw(canvas, x, y, 0, 0, width, m_height / scale);
    }
    return width;
}
