#pragma once

#include "toolkit/GraphicColour.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The opaque 24-bit image every control and screen draws into: rows top first, each pixel blue,
// green, red, each row padded to 4 bytes. Drawing goes through an origin stack and a clip stack so
// that a part of a screen can draw in its own coordinates and never outside its own rectangle.
class CGraphicImage
{
public:
    struct Point
    {
        int32_t x;
        int32_t y;
    };

    struct Rect
    {
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    };

    // A block to be copied or blended onto this image: destination (x, y), source (sx, sy), size.
    struct Block
    {
        int32_t x;
        int32_t y;
        int32_t sx;
        int32_t sy;
        int32_t width;
        int32_t height;
    };

    // Pushes an origin offset for the life of the guard.
    class ScopedOrigin
    {
    public:
        ScopedOrigin(CGraphicImage& image, int32_t dx, int32_t dy) : m_image(image)
        {
            m_image.PushOrigin(dx, dy);
        }
        ~ScopedOrigin() { m_image.PopOrigin(); }
        ScopedOrigin(const ScopedOrigin&) = delete;
        ScopedOrigin& operator=(const ScopedOrigin&) = delete;

    private:
        CGraphicImage& m_image;
    };

    // Pushes a clip rectangle for the life of the guard.
    class ScopedClip
    {
    public:
        ScopedClip(CGraphicImage& image, int32_t x, int32_t y, int32_t w, int32_t h) : m_image(image)
        {
            m_image.PushClip(x, y, w, h);
        }
        ~ScopedClip() { m_image.PopClip(); }
        ScopedClip(const ScopedClip&) = delete;
        ScopedClip& operator=(const ScopedClip&) = delete;

    private:
        CGraphicImage& m_image;
    };

    // The pixels are not cleared: every user paints the whole image or loads artwork into it.
    CGraphicImage(int32_t width, int32_t height);

    int32_t Width() const noexcept { return m_width; }
    int32_t Height() const noexcept { return m_height; }
    int32_t Stride() const noexcept { return m_stride; }

    // Fills the image from the resource of that name: Raw, then RAW_C, then BMP_C. False when a
    // resource exists but does not fit this image; then the pixels are left as they were. A name
    // with no resource at all leaves the image unchanged and counts as success.
    bool Load(std::string_view name);

    // Copies the w x h block at (sx, sy) of this image, offset by this image's origin, to (dx, dy)
    // of the destination, through the destination's origin and clip.
    void Blit(CGraphicImage& destination, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
              int32_t h) const noexcept;
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, GraphicColour colour) noexcept;
    // alpha 0 to 256; 256 paints the colour itself.
    void BlendRect(int32_t x, int32_t y, int32_t w, int32_t h, GraphicColour colour, int32_t alpha) noexcept;
    void BlendPixel(int32_t x, int32_t y, GraphicColour colour, int32_t alpha) noexcept;
    // 0 for a point outside the image.
    GraphicColour GetPixel(int32_t x, int32_t y) const noexcept;
    // An anti-aliased line between two points, both included.
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, GraphicColour colour,
                  int32_t alpha) noexcept;

    void PushClip(int32_t x, int32_t y, int32_t w, int32_t h);
    void PopClip() noexcept;
    void PushOrigin(int32_t dx, int32_t dy);
    void PopOrigin() noexcept;
    Point Origin() const noexcept { return m_origins.back(); }
    Rect Clip() const noexcept { return m_clips.back(); }

    // Moves a block given in origin coordinates into image coordinates and cuts it to the clip
    // rectangle, shifting the source start by what is cut at the left and top. False when nothing
    // is left to draw.
    bool PlaceBlock(Block& block) const noexcept;

    uint8_t* PixelAddress(int32_t x, int32_t y) noexcept { return m_pixels.data() + y * m_stride + x * 3; }
    const uint8_t* PixelAddress(int32_t x, int32_t y) const noexcept
    {
        return m_pixels.data() + y * m_stride + x * 3;
    }

private:
    // Both take image coordinates, with the origin already added.
    void BlendPixelAt(int32_t x, int32_t y, GraphicColour colour, int32_t alpha) noexcept;
    bool ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) const noexcept;

    bool LoadPacked(const uint8_t* bytes, std::size_t size) noexcept;

    int32_t m_width;
    int32_t m_height;
    int32_t m_stride;
    std::vector<uint8_t> m_pixels;
    std::vector<Point> m_origins;
    std::vector<Rect> m_clips;
};
