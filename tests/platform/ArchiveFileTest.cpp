/*
 * Checks that archives written to disc and to memory hold the same bytes, and that a save takes
 * effect only as a whole. Each test gets a fresh folder, so a listing of it shows stray files as
 * well as results. A file writer collects its output in a temporary file, Commit puts that in
 * place of the target, and destroying the writer without Commit drops it. That is why writers live
 * in inner blocks that end before the result is read. WriteMixture and CheckMixture are a matched
 * pair and must change together.
 */
#include "platform/CArchiveException.h"
#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class ArchiveFile : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs this writable string and
        // the final name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "brix-archive-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override { fs::remove_all(m_Folder); }

    fs::path PathOf(const std::string& name) const { return m_Folder / name; }

    static void WriteRaw(const fs::path& path, const std::string& bytes)
    {
        // The temporary stream is destroyed at the end of the statement, so the bytes are flushed
        // and the file closed before a test opens it again.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string ReadRaw(const fs::path& path)
    {
        // A file that can't be opened gives an empty string here, not an error.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Hidden names are listed too, which is how a leftover temporary file shows up. The order is
    // unspecified, so callers compare either a single name or just the number of entries.
    std::vector<std::string> FolderContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_Folder))
        {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    fs::path m_Folder;
};

// Enough values to cross several buffer boundaries at odd offsets.
void WriteMixture(CArchiveWriter& writer)
{
    for (int i = 0; i < 3000; ++i)
    {
        // Runs from -1000000 up to 22749081, negative as far as i = 126, so the sign and all four
        // bytes are exercised.
        writer.WriteInt32(i * 7919 - 1000000);
        writer.WriteByte(static_cast<std::uint8_t>(i));
        if (i % 97 == 0)
        {
            // The first string, at i = 0, is empty. At i = 291 the length is 291, more than the
            // single length byte seen before short strings can express.
            writer.WriteString(
                std::string(static_cast<std::size_t>(i % 300), 'a' + static_cast<char>(i % 26)));
        }
    }
    std::vector<std::int16_t> samples(5000);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        // The sum leaves the 16-bit range near the end and wraps: i = 4829 gives 32777, stored as
        // -32759. CheckMixture repeats the same cast to expect the same value.
        samples[i] = static_cast<std::int16_t>(i * 13 - 30000);
    }
    writer.WriteInt16s(samples);
    writer.WriteInt32(-7);
}

// Reads must follow the order of WriteMixture exactly, as one skipped value shifts all that
// follow. It returns void because the ASSERT macros require it, and a failed one leaves only this
// helper, not the calling test.
void CheckMixture(CArchiveReader& reader)
{
    for (int i = 0; i < 3000; ++i)
    {
        ASSERT_EQ(reader.ReadInt32(), i * 7919 - 1000000);
        ASSERT_EQ(reader.ReadByte(), static_cast<std::uint8_t>(i));
        if (i % 97 == 0)
        {
            ASSERT_EQ(reader.ReadString(),
                      std::string(static_cast<std::size_t>(i % 300), 'a' + static_cast<char>(i % 26)));
        }
    }
    std::vector<std::int16_t> samples(5000);
    reader.ReadInt16s(samples);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        ASSERT_EQ(samples[i], static_cast<std::int16_t>(i * 13 - 30000));
    }
    // This last value shows that the block of samples consumed exactly its own bytes.
    EXPECT_EQ(reader.ReadInt32(), -7);
    EXPECT_TRUE(reader.IsAtEnd());
}
} // namespace

TEST_F(ArchiveFile, FileAndMemoryHoldTheSameBytes)
{
    const fs::path path = PathOf("song.brixPulse2");
    CArchiveWriter memory;
    WriteMixture(memory);
    {
        CArchiveWriter file(path);
        WriteMixture(file);
        file.Commit();
    }
    const std::string onDisc = ReadRaw(path);
    EXPECT_EQ(std::vector<std::uint8_t>(onDisc.begin(), onDisc.end()), memory.GetData());
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"song.brixPulse2"});
}

TEST_F(ArchiveFile, ReadsAcrossBufferBoundariesOfAnySize)
{
    const fs::path path = PathOf("song.brixPulse2");
    {
        // Five bytes hold exactly one integer and one byte; the strings then shift later records
        // so that they straddle the buffer's end.
        CArchiveWriter writer(path, 5);
        WriteMixture(writer);
        writer.Commit();
    }
    // With one byte every integer spans several refills, while 1 MiB holds the whole file, which
    // is under 40 KB.
    for (const std::size_t bufferSize :
         {std::size_t{1}, std::size_t{3}, std::size_t{4096}, std::size_t{1} << 20})
    {
        SCOPED_TRACE(bufferSize);
        CArchiveReader reader(path, bufferSize);
        CheckMixture(reader);
    }
}

