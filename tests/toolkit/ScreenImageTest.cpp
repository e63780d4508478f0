/*
 * Draws a CGraphicScreenImage through a QPainter onto a QImage and compares the result pixel by
 * pixel. Target supplies a surface in a marker colour and Checker a pattern in which side-by-side
 * pixels differ, so a block shifted by one pixel or drawn too large shows up. The 8-bit tests also
 * look at the palette indices kept by the image, which are filled in by CopyToDC and not by
 * FillRect.
 */
#include "toolkit/CGraphicScreenImage.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace
{
// Width and height are logical. The image gets ratio times as many device pixels, while the
// painter goes on using logical coordinates: 4 by 3 at ratio 2 is 8 by 6 pixels.
QImage Target(int width, int height, qreal ratio = 1.0)
{
    QImage target(static_cast<int>(width * ratio), static_cast<int>(height * ratio), QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    target.setDevicePixelRatio(ratio);
    return target;
}

// GraphicColour keeps red in its low byte and QRgb keeps blue there, so the two cannot be compared
// directly.
QRgb Rgb(GraphicColour colour)
{
    return qRgb(ColourRed(colour), ColourGreen(colour), ColourBlue(colour));
}

void Checker(CGraphicImage& image)
{
    for (int32_t y = 0; y < image.Height(); ++y)
    {
        for (int32_t x = 0; x < image.Width(); ++x)
        {
            image.FillRect(x, y, 1, 1, (x + y) % 2 == 0 ? MakeColour(250, 10, 20) : MakeColour(5, 200, 90));
        }
    }
}
} // namespace

TEST(ScreenImage, CopyShowsTheBlockAtTheDestination)
{
    CGraphicScreenImage image(5, 4, 24);
    Checker(image);
    QImage target = Target(8, 8);
    {
        // The painter must end before the pixels are read, hence the inner block.
        QPainter painter(&target);
        // The arguments are the destination (4, 3), the source (1, 1) and the size 3 by 2, so
        // target pixel (4, 3) shows image pixel (4 - 3, 3 - 2) = (1, 1).
        image.CopyToDC(painter, 4, 3, 1, 1, 3, 2);
    }
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const bool inBlock = x >= 4 && x < 7 && y >= 3 && y < 5;
            const QRgb expected = inBlock ? Rgb(image.GetPixel(x - 3, y - 2)) : qRgb(1, 2, 3);
            EXPECT_EQ(target.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ScreenImage, HighDensityScreenShowsEachPixelAsACrispSquare)
{
    CGraphicScreenImage image(4, 3, 24);
    Checker(image);
    QImage target = Target(4, 3, 2.0);
    {
        QPainter painter(&target);
        image.CopyToDC(painter, 0, 0, 0, 0, 4, 3);
    }
    for (int y = 0; y < 6; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            // Device pixels 0 and 1 both come from image pixel 0, with no blending at the edges.
            EXPECT_EQ(target.pixel(x, y), Rgb(image.GetPixel(x / 2, y / 2))) << x << "," << y;
        }
    }
}

TEST(ScreenImage, PaletteDisplayShowsTheNearestCubeColour)
{
    CGraphicScreenImage image(4, 4, 8);
    ASSERT_TRUE(image.UsesPalette());
    image.FillRect(0, 0, 4, 4, MakeColour(153, 102, 51));
    QImage target = Target(4, 4);
    {
        QPainter painter(&target);
        image.CopyToDC(painter, 0, 0, 0, 0, 4, 4);
    }
    EXPECT_EQ(image.PaletteIndexAt(2, 2), 177);
    // Index 177 stands for 168/108/72, so the screen shows that and not the colour painted.
    EXPECT_EQ(target.pixel(2, 2), qRgb(168, 108, 72));
}

TEST(ScreenImage, PaletteConversionCoversTheBlockOrOnceTheWholeImage)
{
    CGraphicScreenImage image(4, 4, 8);
    image.FillRect(0, 0, 4, 4, 0xFFFFFF);
    QImage target = Target(4, 4);
    QPainter painter(&target);

    // A small block is converted alone, so the rest is converted afresh by a later large copy.
    image.CopyToDC(painter, 0, 0, 0, 0, 1, 1);
    // Painted after the first conversion, yet it must still appear in the next copy as index 255,
    // black.
    image.FillRect(3, 3, 1, 1, 0);
    image.CopyToDC(painter, 0, 0, 0, 0, 4, 4);
    EXPECT_EQ(image.PaletteIndexAt(3, 3), 255);
    EXPECT_EQ(target.pixel(3, 3), qRgb(0, 0, 0));

    // After a whole-image conversion the image counts as converted: it is drawn once per paint.
    image.FillRect(3, 3, 1, 1, 0xFFFFFF);
    image.CopyToDC(painter, 0, 0, 0, 0, 4, 4);
    // The white just painted would be index 0. The old 255 shows that the second large copy
    // converted nothing.
    EXPECT_EQ(image.PaletteIndexAt(3, 3), 255);
}
