/*
 * Checks CGraphicImage by painting small images, drawing on them and reading single pixels back
 * with exact expected colours. Blending, the origin and clip stacks, blits and sloped lines are
 * covered. Drawing and reading both go through the current origin, so most tests pop it before
 * they look at absolute positions. Where clipping is tested on blits and lines, the same drawing
 * is made twice, once without a clip, and the unclipped image supplies the expected pixels.
 */
#include "TestColours.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <gtest/gtest.h>

namespace
{
// Every pixel a different colour, so that a block copied from the wrong place shows.
void Paint(CGraphicImage& image)
{
    // Red comes from the column and green from the row, so pixel (3, 2) is (30, 20, 7). The cast
    // wraps from column 26 on (260 becomes 4), but values repeat only after 128 columns or rows.
    // The constant blue of 7 keeps even pixel (0, 0) apart from the black fill.
    for (int32_t y = 0; y < image.Height(); ++y)
    {
        for (int32_t x = 0; x < image.Width(); ++x)
        {
            image.FillRect(x, y, 1, 1,
                           MakeColour(static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 10), 7));
        }
    }
}

bool SamePixels(const CGraphicImage& a, const CGraphicImage& b)
{
    // The size is taken from a alone, so both images must have the same dimensions. Each image is
    // read through its own current origin.
    for (int32_t y = 0; y < a.Height(); ++y)
    {
        for (int32_t x = 0; x < a.Width(); ++x)
        {
            if (a.GetPixel(x, y) != b.GetPixel(x, y))
            {
                return false;
            }
        }
    }
    return true;
}
} // namespace

// Opacity runs from 0 to 256, and each channel becomes (new * opacity + old * (256 - opacity)) >>
// 8. Only 256 replaces the old colour completely; 255 leaves white on black at 254.
TEST(GraphicImage, BlendDividesBy256SoFullOpacityKeepsATrace)
{
    CGraphicImage image(4, 1);
    image.FillRect(0, 0, 4, 1, kBlack);
    image.BlendRect(0, 0, 1, 1, kWhite, 255);
    image.BlendRect(1, 0, 1, 1, kWhite, 256);
    // Half weight: 200 * 128 >> 8 is 100 and 100 * 128 >> 8 is 50.
    image.BlendRect(2, 0, 1, 1, MakeColour(200, 0, 100), 128);
    image.BlendPixel(3, 0, MakeColour(255, 0, 0), 255);

    EXPECT_EQ(image.GetPixel(0, 0), MakeColour(254, 254, 254)); // (255 * 255 + 1 * 0) >> 8
    EXPECT_EQ(image.GetPixel(1, 0), kWhite);
    EXPECT_EQ(image.GetPixel(2, 0), MakeColour(100, 0, 50));
    EXPECT_EQ(image.GetPixel(3, 0), MakeColour(254, 0, 0));

    // A grey ground is needed here because on black the old pixel's share is zero whatever its
    // weight. With opacity 0 the result is 100 * 256 >> 8, exactly the old 100.
    image.FillRect(0, 0, 1, 1, MakeColour(100, 100, 100));
    image.BlendRect(0, 0, 1, 1, MakeColour(200, 200, 200), 0);
    EXPECT_EQ(image.GetPixel(0, 0), MakeColour(100, 100, 100));
}

TEST(GraphicImage, OriginMovesDrawingAndReading)
{
    CGraphicImage image(6, 6);
    image.FillRect(0, 0, 6, 6, kBlack);
    {
        // Nested origins add up: (2, 1) and then (1, 1) put the origin at (3, 2). Both are undone
        // when the block ends, which the zero origin after it confirms.
        CGraphicImage::ScopedOrigin outer(image, 2, 1);
        CGraphicImage::ScopedOrigin inner(image, 1, 1);
        EXPECT_EQ(image.Origin().x, 3);
        EXPECT_EQ(image.Origin().y, 2);
        image.FillRect(0, 0, 2, 1, kWhite);
        EXPECT_EQ(image.GetPixel(0, 0), kWhite);
        // Relative (-3, -2) is the image's corner (0, 0), so negative coordinates are valid as
        // long as the sum lies inside. Relative (3, 0) is column 6, the first one past the edge.
        EXPECT_EQ(image.GetPixel(-3, -2), kBlack);
        // Reading outside the image gives 0 whatever the pixels are.
        EXPECT_EQ(image.GetPixel(3, 0), 0u);
    }
    EXPECT_EQ(image.Origin().x, 0);
    EXPECT_EQ(image.GetPixel(3, 2), kWhite);
    EXPECT_EQ(image.GetPixel(4, 2), kWhite);
    EXPECT_EQ(image.GetPixel(5, 2), kBlack);
    EXPECT_EQ(image.GetPixel(3, 3), kBlack);
    // With every pixel white, a result of 0 cannot have been read from inside the image.
    image.FillRect(0, 0, 6, 6, kWhite);
    EXPECT_EQ(image.GetPixel(-1, 0), 0u);
    EXPECT_EQ(image.GetPixel(0, 6), 0u);
}