TEST_F(ArchiveFile, UncommittedWriterLeavesTheOldFileUntouched)
{
    const fs::path path = PathOf("song.brixPulse2");
    WriteRaw(path, "old contents");
    {
        CArchiveWriter writer(path);
        WriteMixture(writer); // far more than one buffer, so the temporary file really holds data
        EXPECT_EQ(ReadRaw(path), "old contents");
        // The two entries are the old file and the writer's temporary file beside it.
        EXPECT_EQ(FolderContents().size(), 2u);
    }
    EXPECT_EQ(ReadRaw(path), "old contents");
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"song.brixPulse2"});
}

TEST_F(ArchiveFile, CommitReplacesTheFileAndKeepsItsPermissions)
{
    const fs::path path = PathOf("preset.brixPulse2Preset");
    // The old text is longer on purpose: writing over it in place would leave its tail behind the
    // new bytes.
    WriteRaw(path, "old contents that are longer than the new ones");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    {
        CArchiveWriter writer(path);
        writer.WriteString("new");
        EXPECT_FALSE(writer.IsCommitted());
        writer.Commit();
        EXPECT_TRUE(writer.IsCommitted());
    }
    EXPECT_EQ(ReadRaw(path), "\x03new");
    // The keyword struct is needed because the function stat hides the type of the same name.
    struct stat status
    {
    };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The mask drops the file type bits, leaving only the permissions.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(FolderContents(), std::vector<std::string>{"preset.brixPulse2Preset"});
}

TEST_F(ArchiveFile, SavingThroughASymbolicLinkUpdatesTheFileItPointsTo)
{
    const fs::path real = PathOf("real.brixPulse2");
    const fs::path link = PathOf("link.brixPulse2");
    WriteRaw(real, "old");
    fs::create_symlink(real, link);
    {
        CArchiveWriter writer(link);
        writer.WriteString("new");
        writer.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadRaw(real), "\x03new");
    // Just the link and its target remain, so the temporary file is gone here too.
    EXPECT_EQ(FolderContents().size(), 2u);
}

