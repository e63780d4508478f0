/*
 * Checks how objects are tagged in an archive, both as exact bytes and as read back by the reader.
 * Writer and reader each number classes and objects in one shared sequence as they go, so a
 * reference resolves only if both have counted the same way from the start. The tests therefore
 * read tags in the order they were written, and hand-built tags supply the damaged input. Reads go
 * through one helper that turns an object into its class name, which lets a plain string
 * comparison cover null objects too.
 */
#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Stands in for the class list of a real caller: it knows a few names and creates an object that
// remembers which class it was made for.
struct Created
{
    std::string className;
};

// A null result tells the reader that the class is unknown, which the damage test expects to
// surface as BadClass.
std::unique_ptr<Created> CreateKnown(std::string_view name)
{
    // The transparent comparator lets find() take the string_view directly, without building a
    // std::string for the lookup.
    static const std::set<std::string, std::less<>> known = {"CDelay", "CChorus", "A", "B",
                                                             std::string(63, 'N')};
    if (known.find(name) == known.end())
    {
        return nullptr;
    }
    return std::make_unique<Created>(Created{std::string(name)});
}

std::string ReadClassName(CArchiveReader& reader)
{
    const std::unique_ptr<Created> object = reader.ReadObject<Created>(CreateKnown);
    return object ? object->className : "(null)";
}

// Builds by hand the tag of a class seen for the first time, so that damaged variants don't depend
// on the writer. "CDelay" gives FF FF 01 00 06 00 and then the six letters, with schema and length
// stored low byte first.
Bytes NewClassTag(std::string_view name, std::uint16_t schema = 1)
{
    Bytes tag = {0xFF,
                 0xFF,
                 static_cast<std::uint8_t>(schema),
                 static_cast<std::uint8_t>(schema >> 8),
                 static_cast<std::uint8_t>(name.size()),
                 static_cast<std::uint8_t>(name.size() >> 8)};
    for (const char c : name)
    {
        tag.push_back(static_cast<std::uint8_t>(c));
    }
    return tag;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Reads up to the given number of objects and returns the cause of the first archive error. An
// error in an earlier read ends the loop as well.
CArchiveException::Cause ReadCause(const Bytes& data, int objects)
{
    CArchiveReader reader(data);
    try
    {
        for (int i = 0; i < objects; ++i)
        {
            ReadClassName(reader);
        }
    }
    catch (const CArchiveException& e)
    {
        return e.GetCause();
    }
    ADD_FAILURE() << "no archive error was raised";
    return CArchiveException::Cause::BadCount;
}
} // namespace

TEST(ArchiveObject, ClassesAreWrittenOnceThenReferencedByIndex)
{
    CArchiveWriter writer;
    writer.WriteObjectTag("CDelay");  // class 1, object 2
    writer.WriteObjectTag("CDelay");  // object 3
    writer.WriteObjectTag("CChorus"); // class 4, object 5
    writer.WriteNullObject();
    writer.WriteObjectTag("CChorus"); // object 6
    writer.WriteObjectTag("CDelay");  // object 7

    // A repeated class is a 16-bit reference with the top bit set: 0x8001 points to class 1 and
    // 0x8004 to class 4. The null object is two zero bytes and takes no index, so the object after
    // it is number 6.
    const Bytes expected = Concat({NewClassTag("CDelay"),
                                   {0x01, 0x80},
                                   NewClassTag("CChorus"),
                                   {0x00, 0x00},
                                   {0x04, 0x80},
                                   {0x01, 0x80}});
    EXPECT_EQ(writer.GetData(), expected);

    CArchiveReader reader(writer.GetData());
    for (const char* name : {"CDelay", "CDelay", "CChorus", "(null)", "CChorus", "CDelay"})
    {
        EXPECT_EQ(ReadClassName(reader), name);
    }
    EXPECT_TRUE(reader.IsAtEnd());
}

