#pragma once

// Small sample files made by the tests themselves: WAV headers for any format, Ogg Vorbis streams
// from vorbisenc, codec files from libsndfile, and a few measures of the audio read back.

#include "sound/CSampleBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <sndfile.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <vorbis/vorbisenc.h>

namespace fixtures
{

using Bytes = std::vector<uint8_t>;

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-samples-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

inline void PutLe(Bytes& bytes, uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void Append(Bytes& bytes, const char* text)
{
    bytes.insert(bytes.end(), text, text + std::strlen(text));
}

inline void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// The fields of a "fmt " chunk. Block alignment and bytes per second follow from the others
// unless given; extensible records name their sub-format by its plain tag.
struct Format
{
    uint16_t tag = 1;
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    std::optional<uint16_t> blockAlign;
    bool extensible = false;

    uint16_t Align() const { return blockAlign ? *blockAlign : static_cast<uint16_t>(channels * (bits / 8)); }
};

inline Format MakeFormat(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                         std::optional<uint16_t> blockAlign = std::nullopt, bool extensible = false)
{
    Format format;
    format.tag = tag;
    format.channels = channels;
    format.rate = rate;
    format.bits = bits;
    format.blockAlign = blockAlign;
    format.extensible = extensible;
    return format;
}

inline Bytes FmtContent(const Format& format)
{
    Bytes fmt;
    PutLe(fmt, format.extensible ? 0xFFFE : format.tag, 2);
    PutLe(fmt, format.channels, 2);
    PutLe(fmt, format.rate, 4);
    PutLe(fmt, static_cast<uint64_t>(format.rate) * format.Align(), 4);
    PutLe(fmt, format.Align(), 2);
    PutLe(fmt, format.bits, 2);
    if (format.extensible)
    {
        PutLe(fmt, 22, 2);
        PutLe(fmt, format.bits, 2);
        PutLe(fmt, format.channels == 1 ? 0x4 : 0x3, 4);
        PutLe(fmt, format.tag, 2);
        const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), std::begin(tail), std::end(tail));
    }
    return fmt;
}

// One chunk with its header and the pad byte that an odd size needs.
inline Bytes Chunk(const char* id, const Bytes& content)
{
    Bytes chunk;
    Append(chunk, id);
    PutLe(chunk, content.size(), 4);
    Append(chunk, content);
    if (content.size() % 2 != 0)
        chunk.push_back(0);
    return chunk;
}

// A RIFF WAVE file of the given chunks, in the given order.
inline Bytes Riff(const std::vector<Bytes>& chunks, const char* form = "WAVE")
{
    Bytes body;
    Append(body, form);
    for (const Bytes& chunk : chunks)
        Append(body, chunk);
    Bytes file;
    Append(file, "RIFF");
    PutLe(file, body.size(), 4);
    Append(file, body);
    return file;
}

inline Bytes Wav(const Format& format, const Bytes& data)
{
    return Riff({Chunk("fmt ", FmtContent(format)), Chunk("data", data)});
}

inline Bytes Pcm16(const std::vector<int16_t>& samples)
{
    Bytes bytes;
    for (int16_t s : samples)
        PutLe(bytes, static_cast<uint16_t>(s), 2);
    return bytes;
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Interleaved float sines, one frequency per channel, at the given amplitude.
inline std::vector<float> Sines(const std::vector<double>& frequencies, int rate, size_t frames,
                                double amplitude = 0.5)
{
    std::vector<float> samples;
    samples.reserve(frames * frequencies.size());
    for (size_t i = 0; i < frames; ++i)
        for (double f : frequencies)
            samples.push_back(static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * f * i / rate)));
    return samples;
}

inline std::vector<int16_t> ToShorts(const std::vector<float>& samples)
{
    std::vector<int16_t> shorts;
    shorts.reserve(samples.size());
    for (float s : samples)
        shorts.push_back(static_cast<int16_t>(std::lrint(s * 32767.0f)));
    return shorts;
}

// The frequency of a sine on one channel of frames [first, first + count), from the number of
// upward zero crossings. Good to about one crossing per window, plenty to tell an octave apart.
inline double MeasureFrequency(const CSampleBuffer& buffer, int32_t first, int32_t count, bool right = false)
{
    int crossings = 0;
    int32_t firstCrossing = -1;
    int32_t lastCrossing = -1;
    for (int32_t i = first + 1; i < first + count; ++i)
    {
        const int16_t a = right ? buffer[i - 1].right : buffer[i - 1].left;
        const int16_t b = right ? buffer[i].right : buffer[i].left;
        if (a < 0 && b >= 0)
        {
            if (firstCrossing < 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * 44100.0 / (lastCrossing - firstCrossing);
}

// The largest absolute sample on one channel of a range.
inline int Peak(const CSampleBuffer& buffer, int32_t first, int32_t count, bool right = false)
{
    int peak = 0;
    for (int32_t i = first; i < first + count; ++i)
        peak = std::max(peak, std::abs(right ? buffer[i].right : buffer[i].left));
    return peak;
}

// Encodes interleaved float samples as one Ogg Vorbis stream (variable bit rate).
inline Bytes EncodeOgg(const std::vector<float>& samples, int channels, int rate, int serial = 1)
{
    Bytes out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.4f) != 0)
        throw std::runtime_error("vorbis_encode_init_vbr failed");
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    auto writePage = [&out](const ogg_page& page)
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);

    const size_t frames = samples.size() / channels;
    const size_t step = 1024;
    size_t done = 0;
    for (;;)
    {
        // The last round declares the end of the stream with a count of 0.
        const size_t n = std::min(step, frames - done);
        if (n > 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c];
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        done += n;
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
                ogg_stream_packetin(&stream, &packet);
        }
        // A page for every round keeps pages small, so a test has many of them to damage.
        while (ogg_stream_flush(&stream, &page) != 0)
            writePage(page);
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        writePage(page);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// Writes 16-bit samples through libsndfile in one of its formats (a codec inside WAV).
inline void WriteSndfile(const std::string& path, int format, int channels, int rate,
                         const std::vector<int16_t>& samples)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        throw std::runtime_error(std::string("sf_open: ") + sf_strerror(nullptr));
    sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
}

} // namespace fixtures
