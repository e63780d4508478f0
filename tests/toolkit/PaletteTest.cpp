/*
 * Checks the fixed 256-colour palette from both ends: the sum that turns a colour into an index,
 * and the record of bytes the entries are read from. The two must agree, since IndexOf works out
 * an index by arithmetic while Entry looks the colour up. Colour 153/102/51 gives 177 in the first
 * test, and entry 177 holds the near colour 168/108/72 in the second.
 */
#include "toolkit/CGraphicPalette.h"

#include <gtest/gtest.h>

TEST(GraphicPalette, ColoursMapToTheCubeIndex)
{
    const struct
    {
        uint8_t red, green, blue;
        uint8_t index;
    } cases[] = {
        {153, 102, 51, 177}, // 255 - (2 * 32 + 3 * 4 + 2)
        {255, 255, 255, 0},  // white
        {0, 0, 0, 255},      // black
        {255, 0, 0, 252},    // red is the fastest-varying channel
        {0, 255, 0, 227},    // green
        {0, 0, 255, 31},     // blue
        {31, 15, 15, 255},   // just below half a step rounds down
        {32, 16, 16, 218},   // and at half a step rounds up
    };
    for (const auto& c : cases)
    {
        // This overload takes blue first and red last, the reverse of MakeColour below.
        EXPECT_EQ(CGraphicPalette::IndexOf(c.blue, c.green, c.red), c.index)
            << int(c.red) << "/" << int(c.green) << "/" << int(c.blue);
        EXPECT_EQ(CGraphicPalette::IndexOf(MakeColour(c.red, c.green, c.blue)), c.index);
    }
}

TEST(GraphicPalette, ProgramPaletteIsReadFromItsResource)
{
    const std::optional<CGraphicPalette> palette = CGraphicPalette::FromResource();
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ(palette->Entry(0), MakeColour(252, 252, 252));
    EXPECT_EQ(palette->Entry(177), MakeColour(168, 108, 72));
    EXPECT_EQ(palette->Entry(255), MakeColour(0, 0, 0));
}

TEST(GraphicPalette, RecordsOfAnotherFormAreRefused)
{
    // A zeroed record becomes valid once its two little-endian 16-bit header fields read 0x300 and
    // 256.
    std::vector<uint8_t> bytes(1032, 0);
    bytes[1] = 0x03;
    bytes[3] = 0x01;
    EXPECT_TRUE(CGraphicPalette::FromBytes(bytes).has_value());
    bytes[1] = 0x02;
    EXPECT_FALSE(CGraphicPalette::FromBytes(bytes).has_value());
    bytes[1] = 0x03;
    // With the header valid again, the length alone must cause the refusal: 256 entries of 4 bytes
    // after a 4-byte header need 1028 bytes.
    bytes.resize(1000);
    EXPECT_FALSE(CGraphicPalette::FromBytes(bytes).has_value());
}
