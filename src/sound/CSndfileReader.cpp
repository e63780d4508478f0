#include "sound/CSndfileReader.h"

#include "platform/TextCase.h"
#include "sound/CFrameStore.h"
#include "sound/CSampleConverter.h"
#include "sound/CSampleLoadError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Decoded input is fed to the converter in blocks of about this many bytes, so that a file with
// an absurd channel count still decodes through a small buffer.
constexpr size_t SndfileDecodeBlockBytes = 256 * 1024;

uint32_t ReadBe32(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// The frame count that an AIFF file's COMM chunk declares, when the file has one. libsndfile
// quietly shortens a file that was cut off to the sound data that is left, so this count is what
// tells a truncated AIFF file (a damaged one, like a truncated WAV file) from a whole one.
std::optional<uint32_t> DeclaredAiffFrames(int fd)
{
    uint8_t header[12];
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header, "FORM", 4) != 0)
        return std::nullopt;
    uint64_t offset = 12;
    // A handful of chunks come before COMM in any file we could meet; the walk ends at the first
    // read that fails, so a damaged size cannot keep it going.
    for (int chunk = 0; chunk < 64; ++chunk)
    {
        uint8_t raw[14];
        if (::pread(fd, raw, sizeof raw, static_cast<off_t>(offset)) != static_cast<ssize_t>(sizeof raw))
            return std::nullopt;
        if (std::memcmp(raw, "COMM", 4) == 0)
            return ReadBe32(raw + 10);
        const uint32_t size = ReadBe32(raw + 4);
        offset += 8 + static_cast<uint64_t>(size) + (size & 1u);
    }
    return std::nullopt;
}

struct Closer
{
    SNDFILE* file;
    ~Closer() { sf_close(file); }
};
} // namespace

bool CSndfileReader::HasSndfileExtension(const std::string& path)
{
    return EndsWithIgnoringCase(path, ".flac") || EndsWithIgnoringCase(path, ".aif") ||
           EndsWithIgnoringCase(path, ".aiff");
}

std::optional<int64_t> CSndfileReader::Decode(SNDFILE* file, const SF_INFO& info, CFrameStore& output)
{
    if (!CSampleConverter::CanConvert(info.channels, info.samplerate))
        throw CSampleLoadError(CWavFile::Return::BadFormat);
    // The length the header declares is refused, or made room for, before any audio is decoded.
    const int64_t declared =
        CSampleConverter::GetConvertedLength(std::max<int64_t>(info.frames, 0), info.samplerate);
    if (declared > CSampleConverter::LongestSampleFrames)
        throw CSampleLoadError(CWavFile::Return::TooLong);
    output.Reserve(declared);
    // FLAC and AIFF, like WAV, put front left and front right first, so channels 0 and 1 are the
    // stereo pair whatever the count.
    CSampleConverter converter(info.channels, info.samplerate, output, 0, 1);
    const size_t channels = static_cast<size_t>(info.channels);
    const size_t blockFrames = std::max<size_t>(1, SndfileDecodeBlockBytes / (channels * sizeof(float)));
    std::vector<float> block(blockFrames * channels);
    int64_t decoded = 0;
    for (;;)
    {
        const sf_count_t got = sf_readf_float(file, block.data(), static_cast<sf_count_t>(blockFrames));
        if (got <= 0)
            break;
        converter.Push(block.data(), static_cast<size_t>(got));
        decoded += got;
    }
    converter.Finish();
    if (sf_error(file) != SF_ERR_NO_ERROR)
        return std::nullopt;
    return decoded;
}

CWavFile::Return CSndfileReader::Read(const std::string& path, CSampleBuffer& frames)
{
    using Return = CWavFile::Return;
    // Non-blocking so that a FIFO named like a sample cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Return::CannotOpen;
    struct stat status
    {
    };
    // Writers are kept out while we read, as for WAV files; a file system without locks is no
    // reason to refuse a sample.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK))
    {
        ::close(fd);
        return Return::CannotOpen;
    }
    const std::optional<uint32_t> declaredFrames = DeclaredAiffFrames(fd);
    SF_INFO info{};
    // libsndfile closes the descriptor with the file, and on a failed open too.
    SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr)
        return Return::ReadError;
    Closer closer{file};
    // Only the containers the name promises are read here; a WAV or Ogg file renamed to .flac
    // is as wrong as a damaged one.
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (container != SF_FORMAT_FLAC && container != SF_FORMAT_AIFF)
        return Return::ReadError;
    return CWavFile::ReadInto(
        [&](CFrameStore& output)
        {
            const std::optional<int64_t> decoded = Decode(file, info, output);
            if (!decoded)
                return Return::ReadError;
            // Compressed AIFF-C counts blocks in COMM rather than frames, so only fewer frames
            // than declared mark a file as cut short.
            if (container == SF_FORMAT_AIFF && declaredFrames && *decoded < *declaredFrames)
                return Return::ReadError;
            return Return::Success;
        },
        frames);
}
