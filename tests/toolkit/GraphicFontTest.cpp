/*
 * Checks how text is measured, rasterised, drawn and shortened, without comparing exact glyph
 * shapes, because the installed fonts decide those. Drawing tests fill a canvas with white, draw
 * black text and use a helper that finds the box and the grey levels of all changed pixels.
 * Elision tests try every width from just below the full text downwards and check rules that must
 * hold at each one.
 */
#include "TestColours.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicImage.h"

#include <QFontDatabase>
#include <QString>
#include <gtest/gtest.h>
#include <set>

namespace
{
// Starts inside out, with left and top huge and right and bottom at -1, so the first ink pixel
// sets all four sides. A right of -1 after the scan means that nothing was drawn.
struct InkBounds
{
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    std::set<uint8_t> levels;
};

// Where the canvas is no longer white, and which grey levels the text left there.
InkBounds Bounds(const CGraphicImage& canvas)
{
    InkBounds b;
    for (int32_t y = 0; y < canvas.Height(); ++y)
    {
        for (int32_t x = 0; x < canvas.Width(); ++x)
        {
            const GraphicColour c = canvas.GetPixel(x, y);
            if (c != kWhite)
            {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                // Red alone stands for the grey level, as black text on white leaves the three
                // channels equal.
                b.levels.insert(ColourRed(c));
            }
        }
    }
    return b;
}
} // namespace

TEST(GraphicFont, VerdanaFallsBackToAnInstalledSansFace)
{
    const CGraphicFont font("Verdana", 11);
    const std::string family = font.ResolvedFamily();
    EXPECT_FALSE(family.empty());
    // With Verdana installed, the only demand on the family is that it is not empty.
    if (!QFontDatabase::hasFamily("Verdana"))
    {
        EXPECT_EQ(family, "DejaVu Sans");
    }
    // An 11-pixel character height gives a line a little taller, whatever face was found.
    EXPECT_GE(font.Height(), 11);
    EXPECT_LE(font.Height(), 18);
}

// The three calls draw with a text colour alone, with a second colour added, and with the second
// colour only. Each must return width 0, and one look at the shared canvas at the end covers them
// all.
TEST(GraphicFont, EmptyTextIsNothingInEveryMode)
{
    const CGraphicFont font("Verdana", 11);
    CGraphicImage canvas(30, 20);
    canvas.FillRect(0, 0, 30, 20, kWhite);
    EXPECT_EQ(font.TextWidth(""), 0);
    EXPECT_EQ(font.DrawText(canvas, 2, 2, "", 0), 0);
    EXPECT_EQ(font.DrawText(canvas, 2, 2, "", 0, 0x00FF00), 0);
    EXPECT_EQ(font.DrawText(canvas, 2, 2, "", kNoColour, 0x00FF00), 0);
    EXPECT_EQ(Bounds(canvas).right, -1);
}

// The mask keeps its first 8 columns free as a margin, while TextWidth counts only the text and so
// agrees with the font's own measure.
TEST(GraphicFont, RasterisedTextHasInkInsideItsMeasuredBox)
{
    const CGraphicFont font("Verdana", 11);
    const CTextMask mask = font.Rasterise("Kick 1");
    ASSERT_EQ(mask.TextWidth(), font.TextWidth("Kick 1"));
    ASSERT_TRUE(mask.HasInk());
    for (int32_t y = 0; y < mask.Height(); ++y)
    {
        for (int32_t x = 0; x < 8; ++x)
        {
            EXPECT_FALSE(mask.Ink(x, y)) << "ink in the left margin at " << x << "," << y;
        }
    }
    EXPECT_LT(font.TextWidth("Kick"), font.TextWidth("Kick 1"));
}

TEST(GraphicFont, PlainTextIsSolidInkWithinItsWidth)
{
    const CGraphicFont font("Verdana", 11);
    CGraphicImage canvas(120, 30);
    canvas.FillRect(0, 0, 120, 30, kWhite);
    const int32_t width = font.DrawText(canvas, 10, 5, "Snare", 0);
    EXPECT_EQ(width, font.TextWidth("Snare"));
    const InkBounds ink = Bounds(canvas);
    ASSERT_GE(ink.right, 0);
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 10 + width);
    EXPECT_GE(ink.top, 5);
    EXPECT_LT(ink.bottom, 5 + font.Height());
    // Without supersampling the mask is one bit deep: ink is black (1/256 of white kept, truncated).
    EXPECT_EQ(ink.levels, std::set<uint8_t>{0});
}

