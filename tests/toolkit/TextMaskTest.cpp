/*
 * Tests how one-bit text ink becomes opacity and then colour on a canvas. Ink set in a CTextMask
 * passes through ToAlphaImage, either one to one or with 3 by 3 mask pixels gathered into one, and
 * Draw blends the result. Which of the text and background colours is kNoColour decides between
 * ink alone, an opaque block, a stencil and nothing. Several expected values are one less than the
 * colour painted, because a full opacity of 255 is a weight of 255/256 in the blend.
 */
#include "TestColours.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"
#include "toolkit/CTextMask.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

namespace
{
// Inks text pixels given relative to the text's first column (the mask's 8-pixel margin added here).
CTextMask MaskWith(int32_t textWidth, int32_t height, std::initializer_list<std::pair<int32_t, int32_t>> ink)
{
    CTextMask mask(textWidth, height);
    for (const auto& [x, y] : ink)
    {
        mask.SetInk(8 + x, y);
    }
    return mask;
}

// The first byte of an alpha image pixel is its opacity.
int Opacity(const CGraphicAlphaImage& image, int32_t x, int32_t y)
{
    return image.PixelAddress(x, y)[0];
}
} // namespace

TEST(TextMask, PlainConversionReadsPastTheMarginToTheRoundedWidth)
{
    // The measured width of 20 is rounded up to 32, so ink at column 31 still appears in the
    // image.
    CTextMask mask = MaskWith(20, 2, {{0, 0}, {19, 1}, {31, 1}});
    mask.SetInk(7, 0); // in the margin: never read
    const CGraphicAlphaImage image = mask.ToAlphaImage(false, 0, kNoColour);
    ASSERT_EQ(image.Width(), 32);
    ASSERT_EQ(image.Height(), 2);
    EXPECT_EQ(Opacity(image, 0, 0), 255);
    EXPECT_EQ(Opacity(image, 1, 0), 0);
    EXPECT_EQ(Opacity(image, 19, 1), 255);
    EXPECT_EQ(Opacity(image, 31, 1), 255);
    EXPECT_EQ(Opacity(image, 0, 1), 0);
}

