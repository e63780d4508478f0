/*
 * Decodes archive values from one buffer, which either holds all the data from the start or is
 * refilled from an open file. Values, texts and tags all draw their bytes through ReadBytes, which
 * moves the position and calls Refill when the buffer runs dry. Text lengths and element counts
 * are compared with GetRemaining before memory is set aside for them. Calls must follow the order
 * in which the values were stored, because nothing seeks back and object tags rely on the numbers
 * given out for earlier ones.
 */
#include "platform/CArchiveReader.h"

#include "platform/CArchiveFileException.h"
#include "platform/CArchiveTags.h"
#include "platform/Windows1252.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void ThrowEndOfFile()
{
    throw CArchiveException(CArchiveException::Cause::EndOfFile);
}

std::string Utf16ToUtf8(const std::vector<char16_t>& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char32_t codePoint = text[i];
        const bool high = codePoint >= 0xD800 && codePoint <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            // Each half of a surrogate pair carries ten bits: D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The second half is then skipped.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        // An unpaired surrogate is turned into the replacement character by AppendUtf8.
        AppendUtf8(out, codePoint);
    }
    return out;
}
} // namespace

CArchiveReader::CArchiveReader(const std::filesystem::path& path, std::size_t bufferSize) : m_Path(path)
{
    assert(bufferSize > 0);
    m_File = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_File < 0)
    {
        throw CArchiveFileException("open", path, errno);
    }
    struct stat status
    {
    };
    int error = 0;
    if (::fstat(m_File, &status) != 0)
    {
        // Kept at once, since the close below may change errno.
        error = errno;
    }
    else if (S_ISDIR(status.st_mode))
    {
        error = EISDIR;
    }
    else if (!S_ISREG(status.st_mode))
    {
        // Counts are checked against the file's size, which only a regular file has.
        error = EINVAL;
    }
    // A constructor that throws never gets its destructor run, so the descriptor has to be closed
    // here.
    if (error != 0)
    {
        ::close(m_File);
        m_File = -1;
        throw CArchiveFileException("open", path, error);
    }
    m_FileLeft = static_cast<std::uint64_t>(status.st_size);
    m_Buffer.resize(bufferSize);
}

// m_Buffer is declared before m_Filled, so the size is taken after the move. m_File stays -1 and
// m_FileLeft 0, which leaves Refill nothing to fetch.
CArchiveReader::CArchiveReader(std::vector<std::uint8_t> data)
    : m_Buffer(std::move(data)), m_Filled(m_Buffer.size())
{
}

CArchiveReader::~CArchiveReader()
{
    if (m_File >= 0)
    {
        ::close(m_File);
    }
}

std::uint64_t CArchiveReader::GetRemaining() const noexcept
{
    return (m_Filled - m_Position) + m_FileLeft;
}

void CArchiveReader::CheckAvailable(std::uint64_t items, std::uint64_t bytesPerItem) const
{
    // Dividing avoids the overflow that items * bytesPerItem could have. With 11 bytes left and 2
    // per item, 5 items pass and 6 fail. A size of 0 skips the test and the division by zero.
    if (bytesPerItem != 0 && items > GetRemaining() / bytesPerItem)
    {
        ThrowEndOfFile();
    }
}