TEST_F(ArchiveFile, ReplacingTheNameNeverWritesThroughALink)
{
    // The autosave's rule: a link planted under the program's own name is replaced, and what it
    // pointed at stays as it was.
    const fs::path victim = PathOf("victim");
    const fs::path copy = PathOf("autosave-1.brixPulse2");
    WriteRaw(victim, "precious");
    ::chmod(victim.c_str(), 0644);
    fs::create_symlink(victim, copy);
    {
        // The buffer size is spelled out only to reach the third argument, which turns off the
        // following of links that the previous test relies on.
        CArchiveWriter writer(copy, CArchiveWriter::DefaultBufferSize, CArchiveWriter::Links::ReplaceName);
        writer.WriteString("song");
        writer.Commit();
    }
    EXPECT_EQ(ReadRaw(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(copy));
    EXPECT_EQ(ReadRaw(copy), "\x04song");
    struct stat status
    {
    };
    ASSERT_EQ(::stat(victim.c_str(), &status), 0);
    // The mode is checked as well as the contents, since carrying permissions over must not touch
    // the link's target either.
    EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(ArchiveFile, ASaveRemovesTheTemporaryFilesOfProcessesThatNoLongerRun)
{
    // A process that has ended: its id is free, so every name carrying it is a leftover.
    const pid_t ended = ::fork();
    ASSERT_NE(ended, -1);
    if (ended == 0)
        std::_Exit(0);
    // Until it is waited for, an ended child still occupies its process id and would seem to
    // exist.
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    const std::string gone = std::to_string(ended);
    // The parent process serves as another process that is running during the test.
    const std::string alive = std::to_string(::getppid());
    const fs::path victim = PathOf("victim.wav");
    WriteRaw(victim, "keep");

    struct Case
    {
        const char* what;
        std::string name;
        bool removed;
    };
    // A removable name has a leading dot, then .tmp- or .part-, the id of an ended process, a dash
    // and a number that ends the name. With id 5000, .mix.wav.part-5000-0 goes; each kept case
    // breaks one of these conditions.
    std::vector<Case> cases = {
        {"a killed save", ".song.brixPulse2.tmp-" + gone + "-3", true},
        {"a killed render", ".mix.wav.part-" + gone + "-0", true},
        {"a save still running elsewhere", ".song.brixPulse2.tmp-" + alive + "-3", false},
        {"not hidden, so not ours", "song.brixPulse2.tmp-" + gone + "-3", false},
        {"no number after the id", ".song.brixPulse2.tmp-" + gone, false},
        {"something after the number", ".song.brixPulse2.tmp-" + gone + "-3.bak", false},
        {"another kind of name", ".song.brixPulse2.old-" + gone + "-3", false},
    };
    for (const Case& c : cases)
        WriteRaw(PathOf(c.name), "leftover");
    // A link of our naming is not a file of ours: neither it nor what it points at goes.
    const std::string link = ".link.wav.part-" + gone + "-1";
    fs::create_symlink(victim, PathOf(link));
    // Another user's leftover is not ours to remove (only the superuser can make one here).
    if (::geteuid() == 0)
    {
        cases.push_back({"another user's", ".theirs.brixPulse2.tmp-" + gone + "-1", false});
        WriteRaw(PathOf(cases.back().name), "leftover");
        ASSERT_EQ(::chown(PathOf(cases.back().name).c_str(), 4321, 4321), 0);
    }

    {
        // The file saved here shares no name with the leftovers, so the clean-up must cover the
        // folder and not just its own target.
        CArchiveWriter writer(PathOf("new.brixPulse2"));
        writer.WriteString("new");
        writer.Commit();
    }
    for (const Case& c : cases)
        EXPECT_EQ(!fs::exists(PathOf(c.name)), c.removed) << c.what;
    // Looks at the link itself, whereas fs::exists would follow it to the target.
    EXPECT_TRUE(fs::is_symlink(PathOf(link)));
    EXPECT_EQ(ReadRaw(victim), "keep");
    EXPECT_EQ(ReadRaw(PathOf("new.brixPulse2")), "\x03new");
}

TEST_F(ArchiveFile, FileProblemsNameTheFile)
{
    const fs::path missing = PathOf("missing.brixPulse2");
    const fs::path inMissingFolder = PathOf("no such folder") / "song.brixPulse2";
    struct Case
    {
        const char* what;
        std::function<void()> action;
        fs::path path;
    };
    const Case cases[] = {
        {"missing file", [&] { CArchiveReader reader(missing); }, missing},
        {"folder instead of a file", [&] { CArchiveReader reader(m_Folder); }, m_Folder},
        {"writer in a missing folder", [&] { CArchiveWriter writer(inMissingFolder); }, inMissingFolder},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            c.action();
            // Reached only if the constructor threw nothing. An exception of an unrelated type
            // passes the handler below and fails the test through the framework.
            ADD_FAILURE() << "no file error";
        }
        catch (const CArchiveFileException& e)
        {
            // The path reported must be the one the caller asked for, not that of a temporary
            // file.
            EXPECT_EQ(e.GetPath(), c.path);
            EXPECT_NE(std::string(e.what()).find(c.path.string()), std::string::npos) << e.what();
        }
    }
}

TEST_F(ArchiveFile, TruncatedFileIsAnArchiveError)
{
    const fs::path path = PathOf("short.brixPulse2");
    // The explicit length keeps the zero bytes, at which a plain literal would be cut off. The
    // bytes are the integer 4, a count of 5, and then only two more bytes, so five items of one
    // byte can't fit.
    WriteRaw(path, std::string("\x04\x00\x00\x00\x05\x00\x00\x00\x80\x00", 10));
    CArchiveReader reader(path, 4);
    EXPECT_EQ(reader.ReadInt32(), 4);
    // The count is checked against the file's size, not just against the buffer.
    EXPECT_THROW(reader.ReadCount(1), CArchiveException);
}

TEST_F(ArchiveFile, CountsThatTheFileCanHoldAreAcceptedBeyondTheBuffer)
{
    const fs::path path = PathOf("long.brixPulse2");
    {
        CArchiveWriter writer(path);
        writer.WriteInt32(10000);
        for (int i = 0; i < 10000; ++i)
        {
            writer.WriteInt32(i);
        }
        writer.Commit();
    }
    CArchiveReader reader(path, 16);
    // The limit is inclusive: 10000 items of four bytes need exactly the 40000 bytes left after
    // the count, although the buffer holds just 16.
    EXPECT_EQ(reader.ReadCount(4), 10000);
    EXPECT_EQ(reader.GetRemaining(), 40000u);
}
