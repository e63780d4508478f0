/*
 * Checks that CGraphicResource finds registered resources, inflates compressed ones and reports
 * failures with fixed texts. Stored data is a 32-bit length word followed by a zlib stream, and
 * the damage cases alter one part of it at a time.
 */
#include "ResourceFixtures.h"
#include "toolkit/CGraphicResource.h"
#include "toolkit/CResourceException.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using fixtures::Bytes;

namespace
{
Bytes Plain()
{
    Bytes plain(300);
    for (std::size_t i = 0; i < plain.size(); ++i)
    {
        // The values wrap at 256, so index 36 gives 255 and index 37 gives 6.
        plain[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return plain;
}

// Turns the outcome into text so that success and failure fit one table of cases. An exception not
// derived from std::runtime_error passes through and fails the test.
std::string InflateError(const Bytes& stored, const char* version = CGraphicResource::kZlibStreamVersion)
{
    try
    {
        CGraphicResource::Inflate(stored, version);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "no error";
}
} // namespace

TEST(GraphicResource, OpenCompressedGivesTheInflatedBytes)
{
    fixtures::FixtureTable table;
    table.Add("Packed", "RAW_C", fixtures::Compress(Plain()));
    const auto registration = table.Register();

    CGraphicResource resource;
    // Registered as "Packed" but opened as "packed": the lookup ignores case.
    resource.OpenCompressed("packed", ResourceType::RawCompressed);
    const Bytes inflated(resource.Bytes().begin(), resource.Bytes().end());
    EXPECT_EQ(inflated, Plain());
}

TEST(GraphicResource, OpenOfAMissingResourceRaisesTheResourceError)
{
    EXPECT_FALSE(CGraphicResource::Exists("NoSuchImage", ResourceType::Raw));
    CGraphicResource resource;
    EXPECT_THROW(resource.Open("NoSuchImage"), CResourceException);
    EXPECT_THROW(resource.OpenCompressed("NoSuchImage", ResourceType::BitmapCompressed), CResourceException);
}

TEST(GraphicResource, DamagedStreamsRaiseTheirUserTexts)
{
    const Bytes good = fixtures::Compress(Plain());

    Bytes truncated = good;
    // The length word stays intact; the cut removes the closing checksum and some data before it.
    truncated.resize(good.size() - 10);
    Bytes longer = good;
    // The true length is 300. Announcing 301 leaves the output one byte short after a complete
    // stream, while 299 leaves no room for the last byte, so the two raise different texts.
    fixtures::PatchU32(longer, 0, 301);
    Bytes shorter = good;
    fixtures::PatchU32(shorter, 0, 299);
    Bytes garbage = good;
    // Bytes 4 and 5 follow the length word and are the zlib header.
    garbage[4] = 0xFF;
    garbage[5] = 0xFF;
    Bytes absurdLength = good;
    // Deflate expands by roughly 1032 to 1 at most, so a few hundred stored bytes can never yield
    // almost 4 GiB.
    fixtures::PatchU32(absurdLength, 0, 0xFFFFFFF0u);

    const struct
    {
        const char* what;
        Bytes stored;
        const char* version;
        const char* text;
    } cases[] = {
        {"zlib refuses the stream version", good, "2.0", "Error initialising decompression for scheme file"},
        {"stream ends early", truncated, CGraphicResource::kZlibStreamVersion,
         "Error decompressing scheme file"},
        {"not a zlib header", garbage, CGraphicResource::kZlibStreamVersion,
         "Error decompressing scheme file"},
        {"stream longer than announced", shorter, CGraphicResource::kZlibStreamVersion,
         "Error decompressing scheme file"},
        {"stream shorter than announced", longer, CGraphicResource::kZlibStreamVersion,
         "Scheme file corrupt"},
        {"no room for the length word", Bytes{1, 0}, CGraphicResource::kZlibStreamVersion,
         "Scheme file corrupt"},
        {"length no stream could reach", absurdLength, CGraphicResource::kZlibStreamVersion,
         "Scheme file corrupt"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(InflateError(c.stored, c.version), c.text) << c.what;
    }
    // The undamaged stream must pass, or the cases above would prove nothing.
    EXPECT_EQ(InflateError(good), "no error");
}
