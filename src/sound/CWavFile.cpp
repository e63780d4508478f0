#include "sound/CWavFile.h"

#include "platform/TextCase.h"
#include "sound/CFlacWriter.h"
#include "sound/CFrameStore.h"
#include "sound/COggReader.h"
#include "sound/COggWriter.h"
#include "sound/CSampleConverter.h"
#include "sound/CSampleLoadError.h"
#include "sound/CSndfileReader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <sndfile.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr uint16_t FormatPcm = 0x0001;
constexpr uint16_t FormatFloat = 0x0003;
constexpr uint16_t FormatExtensible = 0xFFFE;

// Everything after the first two bytes of the KSDATAFORMAT_SUBTYPE_* GUIDs that stand for a
// plain format tag; an extensible format with this tail is that tag in a longer record.
constexpr std::array<uint8_t, 14> SubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The RIFF size field counts the 38 header bytes after itself plus the data, and it is 32 bits.
constexpr uint64_t HeaderBytesAfterRiffSize = 38;
constexpr uint64_t MaxDataBytes = (UINT32_MAX - HeaderBytesAfterRiffSize) / 4 * 4;

// Decoded input is fed to the converter in blocks of about this many bytes, so that a file with
// an absurd channel count still decodes through a small buffer.
constexpr size_t DecodeBlockBytes = 256 * 1024;