TEST(TextMask, SupersampledBlocksWeighTheirBits)
{
    // The centre bit weighs 31 and each of the other eight 28, which adds up to 31 + 8 * 28 = 255.
    // The middle column gives 28 + 31 + 28 = 87.
    const struct
    {
        const char* what;
        std::initializer_list<std::pair<int32_t, int32_t>> ink;
        int opacity;
    } cases[] = {
        {"fully inked block", {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, 255},
        {"centre only", {{1, 1}}, 31},
        {"one corner", {{2, 2}}, 28},
        {"middle row, left", {{0, 1}}, 28},
        {"top row, middle", {{1, 0}}, 28},
        {"middle column", {{1, 0}, {1, 1}, {1, 2}}, 87},
    };
    for (const auto& c : cases)
    {
        // The block of output pixel (1, 1): mask columns 3 to 5, rows 3 to 5.
        CTextMask mask(12, 6);
        for (const auto& [x, y] : c.ink)
        {
            mask.SetInk(8 + 3 + x, 3 + y);
        }
        const CGraphicAlphaImage image = mask.ToAlphaImage(true, 0, kNoColour);
        EXPECT_EQ(Opacity(image, 1, 1), c.opacity) << c.what;
        // The neighbours must stay empty, or the blocks would overlap or start at the wrong column
        // or row.
        EXPECT_EQ(Opacity(image, 0, 1), 0) << c.what;
        EXPECT_EQ(Opacity(image, 2, 1), 0) << c.what;
        EXPECT_EQ(Opacity(image, 1, 0), 0) << c.what;
    }
}

TEST(TextMask, SupersampledWidthIsAThirdAndOnlyThatMuchIsBlended)
{
    // Measured 30 font pixels: read 32 bits per row, 11 output columns, 10 of them drawn.
    CTextMask mask(30, 6);
    for (int32_t y = 0; y < 6; ++y)
    {
        for (int32_t x = 0; x < 32; ++x)
        {
            mask.SetInk(8 + x, y);
        }
    }
    const CGraphicAlphaImage image = mask.ToAlphaImage(true, 0, kNoColour);
    // 32 columns in groups of three need 11 outputs, the last of them covering just columns 30 and
    // 31.
    EXPECT_EQ(image.Width(), 11);
    EXPECT_EQ(image.Height(), 3);
    EXPECT_GT(Opacity(image, 10, 0), 0); // ink there, but outside the drawn block

    CGraphicImage canvas(16, 4);
    canvas.FillRect(0, 0, 16, 4, kWhite);
    // Draw returns the width drawn, 30 / 3 = 10, so the block covers canvas columns 1 to 10 and
    // rows 1 and 2.
    EXPECT_EQ(mask.Draw(canvas, 1, 1, true, 0, kNoColour), 10);
    EXPECT_EQ(canvas.GetPixel(0, 1), kWhite);
    EXPECT_EQ(canvas.GetPixel(1, 1), 0u); // (255 * 0 + 1 * 255) >> 8
    EXPECT_EQ(canvas.GetPixel(10, 2), 0u);
    EXPECT_EQ(canvas.GetPixel(11, 1), kWhite);
    EXPECT_EQ(canvas.GetPixel(5, 3), kWhite); // only 6 / 3 rows are drawn
}

TEST(TextMask, ColourOverTheCanvasTouchesOnlyInk)
{
    const CTextMask mask = MaskWith(16, 1, {{2, 0}});
    CGraphicImage canvas(20, 1);
    canvas.FillRect(0, 0, 20, 1, MakeColour(10, 20, 30));
    EXPECT_EQ(mask.Draw(canvas, 0, 0, false, MakeColour(200, 100, 0), kNoColour), 16);
    // Red is (255 * 200 + 1 * 10) >> 8 = 199 and green (255 * 100 + 1 * 20) >> 8 = 99. Where there
    // is no ink the canvas keeps its exact colour.
    EXPECT_EQ(canvas.GetPixel(2, 0), MakeColour(199, 99, 0));
    EXPECT_EQ(canvas.GetPixel(1, 0), MakeColour(10, 20, 30));
    EXPECT_EQ(canvas.GetPixel(3, 0), MakeColour(10, 20, 30));
}

TEST(TextMask, OpaqueBlockHidesTheCanvasBehindTheBackground)
{
    // One centre bit: opacity 31 mixes 31/255 of the text colour into the background.
    const CTextMask mask = MaskWith(3, 3, {{1, 1}});
    const GraphicColour text = MakeColour(255, 0, 0);
    const GraphicColour background = MakeColour(0, 0, 255);
    // With both colours given, each pixel has opacity 255 and the ink's weight goes into the
    // colour bytes instead: red 255 * 31 / 255 = 31, blue 255 - 31 = 224.
    const CGraphicAlphaImage image = mask.ToAlphaImage(true, text, background);
    const uint8_t* inked = image.PixelAddress(0, 0);
    EXPECT_EQ(inked[0], 255);
    EXPECT_EQ(inked[3], 31);  // red
    EXPECT_EQ(inked[1], 224); // blue
    const uint8_t* blank = image.PixelAddress(1, 0);
    EXPECT_EQ(blank[0], 255);
    EXPECT_EQ(blank[1], 255);
    EXPECT_EQ(blank[3], 0);

    const CTextMask wide = MaskWith(16, 1, {{0, 0}});
    CGraphicImage canvas(20, 1);
    canvas.FillRect(0, 0, 20, 1, MakeColour(0, 255, 0));
    wide.Draw(canvas, 0, 0, false, text, background);
    // Red comes to (255 * 255) >> 8 = 254, and the canvas green to (1 * 255) >> 8 = 0.
    EXPECT_EQ(canvas.GetPixel(0, 0), MakeColour(254, 0, 0));
    EXPECT_EQ(canvas.GetPixel(5, 0), MakeColour(0, 0, 254)); // the background, and 1/256 of green lost
    // Column 16 lies just past the text's width of 16 and must keep the canvas colour.
    EXPECT_EQ(canvas.GetPixel(16, 0), MakeColour(0, 255, 0));
}

TEST(TextMask, StencilPaintsTheBackgroundAroundTheGlyphs)
{
    const CTextMask mask = MaskWith(16, 1, {{4, 0}});
    CGraphicImage canvas(20, 1);
    canvas.FillRect(0, 0, 20, 1, MakeColour(0, 255, 0));
    EXPECT_EQ(mask.Draw(canvas, 0, 0, false, kNoColour, MakeColour(255, 0, 255)), 16);
    // The background is exact here, unlike in the opaque case, which fits swapped roles: without
    // ink it has the full weight, 256 * 255 >> 8 = 255. At the ink the canvas weighs 255, giving
    // green 254 and a background share of 255 >> 8 = 0.
    EXPECT_EQ(canvas.GetPixel(0, 0), MakeColour(255, 0, 255));
    EXPECT_EQ(canvas.GetPixel(4, 0), MakeColour(0, 254, 0)); // the canvas shows through the ink
    EXPECT_EQ(canvas.GetPixel(16, 0), MakeColour(0, 255, 0));
}

TEST(TextMask, NoColourAtAllDrawsNothing)
{
    const CTextMask mask = MaskWith(16, 2, {{4, 0}, {5, 1}});
    CGraphicImage canvas(20, 2);
    canvas.FillRect(0, 0, 20, 2, MakeColour(9, 9, 9));
    // The text's width is returned even though nothing is drawn, so a caller can still advance by
    // it.
    EXPECT_EQ(mask.Draw(canvas, 0, 0, false, kNoColour, kNoColour), 16);
    for (int32_t x = 0; x < 20; ++x)
    {
        EXPECT_EQ(canvas.GetPixel(x, 0), MakeColour(9, 9, 9)) << x;
    }
}
