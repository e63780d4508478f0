/*
 * Copies an off-screen image to a painter, either directly from its 24-bit pixels or through
 * palette indices. A display depth of 8 makes the constructor allocate m_indices and fill
 * m_colourTable, and the non-empty buffer is what selects the palette route afterwards. CopyToDC
 * trims the block, converts it if needed, wraps the memory in a QImage and draws it.
 */
#include "toolkit/CGraphicScreenImage.h"

#include "toolkit/CGraphicPalette.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace
{
int32_t DisplayBitsPerPixel()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->depth() : 24;
}
} // namespace

CGraphicScreenImage::CGraphicScreenImage(int32_t width, int32_t height)
    : CGraphicScreenImage(width, height, DisplayBitsPerPixel())
{
}

CGraphicScreenImage::CGraphicScreenImage(int32_t width, int32_t height, int32_t displayBitsPerPixel)
    : CGraphicImage(width, height)
{
    if (displayBitsPerPixel != 8)
    {
        return;
    }
    // Rows are rounded up to a multiple of 4 bytes: width 10 gives 13 & ~3 = 12.
    m_indexStride = (width + 3) & ~3;
    m_indices.resize(static_cast<std::size_t>(m_indexStride) * static_cast<std::size_t>(height));
    // Without its palette resource the program still shows the cube the indices were chosen from.
    const std::optional<CGraphicPalette> palette = CGraphicPalette::FromResource();
    m_colourTable.resize(256);
    for (int32_t i = 0; i < 256; ++i)
    {
        if (palette)
        {
            const GraphicColour c = palette->Entry(i);
            m_colourTable[i] = qRgb(ColourRed(c), ColourGreen(c), ColourBlue(c));
        }
        else
        {
            // This reverses IndexOf, with red changing fastest: index 37 gives red 168, green 216
            // and blue 216, while 0 gives 252 in each channel and 255 gives black.
            m_colourTable[i] = qRgb(252 - 84 * (i % 4), 252 - 36 * ((i / 4) % 8), 252 - 36 * (i / 32));
        }
    }
}

void CGraphicScreenImage::ConvertForCopy(int32_t sx, int32_t sy, int32_t w, int32_t h) noexcept
{
    if (m_convertedWhole)
    {
        return;
    }
    // Converting a small block costs less than the whole image; a large one converts everything
    // once, so that later copies of the same unchanged image convert nothing.
    if (static_cast<int64_t>(w) * h < static_cast<int64_t>(Width()) * Height() / 2)
    {
        // In a 640 x 480 image the limit is 153600 pixels, so a 200 x 100 block comes here; the
        // flag stays unset and the next copy converts afresh.
        CGraphicPalette::ConvertBlock(*this, sx, sy, w, h, m_indices.data(), m_indexStride);
    }
    else
    {
        CGraphicPalette::ConvertBlock(*this, 0, 0, Width(), Height(), m_indices.data(), m_indexStride);
        m_convertedWhole = true;
    }
}

void CGraphicScreenImage::CopyToDC(QPainter& painter, int32_t dx, int32_t dy, int32_t sx, int32_t sy,
                                   int32_t w, int32_t h)
{
    // The window system cut the block to the image; a block reaching past it shows only its inside.
    if (sx < 0)
    {
        // The destination moves by what is cut: sx = -5 shifts dx right by 5 and narrows w by 5.
        // Both must be done before sx is reset.
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0)
    {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    w = std::min(w, Width() - sx);
    h = std::min(h, Height() - sy);
    // A block wholly outside the image ends with no size and leaves before any pixel address is
    // formed.
    if (w <= 0 || h <= 0)
    {
        return;
    }

    QImage block;
    if (UsesPalette())
    {
        ConvertForCopy(sx, sy, w, h);
        // The QImage borrows the buffer without copying, and the full row stride lets it start in
        // the middle of a row.
        block =
            QImage(m_indices.data() + sy * m_indexStride + sx, w, h, m_indexStride, QImage::Format_Indexed8);
        block.setColorTable(QList<QRgb>(m_colourTable.begin(), m_colourTable.end()));
    }
    else
    {
        block = QImage(PixelAddress(sx, sy), w, h, Stride(), QImage::Format_BGR888);
    }

    const QPaintDevice* device = painter.device();
    // Fractions are dropped, so a ratio of 1.5 gives 1 and 2.5 gives 2.
    const int factor =
        device != nullptr ? std::max(1, static_cast<int>(std::floor(device->devicePixelRatioF()))) : 1;
    if (factor >= 2)
    {
        QImage enlarged = block.scaled(w * factor, h * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // Without this ratio the enlarged image would cover factor times the intended width and
        // height.
        enlarged.setDevicePixelRatio(factor);
        painter.drawImage(QPoint(dx, dy), enlarged);
    }
    else
    {
        painter.drawImage(QPoint(dx, dy), block);
    }
}