uint16_t ReadLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t ReadLe32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Owns a file descriptor for the reader, so that every early return closes it.
struct ScopedDescriptor
{
    int fd = -1;
    ~ScopedDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool ReadAt(int fd, uint64_t offset, void* target, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(target);
    while (size > 0)
    {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool WriteAll(int fd, const void* source, size_t size, uint64_t* written = nullptr)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;
        if (put <= 0)
            return false;
        bytes += put;
        size -= static_cast<size_t>(put);
        if (written != nullptr)
            *written += static_cast<uint64_t>(put);
    }
    return true;
}

bool WriteAllAt(int fd, uint64_t offset, const void* source, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(source);
    while (size > 0)
    {
        const ssize_t put = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = EIO;
        if (put <= 0)
            return false;
        bytes += put;
        offset += static_cast<uint64_t>(put);
        size -= static_cast<size_t>(put);
    }
    return true;
}

struct ChunkHeader
{
    std::array<char, 4> id;
    uint32_t size;
    // Offset of the chunk's first content byte.
    uint64_t contentOffset;
    // Offset just past the chunk, including the pad byte that keeps chunks at even offsets.
    uint64_t EndOffset() const { return contentOffset + size + (size & 1u); }
};

std::optional<ChunkHeader> ReadChunkHeader(int fd, uint64_t offset, uint64_t limit)
{
    if (limit < 8 || offset > limit - 8)
        return std::nullopt;
    uint8_t raw[8];
    if (!ReadAt(fd, offset, raw, sizeof raw))
        return std::nullopt;
    ChunkHeader header{};
    std::memcpy(header.id.data(), raw, 4);
    header.size = ReadLe32(raw + 4);
    header.contentOffset = offset + 8;
    return header;
}

bool HasId(const ChunkHeader& header, const char* id)
{
    return std::memcmp(header.id.data(), id, 4) == 0;
}

// Walks the chunks between offset and limit and returns the first with the given id; the walk
// stops at the limit, so a chunk that lies before the starting point is never found.
std::optional<ChunkHeader> FindChunk(int fd, uint64_t offset, uint64_t limit, const char* id)
{
    while (auto header = ReadChunkHeader(fd, offset, limit))
    {
        if (HasId(*header, id))
            return header;
        offset = header->EndOffset();
    }
    return std::nullopt;
}

// Reads a chunk's whole content; a chunk that claims more than the file holds is a short read.
bool ReadChunk(int fd, uint64_t fileSize, const ChunkHeader& header, std::vector<uint8_t>& content)
{
    if (header.size > fileSize || header.contentOffset > fileSize - header.size)
        return false;
    content.resize(header.size);
    return ReadAt(fd, header.contentOffset, content.data(), content.size());
}

struct WaveFormat
{
    uint16_t tag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t blockAlign = 0;
    uint16_t bits = 0;
};

// Reads the fields we decode by; an extensible record whose sub-format is a plain tag is reported
// as that tag, so that it decodes like the short form.
std::optional<WaveFormat> ParseFormat(const std::vector<uint8_t>& fmt)
{
    if (fmt.size() < 16)
        return std::nullopt;
    WaveFormat format;
    format.tag = ReadLe16(fmt.data());
    format.channels = ReadLe16(fmt.data() + 2);
    format.rate = ReadLe32(fmt.data() + 4);
    format.blockAlign = ReadLe16(fmt.data() + 12);
    format.bits = ReadLe16(fmt.data() + 14);
    if (format.tag == FormatExtensible && fmt.size() >= 40 && ReadLe16(fmt.data() + 16) >= 22 &&
        std::equal(SubFormatTail.begin(), SubFormatTail.end(), fmt.data() + 26))
        format.tag = ReadLe16(fmt.data() + 24);
    return format;
}

// Decodes the integer and float layouts we read ourselves, straight from the file's data chunk a
// block at a time, so that only the converted frames are ever held whole. Wider integers keep
// their top bits (rounded), the way any 16-bit player hears them.
void DecodePcm(const WaveFormat& format, int fd, const ChunkHeader& dataChunk, CFrameStore& output)
{
    const size_t bytesPerSample = format.blockAlign / format.channels;
    const size_t channels = format.channels;
    const size_t frameCount = dataChunk.size / format.blockAlign;
    const int64_t expected = CSampleConverter::GetConvertedLength(static_cast<int64_t>(frameCount),
                                                                  static_cast<int32_t>(format.rate));
    output.Reserve(expected);

    // WAV files order their channels front left, front right, then the rest, so a file with more
    // than two channels is heard through channels 0 and 1.
    CSampleConverter converter(format.channels, static_cast<int32_t>(format.rate), output, 0, 1);
    const size_t blockFrames = std::max<size_t>(1, DecodeBlockBytes / format.blockAlign);
    const bool isFloat = format.tag == FormatFloat;
    std::vector<int16_t> shorts;
    std::vector<float> floats;
    std::vector<uint8_t> raw;
    for (size_t first = 0; first < frameCount; first += blockFrames)
    {
        const size_t frames = std::min(blockFrames, frameCount - first);
        const size_t samples = frames * channels;
        raw.resize(frames * format.blockAlign);
        if (!ReadAt(fd, dataChunk.contentOffset + first * format.blockAlign, raw.data(), raw.size()))
            throw CSampleLoadError(CWavFile::Return::ReadError);
        const uint8_t* src = raw.data();
        if (!isFloat && bytesPerSample <= 2)
        {
            shorts.resize(samples);
            for (size_t i = 0; i < samples; ++i)
            {
                // 8-bit WAV samples are unsigned with 128 as silence.
                shorts[i] = bytesPerSample == 1 ? static_cast<int16_t>((src[i] - 128) * 256)
                                                : static_cast<int16_t>(ReadLe16(src + 2 * i));
            }
            converter.Push(shorts.data(), frames);
            continue;
        }
        floats.resize(samples);
        for (size_t i = 0; i < samples; ++i)
        {
            const uint8_t* p = src + i * bytesPerSample;
            if (isFloat && bytesPerSample == 4)
                floats[i] = std::bit_cast<float>(ReadLe32(p));
            else if (isFloat)
                floats[i] = static_cast<float>(std::bit_cast<double>(
                    static_cast<uint64_t>(ReadLe32(p)) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32)));
            else if (bytesPerSample == 3)
                floats[i] = static_cast<float>(static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) |
                                                                    (static_cast<uint32_t>(p[1]) << 16) |
                                                                    (static_cast<uint32_t>(p[2]) << 24)) >>
                                               8) *
                            (1.0f / 8388608.0f);
            else
                floats[i] = static_cast<float>(static_cast<int32_t>(ReadLe32(p))) * (1.0f / 2147483648.0f);
        }
        converter.Push(floats.data(), frames);
    }
    converter.Finish();
}

