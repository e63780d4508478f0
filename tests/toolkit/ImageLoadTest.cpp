/*
 * Checks how CGraphicImage and CGraphicAlphaImage load artwork from resources. Each test registers
 * stored bytes under a name and a kind, loads them by name into an image of fixed size and
 * compares the pixels. Load has three outcomes that callers must tell apart: true when the artwork
 * was read or the name is missing, false when the data does not fit the image, and an exception
 * when a compressed stream is damaged. After a missing name or a misfit the old pixels must still
 * be there, which is why images are first filled with a marker colour.
 */
#include "ResourceFixtures.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <gtest/gtest.h>
#include <stdexcept>

using fixtures::Bytes;
using fixtures::Compress;
using fixtures::FixtureTable;

namespace
{
// Its blue of 3 never occurs in Gradient, where blue is 77, so an untouched pixel cannot pass for
// a loaded one.
constexpr GraphicColour kMarker = MakeColour(1, 2, 3);

uint32_t Gradient(int32_t x, int32_t y)
{
    // Pixel (0, 0) is (10, 100, 77). In the small images used here red, green and blue never
    // coincide, so swapped channels, mirrored columns and reversed rows all show up.
    return MakeColour(static_cast<uint8_t>(10 + x * 20), static_cast<uint8_t>(100 + y * 30), 77);
}

// Rows R, G, B top-down without padding; the same picture as Gradient.
Bytes PackedGradient(int32_t width, int32_t height)
{
    Bytes bytes;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t c = Gradient(x, y);
            bytes.push_back(ColourRed(c));
            bytes.push_back(ColourGreen(c));
            bytes.push_back(ColourBlue(c));
        }
    }
    return bytes;
}

bool AllPixels(const CGraphicImage& image, GraphicColour colour)
{
    for (int32_t y = 0; y < image.Height(); ++y)
    {
        for (int32_t x = 0; x < image.Width(); ++x)
        {
            if (image.GetPixel(x, y) != colour)
            {
                return false;
            }
        }
    }
    return true;
}

bool ShowsGradient(const CGraphicImage& image)
{
    for (int32_t y = 0; y < image.Height(); ++y)
    {
        for (int32_t x = 0; x < image.Width(); ++x)
        {
            if (image.GetPixel(x, y) != Gradient(x, y))
            {
                return false;
            }
        }
    }
    return true;
}

// The field order follows the four bytes of a pixel in memory, and PixelOf fills the fields by
// position. Reordering them would break each expected value written as {opacity, blue, green,
// red}.
struct AlphaPixel
{
    uint8_t opacity, blue, green, red;
};

AlphaPixel PixelOf(const CGraphicAlphaImage& image, int32_t x, int32_t y)
{
    const uint8_t* p = image.PixelAddress(x, y);
    return {p[0], p[1], p[2], p[3]};
}

bool operator==(const AlphaPixel& a, const AlphaPixel& b)
{
    return a.opacity == b.opacity && a.blue == b.blue && a.green == b.green && a.red == b.red;
}

std::ostream& operator<<(std::ostream& out, const AlphaPixel& p)
{
    // The casts are needed because a uint8_t would be streamed as a character. GoogleTest uses
    // this operator to print mismatches.
    return out << "{a " << int(p.opacity) << ", b " << int(p.blue) << ", g " << int(p.green) << ", r "
               << int(p.red) << "}";
}
} // namespace

TEST(ImageLoad, BitmapRowsAreTurnedTopDownAndPaddingSkipped)
{
    // Width 3 gives 9 bytes of pixels in a 12-byte row.
    FixtureTable table;
    // Bitmaps with a positive height store the bottom row first, and rows are padded to a multiple
    // of four bytes. Taking the three padding bytes for pixels would shift each following row by
    // one pixel.
    table.Add("Strip", "BMP_C", Compress(fixtures::MakeBitmap24(3, 4, Gradient)));
    const auto registration = table.Register();

    CGraphicImage image(3, 4);
    image.FillRect(0, 0, 3, 4, kMarker);
    EXPECT_TRUE(image.Load("strip"));
    EXPECT_TRUE(ShowsGradient(image));
}

