/*
 * Loads the ten images of a bar from a descriptor resource and draws them along either axis. The
 * constructor reads and checks the descriptor, sizes the images from its measures, then fills them
 * through LoadTurned or MirrorOrLoad. Turning happens once at load time, so DrawAlong only has to
 * swap the coordinates. A bad descriptor throws before any image is loaded.
 */
#include "toolkit/CScrollSkin.h"

#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicResource.h"
#include "toolkit/CResourceException.h"

#include <algorithm>
#include <string>

namespace
{
// Measures beyond this are no skin but damaged data; a tile length of 0 would never end a row of tiles.
constexpr int32_t kLargestMeasure = 1024;

int32_t ReadInt32(std::span<const uint8_t> bytes, std::size_t offset)
{
    // Puts the value together from its lowest byte up, whatever the alignment or byte order of the
    // machine. The bytes are widened to unsigned first, so shifting the top one by 24 cannot
    // overflow a signed int. The caller checks the size.
    return static_cast<int32_t>(
        static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
        (static_cast<uint32_t>(bytes[offset + 2]) << 16) | (static_cast<uint32_t>(bytes[offset + 3]) << 24));
}

// A name field is 20 bytes ended by a NUL; a field that fills all 20 is taken whole.
std::string ReadName(std::span<const uint8_t> bytes, std::size_t offset)
{
    std::string name;
    for (std::size_t i = 0; i < 20 && bytes[offset + i] != 0; ++i)
    {
        name.push_back(static_cast<char>(bytes[offset + i]));
    }
    return name;
}

struct Descriptor
{
    int32_t thickness;
    int32_t arrowLength;
    int32_t tileLength;
    std::string names[10];
};

Descriptor ReadDescriptor(std::string_view name)
{
    CGraphicResource resource;
    resource.Open(name, ResourceType::Data);
    const std::span<const uint8_t> bytes = resource.Bytes();
    // One size check covers every read below: the measures lie at 4, 8 and 12, and the names fill
    // 10 fields of 20 bytes from 16, ending at 16 + 200 = 216.
    if (bytes.size() < CScrollSkin::kDescriptorSize)
    {
        throw CResourceException("The scheme descriptor \"" + std::string(name) + "\" is cut short.");
    }
    Descriptor d;
    d.thickness = ReadInt32(bytes, 4);
    d.arrowLength = ReadInt32(bytes, 8);
    d.tileLength = ReadInt32(bytes, 12);
    for (int32_t measure : {d.thickness, d.arrowLength, d.tileLength})
    {
        if (measure < 1 || measure > kLargestMeasure)
        {
            throw CResourceException("The scheme descriptor \"" + std::string(name) + "\" is damaged.");
        }
    }
    for (std::size_t i = 0; i < 10; ++i)
    {
        d.names[i] = ReadName(bytes, 16 + 20 * i);
    }
    return d;
}
} // namespace

CScrollSkin::CScrollSkin(std::string_view descriptorName, Axis axis)
    : m_axis(axis), m_backNormal(0, 0), m_backPressed(0, 0), m_backOver(0, 0), m_forwardNormal(0, 0),
      m_forwardPressed(0, 0), m_forwardOver(0, 0), m_thumbLead(0, 0), m_thumbTrail(0, 0), m_thumbMiddle(0, 0),
      m_track(0, 0)
{
    // The images start as 0 x 0 because their real sizes are known only once the descriptor has
    // been read.
    const Descriptor d = ReadDescriptor(descriptorName);
    m_thickness = d.thickness;
    m_arrowLength = d.arrowLength;
    m_tileLength = d.tileLength;

    // Every image is stored for a vertical bar: thickness wide, arrow or tile length high.
    const auto arrow = [&] { return CGraphicAlphaImage(m_thickness, m_arrowLength); };
    const auto tile = [&] { return CGraphicAlphaImage(m_thickness, m_tileLength); };
    m_backNormal = arrow();
    m_backPressed = arrow();
    m_backOver = arrow();
    m_forwardNormal = arrow();
    m_forwardPressed = arrow();
    m_forwardOver = arrow();
    m_thumbLead = tile();
    m_thumbTrail = tile();
    m_thumbMiddle = tile();
    m_track = tile();

    LoadTurned(m_backNormal, d.names[0]);
    LoadTurned(m_backPressed, d.names[1]);
    LoadTurned(m_backOver, d.names[2]);
    // The back images must be loaded by now, since an unnamed forward image is copied from its
    // back counterpart. The same holds for the thumb's trail and lead.
    MirrorOrLoad(m_forwardNormal, d.names[3], m_backNormal);
    MirrorOrLoad(m_forwardPressed, d.names[4], m_backPressed);
    MirrorOrLoad(m_forwardOver, d.names[5], m_backOver);
    LoadTurned(m_thumbLead, d.names[6]);
    MirrorOrLoad(m_thumbTrail, d.names[7], m_thumbLead);
    LoadTurned(m_thumbMiddle, d.names[8]);
    LoadTurned(m_track, d.names[9]);
}

void CScrollSkin::LoadTurned(CGraphicAlphaImage& image, std::string_view name) const
{
    // A missing or unfitting image leaves the cleared pixels: that part of the bar shows nothing.
    image.Load(name);
    if (m_axis == Axis::Horizontal)
    {
        // Swaps the sides: an arrow 16 wide and 20 high becomes 20 wide and 16 high.
        image.Transpose();
    }
}

void CScrollSkin::MirrorOrLoad(CGraphicAlphaImage& image, std::string_view name,
                               const CGraphicAlphaImage& back) const
{
    // A forward image with a name of its own is used as it was drawn, without mirroring.
    if (!name.empty())
    {
        LoadTurned(image, name);
        return;
    }
    // The source has already been turned for the axis, so the copy must not be transposed again.
    // It only needs flipping along the bar, left to right or top to bottom.
    image.CopyFrom(back);
    if (m_axis == Axis::Horizontal)
    {
        image.MirrorHorizontally();
    }
    else
    {
        image.MirrorVertically();
    }
}

void CScrollSkin::DrawAlong(const CGraphicAlphaImage& image, CGraphicImage& canvas, int32_t along,
                            int32_t across, int32_t length) const noexcept
{
    if (length <= 0)
    {
        return;
    }
    if (m_axis == Axis::Horizontal)
    {
        // Cutting the length to the image lets a row of tiles end in a partial one: 10 pixels left
        // of a 16 pixel tile draw its first 10.
        image.Draw(canvas, along, across, 0, 0, std::min(length, image.Width()), image.Height());
    }
    else
    {
        image.Draw(canvas, across, along, 0, 0, image.Width(), std::min(length, image.Height()));
    }
}
