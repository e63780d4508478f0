#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes little-endian values, texts and tagged objects, either into memory or into a file through a
// buffer. A file writer never touches the target until Commit(): it writes a temporary file in the
// same folder, flushes it to the disc and only then renames it over the target, so a failed or
// abandoned save leaves the previous file as it was. Destroying a writer without Commit() removes the
// temporary file.
//
// A file that cannot be created, written or put in place raises CArchiveFileException.
class CArchiveWriter
{
public:
    static constexpr std::size_t DefaultBufferSize = 4096;

    // What a target that is a symbolic link gets.
    enum class Links
    {
        // The user's own link: the file it points to is replaced, and the link stays.
        WriteThrough,
        // A name of the program's own (the autosave copy): the name itself is replaced and no link
        // is ever followed, so that a link planted there cannot direct the write elsewhere.
        ReplaceName
    };

    // A writer into memory; GetData() holds what was written.
    CArchiveWriter();
    // Temporary files that a killed save left in the folder are removed first (see TemporaryFiles).
    explicit CArchiveWriter(const std::filesystem::path& target, std::size_t bufferSize = DefaultBufferSize,
                            Links links = Links::WriteThrough);
    ~CArchiveWriter();

    CArchiveWriter(const CArchiveWriter&) = delete;
    CArchiveWriter& operator=(const CArchiveWriter&) = delete;

    void WriteByte(std::uint8_t value);
    void WriteInt16(std::int16_t value);
    void WriteUInt16(std::uint16_t value);
    void WriteInt32(std::int32_t value);
    void WriteUInt32(std::uint32_t value);
    void WriteBytes(const void* data, std::size_t size);
    void WriteInt16s(std::span<const std::int16_t> values);

    // Writes UTF-8 text as Windows-1252 with its length prefix; characters that Windows-1252 cannot
    // hold become "?".
    void WriteString(std::string_view text);

    // Writes the tag that precedes an object of the named class (in full the first time the class
    // appears in this archive, as a reference afterwards) and gives the object its map index. The
    // caller writes the object's data next.
    void WriteObjectTag(std::string_view className, std::uint16_t schema = 1);
    void WriteNullObject();

    // Finishes the archive. For a file: flushes, syncs and renames the temporary file over the target.
    // Nothing may be written afterwards.
    void Commit();
    bool IsCommitted() const noexcept { return m_Committed; }

    // The bytes of a memory writer.
    const std::vector<std::uint8_t>& GetData() const;

private:
    void Flush();
    void WriteToFile(const std::uint8_t* data, std::size_t size);
    void Discard() noexcept;
    void TakeMapIndex();

    int m_File = -1;
    // The path the user chose, for messages, and the file that is actually replaced: with
    // Links::WriteThrough a symbolic link is followed so that saving through it updates the file it
    // points to instead of replacing the link.
    std::filesystem::path m_Target;
    std::filesystem::path m_Destination;
    std::filesystem::path m_Temporary;
    std::size_t m_BufferSize = 0;
    std::vector<std::uint8_t> m_Buffer;
    bool m_Committed = false;
    std::uint32_t m_NextMapIndex = 1;
    std::map<std::string, std::uint32_t, std::less<>> m_ClassIndices;
};
