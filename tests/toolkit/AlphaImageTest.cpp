/*
 * Checks drawing and whole-image changes of an image that keeps an opacity byte beside each
 * pixel's colour. The drawing tests blend it onto a plain canvas and compare single pixels with
 * values worked out by hand. The others number the pixels, change or copy the image and compare
 * pixel by pixel, relying on CopyFrom to set an unchanged image beside a changed one.
 */
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <gtest/gtest.h>

namespace
{
// Writes the bytes straight into the image in the order opacity, blue, green, red, so the drawing
// tests depend on that layout too.
void SetPixel(CGraphicAlphaImage& image, int32_t x, int32_t y, uint8_t opacity, GraphicColour colour)
{
    uint8_t* p = image.PixelAddress(x, y);
    p[0] = opacity;
    p[1] = ColourBlue(colour);
    p[2] = ColourGreen(colour);
    p[3] = ColourRed(colour);
}

// Opacity and colour that tell every pixel of a small image apart.
void Number(CGraphicAlphaImage& image)
{
    for (int32_t y = 0; y < image.Height(); ++y)
    {
        for (int32_t x = 0; x < image.Width(); ++x)
        {
            // Column and row sit in separate halves of the opacity byte while both stay below 16:
            // pixel (3, 1) gets 3 * 16 + 1 = 49.
            SetPixel(image, x, y, static_cast<uint8_t>(x * 16 + y),
                     MakeColour(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 99));
        }
    }
}

bool SamePixel(const CGraphicAlphaImage& a, int32_t ax, int32_t ay, const CGraphicAlphaImage& b, int32_t bx,
               int32_t by)
{
    const uint8_t* p = a.PixelAddress(ax, ay);
    const uint8_t* q = b.PixelAddress(bx, by);
    return p[0] == q[0] && p[1] == q[1] && p[2] == q[2] && p[3] == q[3];
}
} // namespace

TEST(AlphaImage, DrawBlendsByOpacityAndInverseByTransparency)
{
    CGraphicAlphaImage image(3, 1);
    SetPixel(image, 0, 0, 255, MakeColour(255, 0, 200));
    SetPixel(image, 1, 0, 0, MakeColour(255, 255, 255));
    SetPixel(image, 2, 0, 128, MakeColour(200, 100, 0));

    CGraphicImage canvas(3, 1);
    canvas.FillRect(0, 0, 3, 1, MakeColour(0, 255, 100));
    image.Draw(canvas, 0, 0, 0, 0, 3, 1);
    EXPECT_EQ(canvas.GetPixel(0, 0), MakeColour(254, 0, 199)); // 1/256 of the canvas stays
    EXPECT_EQ(canvas.GetPixel(1, 0), MakeColour(0, 255, 100));
    // Opacity 128 weighs both sides equally: green is (128 * 100 + 128 * 255) >> 8 = 177, with the
    // half dropped.
    EXPECT_EQ(canvas.GetPixel(2, 0), MakeColour(100, 177, 50));

    // The first draw changed the canvas, so the inverse needs a fresh background.
    canvas.FillRect(0, 0, 3, 1, MakeColour(0, 255, 100));
    image.DrawInverse(canvas, 0, 0, 0, 0, 3, 1);
    EXPECT_EQ(canvas.GetPixel(0, 0), MakeColour(0, 254, 100)); // (255 * canvas + 1 * image) >> 8
    EXPECT_EQ(canvas.GetPixel(1, 0), MakeColour(255, 255, 255));
    EXPECT_EQ(canvas.GetPixel(2, 0), MakeColour(100, 177, 50));
}

TEST(AlphaImage, DrawGoesThroughTheCanvasOriginAndClip)
{
    CGraphicAlphaImage image(4, 2);
    image.Fill(255, 0xFFFFFF);
    SetPixel(image, 0, 0, 255, 0x0000FF);
    SetPixel(image, 2, 0, 255, 0x00FF00);

    CGraphicImage canvas(8, 4);
    canvas.FillRect(0, 0, 8, 4, 0);
    // The clip counts from the origin pushed before it, so its left edge 2 is canvas column 4.
    canvas.PushOrigin(2, 1);
    canvas.PushClip(2, 0, 6, 3); // image columns 4 to 7
    image.Draw(canvas, 0, 0, 0, 0, 4, 2);
    canvas.PopClip();
    canvas.PopOrigin();

    EXPECT_EQ(canvas.GetPixel(2, 1), 0u); // left of the clip
    EXPECT_EQ(canvas.GetPixel(3, 1), 0u);
    EXPECT_EQ(canvas.GetPixel(4, 1), 0x00FE00u); // source column 2: the shift follows the cut
    EXPECT_EQ(canvas.GetPixel(5, 1), 0xFEFEFEu);
    EXPECT_EQ(canvas.GetPixel(6, 1), 0u); // the block ends at source column 3
    EXPECT_EQ(canvas.GetPixel(4, 2), 0xFEFEFEu);
    // Canvas row 3 is source row 3 - 1 = 2, just past the image's two rows.
    EXPECT_EQ(canvas.GetPixel(4, 3), 0u);
}

TEST(AlphaImage, TransposeExchangesTheAxes)
{
    CGraphicAlphaImage image(3, 2);
    Number(image);
    CGraphicAlphaImage original(3, 2);
    original.CopyFrom(image);
    image.Transpose();
    ASSERT_EQ(image.Width(), 2);
    ASSERT_EQ(image.Height(), 3);
    for (int32_t y = 0; y < 2; ++y)
    {
        for (int32_t x = 0; x < 3; ++x)
        {
            EXPECT_TRUE(SamePixel(image, y, x, original, x, y)) << x << "," << y;
        }
    }
}

TEST(AlphaImage, MirrorsReverseRowsOrColumns)
{
    CGraphicAlphaImage original(3, 3);
    Number(original);

    CGraphicAlphaImage horizontal(1, 1);
    horizontal.CopyFrom(original);
    horizontal.MirrorHorizontally();
    CGraphicAlphaImage vertical(1, 1);
    vertical.CopyFrom(original);
    vertical.MirrorVertically();

    for (int32_t y = 0; y < 3; ++y)
    {
        for (int32_t x = 0; x < 3; ++x)
        {
            // Column 0 must hold what column 2 held, while the middle column stays put.
            EXPECT_TRUE(SamePixel(horizontal, x, y, original, 2 - x, y)) << x << "," << y;
            EXPECT_TRUE(SamePixel(vertical, x, y, original, x, 2 - y)) << x << "," << y;
        }
    }
}

TEST(AlphaImage, CopyFromTakesSizeAndAnIndependentCopy)
{
    CGraphicAlphaImage original(4, 2);
    Number(original);
    CGraphicAlphaImage copy(1, 1);
    copy.CopyFrom(original);
    ASSERT_EQ(copy.Width(), 4);
    ASSERT_EQ(copy.Height(), 2);
    EXPECT_TRUE(SamePixel(copy, 3, 1, original, 3, 1));
    // Opacity there goes from 49 to 1, so storage shared by the two images would still compare
    // equal.
    SetPixel(original, 3, 1, 1, 0);
    EXPECT_FALSE(SamePixel(copy, 3, 1, original, 3, 1));
}
