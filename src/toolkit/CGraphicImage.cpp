/*
 * Fills a 24-bit image from packed or compressed resources and draws blocks, rectangles, pixels
 * and lines into it with integer blending. Drawing coordinates are relative to the top of the
 * origin stack; the origin is added once, and the result is cut against the top of the clip stack,
 * which holds absolute pixels. Blit reads through the source's origin and writes through the
 * destination's origin and clip. Both stacks start with a base entry that the pops leave in place,
 * so back() needs no check. Callers must pair each push with its pop.
 */
#include "toolkit/CGraphicImage.h"

#include "toolkit/CBitmapFile.h"
#include "toolkit/CGraphicResource.h"
#include "toolkit/CResourceException.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace
{
// The weight runs to 256, not 255, so that 256 gives value exactly and 0 leaves old. Value 200
// over 100 at alpha 64 gives (12800 + 19200) >> 8 = 125. Outside 0 to 256 the result may not fit a
// byte.
inline uint8_t BlendChannel(int32_t value, int32_t old, int32_t alpha) noexcept
{
    return static_cast<uint8_t>((alpha * value + (256 - alpha) * old) >> 8);
}
} // namespace

// The stride rounds each row up to a multiple of four bytes: width 5 needs 15 and gets 16.
// m_pixels is sized from m_stride, so m_stride must stay declared before it.
CGraphicImage::CGraphicImage(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_stride((width * 3 + 3) & ~3),
      m_pixels(static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(height))
{
    assert(width >= 0 && height >= 0);
    m_origins.push_back({0, 0});
    m_clips.push_back({0, 0, width, height});
}

bool CGraphicImage::LoadPacked(const uint8_t* bytes, std::size_t size) noexcept
{
    const std::size_t rowBytes = static_cast<std::size_t>(m_width) * 3;
    // Checked before the first write, so short data leaves the pixels untouched. Surplus bytes are
    // ignored.
    if (size < rowBytes * static_cast<std::size_t>(m_height))
    {
        return false;
    }
    for (int32_t y = 0; y < m_height; ++y)
    {
        // The packed rows have no padding while the image's rows may have, so both row starts are
        // worked out anew for each row. The inner loop swaps red and blue.
        const uint8_t* src = bytes + rowBytes * y;
        uint8_t* dst = PixelAddress(0, y);
        for (int32_t x = 0; x < m_width; ++x, src += 3, dst += 3)
        {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
    return true;
}

// The packed form wins over the compressed bitmap. A resource that cannot be read ends in the
// catch and returns false.
bool CGraphicImage::Load(std::string_view name)
{
    try
    {
        CGraphicResource packed;
        if (packed.OpenPacked(name))
            return LoadPacked(packed.Bytes().data(), packed.Bytes().size());
        if (CGraphicResource::Exists(name, ResourceType::BitmapCompressed))
        {
            CGraphicResource resource;
            resource.OpenCompressed(name, ResourceType::BitmapCompressed);
            const CBitmapFile bitmap(resource.Bytes());
            // The rows below are copied at this image's width without conversion, so size and
            // depth must agree first.
            if (!bitmap.Matches(24, m_width, m_height))
            {
                return false;
            }
            for (int32_t k = 0; k < m_height; ++k)
            {
                // Bitmap file rows run from the bottom up: at height 4, file rows 0 to 3 land on
                // rows 3 to 0.
                std::memcpy(PixelAddress(0, m_height - 1 - k), bitmap.FileRow(k),
                            static_cast<std::size_t>(m_width) * 3);
            }
            return true;
        }
    }
    catch (const CResourceException&)
    {
        return false;
    }
    // Neither resource was found: this counts as success and the pixels stay as they were.
    return true;
}

// Turns a relative block into an absolute one cut to the clip. Cutting the left or top edge moves
// the source start equally, so the remaining pixels keep their place. With a clip of x 10, width
// 20, a block at x 4, width 30, sx 0 becomes x 10, width 20, sx 6.
bool CGraphicImage::PlaceBlock(Block& block) const noexcept
{
    const Point& origin = m_origins.back();
    const Rect& clip = m_clips.back();
    block.x += origin.x;
    block.y += origin.y;
    if (block.x < clip.x)
    {
        block.sx += clip.x - block.x;
        block.width -= clip.x - block.x;
        block.x = clip.x;
    }
    if (block.x + block.width > clip.x + clip.width)
    {
        block.width = clip.x + clip.width - block.x;
    }
    if (block.y < clip.y)
    {
        block.sy += clip.y - block.y;
        block.height -= clip.y - block.y;
        block.y = clip.y;
    }
    if (block.y + block.height > clip.y + clip.height)
    {
        block.height = clip.y + clip.height - block.y;
    }
    // A block outside the clip ends with a zero or negative size, so callers must stop on false.
    return block.width > 0 && block.height > 0;
}

// The arguments come back absolute even when the result is false; passing them through again would
// add the origin twice.
bool CGraphicImage::ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const noexcept
{
    Block block{x, y, 0, 0, w, h};
    const bool visible = PlaceBlock(block);
    x = block.x;
    y = block.y;
    w = block.width;
    h = block.height;
    return visible;
}

void CGraphicImage::Blit(CGraphicImage& destination, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                         int32_t w, int32_t h) const noexcept
{
    const Point& sourceOrigin = m_origins.back();
    Block block{dx, dy, sx + sourceOrigin.x, sy + sourceOrigin.y, w, h};
    if (!destination.PlaceBlock(block))
    {
        return;
    }
    // Only the part left after clipping must lie inside the source; the source's own clip plays no
    // part.
    assert(block.sx >= 0 && block.sy >= 0 && block.sx + block.width <= m_width &&
           block.sy + block.height <= m_height && "blit from outside the source image");
    const std::size_t rowBytes = static_cast<std::size_t>(block.width) * 3;
    // A blit within one image may overlap itself; copying rows in the direction of the move keeps
    // every source row intact until it has been read.
    const bool upwards = &destination == this && block.y > block.sy;
    for (int32_t i = 0; i < block.height; ++i)
    {
        const int32_t row = upwards ? block.height - 1 - i : i;
        // memmove, because a sideways move within one image overlaps inside the same row.
        std::memmove(destination.PixelAddress(block.x, block.y + row), PixelAddress(block.sx, block.sy + row),
                     rowBytes);
    }
}

void CGraphicImage::FillRect(int32_t x, int32_t y, int32_t w, int32_t h, GraphicColour colour) noexcept
{
    if (!ClipRect(x, y, w, h))
    {
        return;
    }
    const uint8_t b = ColourBlue(colour);
    const uint8_t g = ColourGreen(colour);
    const uint8_t r = ColourRed(colour);
    for (int32_t row = 0; row < h; ++row)
    {
        uint8_t* p = PixelAddress(x, y + row);
        for (int32_t i = 0; i < w; ++i, p += 3)
        {
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    }
}

// Alpha is a weight out of 256: 128 mixes evenly and 256 gives the same pixels as FillRect.
void CGraphicImage::BlendRect(int32_t x, int32_t y, int32_t w, int32_t h, GraphicColour colour,
                              int32_t alpha) noexcept
{
    if (!ClipRect(x, y, w, h))
    {
        return;
    }
    const int32_t b = ColourBlue(colour);
    const int32_t g = ColourGreen(colour);
    const int32_t r = ColourRed(colour);
    for (int32_t row = 0; row < h; ++row)
    {
        uint8_t* p = PixelAddress(x, y + row);
        for (int32_t i = 0; i < w; ++i, p += 3)
        {
            p[0] = BlendChannel(b, p[0], alpha);
            p[1] = BlendChannel(g, p[1], alpha);
            p[2] = BlendChannel(r, p[2], alpha);
        }
    }
}

// Takes absolute coordinates, for callers that have already added the origin. Clips lie within the
// image, so passing the clip test also keeps the address inside the pixels.
void CGraphicImage::BlendPixelAt(int32_t x, int32_t y, GraphicColour colour, int32_t alpha) noexcept
{
    const Rect& clip = m_clips.back();
    if (x < clip.x || y < clip.y || x >= clip.x + clip.width || y >= clip.y + clip.height)
    {
        return;
    }
    uint8_t* p = PixelAddress(x, y);
    p[0] = BlendChannel(ColourBlue(colour), p[0], alpha);
    p[1] = BlendChannel(ColourGreen(colour), p[1], alpha);
    p[2] = BlendChannel(ColourRed(colour), p[2], alpha);
}

void CGraphicImage::BlendPixel(int32_t x, int32_t y, GraphicColour colour, int32_t alpha) noexcept
{
    const Point& origin = m_origins.back();
    BlendPixelAt(x + origin.x, y + origin.y, colour, alpha);
}

// Reading uses the origin but ignores the clip; only the image's bounds count.
GraphicColour CGraphicImage::GetPixel(int32_t x, int32_t y) const noexcept
{
    const Point& origin = m_origins.back();
    x += origin.x;
    y += origin.y;
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
    {
        return 0;
    }
    const uint8_t* p = PixelAddress(x, y);
    return MakeColour(p[2], p[1], p[0]);
}

// Steps along the longer axis, both ends included, and splits alpha between the two pixels nearest
// the line at each step.
void CGraphicImage::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, GraphicColour colour,
                             int32_t alpha) noexcept
{
    // A single point would otherwise reach the steep branch and divide by a dy of zero. BlendPixel
    // adds the origin itself, so this comes before the ends are shifted.
    if (x1 == x2 && y1 == y2)
    {
        BlendPixel(x1, y1, colour, alpha);
        return;
    }
    const Point& origin = m_origins.back();
    x1 += origin.x;
    y1 += origin.y;
    x2 += origin.x;
    y2 += origin.y;
    const Rect& clip = m_clips.back();
    const int32_t dx = std::abs(x2 - x1);
    const int32_t dy = std::abs(y2 - y1);

    // Positions are 16.16 fixed point. The fraction is taken as the low 16 bits, consistent with the
    // row being the floor of the position, so that a line entering from above the image splits its
    // weight between two pixels like anywhere else instead of giving the lower pixel a negative one.
    if (dy < dx)
    {
        if (x2 < x1)
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        // A line from (0, 0) to (4, 1) has slope 16384. At x = 1 and alpha 256, row 0 gets 192 and
        // row 1 gets 64.
        const int32_t slope = static_cast<int32_t>((static_cast<int64_t>(y2 - y1) * 65536) / dx);
        int64_t position = static_cast<int64_t>(y1) * 65536;
        int32_t x = x1;
        if (x < clip.x)
        {
            // Advances the position by the skipped columns at once, so clipping does not shift the
            // line. Rows outside the clip are dropped later by BlendPixelAt.
            position += static_cast<int64_t>(slope) * (clip.x - x);
            x = clip.x;
        }
        const int32_t last = std::min(x2, clip.x + clip.width - 1);
        for (; x <= last; ++x, position += slope)
        {
            const int32_t row = static_cast<int32_t>(position >> 16);
            const int32_t weight = static_cast<int32_t>(((65536 - (position & 0xFFFF)) * alpha) >> 16);
            BlendPixelAt(x, row, colour, weight);
            // Taking the remainder makes both weights add up to exactly alpha, whatever the shift
            // cut off.
            BlendPixelAt(x, row + 1, colour, alpha - weight);
        }
    }
    else
    {
        // Exact diagonals come here too: their slope is 65536 either way, so the fraction stays 0
        // and the second pixel gets no weight.
        if (y2 < y1)
        {
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int32_t slope = static_cast<int32_t>((static_cast<int64_t>(x2 - x1) * 65536) / dy);
        int64_t position = static_cast<int64_t>(x1) * 65536;
        int32_t y = y1;
        if (y < clip.y)
        {
            position += static_cast<int64_t>(slope) * (clip.y - y);
            y = clip.y;
        }
        const int32_t last = std::min(y2, clip.y + clip.height - 1);
        for (; y <= last; ++y, position += slope)
        {
            const int32_t column = static_cast<int32_t>(position >> 16);
            const int32_t weight = static_cast<int32_t>(((65536 - (position & 0xFFFF)) * alpha) >> 16);
            BlendPixelAt(column, y, colour, weight);
            BlendPixelAt(column + 1, y, colour, alpha - weight);
        }
    }
}

// The new clip is the overlap with the current one, so nested clips can only shrink. It is stored
// absolute, and later origin changes do not move it.
void CGraphicImage::PushClip(int32_t x, int32_t y, int32_t w, int32_t h)
{
    ClipRect(x, y, w, h);
    // An empty intersection is kept as it is: it makes every drawing call a no-op until popped.
    m_clips.push_back({x, y, std::max(w, 0), std::max(h, 0)});
}

void CGraphicImage::PopClip() noexcept
{
    assert(m_clips.size() > 1 && "popping the image's own clip rectangle");
    if (m_clips.size() > 1)
    {
        m_clips.pop_back();
    }
}

// Offsets add up: pushing (10, 5) and then (3, 2) on a fresh image gives (13, 7).
void CGraphicImage::PushOrigin(int32_t dx, int32_t dy)
{
    const Point& origin = m_origins.back();
    m_origins.push_back({origin.x + dx, origin.y + dy});
}

void CGraphicImage::PopOrigin() noexcept
{
    assert(m_origins.size() > 1 && "popping the image's own origin");
    if (m_origins.size() > 1)
    {
        m_origins.pop_back();
    }
}