TEST(GraphicImage, ClipIsMovedByTheOriginAndIntersected)
{
    CGraphicImage image(10, 10);
    image.FillRect(0, 0, 10, 10, kBlack);
    // This clip spans 2 to 7 on both axes. The one pushed after the origin spans 4 to 13 in image
    // coordinates, and the overlap is 4 to 7, hence a width of 4. Clip() reports image
    // coordinates, not ones relative to the origin.
    image.PushClip(2, 2, 6, 6);
    image.PushOrigin(4, 4);
    image.PushClip(0, 0, 10, 10); // cut to (4, 4, 4, 4)
    EXPECT_EQ(image.Clip().x, 4);
    EXPECT_EQ(image.Clip().width, 4);
    // Relative to the origin at (4, 4) this covers 0 to 19, the whole image and more, so only the
    // clip decides what turns white.
    image.FillRect(-4, -4, 20, 20, kWhite);
    image.PopClip();
    image.PopOrigin();
    image.PopClip();

    for (int32_t y = 0; y < 10; ++y)
    {
        for (int32_t x = 0; x < 10; ++x)
        {
            const bool inside = x >= 4 && x < 8 && y >= 4 && y < 8;
            EXPECT_EQ(image.GetPixel(x, y), inside ? kWhite : kBlack) << x << "," << y;
        }
    }
}

TEST(GraphicImage, ClipOutsideTheCurrentOneStopsAllDrawingUntilPopped)
{
    CGraphicImage source(4, 4);
    source.FillRect(0, 0, 4, 4, kWhite);
    CGraphicAlphaImage alpha(4, 4);
    alpha.Fill(255, kWhite);

    CGraphicImage image(10, 10);
    image.FillRect(0, 0, 10, 10, kBlack);
    const CGraphicImage before = image;
    {
        // The two clips, 0 to 4 and 6 to 8, share no pixel, so the result is empty. The calls
        // below aim at both areas: a hit near (7, 7) would mean the inner clip had replaced the
        // outer one, a hit near (2, 2) that an empty clip was ignored.
        CGraphicImage::ScopedClip section(image, 0, 0, 5, 5);
        CGraphicImage::ScopedClip outside(image, 6, 6, 3, 3);
        image.FillRect(0, 0, 10, 10, kWhite);
        image.BlendRect(0, 0, 10, 10, kWhite, 256);
        image.BlendPixel(7, 7, kWhite, 256);
        image.BlendPixel(2, 2, kWhite, 256);
        image.DrawLine(0, 0, 9, 9, kWhite, 256);
        image.DrawLine(0, 7, 9, 7, kWhite, 256);
        source.Blit(image, 0, 0, 0, 0, 4, 4);
        source.Blit(image, 6, 6, 0, 0, 4, 4);
        alpha.Draw(image, 6, 6, 0, 0, 4, 4);
        alpha.DrawInverse(image, 0, 0, 0, 0, 4, 4);
        EXPECT_TRUE(SamePixels(image, before));
    }
    // Pixel (9, 9) lies outside both clips, so it turns white only if both have been popped.
    image.FillRect(0, 0, 10, 10, kWhite);
    EXPECT_EQ(image.GetPixel(9, 9), kWhite);
}

