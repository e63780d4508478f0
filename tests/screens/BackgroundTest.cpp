/*
 * Checks how a section paints its background when it is larger than its picture, and when it
 * reports a change of size. A picture with a different colour in each pixel is painted through a
 * tiny section, and SourceOf() works out independently which source pixel each canvas pixel should
 * show. The geometry test records the resize calls and probes the edges of the hit area.
 */
#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <array>
#include <gtest/gtest.h>
#include <vector>

namespace
{
// A small section, so that every pixel of the stretched picture can be checked.
class SmallSection : public CSectionHandler
{
public:
    // The natural size matches the 6 by 4 test picture; whatever SetRect() gives beyond it is the
    // extra size.
    int32_t GetWidth() const override { return 6; }
    int32_t GetHeight() const override { return 4; }
    int32_t GetStretchColumn() const override { return 2; }
    int32_t GetStretchRow() const override { return 1; }
};

GraphicColour ColourAt(int32_t x, int32_t y)
{
    // With y below 16 no two pixels share a colour: (2, 1) gives 0x100021. None of them is black,
    // which marks untouched canvas below.
    return static_cast<GraphicColour>(0x100000 + x * 0x10 + y);
}

// Stretching repeats column 2 and row 1: a canvas pixel shows the source pixel it came from.
int32_t SourceOf(int32_t at, int32_t stretch, int32_t extra)
{
    if (at < stretch)
        return at;
    if (at < stretch + extra)
        return stretch;
    // With stretch 2 and extra 3, positions 2 to 4 show column 2, position 5 gives 5 - 3 = 2 again
    // and position 8 gives 5, the last column.
    return at - extra;
}

struct StretchCase
{
    int32_t extraWidth;
    int32_t extraHeight;
};

class BackgroundTest : public ::testing::TestWithParam<StretchCase>
{
};
} // namespace

TEST_P(BackgroundTest, TheStretchColumnAndRowFillTheExtraSize)
{
    const StretchCase c = GetParam();
    CGraphicImage picture(6, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            picture.FillRect(x, y, 1, 1, ColourAt(x, y));

    SmallSection section;
    section.SetRect(0, 0, 6 + c.extraWidth, 4 + c.extraHeight);
    const int32_t w = 6 + c.extraWidth;
    const int32_t h = 4 + c.extraHeight;
    // A canvas one pixel larger than the section shows that nothing is drawn outside it.
    CGraphicImage canvas(w + 1, h + 1);
    canvas.FillRect(0, 0, w + 1, h + 1, 0x000000);
    section.PaintBackground(canvas, picture);

    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            ASSERT_EQ(canvas.GetPixel(x, y),
                      ColourAt(SourceOf(x, 2, c.extraWidth), SourceOf(y, 1, c.extraHeight)))
                << "at " << x << "," << y;
    // Running up to and including h also covers the corner pixel.
    for (int32_t y = 0; y <= h; ++y)
        EXPECT_EQ(canvas.GetPixel(w, y), 0x000000u);
    for (int32_t x = 0; x <= w; ++x)
        EXPECT_EQ(canvas.GetPixel(x, h), 0x000000u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BackgroundTest,
                         ::testing::Values(StretchCase{0, 0}, StretchCase{3, 0}, StretchCase{0, 2},
                                           StretchCase{3, 2}, StretchCase{1, 1}));

TEST(SectionGeometryTest, SetRectReportsTheOldExtraSizeOnlyWhenItChanges)
{
    struct Watching : SmallSection
    {
        void OnResized(int32_t oldWidth, int32_t oldHeight) override
        {
            // The extra size read here is already the new one, so each record holds old and new
            // side by side.
            calls.push_back({oldWidth, oldHeight, GetExtraWidth(), GetExtraHeight()});
        }
        std::vector<std::array<int32_t, 4>> calls;
    } section;
    section.SetRect(0, 0, 10, 4);
    // Only the position changes, so this call must not be reported; hence two records from three
    // calls.
    section.SetRect(5, 5, 10, 4);
    section.SetRect(5, 5, 6, 7);
    ASSERT_EQ(section.calls.size(), 2u);
    EXPECT_EQ(section.calls[0], (std::array<int32_t, 4>{0, 0, 4, 0}));
    EXPECT_EQ(section.calls[1], (std::array<int32_t, 4>{4, 0, 0, 3}));
    EXPECT_EQ(section.GetX(), 5);
    EXPECT_TRUE(section.HitTest(5, 5));
    // From 5 with size 6 by 7 the section covers x 5 to 10 and y 5 to 11; the far edges 11 and 12
    // are already outside.
    EXPECT_TRUE(section.HitTest(10, 11));
    EXPECT_FALSE(section.HitTest(11, 11));
    EXPECT_FALSE(section.HitTest(10, 12));
}
