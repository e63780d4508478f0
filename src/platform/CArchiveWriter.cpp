/*
 * Turns values into archive bytes that gather in m_Buffer and, for a file, go to a temporary that
 * replaces the destination at the end. The typed writes all end in WriteBytes, which decides
 * between buffering and writing straight through. m_File steers the flow: at -1 bytes stay in
 * memory, otherwise a full buffer drains to the descriptor. Classes and objects share one running
 * index, so the order of WriteObjectTag calls is part of the format.
 */
#include "platform/CArchiveWriter.h"

#include "platform/CArchiveException.h"
#include "platform/CArchiveFileException.h"
#include "platform/CArchiveTags.h"
#include "platform/TemporaryFiles.h"
#include "platform/Windows1252.h"

#include <atomic>
#include <bit>
#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Shared by the writers of this process and atomic, so two threads saving at once still get
// different numbers.
std::atomic<unsigned> TemporaryCounter{0};

// Returns the descriptor and leaves its path in temporary, or returns -1 with errno set for the
// caller's exception.
int OpenTemporary(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    // O_EXCL with names of our own instead of mkstemp: mkstemp creates the file with mode 0600,
    // whereas a saved song should get the user's usual permissions from the umask.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        temporary = TemporaryFiles::MakePath(target, TemporaryFiles::kSaveKind, TemporaryCounter++);
        const int file =
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a name already taken is worth another number; an error such as EACCES would repeat,
        // so it goes back at once.
        if (file >= 0 || errno != EEXIST)
        {
            return file;
        }
    }
    errno = EEXIST;
    return -1;
}

// A bare file name has no parent path, so "." stands in for the current folder.
void SyncFolder(const std::filesystem::path& file) noexcept
{
    // Makes the rename itself durable; a folder that cannot be synced is not worth failing a save for.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0)
    {
        ::fsync(handle);
        ::close(handle);
    }
}
} // namespace

// m_File stays -1, which keeps the bytes in m_Buffer however large it grows.
CArchiveWriter::CArchiveWriter() = default;

