#include "sound/CSndfileReader.h"

#include "sound/CSampleConverter.h"
#include "sound/CSampleLoadError.h"

#include <algorithm>
#include <cerrno>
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
constexpr size_t DecodeBlockBytes = 256 * 1024;

bool EndsWithIgnoringCase(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size())
        return false;
    return std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b)
                      {
                          const auto lower = [](unsigned char c)
                          { return static_cast<char>(std::tolower(c)); };
                          return lower(a) == lower(b);
                      });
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

bool CSndfileReader::Decode(SNDFILE* file, const SF_INFO& info, std::vector<StereoFrame>& output)
{
    if (!CSampleConverter::CanConvert(info.channels, info.samplerate))
        throw CSampleLoadError(CWavFile::Return::BadFormat);
    // FLAC and AIFF, like WAV, put front left and front right first, so channels 0 and 1 are the
    // stereo pair whatever the count.
    CSampleConverter converter(info.channels, info.samplerate, output, 0, 1);
    const size_t channels = static_cast<size_t>(info.channels);
    const size_t blockFrames = std::max<size_t>(1, DecodeBlockBytes / (channels * sizeof(float)));
    std::vector<float> block(blockFrames * channels);
    for (;;)
    {
        const sf_count_t got = sf_readf_float(file, block.data(), static_cast<sf_count_t>(blockFrames));
        if (got <= 0)
            break;
        converter.Push(block.data(), static_cast<size_t>(got));
    }
    converter.Finish();
    return sf_error(file) == SF_ERR_NO_ERROR;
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
    try
    {
        std::vector<StereoFrame> output;
        if (!Decode(file, info, output))
            return Return::ReadError;
        CSampleBuffer result;
        result.Allocate(static_cast<int32_t>(output.size()));
        std::copy(output.begin(), output.end(), result.Data());
        frames = std::move(result);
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