TEST(GraphicImage, BlitLeftOfTheClipShiftsTheSource)
{
    CGraphicImage source(8, 3);
    Paint(source);
    CGraphicImage reference(10, 3);
    reference.FillRect(0, 0, 10, 3, kBlack);
    // Source columns 1 to 5 land on destination columns 3 to 7.
    source.Blit(reference, 3, 0, 1, 0, 5, 3);

    CGraphicImage clipped(10, 3);
    clipped.FillRect(0, 0, 10, 3, kBlack);
    // The clip cuts two columns and one row off the block, so the copy has to start at source (3,
    // 1) instead of (1, 0). Cutting only the destination would show the wrong columns.
    clipped.PushClip(5, 1, 5, 2);
    source.Blit(clipped, 3, 0, 1, 0, 5, 3);
    clipped.PopClip();

    for (int32_t y = 0; y < 3; ++y)
    {
        for (int32_t x = 0; x < 10; ++x)
        {
            const bool visible = x >= 5 && y >= 1;
            EXPECT_EQ(clipped.GetPixel(x, y), visible ? reference.GetPixel(x, y) : kBlack) << x << "," << y;
        }
    }
    // The visible part is the source's own columns 3 to 5, rows 1 and 2.
    EXPECT_EQ(clipped.GetPixel(5, 1), source.GetPixel(3, 1));
    EXPECT_EQ(clipped.GetPixel(7, 2), source.GetPixel(5, 2));
}

TEST(GraphicImage, BlitReadsThroughTheSourceOriginAndWritesThroughTheDestinations)
{
    CGraphicImage source(6, 6);
    Paint(source);
    CGraphicImage destination(6, 6);
    destination.FillRect(0, 0, 6, 6, kBlack);
    // Block corner (0, 0) is read from source (2, 3) and written to destination (1, 1). The
    // origins are popped before the checks because GetPixel would add them too.
    source.PushOrigin(2, 3);
    destination.PushOrigin(1, 1);
    source.Blit(destination, 0, 0, 0, 0, 2, 2);
    source.PopOrigin();
    destination.PopOrigin();

    EXPECT_EQ(destination.GetPixel(1, 1), source.GetPixel(2, 3));
    EXPECT_EQ(destination.GetPixel(2, 2), source.GetPixel(3, 4));
    EXPECT_EQ(destination.GetPixel(0, 0), kBlack);
    EXPECT_EQ(destination.GetPixel(3, 3), kBlack);
}

TEST(GraphicImage, BlitWithinOneImageCopiesOverlappingRowsIntact)
{
    CGraphicImage image(4, 6);
    Paint(image);
    const CGraphicImage original = image;
    // Rows 0 to 4 move down by one inside the same pixels. Copying plainly from the top would
    // overwrite row 1 before it is read and spread row 0 over the whole image.
    image.Blit(image, 0, 1, 0, 0, 4, 5);
    for (int32_t y = 1; y < 6; ++y)
    {
        EXPECT_EQ(image.GetPixel(2, y), original.GetPixel(2, y - 1)) << "row " << y;
    }
}

TEST(GraphicImage, HorizontalLineOnePixelLongBlendsItsRowOnly)
{
    CGraphicImage image(6, 4);
    image.FillRect(0, 0, 6, 4, kBlack);
    // Both end points belong to the line, so ends one column apart light two pixels.
    image.DrawLine(2, 1, 3, 1, kWhite, 200);
    const GraphicColour lit = MakeColour(199, 199, 199); // (255 * 200) >> 8
    for (int32_t y = 0; y < 4; ++y)
    {
        for (int32_t x = 0; x < 6; ++x)
        {
            const bool onLine = y == 1 && (x == 2 || x == 3);
            EXPECT_EQ(image.GetPixel(x, y), onLine ? lit : kBlack) << x << "," << y;
        }
    }
}