// A layout we decode ourselves: integer PCM of 1 to 4 bytes or IEEE float of 4 or 8, with a block
// alignment that matches. Anything else in a PCM or float record cannot be converted.
bool IsPlainLayout(const WaveFormat& format)
{
    if (format.channels == 0)
        return false;
    size_t bytes = 0;
    if (format.tag == FormatPcm && format.bits >= 1 && format.bits <= 32)
        bytes = (format.bits + 7u) / 8u;
    else if (format.tag == FormatFloat && (format.bits == 32 || format.bits == 64))
        bytes = format.bits / 8u;
    else
        return false;
    return format.blockAlign == format.channels * bytes;
}

// libsndfile reads a WAV image that we rebuild in memory from the two chunks already checked, so
// the codec sees exactly the format and data that the chunk walk settled on.
struct MemoryImage
{
    std::vector<uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t ImageLength(void* user)
{
    return static_cast<sf_count_t>(static_cast<MemoryImage*>(user)->bytes.size());
}

sf_count_t ImageSeek(sf_count_t offset, int whence, void* user)
{
    auto* image = static_cast<MemoryImage*>(user);
    const sf_count_t size = static_cast<sf_count_t>(image->bytes.size());
    sf_count_t target = offset;
    if (whence == SEEK_CUR)
        target += image->position;
    else if (whence == SEEK_END)
        target += size;
    if (target < 0 || target > size)
        return -1;
    image->position = target;
    return target;
}

sf_count_t ImageRead(void* ptr, sf_count_t count, void* user)
{
    auto* image = static_cast<MemoryImage*>(user);
    const sf_count_t size = static_cast<sf_count_t>(image->bytes.size());
    const sf_count_t n = std::clamp<sf_count_t>(size - image->position, 0, std::max<sf_count_t>(count, 0));
    std::memcpy(ptr, image->bytes.data() + image->position, static_cast<size_t>(n));
    image->position += n;
    return n;
}

sf_count_t ImageWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t ImageTell(void* user)
{
    return static_cast<MemoryImage*>(user)->position;
}

void AppendChunk(std::vector<uint8_t>& image, const char* id, const std::vector<uint8_t>& content)
{
    const size_t at = image.size();
    image.resize(at + 8);
    std::memcpy(image.data() + at, id, 4);
    PutLe32(image.data() + at + 4, static_cast<uint32_t>(content.size()));
    image.insert(image.end(), content.begin(), content.end());
    if (content.size() % 2 != 0)
        image.push_back(0);
}

void DecodeWithSndfile(const std::vector<uint8_t>& fmt, std::vector<uint8_t>& data, CFrameStore& output)
{
    MemoryImage image;
    image.bytes.reserve(12 + 16 + fmt.size() + data.size() + 2);
    image.bytes = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    AppendChunk(image.bytes, "fmt ", fmt);
    AppendChunk(image.bytes, "data", data);
    // The encoded data now lives in the image; dropping our copy halves the peak memory.
    std::vector<uint8_t>().swap(data);
    if (image.bytes.size() - 8 > UINT32_MAX)
        throw CSampleLoadError(CWavFile::Return::BadFormat);
    PutLe32(image.bytes.data() + 4, static_cast<uint32_t>(image.bytes.size() - 8));

    SF_VIRTUAL_IO io{ImageLength, ImageSeek, ImageRead, ImageWrite, ImageTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &image);
    if (file == nullptr)
        throw CSampleLoadError(CWavFile::Return::BadFormat);
    struct Closer
    {
        SNDFILE* file;
        ~Closer() { sf_close(file); }
    } closer{file};

    // A stream that ends on an error keeps what decoded before it, as WAV files always have.
    (void)CSndfileReader::Decode(file, info, output);
}

CWavFile::Return ReadWavFrames(const std::string& path, CFrameStore& output)
{
    using Return = CWavFile::Return;
    ScopedDescriptor file;
    // Non-blocking so that a FIFO given as a sample cannot hang the open; for regular files the
    // flag changes nothing.
    file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0)
        return Return::CannotOpen;
    struct stat info
    {
    };
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Return::CannotOpen;
    // Writers are kept out while we read. A file someone is writing cannot be opened, but a file
    // system without locks is no reason to refuse a sample.
    if (::flock(file.fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return Return::CannotOpen;
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);

    std::optional<ChunkHeader> riff;
    for (uint64_t offset = 0; (riff = ReadChunkHeader(file.fd, offset, fileSize)); offset = riff->EndOffset())
    {
        char form[4];
        if (HasId(*riff, "RIFF") && riff->size >= 4 && riff->contentOffset + 4 <= fileSize &&
            ReadAt(file.fd, riff->contentOffset, form, 4) && std::memcmp(form, "WAVE", 4) == 0)
            break;
    }
    if (!riff)
        return Return::ReadError;
    const uint64_t riffEnd = std::min<uint64_t>(riff->contentOffset + riff->size, fileSize);

    const auto fmtChunk = FindChunk(file.fd, riff->contentOffset + 4, riffEnd, "fmt ");
    std::vector<uint8_t> fmt;
    if (!fmtChunk || !ReadChunk(file.fd, fileSize, *fmtChunk, fmt))
        return Return::ReadError;
    const auto dataChunk = FindChunk(file.fd, fmtChunk->EndOffset(), riffEnd, "data");
    if (!dataChunk)
        return Return::ReadError;

    const auto format = ParseFormat(fmt);
    if (format && (format->tag == FormatPcm || format->tag == FormatFloat))
    {
        if (!IsPlainLayout(*format) || format->rate > INT32_MAX ||
            !CSampleConverter::CanConvert(format->channels, static_cast<int32_t>(format->rate)))
            return Return::BadFormat;
        // The length the header declares is refused before a byte of the data is read.
        const int64_t frames = CSampleConverter::GetConvertedLength(dataChunk->size / format->blockAlign,
                                                                    static_cast<int32_t>(format->rate));
        if (frames > CSampleConverter::LongestSampleFrames)
            return Return::TooLong;
        // A chunk that claims more than the file holds is a short read.
        if (dataChunk->size > fileSize || dataChunk->contentOffset > fileSize - dataChunk->size)
            return Return::ReadError;
        DecodePcm(*format, file.fd, *dataChunk, output);
        return Return::Success;
    }

    std::vector<uint8_t> data;
    if (!ReadChunk(file.fd, fileSize, *dataChunk, data))
        return Return::ReadError;
    ::close(file.fd);
    file.fd = -1;
    if (!format)
        return Return::BadFormat;
    DecodeWithSndfile(fmt, data, output);
    return Return::Success;
}

} // namespace

