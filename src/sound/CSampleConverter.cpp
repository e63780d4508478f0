/*
 * Picks two channels from interleaved input and appends them to a frame store as 16-bit stereo at
 * 44100 Hz. Input already at that rate goes to the store without soxr; other rates are staged as
 * float pairs in m_stereo, run through soxr into m_resampled and rounded by Append. Room is
 * checked before frames are added. Finish must follow the last Push, or the tail held by soxr is
 * lost.
 */
#include "sound/CSampleConverter.h"

#include "sound/CFrameStore.h"
#include "sound/CSampleLoadError.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <soxr.h>

namespace
{
// Input is handled in slices of this many frames so that the staging buffers stay small however
// large the block a caller hands over.
constexpr size_t SliceFrames = 4096;
// This is the room for one soxr call, not a limit on what a slice may become: 4096 frames at 8000
// Hz turn into about 22579, which Resample collects in several rounds.
constexpr size_t ResampledFrames = 8192;
} // namespace

CSampleConverter::CSampleConverter(int32_t channels, int32_t sampleRate, CFrameStore& output,
                                   int32_t leftChannel, int32_t rightChannel)
    : m_channels(channels), m_rate(sampleRate), m_left(leftChannel), m_right(rightChannel), m_output(output)
{
    if (!CanConvert(channels, sampleRate))
        throw CSampleLoadError(CWavFile::Return::BadFormat);
    if (channels == 1)
    {
        m_left = 0;
        m_right = 0;
    }
    assert(m_left >= 0 && m_left < channels && m_right >= 0 && m_right < channels);
    if (sampleRate != TargetRate)
    {
        soxr_error_t error = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        m_resampler = soxr_create(sampleRate, TargetRate, 2, &error, &io, &quality, nullptr);
        if (error != nullptr || m_resampler == nullptr)
        {
            // A constructor that throws never runs its destructor, so a resampler must be freed
            // here.
            soxr_delete(m_resampler);
            m_resampler = nullptr;
            throw CSampleLoadError(CWavFile::Return::BadFormat);
        }
    }
}

CSampleConverter::~CSampleConverter()
{
    soxr_delete(m_resampler);
}

bool CSampleConverter::CanConvert(int32_t channels, int32_t sampleRate) noexcept
{
    return channels >= 1 && sampleRate >= MinRate && sampleRate <= MaxRate;
}

int64_t CSampleConverter::GetConvertedLength(int64_t frameCount, int32_t sampleRate) noexcept
{
    assert(sampleRate > 0 && frameCount >= 0);
    if (sampleRate == TargetRate)
        return frameCount;
    // The resampler rounds a stream's length up to the next whole output frame.
    const int64_t scaled = frameCount * TargetRate;
    // At 48000 Hz, 1000 frames scale to 44100000, which gives 918 and a remainder, so 919; at
    // 22050 Hz they give exactly 2000.
    return scaled / sampleRate + (scaled % sampleRate != 0 ? 1 : 0);
}

int16_t CSampleConverter::ToSample(float value) noexcept
{
    const float scaled = value * 32768.0f;
    // The negated test also catches NaN, for which an ordered comparison is false.
    if (!(scaled > -32768.0f))
        return scaled != scaled ? 0 : -32768; // NaN becomes silence rather than full scale
    // An input of 1.0 scales to 32768, one more than int16_t holds.
    if (scaled >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(std::lrint(scaled));
}

void CSampleConverter::CheckRoom(size_t extraFrames) const
{
    // The limit covers the whole store, including what earlier converters added. With 79379000
    // frames stored, 1000 more still fit and 1001 throw.
    if (static_cast<int64_t>(extraFrames) > LongestSampleFrames - m_output.Size())
        throw CSampleLoadError(CWavFile::Return::TooLong);
}

void CSampleConverter::Push(const int16_t* samples, size_t frameCount)
{
    const size_t channels = static_cast<size_t>(m_channels);
    if (m_resampler == nullptr)
    {
        // The whole block is checked first, so a block that is too long adds nothing.
        CheckRoom(frameCount);
        for (size_t i = 0; i < frameCount; ++i)
        {
            const int16_t* frame = samples + i * channels;
            m_output.PushBack(StereoFrame{frame[m_left], frame[m_right]});
        }
        return;
    }
    for (size_t done = 0; done < frameCount;)
    {
        const size_t slice = std::min(SliceFrames, frameCount - done);
        m_stereo.resize(slice * 2);
        for (size_t i = 0; i < slice; ++i)
        {
            const int16_t* frame = samples + (done + i) * channels;
            // ToSample multiplies by 32768 again, so the level is the same on both sides of the
            // resampler.
            m_stereo[2 * i] = frame[m_left] * (1.0f / 32768.0f);
            m_stereo[2 * i + 1] = frame[m_right] * (1.0f / 32768.0f);
        }
        Resample(m_stereo.data(), slice);
        done += slice;
    }
}

void CSampleConverter::Push(const float* samples, size_t frameCount)
{
    const size_t channels = static_cast<size_t>(m_channels);
    for (size_t done = 0; done < frameCount;)
    {
        const size_t slice = std::min(SliceFrames, frameCount - done);
        m_stereo.resize(slice * 2);
        for (size_t i = 0; i < slice; ++i)
        {
            const float* frame = samples + (done + i) * channels;
            m_stereo[2 * i] = frame[m_left];
            m_stereo[2 * i + 1] = frame[m_right];
        }
        if (m_resampler == nullptr)
            Append(m_stereo.data(), slice);
        else
            Resample(m_stereo.data(), slice);
        done += slice;
    }
}

void CSampleConverter::Finish()
{
    if (m_resampler == nullptr)
        return;
    m_resampled.resize(ResampledFrames * 2);
    for (;;)
    {
        size_t produced = 0;
        // The null input tells soxr that no more will come; it then gives out the frames it held
        // back over as many calls as they need, until one produces 0.
        if (soxr_process(m_resampler, nullptr, 0, nullptr, m_resampled.data(), ResampledFrames, &produced) !=
            nullptr)
            throw CSampleLoadError(CWavFile::Return::BadFormat);
        if (produced == 0)
            break;
        Append(m_resampled.data(), produced);
    }
}

void CSampleConverter::Resample(const float* stereo, size_t frameCount)
{
    m_resampled.resize(ResampledFrames * 2);
    size_t consumed = 0;
    for (;;)
    {
        size_t used = 0;
        size_t produced = 0;
        // soxr may take only part of the input, so each round offers the rest. Once all is taken,
        // a further round passes a length of 0 with a non-null pointer, which asks for waiting
        // output without ending the stream.
        if (soxr_process(m_resampler, stereo + consumed * 2, frameCount - consumed, &used, m_resampled.data(),
                         ResampledFrames, &produced) != nullptr)
            throw CSampleLoadError(CWavFile::Return::BadFormat);
        consumed += used;
        Append(m_resampled.data(), produced);
        // A full output buffer may mean more is waiting; otherwise the input is all taken.
        if (consumed == frameCount && produced < ResampledFrames)
            break;
    }
}

void CSampleConverter::Append(const float* stereo, size_t frameCount)
{
    CheckRoom(frameCount);
    for (size_t i = 0; i < frameCount; ++i)
        m_output.PushBack(StereoFrame{ToSample(stereo[2 * i]), ToSample(stereo[2 * i + 1])});
}