void CArchiveReader::Refill()
{
    // Refilling overwrites the buffer from its start, so unread bytes would be lost.
    assert(m_Position == m_Filled);
    m_Position = 0;
    m_Filled = 0;
    if (m_File < 0 || m_FileLeft == 0)
    {
        ThrowEndOfFile();
    }
    // Never asks for more than the size seen at opening, so bytes appended later are ignored and
    // m_FileLeft cannot drop below zero.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(m_Buffer.size(), m_FileLeft));
    ssize_t got;
    do
    {
        // A signal can interrupt the read before any data arrives; that is no failure, so it is
        // tried again. A short read is fine too, as ReadBytes keeps asking.
        got = ::read(m_File, m_Buffer.data(), wanted);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
    {
        throw CArchiveFileException("read", m_Path, errno);
    }
    if (got == 0)
    {
        // The file became shorter while it was being read.
        m_FileLeft = 0;
        ThrowEndOfFile();
    }
    m_Filled = static_cast<std::size_t>(got);
    m_FileLeft -= static_cast<std::uint64_t>(got);
}

void CArchiveReader::ReadBytes(void* data, std::size_t size)
{
    // Checked before copying, so a request that is too long leaves the position where it was.
    if (size > GetRemaining())
    {
        ThrowEndOfFile();
    }
    auto* out = static_cast<std::uint8_t*>(data);
    while (size > 0)
    {
        if (m_Position == m_Filled)
        {
            Refill();
        }
        const std::size_t chunk = std::min(size, m_Filled - m_Position);
        std::memcpy(out, m_Buffer.data() + m_Position, chunk);
        m_Position += chunk;
        out += chunk;
        size -= chunk;
    }
}

std::uint8_t CArchiveReader::ReadByte()
{
    std::uint8_t value;
    ReadBytes(&value, 1);
    return value;
}

std::uint16_t CArchiveReader::ReadUInt16()
{
    std::uint8_t bytes[2];
    ReadBytes(bytes, sizeof bytes);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::int16_t CArchiveReader::ReadInt16()
{
    return static_cast<std::int16_t>(ReadUInt16());
}

std::uint32_t CArchiveReader::ReadUInt32()
{
    std::uint8_t bytes[4];
    ReadBytes(bytes, sizeof bytes);
    // Each byte is widened to unsigned first; shifted as an int, a top byte of 0x80 or more would
    // reach the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::int32_t CArchiveReader::ReadInt32()
{
    return static_cast<std::int32_t>(ReadUInt32());
}

void CArchiveReader::ReadInt16s(std::span<std::int16_t> values)
{
    CheckAvailable(values.size(), sizeof(std::int16_t));
    ReadBytes(values.data(), values.size_bytes());
    // The bytes were copied as stored, low byte first, so only a big-endian machine has to swap
    // them.
    if constexpr (std::endian::native == std::endian::big)
    {
        for (std::int16_t& value : values)
        {
            const auto bits = static_cast<std::uint16_t>(value);
            value = static_cast<std::int16_t>((bits >> 8) | (bits << 8));
        }
    }
}

std::int32_t CArchiveReader::ReadCount(std::uint64_t minimumBytesPerItem)
{
    const std::int32_t count = ReadInt32();
    if (count < 0)
    {
        throw CArchiveException(CArchiveException::Cause::BadCount);
    }
    CheckAvailable(static_cast<std::uint64_t>(count), minimumBytesPerItem);
    return count;
}

// The prefix grows with the length: one byte, then 16, 32 and 64 bits, where all ones in a field
// means that the next wider one follows. The bytes FF 2C 01 give 300, and FF FE FF 05 announce
// five UTF-16 units.
std::uint64_t CArchiveReader::ReadStringLength(bool& wide)
{
    wide = false;
    std::uint8_t shortLength = ReadByte();
    if (shortLength < 0xFF)
    {
        return shortLength;
    }
    std::uint16_t length16 = ReadUInt16();
    if (length16 == 0xFFFE)
    {
        // UTF-16 text: its own length prefix follows, counted in 16-bit characters.
        wide = true;
        shortLength = ReadByte();
        if (shortLength < 0xFF)
        {
            return shortLength;
        }
        length16 = ReadUInt16();
    }
    // After the UTF-16 mark a second 0xFFFE is an ordinary length.
    if (length16 < 0xFFFF)
    {
        return length16;
    }
    const std::uint32_t length32 = ReadUInt32();
    if (length32 < 0xFFFFFFFFu)
    {
        return length32;
    }
    const std::uint64_t low = ReadUInt32();
    const std::uint64_t high = ReadUInt32();
    return low | (high << 32);
}

std::string CArchiveReader::ReadString()
{
    bool wide = false;
    const std::uint64_t length = ReadStringLength(wide);
    if (wide)
    {
        CheckAvailable(length, 2);
        std::vector<char16_t> text(static_cast<std::size_t>(length));
        for (char16_t& c : text)
        {
            c = ReadUInt16();
        }
        return Utf16ToUtf8(text);
    }
    CheckAvailable(length, 1);
    std::string text(static_cast<std::size_t>(length), '\0');
    ReadBytes(text.data(), text.size());
    // The length counts stored bytes, so conversion waits until they are all read; the UTF-8
    // result may be longer.
    return Windows1252ToUtf8(text);
}

std::uint32_t CArchiveReader::TakeMapIndex()
{
    if (m_NextMapIndex >= ArchiveTags::MaxMapCount)
    {
        throw CArchiveException(CArchiveException::Cause::BadIndex);
    }
    return m_NextMapIndex++;
}

// Classes and objects share one run of numbers. The first object of a new class makes the class 1
// and itself 2; a second one names class 1 and becomes 3.
bool CArchiveReader::ReadObjectTag(std::uint16_t schema, std::string& className)
{
    const std::uint16_t tag = ReadUInt16();
    if (tag == ArchiveTags::NewClass)
    {
        const std::uint16_t storedSchema = ReadUInt16();
        const std::uint16_t nameLength = ReadUInt16();
        if (nameLength > ArchiveTags::MaxClassNameLength)
        {
            throw CArchiveException(CArchiveException::Cause::BadClass);
        }
        className.assign(nameLength, '\0');
        ReadBytes(className.data(), nameLength);
        // Tested before the class is recorded, so a refused schema adds no entry and uses no
        // index.
        if (storedSchema != schema)
        {
            throw CArchiveException(CArchiveException::Cause::BadSchema);
        }
        m_Classes.emplace_back(TakeMapIndex(), className);
    }
    else
    {
        std::uint32_t objectTag;
        if (tag == ArchiveTags::BigIndex)
        {
            objectTag = ReadUInt32();
        }
        else
        {
            // Moves the class flag to the upper half and keeps the index in the lower, so that
            // short and long tags pass the same tests below.
            objectTag = (static_cast<std::uint32_t>(tag & ArchiveTags::ClassFlag) << 16) |
                        (tag & ~ArchiveTags::ClassFlag & 0xFFFFu);
        }
        // A null object uses up no index.
        if (objectTag == ArchiveTags::Null)
        {
            return false;
        }
        if ((objectTag & ArchiveTags::BigClassFlag) == 0)
        {
            // A reference back to an object read earlier. Objects here have a single owner, and no
            // writer of this format stores an object twice, so this can only come from a damaged file.
            throw CArchiveException(CArchiveException::Cause::BadIndex);
        }
        const std::uint32_t classIndex = objectTag & ~ArchiveTags::BigClassFlag;
        // Binary search works because indexes are given out in rising order, which keeps m_Classes
        // sorted.
        const auto found = std::lower_bound(m_Classes.begin(), m_Classes.end(), classIndex,
                                            [](const std::pair<std::uint32_t, std::string>& entry,
                                               std::uint32_t index) { return entry.first < index; });
        if (found == m_Classes.end() || found->first != classIndex)
        {
            // Index 0, an index not given out yet, or the index of an object.
            throw CArchiveException(CArchiveException::Cause::BadIndex);
        }
        className = found->second;
    }
    // The object takes its number before the caller reads its data, so objects nested in it get
    // later ones. Skipping this would shift every later class index.
    TakeMapIndex();
    return true;
}
