// The grid's hit marks, judged by their pixels on the skin's own plain and accent marks.

#include "screens/CHitMarkPainter.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
constexpr GraphicColour kRowColour = MakeColour(242, 240, 236);
constexpr int32_t kGridX = 20;
constexpr int32_t kTop = 2;

CGraphicAlphaImage SkinMark(const char* name)
{
    CGraphicAlphaImage mark(CHitMarkPainter::kSize, CHitMarkPainter::kSize);
    mark.Fill(0, 0);
    EXPECT_TRUE(mark.Load(name));
    return mark;
}

const CHitMarkPainter& Painter()
{
    static const CHitMarkPainter painter(SkinMark("PatternNormalHit"), SkinMark("PatternAccentHit"));
    return painter;
}

CGraphicImage Drawn(bool accent, const HitExpression& e, int32_t soundX = kGridX)
{
    CGraphicImage canvas(64, 17);
    canvas.FillRect(0, 0, 64, 17, kRowColour);
    Painter().Draw(canvas, kGridX, soundX, kTop, accent, e);
    return canvas;
}

int32_t Luminance(GraphicColour c)
{
    return (299 * ColourRed(c) + 587 * ColourGreen(c) + 114 * ColourBlue(c)) / 1000;
}

// How much darker than the row the mark's square and the row above it are, summed over their
// pixels.
int64_t Ink(const CGraphicImage& image, int32_t centre)
{
    int64_t ink = 0;
    for (int32_t y = kTop - 1; y < kTop + CHitMarkPainter::kSize; ++y)
        for (int32_t x = centre - CHitMarkPainter::kHalf; x <= centre + CHitMarkPainter::kHalf; ++x)
            ink += Luminance(kRowColour) - Luminance(image.GetPixel(x, y));
    return ink;
}

HitExpression Velocity(int32_t v)
{
    HitExpression e;
    e.velocity = v;
    return e;
}

struct BadgeCase
{
    const char* what;
    HitExpression expression;
    // The badge's rim rectangle, relative to the mark's top left.
    int32_t x, y, w, h;
};

std::vector<BadgeCase> Badges()
{
    HitExpression flam;
    flam.flamMs = 20;
    HitExpression ratchet;
    ratchet.ratchet = 2;
    HitExpression chance;
    chance.chance = 99;
    return {{"flam", flam, -1, -1, 4, 4}, {"ratchet", ratchet, 6, -1, 5, 6}, {"chance", chance, 6, 6, 6, 6}};
}
} // namespace