std::string CWavFile::GetMessage(Return code)
{
    switch (code)
    {
    case Return::CannotOpen:
        return "The .wav file could not be opened. Ensure that the file exists and that you're using its "
               "correct name. Note: the file may not load if it is across a network. If you are trying to "
               "write to the file, ensure the drive it's on is not write-protected or a read-only drive.";
    case Return::ReadError:
        return "There was an error reading data from the .wav file. Ensure that the file is a valid .wav "
               "file and has not been corrupted.";
    case Return::WriteError:
        return "There was an error writing data to the .wav file. Ensure that you have plenty of disk "
               "space.";
    case Return::BadFormat:
        return "The file you specified is not a valid 16-bit uncompressed .wav file. You can convert files "
               "to this format in a sound editing program.";
    case Return::OutOfMemory:
        return "The WAV file could not be loaded due to insufficient memory. Check you have plenty of "
               "memory and disk space.";
    case Return::TooLong:
        return "The sample is longer than 30 minutes (79,380,000 frames at 44100 Hz), the longest "
               "brixPulse loads. Shorten it in a sound editing program.";
    case Return::Success:
        break;
    }
    return {};
}

std::string CWavFile::GetMessage(Return code, const std::string& path)
{
    std::string message = GetMessage(code);
    const char* kind = nullptr;
    if (EndsWithIgnoringCase(path, ".flac"))
        kind = "FLAC file";
    else if (EndsWithIgnoringCase(path, ".aif") || EndsWithIgnoringCase(path, ".aiff"))
        kind = "AIFF file";
    if (kind == nullptr)
        return message;
    for (const std::string wav : {".wav file", "WAV file"})
    {
        for (size_t at = message.find(wav); at != std::string::npos; at = message.find(wav, at))
            message.replace(at, wav.size(), kind);
    }
    return message;
}

