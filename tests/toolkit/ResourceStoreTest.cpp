/*
 * Tests the lookup rules of the resource store on small local tables, then the contents of the
 * program's own store. The first part shows that names and types match whole but without regard to
 * case, and that a registered table hides an earlier one until the registration ends. The second
 * part reads the raw bytes of a scroll descriptor, the palette and some strings, so it pins down
 * the layouts that the code reading them depends on.
 */
#include "ResourceFixtures.h"
#include "platform/CResourceStore.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Takes exactly size bytes, so embedded line breaks or zero bytes are kept and no terminator is
// needed.
std::string Text(const ResourceEntry* entry)
{
    return std::string(reinterpret_cast<const char*>(entry->data), entry->size);
}

// memcpy is used because the data pointer need not be aligned for an int32_t. The value is read in
// the host's byte order.
int32_t ReadI32(const ResourceEntry* entry, std::size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, entry->data + offset, 4);
    return value;
}

// A name field is 20 bytes long. strnlen stops at the first zero byte, or at 20 when the name
// fills the field and has no terminator.
std::string NameField(const ResourceEntry* entry, std::size_t offset)
{
    const char* field = reinterpret_cast<const char*>(entry->data + offset);
    return std::string(field, strnlen(field, 20));
}
} // namespace

TEST(ResourceStore, FindsNamesAndTypesWithoutRegardToCase)
{
    const uint8_t bytes[] = {1, 2, 3};
    // Both entries share name and bytes and differ in type and size, so the size found tells which
    // entry matched.
    const ResourceEntry table[] = {{"SongPattern", "RGB_BMP_C", bytes, 3},
                                   {"SongPattern", "A_BMP_C", bytes, 2}};
    CResourceStore store;
    store.Add(table);

    const ResourceEntry* colour = store.Find("songpattern", "rgb_bmp_c");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->size, 3u);
    const ResourceEntry* alpha = store.Find("SONGPATTERN", "a_bmp_C");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->size, 2u);
    EXPECT_FALSE(store.Exists("SongPattern", "BMP_C"));
    // One letter too few and one too many: neither a prefix nor a longer name may match.
    EXPECT_FALSE(store.Exists("SongPatter", "RGB_BMP_C"));
    EXPECT_FALSE(store.Exists("SongPatternX", "RGB_BMP_C"));
}

TEST(ResourceStore, LaterTableHidesEarlierUntilItIsRemoved)
{
    const uint8_t artwork[] = {1};
    const uint8_t fixture[] = {2, 2};
    const ResourceEntry base[] = {{"Logo", "BMP_C", artwork, 1}};
    const ResourceEntry overlay[] = {{"LOGO", "bmp_c", fixture, 2}};
    CResourceStore store;
    store.Add(base);
    {
        // The registration lives to the end of this block, and its destructor takes the overlay
        // out again.
        CResourceStore::Registration registration(store, overlay);
        EXPECT_EQ(store.Find("Logo", "BMP_C")->size, 2u);
    }
    EXPECT_EQ(store.Find("Logo", "BMP_C")->size, 1u);
}

TEST(ResourceStore, ProgramHoldsTheScrollDescriptor)
{
    const ResourceEntry* scroll = CResourceStore::Program().Find("Scroll", ResourceType::Data);
    ASSERT_NE(scroll, nullptr);
    // Four 32-bit values and ten 20-byte names: 16 + 10 * 20 = 216.
    ASSERT_EQ(scroll->size, 216u);
    // The values 15, 16 and 7 are also what the scrollbar tests in WheelTest.cpp pass to
    // CScrollbarBehaviour.
    EXPECT_EQ(ReadI32(scroll, 4), 15);
    EXPECT_EQ(ReadI32(scroll, 8), 16);
    EXPECT_EQ(ReadI32(scroll, 12), 7);
    // The offsets rise by 20 from 16. An empty name is a field whose first byte is zero, and it
    // still takes its full 20 bytes.
    const struct
    {
        std::size_t offset;
        const char* name;
    } fields[] = {{16, "ScrollUpNormal"},
                  {36, "ScrollUpPressed"},
                  {56, "ScrollUpOver"},
                  {76, ""},
                  {96, ""},
                  {116, ""},
                  {136, "ScrollThumbTop"},
                  {156, ""},
                  {176, "ScrollThumbMid"},
                  {196, "ScrollNormal"}};
    for (const auto& field : fields)
    {
        EXPECT_EQ(NameField(scroll, field.offset), field.name) << "field at " << field.offset;
    }
}

TEST(ResourceStore, ProgramHoldsTheColourCubePalette)
{
    const ResourceEntry* palette = CResourceStore::Program().Find("GlobalPalette", ResourceType::Palette);
    ASSERT_NE(palette, nullptr);
    ASSERT_EQ(palette->size, 1032u);
    // The two 16-bit header fields are put together low byte first, so the check does not depend
    // on the host.
    EXPECT_EQ(palette->data[0] | (palette->data[1] << 8), 0x300);
    EXPECT_EQ(palette->data[2] | (palette->data[3] << 8), 256);
    // Entries run from light to dark with red changing fastest: index 1 lowers red by 84, index 4
    // lowers green by 36 and index 32 lowers blue by 36. Entry 177 is 78 = 2 * 32 + 3 * 4 + 2
    // steps from black: red 2 * 84 = 168, green 3 * 36 = 108, blue 2 * 36 = 72.
    const struct
    {
        int index;
        uint8_t red, green, blue;
    } entries[] = {{0, 252, 252, 252},  {1, 168, 252, 252},  {4, 252, 216, 252},
                   {32, 252, 252, 216}, {177, 168, 108, 72}, {255, 0, 0, 0}};
    for (const auto& e : entries)
    {
        // Entries follow the 4-byte header, so entry 177 starts at byte 4 + 708 = 712.
        const uint8_t* entry = palette->data + 4 + e.index * 4;
        EXPECT_EQ(entry[0], e.red) << "entry " << e.index;
        EXPECT_EQ(entry[1], e.green) << "entry " << e.index;
        EXPECT_EQ(entry[2], e.blue) << "entry " << e.index;
        EXPECT_EQ(entry[3], 4) << "entry " << e.index;
    }
}

TEST(ResourceStore, ProgramHoldsTheStringTableWithItsControlCharacters)
{
    const CResourceStore& store = CResourceStore::Program();
    ASSERT_TRUE(store.Exists("128", ResourceType::String));
    // Text returns the full stored size, so equality also shows that no terminator is stored after
    // the string.
    EXPECT_EQ(Text(store.Find("128", ResourceType::String)),
              "brixPulse\n\nSong\nDrum rhythm files "
              "(*.brixPulse2)\n.brixPulse2\nbrixPulse2.Document\nbrixPulse rhythm");
    EXPECT_EQ(Text(store.Find("57344", ResourceType::String)), "brixPulse2");
    const std::string welcome = Text(store.Find("61224", ResourceType::String));
    // rfind with position 0 can match at the very start only, which makes it a prefix test.
    EXPECT_EQ(welcome.rfind("Welcome to brixPulse!\n\nWe strongly recommend", 0), 0u);
    EXPECT_EQ(welcome.back(), '.');
    const std::string colours = Text(store.Find("61225", ResourceType::String));
    EXPECT_EQ(colours.rfind("Your computer's display is set to 256 colours.\r\n\r\nThis is not", 0), 0u);
    EXPECT_NE(colours.find("number of colours."), std::string::npos);
}