TEST(HitMarkPainter, VelocityFillsTheMarkFromTheBottomOnBothMarks)
{
    const int32_t velocities[] = {1, 20, 50, 64, 80, 100, 101, 114, 127};
    for (bool accent : {false, true})
    {
        SCOPED_TRACE(accent ? "accent" : "plain");
        const CGraphicImage full = Drawn(accent, Velocity(100));
        int64_t lastInk = 0;
        for (int32_t v : velocities)
        {
            SCOPED_TRACE(v);
            const CGraphicImage image = Drawn(accent, Velocity(v));
            const int64_t ink = Ink(image, kGridX);
            EXPECT_GT(ink, lastInk);
            lastInk = ink;
            // Rows below the fill line are the whole mark; rows above it are fainter than it.
            const int32_t firstFilled = kTop + CHitMarkPainter::kSize - CHitMarkPainter::FilledRows(v);
            for (int32_t y = kTop + 1; y < kTop + CHitMarkPainter::kSize - 1; ++y)
            {
                const GraphicColour shown = image.GetPixel(kGridX, y);
                const GraphicColour whole = full.GetPixel(kGridX, y);
                if (y >= firstFilled)
                    EXPECT_EQ(shown, whole) << "row " << y;
                else
                    EXPECT_GT(Luminance(shown), Luminance(whole) + 8) << "row " << y;
            }
        }
        // The softest hit still shows: a pale mark with a strong base.
        EXPECT_GT(Ink(Drawn(accent, Velocity(1)), kGridX), Ink(full, kGridX) / 5);
    }
    EXPECT_EQ(CHitMarkPainter::FilledRows(1), 1);
    EXPECT_EQ(CHitMarkPainter::FilledRows(50), 6);
    EXPECT_EQ(CHitMarkPainter::FilledRows(99), 11);
    EXPECT_EQ(CHitMarkPainter::FilledRows(127), 11);
    // The default hit is the skin's mark as it has always been drawn.
    for (bool accent : {false, true})
    {
        CGraphicAlphaImage skin = SkinMark(accent ? "PatternAccentHit" : "PatternNormalHit");
        CGraphicImage plain(64, 17);
        plain.FillRect(0, 0, 64, 17, kRowColour);
        skin.Draw(plain, kGridX - CHitMarkPainter::kHalf, kTop, 0, 0, CHitMarkPainter::kSize,
                  CHitMarkPainter::kSize);
        const CGraphicImage drawn = Drawn(accent, Velocity(100));
        for (int32_t y = 0; y < 17; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(drawn.GetPixel(x, y), plain.GetPixel(x, y)) << x << "," << y;
    }
}

TEST(HitMarkPainter, AMovedHitIsDrawnWhereItSoundsWithAFaintMarkOnItsGridLine)
{
    // A beat 24 pixels wide: a quarter of it late is 6 pixels on; steps round toward zero.
    EXPECT_EQ(CHitMarkPainter::SoundX(kGridX, 24, 24), kGridX + 6);
    EXPECT_EQ(CHitMarkPainter::SoundX(kGridX, 24, 5), kGridX + 1);
    EXPECT_EQ(CHitMarkPainter::SoundX(kGridX, 24, -5), kGridX - 1);
    EXPECT_EQ(CHitMarkPainter::SoundX(kGridX, 96, -48), kGridX - 48);

    HitExpression late;
    late.offset = 48;
    const int32_t soundX = CHitMarkPainter::SoundX(kGridX, 48, late.offset);
    const CGraphicImage moved = Drawn(false, late, soundX);
    const CGraphicImage inPlace = Drawn(false, HitExpression{});
    // The mark where the hit sounds is the whole mark; the one on the grid line is faint.
    EXPECT_EQ(Ink(moved, soundX), Ink(inPlace, kGridX));
    EXPECT_GT(Ink(moved, kGridX), 0);
    EXPECT_LT(Ink(moved, kGridX), Ink(inPlace, kGridX) / 2);
    // A thin link joins them at the mark's middle row, and only there.
    for (int32_t x = kGridX + CHitMarkPainter::kHalf + 1; x < soundX - CHitMarkPainter::kHalf; ++x)
    {
        EXPECT_LT(Luminance(moved.GetPixel(x, kTop + CHitMarkPainter::kHalf)), Luminance(kRowColour) - 30)
            << x;
        EXPECT_EQ(moved.GetPixel(x, kTop + CHitMarkPainter::kHalf - 1), kRowColour) << x;
    }
    // Early: the same, mirrored.
    HitExpression early;
    early.offset = -48;
    const int32_t earlyX = CHitMarkPainter::SoundX(kGridX + 24, 48, early.offset);
    ASSERT_EQ(earlyX, kGridX);
    CGraphicImage canvas(64, 17);
    canvas.FillRect(0, 0, 64, 17, kRowColour);
    Painter().Draw(canvas, kGridX + 24, earlyX, kTop, false, early);
    EXPECT_EQ(Ink(canvas, kGridX), Ink(inPlace, kGridX));
    EXPECT_LT(Ink(canvas, kGridX + 24), Ink(inPlace, kGridX) / 2);
}

TEST(HitMarkPainter, BadgesStayInTheirCornersAndReadOnBothMarks)
{
    const int32_t left = kGridX - CHitMarkPainter::kHalf;
    HitExpression all;
    for (const BadgeCase& b : Badges())
    {
        all.flamMs = std::max(all.flamMs, b.expression.flamMs);
        all.ratchet = std::max(all.ratchet, b.expression.ratchet);
        all.chance = std::min(all.chance, b.expression.chance);
    }
    for (bool accent : {false, true})
    {
        const CGraphicImage plain = Drawn(accent, HitExpression{});
        const CGraphicImage together = Drawn(accent, all);
        for (const BadgeCase& b : Badges())
        {
            SCOPED_TRACE(::testing::Message() << b.what << (accent ? " on accent" : " on plain"));
            const CGraphicImage badged = Drawn(accent, b.expression);
            int32_t dark = 0;
            int32_t changed = 0;
            for (int32_t y = 0; y < 17; ++y)
            {
                for (int32_t x = 0; x < badged.Width(); ++x)
                {
                    const bool inside =
                        x >= left + b.x && x < left + b.x + b.w && y >= kTop + b.y && y < kTop + b.y + b.h;
                    const GraphicColour shown = badged.GetPixel(x, y);
                    if (!inside)
                    {
                        EXPECT_EQ(shown, plain.GetPixel(x, y)) << x << "," << y;
                        continue;
                    }
                    // Badges never overlap: drawn together each looks as it does alone.
                    EXPECT_EQ(together.GetPixel(x, y), shown) << x << "," << y;
                    changed += shown != plain.GetPixel(x, y) ? 1 : 0;
                    const int32_t l = Luminance(shown);
                    // Every pixel is either the dark core or the light rim: nothing in between.
                    EXPECT_TRUE(l < 60 || l > 170) << x << "," << y << " luminance " << l;
                    dark += l < 60 ? 1 : 0;
                }
            }
            EXPECT_GE(dark, 4);
            EXPECT_GT(changed, dark);
            // Inside the mark and its one-pixel rim.
            EXPECT_GE(b.x, -1);
            EXPECT_GE(b.y, -1);
            EXPECT_LE(b.x + b.w, CHitMarkPainter::kSize + 1);
            EXPECT_LE(b.y + b.h, CHitMarkPainter::kSize + 1);
        }
    }
}