CWavFile::Return CWavFile::ReadWav(const std::string& path, CSampleBuffer& frames)
{
    return ReadInto([&path](CFrameStore& output) { return ReadWavFrames(path, output); }, frames);
}

CWavFile::Return CWavFile::ReadInto(const FrameReader& read, CSampleBuffer& frames)
{
    CFrameStore output;
    try
    {
        const Return code = read(output);
        if (code != Return::Success)
            return code;
        frames = output.TakeBuffer();
        return Return::Success;
    }
    catch (const CSampleLoadError& error)
    {
        return error.GetCode();
    }
    catch (const std::bad_alloc&)
    {
        return Return::OutOfMemory;
    }
    catch (const std::length_error&)
    {
        return Return::OutOfMemory;
    }
}

CSampleBuffer CWavFile::LoadSampleFile(const std::string& path)
{
    const bool isOgg = EndsWithIgnoringCase(path, ".ogg");
    CSampleBuffer buffer;
    Return code = Return::Success;
    if (isOgg)
        code = COggReader::Read(path, buffer);
    else if (CSndfileReader::HasSndfileExtension(path))
        code = CSndfileReader::Read(path, buffer);
    else
        code = ReadWav(path, buffer);
    if (code != Return::Success)
        throw CSampleLoadError(code, path);
    return buffer;
}

const uint64_t CWavFile::kMaxDataBytes = MaxDataBytes;

CWavFile::CWavFile() = default;

CWavFile::~CWavFile()
{
    Close();
}

CWavFile::Return CWavFile::OpenWav(const std::string& path)
{
    assert(!IsOpen() && "close the previous file first");
    Close();
    m_lastError = 0;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (m_fd < 0)
        return Fail(Return::CannotOpen);
    // Exclusive use: a file that someone else reads or writes is not ours to truncate. The lock
    // comes before the truncation so a refused file keeps its contents.
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) == 0 && !S_ISREG(info.st_mode))
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (!S_ISREG(info.st_mode) || (::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        ::ftruncate(m_fd, 0) != 0)
    {
        const Return code = Fail(Return::CannotOpen);
        CloseDescriptor();
        return code;
    }

    // The header carries the sizes of an empty file until Close patches them, so even a file
    // whose writing was cut short has a sound header.
    uint8_t header[46];
    std::memcpy(header, "RIFF", 4);
    PutLe32(header + 4, static_cast<uint32_t>(HeaderBytesAfterRiffSize));
    std::memcpy(header + 8, "WAVEfmt ", 8);
    PutLe32(header + 16, 18);
    PutLe16(header + 20, FormatPcm);
    PutLe16(header + 22, 2);
    PutLe32(header + 24, 44100);
    PutLe32(header + 28, 176400);
    PutLe16(header + 32, 4);
    PutLe16(header + 34, 16);
    PutLe16(header + 36, 0);
    std::memcpy(header + 38, "data", 4);
    PutLe32(header + 42, 0);
    if (!WriteAll(m_fd, header, sizeof header))
    {
        const Return code = Fail(Return::WriteError);
        CloseDescriptor();
        return code;
    }
    m_mode = Mode::Wav;
    m_framesWritten = 0;
    m_dataBytes = 0;
    return Return::Success;
}

CWavFile::Return CWavFile::OpenOgg(const std::string& path, float quality)
{
    assert(!IsOpen() && "close the previous file first");
    Close();
    m_lastError = 0;
    auto ogg = std::make_unique<COggWriter>();
    const Return code = ogg->Open(path, quality);
    if (code != Return::Success)
    {
        m_lastError = ogg->GetLastError();
        return code;
    }
    m_ogg = std::move(ogg);
    m_mode = Mode::Ogg;
    m_framesWritten = 0;
    m_dataBytes = 0;
    return Return::Success;
}

