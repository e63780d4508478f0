/*
 * Checks how a cursor resource is read: a header of 12 bytes with a tag, size and hot spot,
 * followed by four bytes for each pixel. The tests build such resources in memory, register them
 * and load them by name. A load must either accept the whole resource or fail and leave the cursor
 * as it was. The last test loads three cursors from the program's own resources.
 */
#include "ResourceFixtures.h"
#include "toolkit/CCursorResource.h"

#include <gtest/gtest.h>

using fixtures::Bytes;

namespace
{
// pixelBytes is independent of width and height, so a test can make the pixel data too short or
// too long. The pixel bytes count up from 0, which makes byte 23 hold 23.
Bytes Cursor(uint16_t width, uint16_t height, uint16_t hotX, uint16_t hotY, std::size_t pixelBytes)
{
    Bytes bytes = {'B', 'X', 'C', 'R', 0, 0, 0, 0, 0, 0, 0, 0};
    fixtures::PatchU16(bytes, 4, width);
    fixtures::PatchU16(bytes, 6, height);
    fixtures::PatchU16(bytes, 8, hotX);
    fixtures::PatchU16(bytes, 10, hotY);
    for (std::size_t i = 0; i < pixelBytes; ++i)
    {
        bytes.push_back(static_cast<uint8_t>(i));
    }
    return bytes;
}
} // namespace

TEST(CursorResource, ReadsSizeHotSpotAndPixels)
{
    fixtures::FixtureTable table;
    table.Add("900", "Cursor", Cursor(2, 3, 1, 2, 24));
    const auto registration = table.Register();
    CCursorResource cursor;
    ASSERT_TRUE(cursor.Load("900"));
    EXPECT_EQ(cursor.Width(), 2);
    EXPECT_EQ(cursor.Height(), 3);
    EXPECT_EQ(cursor.HotSpotX(), 1);
    EXPECT_EQ(cursor.HotSpotY(), 2);
    ASSERT_EQ(cursor.Pixels().size(), 24u);
    EXPECT_EQ(cursor.Pixels()[23], 23);
}

// A 2 by 2 picture needs exactly 16 pixel bytes, so 15 and 17 both fail. A hot spot at x = 2 is
// refused because the columns are 0 and 1.
TEST(CursorResource, DamagedCursorsAreRefusedAndLeaveTheOldOne)
{
    Bytes wrongTag = Cursor(2, 2, 0, 0, 16);
    wrongTag[0] = 'X';
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"pixels cut short", Cursor(2, 2, 0, 0, 15)},
        {"bytes after the pixels", Cursor(2, 2, 0, 0, 17)},
        {"hot spot off the picture", Cursor(2, 2, 2, 0, 16)},
        {"not a cursor", wrongTag},
        {"header cut short", Bytes{'B', 'X', 'C', 'R', 2}},
    };
    for (const auto& c : cases)
    {
        fixtures::FixtureTable table;
        table.Add("Good", "Cursor", Cursor(1, 1, 0, 0, 4));
        table.Add("Bad", "Cursor", c.bytes);
        const auto registration = table.Register();
        CCursorResource cursor;
        // Loading a valid 1 by 1 cursor first gives the failed load something to spoil: width 1
        // and 4 pixel bytes must survive it.
        ASSERT_TRUE(cursor.Load("Good"));
        EXPECT_FALSE(cursor.Load("Bad")) << c.what;
        EXPECT_EQ(cursor.Width(), 1) << c.what;
        EXPECT_EQ(cursor.Pixels().size(), 4u) << c.what;
    }
    CCursorResource cursor;
    EXPECT_FALSE(cursor.Load("NoSuchCursor"));
}

TEST(CursorResource, ProgramCursorsOfTheEditorsAreWhole)
{
    for (const char* id : {"106", "108", "109"})
    {
        CCursorResource cursor;
        ASSERT_TRUE(cursor.Load(id)) << id;
        EXPECT_EQ(cursor.HotSpotX(), 12) << id;
        EXPECT_EQ(cursor.HotSpotY(), 1) << id;
    }
}