TEST(ArchiveObject, LargeClassIndicesUseTheLongTag)
{
    // Class "A" takes index 1 and each "A" object one more, so the fillers push class "B" to the
    // index under test; the second "B" is then written as a reference to that index.
    struct Case
    {
        std::uint32_t classIndex;
        Bytes reference;
    };
    // 0x7FFE still fits the short form as 0xFFFE. 0x7FFF would become 0xFFFF, the mark of a new
    // class, so from there on the tag is 0x7FFF followed by a 32-bit value with its top bit set,
    // such as 0x80008003 for index 0x8003.
    const Case cases[] = {
        {0x7FFE, {0xFE, 0xFF}},
        {0x7FFF, {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80}},
        {0x8003, {0xFF, 0x7F, 0x03, 0x80, 0x00, 0x80}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.classIndex);
        CArchiveWriter writer;
        // Class "A" takes index 1 and n objects take 2 to n + 1, so class "B" lands on n + 2.
        const std::uint32_t fillers = c.classIndex - 2;
        for (std::uint32_t i = 0; i < fillers; ++i)
        {
            writer.WriteObjectTag("A");
        }
        writer.WriteObjectTag("B");
        // Taken after the first "B", so that the slice below starts exactly at the second one.
        const std::size_t before = writer.GetData().size();
        writer.WriteObjectTag("B");
        writer.WriteObjectTag("A");

        const Bytes& data = writer.GetData();
        const Bytes reference(data.begin() + static_cast<std::ptrdiff_t>(before), data.end() - 2);
        EXPECT_EQ(reference, c.reference);
        // A low index keeps the short form even after the map has grown past the limit.
        EXPECT_EQ(Bytes(data.end() - 2, data.end()), (Bytes{0x01, 0x80}));

        CArchiveReader reader(data);
        for (std::uint32_t i = 0; i < fillers; ++i)
        {
            // ASSERT stops at the first mismatch; EXPECT could report more than 32,000 failures
            // from one slip in the numbering.
            ASSERT_EQ(ReadClassName(reader), "A");
        }
        EXPECT_EQ(ReadClassName(reader), "B");
        EXPECT_EQ(ReadClassName(reader), "B");
        EXPECT_EQ(ReadClassName(reader), "A");
        EXPECT_TRUE(reader.IsAtEnd());
    }
}

TEST(ArchiveObject, ClassNamesUpTo63CharactersAreAccepted)
{
    const std::string name(63, 'N');
    CArchiveWriter writer;
    writer.WriteObjectTag(name);
    CArchiveReader reader(writer.GetData());
    EXPECT_EQ(ReadClassName(reader), name);
}

TEST(ArchiveObject, DamagedTagsAreArchiveErrors)
{
    using Cause = CArchiveException::Cause;
    struct Case
    {
        const char* what;
        Bytes data;
        // Number of reads to attempt: 2 where a valid object must come first to fill the map.
        int objects;
        Cause cause;
    };
    // After one "CDelay" the map holds the class at 1 and the object at 2. Index 3 is therefore
    // past the end, while index 2 exists but is no class, and both give BadIndex. The cut-off name
    // announces six characters and supplies three.
    const Case cases[] = {
        {"unknown class", NewClassTag("CUnknown"), 1, Cause::BadClass},
        {"name of 64 characters", NewClassTag(std::string(64, 'N')), 1, Cause::BadClass},
        {"schema 2", NewClassTag("CDelay", 2), 1, Cause::BadSchema},
        {"schema 0", NewClassTag("CDelay", 0), 1, Cause::BadSchema},
        {"reference before any class", {0x01, 0x80}, 1, Cause::BadIndex},
        {"reference to index 0", {0x00, 0x80}, 1, Cause::BadIndex},
        {"reference past the map", Concat({NewClassTag("CDelay"), {0x03, 0x80}}), 2, Cause::BadIndex},
        {"reference to an object", Concat({NewClassTag("CDelay"), {0x02, 0x80}}), 2, Cause::BadIndex},
        {"back-reference to an object", Concat({NewClassTag("CDelay"), {0x02, 0x00}}), 2, Cause::BadIndex},
        {"long reference past the map", {0xFF, 0x7F, 0x00, 0x90, 0x00, 0x80}, 1, Cause::BadIndex},
        {"name cut off", Bytes{0xFF, 0xFF, 0x01, 0x00, 0x06, 0x00, 'C', 'D', 'e'}, 1, Cause::EndOfFile},
        {"long tag cut off", {0xFF, 0x7F, 0x01, 0x00}, 1, Cause::EndOfFile},
        {"tag cut off", {0xFF}, 1, Cause::EndOfFile},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadCause(c.data, c.objects), c.cause);
    }
}