CWavFile::Return CWavFile::OpenFlac(const std::string& path)
{
    assert(!IsOpen() && "close the previous file first");
    Close();
    m_lastError = 0;
    auto flac = std::make_unique<CFlacWriter>();
    const Return code = flac->Open(path);
    if (code != Return::Success)
    {
        m_lastError = flac->GetLastError();
        return code;
    }
    m_flac = std::move(flac);
    m_mode = Mode::Flac;
    m_framesWritten = 0;
    m_dataBytes = 0;
    return Return::Success;
}

CWavFile::Return CWavFile::Write(const StereoFrame* frames, int32_t frameCount)
{
    assert(frameCount >= 0);
    switch (m_mode)
    {
    case Mode::Wav:
        return WriteWavFrames(frames, frameCount);
    case Mode::Ogg:
    {
        const Return code = m_ogg->Write(frames, frameCount);
        if (code == Return::Success)
            m_framesWritten += frameCount;
        else
            m_lastError = m_ogg->GetLastError();
        return code;
    }
    case Mode::Flac:
    {
        const Return code = m_flac->Write(frames, frameCount);
        if (code == Return::Success)
            m_framesWritten += frameCount;
        else
            m_lastError = m_flac->GetLastError();
        return code;
    }
    case Mode::Closed:
        break;
    }
    return Return::WriteError;
}

CWavFile::Return CWavFile::Close()
{
    Return code = Return::Success;
    switch (m_mode)
    {
    case Mode::Wav:
        code = CloseWav();
        break;
    case Mode::Ogg:
        code = m_ogg->Close();
        if (code != Return::Success)
            m_lastError = m_ogg->GetLastError();
        m_ogg.reset();
        break;
    case Mode::Flac:
        code = m_flac->Close();
        if (code != Return::Success)
            m_lastError = m_flac->GetLastError();
        m_flac.reset();
        break;
    case Mode::Closed:
        break;
    }
    m_mode = Mode::Closed;
    return code;
}

CWavFile::Return CWavFile::WriteWavFrames(const StereoFrame* frames, int32_t frameCount)
{
    if (frameCount <= 0)
        return Return::Success;
    const uint64_t bytes = static_cast<uint64_t>(frameCount) * 4;
    if (bytes > MaxDataBytes - std::min(m_dataBytes, MaxDataBytes))
    {
        m_lastError = EFBIG;
        return Return::WriteError;
    }
    bool written = true;
    if constexpr (std::endian::native == std::endian::little)
    {
        written = WriteAll(m_fd, frames, bytes, &m_dataBytes);
    }
    else
    {
        std::vector<uint8_t> le(bytes);
        for (int32_t i = 0; i < frameCount; ++i)
        {
            PutLe16(le.data() + 4 * i, static_cast<uint16_t>(frames[i].left));
            PutLe16(le.data() + 4 * i + 2, static_cast<uint16_t>(frames[i].right));
        }
        written = WriteAll(m_fd, le.data(), le.size(), &m_dataBytes);
    }
    if (!written)
        return Fail(Return::WriteError);
    m_framesWritten += frameCount;
    return Return::Success;
}

CWavFile::Return CWavFile::CloseWav()
{
    // A cut-short write may have left part of a frame; the sizes describe whole frames only.
    const uint32_t dataBytes = static_cast<uint32_t>(std::min(m_dataBytes, MaxDataBytes) / 4 * 4);
    uint8_t size[4];
    PutLe32(size, static_cast<uint32_t>(HeaderBytesAfterRiffSize + dataBytes));
    bool ok = WriteAllAt(m_fd, 4, size, 4);
    PutLe32(size, dataBytes);
    ok = WriteAllAt(m_fd, 42, size, 4) && ok;
    if (!ok)
        Fail(Return::WriteError);
    if (::close(m_fd) != 0 && ok)
    {
        ok = false;
        Fail(Return::WriteError);
    }
    m_fd = -1;
    return ok ? Return::Success : Return::WriteError;
}

CWavFile::Return CWavFile::Fail(Return code) noexcept
{
    m_lastError = errno;
    return code;
}

void CWavFile::CloseDescriptor() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