TEST(GraphicImage, SlopedLinesSplitTheirWeightBetweenNeighbours)
{
    CGraphicImage image(6, 6);
    image.FillRect(0, 0, 6, 6, kBlack);
    // Mostly horizontal: half a row per column.
    image.DrawLine(4, 2, 0, 0, kWhite, 256);
    // At column 1 the line is at row 0.5, so rows 0 and 1 get weight 128 each, and 255 * 128 >> 8
    // is 127. At column 2 it meets row 1 exactly and that pixel gets the full 256.
    const GraphicColour half = MakeColour(127, 127, 127);
    EXPECT_EQ(image.GetPixel(0, 0), kWhite);
    EXPECT_EQ(image.GetPixel(0, 1), kBlack);
    EXPECT_EQ(image.GetPixel(1, 0), half);
    EXPECT_EQ(image.GetPixel(1, 1), half);
    EXPECT_EQ(image.GetPixel(2, 1), kWhite);
    EXPECT_EQ(image.GetPixel(3, 1), half);
    EXPECT_EQ(image.GetPixel(3, 2), half);
    EXPECT_EQ(image.GetPixel(4, 2), kWhite);

    // Mostly vertical: a quarter column per row, the left pixel taking the larger share.
    CGraphicImage steep(4, 6);
    steep.FillRect(0, 0, 4, 6, kBlack);
    steep.DrawLine(1, 0, 2, 4, kWhite, 256);
    EXPECT_EQ(steep.GetPixel(1, 0), kWhite);
    EXPECT_EQ(steep.GetPixel(1, 1), MakeColour(191, 191, 191)); // weight 192
    EXPECT_EQ(steep.GetPixel(2, 1), MakeColour(63, 63, 63));    // weight 64
    EXPECT_EQ(steep.GetPixel(2, 4), kWhite);
    EXPECT_EQ(steep.GetPixel(0, 2), kBlack);
}

TEST(GraphicImage, SinglePointLineBlendsOnePixelThroughTheOrigin)
{
    CGraphicImage image(4, 4);
    image.FillRect(0, 0, 4, 4, kBlack);
    image.PushOrigin(1, 2);
    // Start and end coincide, so there is no slope to derive. The pixel must be blended exactly
    // once: a second pass would lift 127 to 191.
    image.DrawLine(1, 0, 1, 0, kWhite, 128);
    image.PopOrigin();
    EXPECT_EQ(image.GetPixel(2, 2), MakeColour(127, 127, 127));
    EXPECT_EQ(image.GetPixel(2, 3), kBlack);
    EXPECT_EQ(image.GetPixel(3, 2), kBlack);
}

TEST(GraphicImage, ClippedLineKeepsTheCourseOfTheWholeLine)
{
    CGraphicImage whole(12, 8);
    whole.FillRect(0, 0, 12, 8, kBlack);
    // One line is mostly horizontal and the other mostly vertical, and both begin outside the clip
    // used below. At column 3 the first is at row 1 + 15 / 11, about 2.36; restarting it from a
    // rounded clip edge would lose that fraction and change the weights.
    whole.DrawLine(0, 1, 11, 6, kWhite, 256);
    whole.DrawLine(9, 0, 6, 7, kWhite, 200);

    CGraphicImage clipped(12, 8);
    clipped.FillRect(0, 0, 12, 8, kBlack);
    clipped.PushClip(3, 2, 6, 4);
    clipped.DrawLine(0, 1, 11, 6, kWhite, 256);
    clipped.DrawLine(9, 0, 6, 7, kWhite, 200);
    clipped.PopClip();

    for (int32_t y = 0; y < 8; ++y)
    {
        for (int32_t x = 0; x < 12; ++x)
        {
            const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
            EXPECT_EQ(clipped.GetPixel(x, y), inside ? whole.GetPixel(x, y) : kBlack) << x << "," << y;
        }
    }
}

TEST(GraphicImage, LineEnteringFromAboveTheImageLooksLikeThePartOfALongerLine)
{
    // The same line drawn in a taller image where it starts inside: the visible rows must agree, so
    // the fraction of a position above the image is not taken with the wrong sign.
    CGraphicImage image(12, 6);
    image.FillRect(0, 0, 12, 6, kBlack);
    // At column 4 the line is at -3 + 28 / 11, about -0.45. That has to split into row -1 and
    // fraction 0.55, so row 0 gets a little over half the weight. Truncating towards zero would
    // give row 0 and a negative fraction.
    image.DrawLine(0, -3, 11, 4, kWhite, 256);

    CGraphicImage taller(12, 10);
    taller.FillRect(0, 0, 12, 10, kBlack);
    // The same slope four rows lower, which keeps every position positive; row y above matches row
    // y + 4 here.
    taller.DrawLine(0, 1, 11, 8, kWhite, 256);

    for (int32_t y = 0; y < 6; ++y)
    {
        for (int32_t x = 0; x < 12; ++x)
        {
            EXPECT_EQ(image.GetPixel(x, y), taller.GetPixel(x, y + 4)) << x << "," << y;
        }
    }
}