// The mask is made at three times the size, so its measures are divided by 3, with the remainder
// dropped, to get canvas pixels. TextWidth and DrawText must both give the reduced width.
TEST(GraphicFont, SupersampledTextIsAThirdOfItsFontAndSmooth)
{
    const CGraphicFont font("Verdana", 8, true);
    const CTextMask mask = font.Rasterise("Bar 12");
    EXPECT_EQ(font.TextWidth("Bar 12"), mask.TextWidth() / 3);

    CGraphicImage canvas(120, 30);
    canvas.FillRect(0, 0, 120, 30, kWhite);
    const int32_t width = font.DrawText(canvas, 4, 4, "Bar 12", 0);
    EXPECT_EQ(width, mask.TextWidth() / 3);
    const InkBounds ink = Bounds(canvas);
    ASSERT_GE(ink.right, 0);
    EXPECT_LT(ink.right, 4 + width);
    EXPECT_LT(ink.bottom, 4 + mask.Height() / 3);
    // Graded edges: levels between black and white appear.
    EXPECT_GE(ink.levels.size(), 3u);
}

TEST(GraphicFontTest, ElidedTextKeepsToItsWidthAndEndsInAnEllipsis)
{
    const CGraphicFont font("Verdana", 11);
    const std::string name = "Groove with a very long name";
    const int32_t whole = font.TextWidth(name);
    // Fits: unchanged, also exactly at its own width.
    EXPECT_EQ(font.Elide(name, whole), name);
    EXPECT_EQ(font.Elide("", 0), "");
    // The ellipsis is one character but three bytes in UTF-8, so the sizes below count bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    for (int32_t width = whole - 1; width >= 0; --width)
    {
        const std::string cut = font.Elide(name, width);
        EXPECT_LE(font.TextWidth(cut), width) << width;
        if (cut.empty())
        {
            // Only when even the ellipsis does not fit.
            EXPECT_GT(font.TextWidth(ellipsis), width);
            continue;
        }
        // Has to hold before the subtraction in the next check, which would wrap around for a
        // shorter string.
        ASSERT_GE(cut.size(), ellipsis.size());
        EXPECT_EQ(cut.substr(cut.size() - ellipsis.size()), ellipsis) << width;
        const std::string kept = cut.substr(0, cut.size() - ellipsis.size());
        // What stands before the ellipsis must be an unchanged beginning of the name. It may be
        // empty, when only the ellipsis fits. A cut just after the first space must give Groove
        // and the ellipsis with no gap between them.
        EXPECT_EQ(name.compare(0, kept.size(), kept), 0) << cut;
        EXPECT_FALSE(!kept.empty() && kept.back() == ' ') << "a space before the ellipsis: " << cut;
    }
}

TEST(GraphicFontTest, ElisionNeverSplitsACharacter)
{
    const CGraphicFont font("Verdana", 11);
    // Two-byte letters: any cut inside one would leave an invalid sequence.
    const std::string name = "\xC3\x89t\xC3\xA9 \xC3\xA0 S\xC3\xA3o Paulo \xC3\xBC\xC3\xBC\xC3\xBC";
    for (int32_t width = font.TextWidth(name) - 1; width > 0; --width)
    {
        const std::string cut = font.Elide(name, width);
        // fromUtf8 puts the replacement character in place of invalid bytes, so a letter cut in
        // half would show up both there and as a difference after converting back.
        const QString decoded = QString::fromUtf8(cut.data(), static_cast<qsizetype>(cut.size()));
        EXPECT_EQ(decoded.toStdString(), cut) << width;
        EXPECT_FALSE(decoded.contains(QChar::ReplacementCharacter)) << width;
    }
}

TEST(GraphicFontTest, TextDrawnWithinAWidthLeavesThePixelsBeyondItAlone)
{
    const CGraphicFont font("Verdana", 11);
    CGraphicImage canvas(200, 20);
    canvas.FillRect(0, 0, 200, 20, kWhite);
    const int32_t drawn = font.DrawTextWithin(canvas, 5, 2, 60, "Snare with a long name", 0x000000);
    EXPECT_LE(drawn, 60);
    const InkBounds ink = Bounds(canvas);
    // Without this check a call that draws nothing would pass, since the empty box has a right of
    // -1.
    ASSERT_GE(ink.right, 5);
    EXPECT_LT(ink.right, 5 + 60);
}
