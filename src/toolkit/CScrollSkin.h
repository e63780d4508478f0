#pragma once

#include "toolkit/CGraphicAlphaImage.h"

#include <cstdint>
#include <string_view>

// The artwork of the scrollbars and value controls, named by a scheme descriptor resource: the bar's
// thickness, the length of its arrow keys and of one track or thumb tile, and ten images drawn for a
// vertical bar. For a horizontal bar every image is turned right after loading, so that all drawing
// code works along one axis with the same images.
class CScrollSkin
{
public:
    enum class Axis
    {
        Vertical,
        Horizontal
    };

    // The descriptor is 216 bytes; the name fields start at these offsets, 20 bytes each.
    static constexpr std::size_t kDescriptorSize = 216;

    // Reads the descriptor resource of that name and loads the images. Throws CResourceException
    // when the descriptor is missing, cut short or names measures no bar could be drawn with.
    CScrollSkin(std::string_view descriptorName, Axis axis);

    Axis GetAxis() const noexcept { return m_axis; }
    int32_t Thickness() const noexcept { return m_thickness; }
    int32_t ArrowLength() const noexcept { return m_arrowLength; }
    int32_t TileLength() const noexcept { return m_tileLength; }

    const CGraphicAlphaImage& BackNormal() const noexcept { return m_backNormal; }
    const CGraphicAlphaImage& BackPressed() const noexcept { return m_backPressed; }
    const CGraphicAlphaImage& BackOver() const noexcept { return m_backOver; }
    const CGraphicAlphaImage& ForwardNormal() const noexcept { return m_forwardNormal; }
    const CGraphicAlphaImage& ForwardPressed() const noexcept { return m_forwardPressed; }
    const CGraphicAlphaImage& ForwardOver() const noexcept { return m_forwardOver; }
    const CGraphicAlphaImage& ThumbLead() const noexcept { return m_thumbLead; }
    const CGraphicAlphaImage& ThumbTrail() const noexcept { return m_thumbTrail; }
    const CGraphicAlphaImage& ThumbMiddle() const noexcept { return m_thumbMiddle; }
    const CGraphicAlphaImage& Track() const noexcept { return m_track; }

    // Draws the first `length` pixels along the axis of a tile-sized image with its leading edge at
    // `along`; the other coordinate is `across`. A length of 0 or less draws nothing.
    void DrawAlong(const CGraphicAlphaImage& image, CGraphicImage& canvas, int32_t along, int32_t across,
                   int32_t length) const noexcept;

private:
    void LoadTurned(CGraphicAlphaImage& image, std::string_view name) const;
    void MirrorOrLoad(CGraphicAlphaImage& image, std::string_view name, const CGraphicAlphaImage& back) const;

    Axis m_axis;
    int32_t m_thickness;
    int32_t m_arrowLength;
    int32_t m_tileLength;
    CGraphicAlphaImage m_backNormal;
    CGraphicAlphaImage m_backPressed;
    CGraphicAlphaImage m_backOver;
    CGraphicAlphaImage m_forwardNormal;
    CGraphicAlphaImage m_forwardPressed;
    CGraphicAlphaImage m_forwardOver;
    CGraphicAlphaImage m_thumbLead;
    CGraphicAlphaImage m_thumbTrail;
    CGraphicAlphaImage m_thumbMiddle;
    CGraphicAlphaImage m_track;
};