TEST(ImageLoad, BitmapThatDoesNotFitIsRefusedAndLeavesThePixels)
{
    Bytes truncated = fixtures::MakeBitmap24(3, 4, Gradient);
    // The last byte is only padding of the final 12-byte row, yet a file without it is refused.
    truncated.resize(truncated.size() - 1);
    Bytes pastTheEnd = fixtures::MakeBitmap24(3, 4, Gradient);
    // Offset 10 of the file holds the start of the pixels. Headers of 54 bytes and four rows of 12
    // make 102 bytes, so 200 lies beyond the end.
    fixtures::PatchU32(pastTheEnd, 10, 200);
    Bytes paletted = fixtures::MakeBitmap24(3, 4, Gradient);
    // Offset 28 is the bit depth and offset 30 the compression, where 1 means run-length coding.
    // Only the header changes; the pixel bytes remain those of a valid 24-bit file.
    fixtures::PatchU16(paletted, 28, 8);
    Bytes runLength = fixtures::MakeBitmap24(3, 4, Gradient);
    fixtures::PatchU32(runLength, 30, 1);
    Bytes topDown = fixtures::MakeBitmap24(3, 4, Gradient);
    // Offset 22 is the height. A negative one marks rows stored from the top, and it is refused
    // even though its magnitude matches the image.
    fixtures::PatchU32(topDown, 22, static_cast<uint32_t>(-4));

    const struct
    {
        const char* what;
        Bytes bitmap;
    } cases[] = {
        {"one pixel wider", fixtures::MakeBitmap24(4, 4, Gradient)},
        {"one pixel narrower", fixtures::MakeBitmap24(2, 4, Gradient)},
        {"one pixel taller", fixtures::MakeBitmap24(3, 5, Gradient)},
        {"one pixel shorter", fixtures::MakeBitmap24(3, 3, Gradient)},
        {"8 bits per pixel", paletted},
        {"compressed pixels", runLength},
        {"rows stored top-down", topDown},
        {"last row cut short", truncated},
        {"pixel offset past the end", pastTheEnd},
    };
    for (const auto& c : cases)
    {
        FixtureTable table;
        table.Add("Misfit", "BMP_C", Compress(c.bitmap));
        const auto registration = table.Register();
        CGraphicImage image(3, 4);
        // A full marker fill shows whether anything was written before the refusal, so the checks
        // have to come before the first pixel is copied.
        image.FillRect(0, 0, 3, 4, kMarker);
        EXPECT_FALSE(image.Load("Misfit")) << c.what;
        EXPECT_TRUE(AllPixels(image, kMarker)) << c.what;
    }
}

TEST(ImageLoad, RawPixelsAreReorderedAndMustBeLongEnough)
{
    Bytes shortRaw = PackedGradient(3, 2);
    // Raw data has no header, so its length is the only thing to check: 3 * 2 pixels need 18
    // bytes, and this leaves 17.
    shortRaw.pop_back();
    FixtureTable table;
    table.Add("Plain", "Raw", PackedGradient(3, 2));
    table.Add("Packed", "RAW_C", Compress(PackedGradient(3, 2)));
    table.Add("Short", "Raw", shortRaw);
    table.Add("ShortPacked", "RAW_C", Compress(shortRaw));
    const auto registration = table.Register();

    for (const char* name : {"Plain", "Packed"})
    {
        CGraphicImage image(3, 2);
        image.FillRect(0, 0, 3, 2, kMarker);
        EXPECT_TRUE(image.Load(name)) << name;
        EXPECT_TRUE(ShowsGradient(image)) << name;
    }
    for (const char* name : {"Short", "ShortPacked"})
    {
        CGraphicImage image(3, 2);
        image.FillRect(0, 0, 3, 2, kMarker);
        EXPECT_FALSE(image.Load(name)) << name;
        EXPECT_TRUE(AllPixels(image, kMarker)) << name;
    }
}