CArchiveWriter::CArchiveWriter(const std::filesystem::path& target, std::size_t bufferSize, Links links)
    : m_Target(target), m_Destination(target), m_BufferSize(bufferSize)
{
    assert(bufferSize > 0);
    std::error_code error;
    if (links == Links::WriteThrough && std::filesystem::is_symlink(target, error))
    {
        // Resolves the whole chain of links. If that fails, as for a link whose target is missing,
        // m_Destination remains the link's own path.
        const std::filesystem::path resolved = std::filesystem::canonical(target, error);
        if (!error)
        {
            m_Destination = resolved;
        }
    }
    // Uses the folder of the resolved destination, because the temporary is created there:
    // rename() cannot cross file systems.
    TemporaryFiles::RemoveLeftovers(m_Destination.parent_path());
    m_File = OpenTemporary(m_Destination, m_Temporary);
    if (m_File < 0)
    {
        throw CArchiveFileException::Saving(target, errno);
    }
    // Saving over an existing file keeps its permissions (never a planted link's target's).
    struct stat status
    {
    };
    if (::lstat(m_Destination.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    {
        ::fchmod(m_File, status.st_mode & 07777);
    }
    m_Buffer.reserve(bufferSize);
}

CArchiveWriter::~CArchiveWriter()
{
    Discard();
}

// Does nothing for a memory writer or once Commit has taken the descriptor, since m_File is -1 in
// both cases.
void CArchiveWriter::Discard() noexcept
{
    if (m_File >= 0)
    {
        ::close(m_File);
        m_File = -1;
        ::unlink(m_Temporary.c_str());
    }
}

const std::vector<std::uint8_t>& CArchiveWriter::GetData() const
{
    // Tests the target rather than m_File, because a committed file writer also has m_File at -1.
    assert(m_Target.empty() && "only a memory writer keeps its bytes");
    return m_Buffer;
}

void CArchiveWriter::WriteToFile(const std::uint8_t* data, std::size_t size)
{
    // write() may accept fewer bytes than asked, so the loop advances by what was taken until
    // nothing is left.
    while (size > 0)
    {
        const ssize_t written = ::write(m_File, data, size);
        if (written < 0)
        {
            // A signal interrupted the call before it wrote anything; the same bytes are tried
            // again.
            if (errno == EINTR)
            {
                continue;
            }
            throw CArchiveFileException::Saving(m_Target, errno);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void CArchiveWriter::Flush()
{
    if (m_File >= 0 && !m_Buffer.empty())
    {
        WriteToFile(m_Buffer.data(), m_Buffer.size());
        m_Buffer.clear();
    }
}

void CArchiveWriter::WriteBytes(const void* data, std::size_t size)
{
    assert(!m_Committed && "nothing may be written after Commit");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With a 4096-byte limit and 4000 bytes waiting, 96 more still fit, while 200 more flush first
    // and then start the emptied buffer.
    if (m_File >= 0 && m_Buffer.size() + size > m_BufferSize)
    {
        // Must come before the direct write below, or the new bytes would land in the file ahead
        // of older ones.
        Flush();
        if (size >= m_BufferSize)
        {
            WriteToFile(bytes, size);
            return;
        }
    }
    m_Buffer.insert(m_Buffer.end(), bytes, bytes + size);
}

void CArchiveWriter::WriteByte(std::uint8_t value)
{
    WriteBytes(&value, 1);
}

void CArchiveWriter::WriteUInt16(std::uint16_t value)
{
    // Shifts give the low byte first on any processor: 0x1234 becomes 34 12.
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    WriteBytes(bytes, sizeof bytes);
}

void CArchiveWriter::WriteInt16(std::int16_t value)
{
    WriteUInt16(static_cast<std::uint16_t>(value));
}

void CArchiveWriter::WriteUInt32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    WriteBytes(bytes, sizeof bytes);
}

void CArchiveWriter::WriteInt32(std::int32_t value)
{
    WriteUInt32(static_cast<std::uint32_t>(value));
}

void CArchiveWriter::WriteInt16s(std::span<const std::int16_t> values)
{
    // On a little-endian machine the samples already lie in memory as the archive wants them, so
    // the block goes out in one call.
    if constexpr (std::endian::native == std::endian::little)
    {
        WriteBytes(values.data(), values.size_bytes());
    }
    else
    {
        for (const std::int16_t value : values)
        {
            WriteInt16(value);
        }
    }
}

void CArchiveWriter::WriteString(std::string_view text)
{
    // The prefix counts converted bytes, not UTF-8 ones: "é" is two bytes in the argument but one
    // in the archive.
    const std::string bytes = Utf8ToWindows1252(text);
    const std::size_t length = bytes.size();
    // Length 254 is the single byte FE, 255 becomes FF FF 00, and 65534 becomes FF FF FF FE FF 00
    // 00.
    if (length < 0xFF)
    {
        WriteByte(static_cast<std::uint8_t>(length));
    }
    else if (length < 0xFFFE)
    {
        WriteByte(0xFF);
        WriteUInt16(static_cast<std::uint16_t>(length));
    }
    else
    {
        // 0xFFFE in the 16-bit field would announce UTF-16 text, so the 32-bit form starts one earlier.
        assert(length < 0xFFFFFFFFu && "texts in archives stay below 4 GB");
        WriteByte(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(length));
    }
    WriteBytes(bytes.data(), length);
}

// Uses up one index and throws before the counter could pass MaxMapCount.
void CArchiveWriter::TakeMapIndex()
{
    if (m_NextMapIndex >= ArchiveTags::MaxMapCount)
    {
        throw CArchiveException(CArchiveException::Cause::BadIndex);
    }
    ++m_NextMapIndex;
}

void CArchiveWriter::WriteObjectTag(std::string_view className, std::uint16_t schema)
{
    assert(!className.empty() && className.size() <= ArchiveTags::MaxClassNameLength);
    const auto found = m_ClassIndices.find(className);
    if (found == m_ClassIndices.end())
    {
        WriteUInt16(ArchiveTags::NewClass);
        WriteUInt16(schema);
        WriteUInt16(static_cast<std::uint16_t>(className.size()));
        WriteBytes(className.data(), className.size());
        // The class takes an index before its object does. In a new archive the first class gets 1
        // and its object 2; a second object of that class is tagged 0x8001 and gets 3.
        m_ClassIndices.emplace(std::string(className), m_NextMapIndex);
        TakeMapIndex();
    }
    else if (found->second < ArchiveTags::BigIndex)
    {
        // Index 0x7FFF is excluded from this form because with the class flag it would read as
        // 0xFFFF, the NewClass tag.
        WriteUInt16(static_cast<std::uint16_t>(ArchiveTags::ClassFlag | found->second));
    }
    else
    {
        WriteUInt16(ArchiveTags::BigIndex);
        WriteUInt32(ArchiveTags::BigClassFlag | found->second);
    }
    TakeMapIndex();
}

// Takes no map index, so the numbering of later objects is unaffected.
void CArchiveWriter::WriteNullObject()
{
    WriteUInt16(ArchiveTags::Null);
}

void CArchiveWriter::Commit()
{
    assert(!m_Committed);
    if (m_File >= 0)
    {
        Flush();
        // The data must reach the disc before the rename, or a crash could leave the target's name
        // on incomplete contents.
        if (::fsync(m_File) != 0)
        {
            // m_File is still set here, so the destructor closes and removes the temporary.
            throw CArchiveFileException::Saving(m_Target, errno);
        }
        // Given up before close(), which must not be repeated on the same descriptor even if it
        // fails. From here Discard no longer acts, so the failure branches unlink the temporary
        // themselves.
        const int file = m_File;
        m_File = -1;
        if (::close(file) != 0)
        {
            // Saved first because unlink() may overwrite errno.
            const int error = errno;
            ::unlink(m_Temporary.c_str());
            throw CArchiveFileException::Saving(m_Target, error);
        }
        if (::rename(m_Temporary.c_str(), m_Destination.c_str()) != 0)
        {
            const int error = errno;
            ::unlink(m_Temporary.c_str());
            throw CArchiveFileException::Saving(m_Target, error);
        }
        SyncFolder(m_Destination);
    }
    // Reached only when each step succeeded, so IsCommitted() stays false after a failed save.
    m_Committed = true;
}
