#include "sound/COggReader.h"

#include "sound/CSampleLoadError.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

namespace
{
constexpr int ReadBytes = 4096;
// A damaged stream can report the same error again without moving on; this many errors in a row
// at one position end the stream instead of looping forever.
constexpr int MaxStuckErrors = 100;
} // namespace

int32_t COggReader::GetRightChannel(int32_t channels) noexcept
{
    switch (channels)
    {
    case 1:
        return 0;
    case 2:
    case 4:
        return 1;
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
        return 2;
    default:
        // Beyond eight channels Vorbis leaves the order to the application; take the first two.
        return 1;
    }
}

CWavFile::Return COggReader::Read(const std::string& path, CSampleBuffer& frames)
{
    try
    {
        COggReader reader;
        const CWavFile::Return code = reader.Decode(path);
        if (code != CWavFile::Return::Success)
            return code;
        frames = reader.m_output.TakeBuffer();
        return CWavFile::Return::Success;
    }
    catch (const CSampleLoadError& error)
    {
        return error.GetCode();
    }
    catch (const std::bad_alloc&)
    {
        return CWavFile::Return::OutOfMemory;
    }
    catch (const std::length_error&)
    {
        return CWavFile::Return::OutOfMemory;
    }
}

CWavFile::Return COggReader::Decode(const std::string& path)
{
    // Non-blocking so that a FIFO named like a sample cannot hang the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return CWavFile::Return::ReadError;
    struct stat info
    {
    };
    FILE* file = nullptr;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (file = ::fdopen(fd, "rb")) == nullptr)
    {
        ::close(fd);
        return CWavFile::Return::ReadError;
    }

    // The file is read front to back as a stream. Opened as seekable, vorbisfile first maps every
    // link and then seeks back, and that seek loses a first link whose audio fits in one page.
    OggVorbis_File vorbis;
    if (ov_open_callbacks(file, &vorbis, nullptr, 0, OV_CALLBACKS_STREAMONLY) < 0)
    {
        // A failed open leaves the file to us. vorbisfile refuses a file cut short or damaged in
        // its headers just as it refuses one that holds no Vorbis at all; either way the file
        // could not be read, and advice to convert it to uncompressed WAV would mislead.
        std::fclose(file);
        return CWavFile::Return::ReadError;
    }
    // From here ov_clear closes the file, on every path.
    struct Clearer
    {
        OggVorbis_File* vorbis;
        ~Clearer() { ov_clear(vorbis); }
    } clearer{&vorbis};

    alignas(int16_t) char buffer[ReadBytes];
    const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    int stuckErrors = 0;
    ogg_int64_t errorPosition = -1;
    for (;;)
    {
        int bitstream = 0;
        const long got = ov_read(&vorbis, buffer, ReadBytes, bigEndian, 2, 1, &bitstream);
        if (got == 0)
            break;
        if (got < 0)
        {
            // A hole or a damaged page: skip it and go on with the audio after it.
            const ogg_int64_t position = ov_raw_tell(&vorbis);
            stuckErrors = position == errorPosition ? stuckErrors + 1 : 0;
            errorPosition = position;
            if (stuckErrors >= MaxStuckErrors)
                break;
            continue;
        }
        stuckErrors = 0;
        errorPosition = -1;
        const vorbis_info* format = ov_info(&vorbis, bitstream);
        if (format == nullptr || format->channels <= 0 || format->rate <= 0 || format->rate > INT32_MAX)
            return CWavFile::Return::BadFormat;
        const size_t frameBytes = static_cast<size_t>(format->channels) * 2;
        Append(reinterpret_cast<const int16_t*>(buffer), static_cast<size_t>(got) / frameBytes,
               format->channels, static_cast<int32_t>(format->rate));
    }
    Finish();
    return CWavFile::Return::Success;
}

void COggReader::Append(const int16_t* samples, size_t frameCount, int32_t channels, int32_t rate)
{
    if (channels != m_channels || rate != m_rate)
    {
        // A new link with another format: what came before is converted to the end first, so
        // the runs join without the resampler smearing one into the other.
        Finish();
        m_converter = std::make_unique<CSampleConverter>(channels, rate, m_output, GetLeftChannel(channels),
                                                         GetRightChannel(channels));
        m_channels = channels;
        m_rate = rate;
    }
    m_converter->Push(samples, frameCount);
}

void COggReader::Finish()
{
    if (m_converter)
        m_converter->Finish();
    m_converter.reset();
    m_channels = 0;
    m_rate = 0;
}