TEST(ImageLoad, RawIsPreferredOverTheCompressedKinds)
{
    FixtureTable table;
    // The black bitmap is added first, so the gradient can only appear if the kind decides and not
    // the order of registration.
    table.Add("Both", "BMP_C", Compress(fixtures::MakeBitmap24(3, 2, [](int32_t, int32_t) { return 0u; })));
    table.Add("Both", "Raw", PackedGradient(3, 2));
    const auto registration = table.Register();
    CGraphicImage image(3, 2);
    EXPECT_TRUE(image.Load("Both"));
    EXPECT_TRUE(ShowsGradient(image));
}

TEST(ImageLoad, MissingNameSucceedsAndChangesNothing)
{
    CGraphicImage image(5, 5);
    image.FillRect(0, 0, 5, 5, kMarker);
    // A missing name counts as success, unlike data that does not fit.
    EXPECT_TRUE(image.Load("NoSuchArtwork"));
    EXPECT_TRUE(AllPixels(image, kMarker));

    CGraphicAlphaImage alpha(2, 2);
    alpha.Fill(9, kMarker);
    EXPECT_TRUE(alpha.Load("NoSuchArtwork"));
    // Fill takes the opacity first and then the colour; kMarker (1, 2, 3) reads back as blue 3,
    // green 2, red 1.
    EXPECT_EQ(PixelOf(alpha, 1, 1), (AlphaPixel{9, 3, 2, 1}));
}

TEST(ImageLoad, DamagedCompressedArtworkIsNotAbsorbed)
{
    Bytes damaged = Compress(PackedGradient(3, 2));
    // The cut takes the four-byte checksum and the end of the compressed data, so the stream can
    // never finish.
    damaged.resize(damaged.size() - 6);
    FixtureTable table;
    table.Add("Damaged", "RAW_C", damaged);
    const auto registration = table.Register();
    CGraphicImage image(3, 2);
    try
    {
        image.Load("Damaged");
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not see it.
        FAIL() << "the load absorbed a decompression error";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Error decompressing scheme file");
    }
}

// Opacity is 255 minus the stored transparency, so 0, 255 and 100 become 255, 0 and 155. The
// colour bytes are only reordered; even a fully clear pixel keeps its colour.
TEST(AlphaImageLoad, RawTransparencyBecomesOpacity)
{
    // R, G, B, T per pixel.
    const Bytes raw = {10, 20, 30, 0, 40, 50, 60, 255, 70, 80, 90, 100};
    FixtureTable table;
    table.Add("Dots", "Raw", raw);
    table.Add("PackedDots", "RAW_C", Compress(raw));
    // Three pixels of four bytes need 12 bytes; this entry has 11 and must leave the last pixel as
    // filled.
    table.Add("ShortDots", "Raw", Bytes(raw.begin(), raw.end() - 1));
    const auto registration = table.Register();

    for (const char* name : {"Dots", "PackedDots"})
    {
        CGraphicAlphaImage image(3, 1);
        EXPECT_TRUE(image.Load(name)) << name;
        EXPECT_EQ(PixelOf(image, 0, 0), (AlphaPixel{255, 30, 20, 10})) << name;
        EXPECT_EQ(PixelOf(image, 1, 0), (AlphaPixel{0, 60, 50, 40})) << name;
        EXPECT_EQ(PixelOf(image, 2, 0), (AlphaPixel{155, 90, 80, 70})) << name;
    }
    CGraphicAlphaImage image(3, 1);
    image.Fill(7, kMarker);
    EXPECT_FALSE(image.Load("ShortDots"));
    EXPECT_EQ(PixelOf(image, 2, 0), (AlphaPixel{7, 3, 2, 1}));
}

namespace
{
// A 4 x 2 alpha picture: per column a transparency and a colour composited over white.
constexpr uint8_t kTransparency[4] = {0, 255, 128, 128};
// Columns 2 and 3 share transparency 128 but differ in colour, so that the removal of white is
// tried with results below, at and above zero.
constexpr GraphicColour kStoredColour[4] = {MakeColour(12, 34, 56), MakeColour(90, 91, 92),
                                            MakeColour(200, 255, 50), MakeColour(128, 130, 255)};

uint32_t PlaneColour(int32_t x, int32_t y)
{
    return y == 0 ? kStoredColour[x] : MakeColour(255, 255, 255);
}

uint8_t PlaneTransparency(int32_t x, int32_t y)
{
    return y == 0 ? kTransparency[x] : 255;
}
} // namespace

