#pragma once

#include "platform/CArchiveException.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads the little-endian values, texts and tagged objects that CArchiveWriter writes, from a file
// through a buffer or from bytes in memory. Both sources go through the same code, so a test on
// memory exercises exactly what a song load does.
//
// Every failure is an exception: CArchiveException for bytes that do not make sense (including a file
// that ends early), CArchiveFileException when the file itself cannot be opened or read. Counts that
// come from the file are checked against the bytes that are left before anything is allocated, so a
// damaged length can never make the reader ask for gigabytes.
class CArchiveReader
{
public:
    static constexpr std::size_t DefaultBufferSize = 4096;

    explicit CArchiveReader(const std::filesystem::path& path, std::size_t bufferSize = DefaultBufferSize);
    explicit CArchiveReader(std::vector<std::uint8_t> data);
    ~CArchiveReader();

    CArchiveReader(const CArchiveReader&) = delete;
    CArchiveReader& operator=(const CArchiveReader&) = delete;

    std::uint8_t ReadByte();
    std::int16_t ReadInt16();
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    void ReadBytes(void* data, std::size_t size);
    // Fills the span with 16-bit little-endian samples.
    void ReadInt16s(std::span<std::int16_t> values);

    // A text with its length prefix, stored in Windows-1252 (or, in the announced form, UTF-16),
    // returned as UTF-8.
    std::string ReadString();

    // Reads a 32-bit element count and checks that the rest of the file can hold that many elements
    // of at least `minimumBytesPerItem` bytes each; a negative count is refused as well.
    std::int32_t ReadCount(std::uint64_t minimumBytesPerItem);
    // Throws the end-of-file error unless `items` elements of `bytesPerItem` bytes are still left.
    void CheckAvailable(std::uint64_t items, std::uint64_t bytesPerItem) const;
    std::uint64_t GetRemaining() const noexcept;
    bool IsAtEnd() const noexcept { return GetRemaining() == 0; }

    // Reads an object tag and creates the object through `create`, which receives the class name and
    // returns null for a class it does not know (the bad-class error). The object's data follows in
    // the archive for the caller to read. Returns null when the archive stored a null object.
    template <class T, class Factory>
    std::unique_ptr<T> ReadObject(Factory&& create, std::uint16_t schema = 1)
    {
        std::string className;
        if (!ReadObjectTag(schema, className))
        {
            return nullptr;
        }
        std::unique_ptr<T> object = create(std::string_view(className));
        if (!object)
        {
            throw CArchiveException(CArchiveException::Cause::BadClass);
        }
        return object;
    }

private:
    // Returns false for the null tag; otherwise the name of the object's class, whose schema must be
    // `schema`. Either way the object has taken its map index when this returns true.
    bool ReadObjectTag(std::uint16_t schema, std::string& className);
    // Gives the next map index to a class or an object.
    std::uint32_t TakeMapIndex();
    std::uint64_t ReadStringLength(bool& wide);
    void Refill();

    int m_File = -1;
    std::filesystem::path m_Path;
    std::vector<std::uint8_t> m_Buffer;
    std::size_t m_Position = 0;
    std::size_t m_Filled = 0;
    // Bytes of the file that have not yet been read into the buffer.
    std::uint64_t m_FileLeft = 0;
    // Objects are never referenced again, so only the classes are kept, in index order; an object
    // just uses up its index. Memory thus grows with the number of classes, not of objects.
    std::vector<std::pair<std::uint32_t, std::string>> m_Classes;
    std::uint32_t m_NextMapIndex = 1;
};
