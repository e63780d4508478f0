#pragma once

#include "sound/CSampleBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CFrameStore;
struct soxr;

// Turns decoded audio of one channel count and sample rate into the program's 16-bit stereo
// 44100 Hz frames, appending them to an output that several converters may share in turn (a
// chained Ogg stream changes format from one link to the next). Input arrives in blocks of
// interleaved samples, either 16-bit integers or floats scaled to -1..1; Finish() must be called
// after the last block to drain the resampler.
//
// Problems are thrown as CSampleLoadError: BadFormat for a format that cannot be converted,
// TooLong when the result would be longer than LongestSampleFrames.
class CSampleConverter
{
public:
    static constexpr int32_t TargetRate = 44100;
    // Rates outside this range are refused: nothing real is recorded there, and extreme ratios
    // make the resampler's output (and its running time) explode.
    static constexpr int32_t MinRate = 1000;
    static constexpr int32_t MaxRate = 1000000;
    // The most frames one sample buffer can count.
    static constexpr int64_t MaxFrames = INT32_MAX;
    // The longest sample loaded: 30 minutes at 44100 Hz. A drum sample is seconds long; a file
    // of hours would take gigabytes before it was ever heard. Readers refuse a file that declares
    // more before they read its data, and the converter stops one that only turns out longer.
    static constexpr int64_t LongestSampleFrames = int64_t{30} * 60 * TargetRate;

    // leftChannel and rightChannel pick the two source channels that become the stereo pair
    // when there are more than two; mono always goes to both sides.
    CSampleConverter(int32_t channels, int32_t sampleRate, CFrameStore& output, int32_t leftChannel = 0,
                     int32_t rightChannel = 1);
    CSampleConverter(const CSampleConverter&) = delete;
    CSampleConverter& operator=(const CSampleConverter&) = delete;
    ~CSampleConverter();

    static bool CanConvert(int32_t channels, int32_t sampleRate) noexcept;
    // How many frames a run of the given length becomes at 44100 Hz.
    static int64_t GetConvertedLength(int64_t frameCount, int32_t sampleRate) noexcept;

    void Push(const int16_t* samples, size_t frameCount);
    void Push(const float* samples, size_t frameCount);
    void Finish();

    // Converts a float in -1..1 to a 16-bit sample, rounding to nearest and clipping.
    static int16_t ToSample(float value) noexcept;

private:
    void Resample(const float* stereo, size_t frameCount);
    void Append(const float* stereo, size_t frameCount);
    void CheckRoom(size_t extraFrames) const;

    int32_t m_channels;
    int32_t m_rate;
    int32_t m_left;
    int32_t m_right;
    CFrameStore& m_output;
    soxr* m_resampler = nullptr;
    std::vector<float> m_stereo;
    std::vector<float> m_resampled;
};
