/*
 * Holds a picture as four bytes per pixel, opacity, blue, green and red, and blends it onto a
 * canvas of three bytes per pixel. The constructor sets the size, and Load fills the pixels either
 * from one packed resource or from a colour plane and an alpha plane that must match that size.
 * Draw and DrawInverse share one blending loop. Turning, mirroring and filling change the stored
 * pixels themselves, so later draws show the result.
 */
#include "toolkit/CGraphicAlphaImage.h"

#include "toolkit/CBitmapFile.h"
#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicResource.h"
#include "toolkit/CResourceException.h"

#include <algorithm>
#include <cassert>

// The pixels start as zeros, which is opacity 0, so Draw leaves the canvas unchanged until
// something is loaded or filled in.
CGraphicAlphaImage::CGraphicAlphaImage(int32_t width, int32_t height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
{
    assert(width >= 0 && height >= 0);
}

bool CGraphicAlphaImage::LoadPacked(const uint8_t* bytes, std::size_t size) noexcept
{
    const std::size_t count = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    // Too few bytes refuse the load before any pixel changes; bytes beyond the last pixel are
    // ignored.
    if (size < count * 4)
    {
        return false;
    }
    uint8_t* dst = m_pixels.data();
    for (std::size_t i = 0; i < count; ++i, bytes += 4, dst += 4)
    {
        // The source order is red, green, blue, transparency, so the four bytes are reversed and
        // transparency becomes opacity: 0 turns into 255.
        dst[0] = static_cast<uint8_t>(255 - bytes[3]);
        dst[1] = bytes[2];
        dst[2] = bytes[1];
        dst[3] = bytes[0];
    }
    return true;
}

bool CGraphicAlphaImage::LoadPlanes(std::string_view name)
{
    CGraphicResource colourResource;
    colourResource.OpenCompressed(name, ResourceType::ColourPlaneCompressed);
    // The bitmap is only a view of the resource's bytes, so colourResource has to outlive
    // colourPlane.
    const CBitmapFile colourPlane(colourResource.Bytes());
    if (!colourPlane.Matches(24, m_width, m_height))
    {
        return false;
    }
    CGraphicResource alphaResource;
    alphaResource.OpenCompressed(name, ResourceType::AlphaPlaneCompressed);
    const CBitmapFile alphaPlane(alphaResource.Bytes());
    // Both planes are checked before any pixel is written, so a refused load leaves the whole image
    // as it was rather than new colours under old opacities.
    if (!alphaPlane.Matches(8, m_width, m_height))
    {
        return false;
    }
    for (int32_t k = 0; k < m_height; ++k)
    {
        const uint8_t* colour = colourPlane.FileRow(k);
        const uint8_t* transparency = alphaPlane.FileRow(k);
        // File rows run bottom-up, so row 0 of both planes goes to the last row of the image.
        uint8_t* dst = PixelAddress(0, m_height - 1 - k);
        for (int32_t x = 0; x < m_width; ++x, colour += 3, dst += 4)
        {
            const int32_t a = 255 - transparency[x];
            dst[0] = static_cast<uint8_t>(a);
            for (int32_t c = 0; c < 3; ++c)
            {
                int32_t value = colour[c];
                // At opacity 128 a stored 191 gives (191 + 128 - 255) * 255 / 128 = 127. At
                // opacity 0 the division is impossible, and the stored colour is kept.
                if (a != 0)
                {
                    // The colour plane was composited over white; this takes the white back out.
                    // Planes darker than their opacity allows would go negative and are held at 0.
                    value = std::max(((value + a - 255) * 255) / a, 0);
                }
                dst[1 + c] = static_cast<uint8_t>(value);
            }
        }
    }
    return true;
}

// The packed form is tried first, and the planes are used only when both exist. A
// CResourceException on the way is reported as false rather than passed on.
bool CGraphicAlphaImage::Load(std::string_view name)
{
    try
    {
        CGraphicResource packed;
        if (packed.OpenPacked(name))
            return LoadPacked(packed.Bytes().data(), packed.Bytes().size());
        if (CGraphicResource::Exists(name, ResourceType::ColourPlaneCompressed) &&
            CGraphicResource::Exists(name, ResourceType::AlphaPlaneCompressed))
        {
            return LoadPlanes(name);
        }
    }
    catch (const CResourceException&)
    {
        return false;
    }
    return true;
}

template <bool Inverse>
void CGraphicAlphaImage::DrawBlended(CGraphicImage& canvas, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                     int32_t w, int32_t h) const noexcept
{
    CGraphicImage::Block block{dx, dy, sx, sy, w, h};
    if (!canvas.PlaceBlock(block))
    {
        return;
    }
    assert(block.sx >= 0 && block.sy >= 0 && block.sx + block.width <= m_width &&
           block.sy + block.height <= m_height && "drawing from outside the alpha image");
    for (int32_t row = 0; row < block.height; ++row)
    {
        const uint8_t* src = PixelAddress(block.sx, block.sy + row);
        uint8_t* dst = canvas.PixelAddress(block.x, block.y + row);
        for (int32_t i = 0; i < block.width; ++i, src += 4, dst += 3)
        {
            // The inverse draw swaps the weights: the image shows where it is transparent.
            const int32_t a = Inverse ? 256 - src[0] : src[0];
            // The weights add up to 256, which the shift by 8 divides out. Opacity 255 in a plain
            // draw therefore keeps a trace of the canvas: 200 over 100 gives (255 * 200 + 1 * 100)
            // >> 8 = 199. In an inverse draw, opacity 0 gives weight 256 and copies the colour
            // exactly.
            const int32_t rest = 256 - a;
            dst[0] = static_cast<uint8_t>((a * src[1] + rest * dst[0]) >> 8);
            dst[1] = static_cast<uint8_t>((a * src[2] + rest * dst[1]) >> 8);
            dst[2] = static_cast<uint8_t>((a * src[3] + rest * dst[2]) >> 8);
        }
    }
}

void CGraphicAlphaImage::Draw(CGraphicImage& canvas, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                              int32_t w, int32_t h) const noexcept
{
    DrawBlended<false>(canvas, dx, dy, sx, sy, w, h);
}

void CGraphicAlphaImage::DrawInverse(CGraphicImage& canvas, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                     int32_t w, int32_t h) const noexcept
{
    DrawBlended<true>(canvas, dx, dy, sx, sy, w, h);
}

void CGraphicAlphaImage::CopyFrom(const CGraphicAlphaImage& other)
{
    m_width = other.m_width;
    m_height = other.m_height;
    m_pixels = other.m_pixels;
}

void CGraphicAlphaImage::Transpose()
{
    // A second buffer is used because writing in place would overwrite pixels not yet read. In a 3
    // x 2 image, pixel (2, 1) goes to position 2 * 2 + 1 = 5, the last of six.
    std::vector<uint8_t> turned(m_pixels.size());
    for (int32_t y = 0; y < m_height; ++y)
    {
        for (int32_t x = 0; x < m_width; ++x)
        {
            // (x, y) of this image is (y, x) of the turned one, whose rows are m_height pixels long.
            std::copy_n(PixelAddress(x, y), 4,
                        turned.data() + (static_cast<std::size_t>(x) * m_height + y) * 4);
        }
    }
    m_pixels = std::move(turned);
    std::swap(m_width, m_height);
}

void CGraphicAlphaImage::MirrorHorizontally() noexcept
{
    for (int32_t y = 0; y < m_height; ++y)
    {
        // The two ends move towards each other: at width 5, columns 0 and 4 and then 1 and 3 are
        // swapped, and column 2 stays.
        for (int32_t left = 0, right = m_width - 1; left < right; ++left, --right)
        {
            std::swap_ranges(PixelAddress(left, y), PixelAddress(left, y) + 4, PixelAddress(right, y));
        }
    }
}

void CGraphicAlphaImage::MirrorVertically() noexcept
{
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 4;
    for (int32_t top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom)
    {
        // Swapping a whole row at once relies on its pixels lying side by side in memory.
        std::swap_ranges(PixelAddress(0, top), PixelAddress(0, top) + rowBytes, PixelAddress(0, bottom));
    }
}

void CGraphicAlphaImage::Fill(uint8_t opacity, GraphicColour colour) noexcept
{
    // The byte order is the one the loaders store, so a filled image blends like a loaded one.
    const uint8_t pixel[4] = {opacity, ColourBlue(colour), ColourGreen(colour), ColourRed(colour)};
    for (std::size_t i = 0; i < m_pixels.size(); i += 4)
    {
        std::copy_n(pixel, 4, m_pixels.data() + i);
    }
}