TEST(AlphaImageLoad, PlanesGiveOpacityAndTakeTheWhiteBackOut)
{
    FixtureTable table;
    // An alpha picture is stored as two bitmaps under one name: a 24-bit colour plane and an 8-bit
    // transparency plane.
    table.Add("Marks", "RGB_BMP_C", Compress(fixtures::MakeBitmap24(4, 2, PlaneColour)));
    table.Add("Marks", "A_BMP_C", Compress(fixtures::MakeBitmap8(4, 2, PlaneTransparency)));
    const auto registration = table.Register();

    CGraphicAlphaImage image(4, 2);
    ASSERT_TRUE(image.Load("Marks"));
    // Opaque: the colour exactly. Clear: opacity 0 and the colour as stored.
    EXPECT_EQ(PixelOf(image, 0, 0), (AlphaPixel{255, 56, 34, 12}));
    // With opacity 0 the formula would divide by zero, so the stored colour has to be kept as it
    // is.
    EXPECT_EQ(PixelOf(image, 1, 0), (AlphaPixel{0, 92, 91, 90}));
    // a = 127: ((c + a - 255) * 255) / a, truncated; a plane darker than its opacity allows gives 0.
    EXPECT_EQ(PixelOf(image, 2, 0), (AlphaPixel{127, 0, 255, 144}));
    // Red is 128 + 127 - 255 = 0. Green leaves 2, and 2 * 255 / 127 truncates to 4. Blue at 255
    // stays 255. In column 2, blue 50 would come out at -78 and is held at 0, while red gives 72 *
    // 255 / 127 = 144.
    EXPECT_EQ(PixelOf(image, 3, 0), (AlphaPixel{127, 255, 4, 0}));
    EXPECT_EQ(PixelOf(image, 0, 1).opacity, 0);
}

TEST(AlphaImageLoad, PlanesThatDoNotFitLeaveTheWholeImage)
{
    // In some cases the colour plane is good and the transparency plane is not, in another it is
    // the reverse. Whichever plane is read first, neither may change the image until both are
    // known to fit.
    Bytes colour24 = Compress(fixtures::MakeBitmap24(4, 2, PlaneColour));
    const struct
    {
        const char* what;
        Bytes colour;
        Bytes alpha;
    } cases[] = {
        {"transparency plane one pixel wider", colour24,
         Compress(fixtures::MakeBitmap8(5, 2, [](int32_t, int32_t) -> uint8_t { return 0; }))},
        {"transparency plane in 24 bits", colour24, colour24},
        {"colour plane one pixel shorter", Compress(fixtures::MakeBitmap24(4, 1, PlaneColour)),
         Compress(fixtures::MakeBitmap8(4, 2, PlaneTransparency))},
    };
    for (const auto& c : cases)
    {
        FixtureTable table;
        table.Add("Odd", "RGB_BMP_C", c.colour);
        table.Add("Odd", "A_BMP_C", c.alpha);
        const auto registration = table.Register();
        CGraphicAlphaImage image(4, 2);
        image.Fill(9, kMarker);
        EXPECT_FALSE(image.Load("Odd")) << c.what;
        EXPECT_EQ(PixelOf(image, 0, 0), (AlphaPixel{9, 3, 2, 1})) << c.what;
    }
}

TEST(AlphaImageLoad, OnePlaneAloneIsNoArtwork)
{
    FixtureTable table;
    table.Add("Half", "RGB_BMP_C", Compress(fixtures::MakeBitmap24(4, 2, PlaneColour)));
    const auto registration = table.Register();
    CGraphicAlphaImage image(4, 2);
    image.Fill(9, kMarker);
    // A colour plane without its transparency plane is treated like a missing name: Load returns
    // true and the image keeps its content.
    EXPECT_TRUE(image.Load("Half"));
    EXPECT_EQ(PixelOf(image, 0, 0), (AlphaPixel{9, 3, 2, 1}));
}
