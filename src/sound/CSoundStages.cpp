// Building a drum's prepared versions: stage 1 reshapes the sample (stretch to fit, or trim
// with fades and then tuning), stage 2 runs the effect slots over it.

#include "sound/CBuildCancel.h"
#include "sound/CResampler.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>

namespace
{
// 44100 frames per second × 60 seconds: frames per minute, so that this divided by the tempo
// is the length of a beat.
constexpr int64_t kFramesPerMinute = 2646000;

// A length computed from settings that no screen would offer can exceed what a buffer can
// hold; that is reported like any other failure to allocate.
int32_t CheckedLength(int64_t length)
{
    if (length > std::numeric_limits<int32_t>::max())
        throw std::bad_alloc();
    return static_cast<int32_t>(std::max<int64_t>(length, 0));
}

// Resamples in chunks, looking at the thread's stop flag before each, so that stopping does not
// wait for the whole of a long version. The chunks carry the source position on unchanged, so
// the frames are those of a single pass.
void ResampleInChunks(const CSampleBuffer& source, StereoFrame* destination, int32_t outFrames,
                      long double start, long double advance, bool looping)
{
    long double position = start;
    for (int32_t done = 0; done < outFrames;)
    {
        CBuildCancel::Check();
        const int32_t chunk = std::min(outFrames - done, CBuildCancel::kChunkFrames);
        position = CResampler::Resample(source, destination + done, chunk, position, advance, looping);
        done += chunk;
    }
}

int16_t Scale(int16_t sample, long double gain) noexcept
{
    return static_cast<int16_t>(static_cast<int32_t>(static_cast<long double>(sample) * gain));
}
} // namespace

CSound::Version CSound::BuildVersion(const CSampleBuffer& sample, Shaping& shaping,
                                     const EffectSlots& effects, int32_t key)
{
    Version version;
    version.tempoKey = key;
    BuildStage1(sample, shaping, version);
    version.stage2 = ProcessEffects(version.stage1.GetFrameCount() > 0 ? version.stage1 : sample, effects);
    return version;
}

void CSound::BuildStage1(const CSampleBuffer& sample, Shaping& shaping, Version& version)
{
    version.stage1.Release();
    // A sample without frames gives nothing to reshape: its versions stay empty and silent.
    if (sample.GetFrameCount() == 0)
        return;
    if (shaping.stretchOn != 0)
    {
        BuildStretched(sample, shaping, version);
        return;
    }
    if (shaping.trimOn != 0)
        BuildTrimmed(sample, shaping, version);
    if (shaping.tuningOn != 0)
        BuildTuned(sample, shaping, version);
}

void CSound::BuildStretched(const CSampleBuffer& sample, const Shaping& shaping, Version& version)
{
    // Trim and tuning are ignored while stretch is on.
    const int32_t tempo = version.tempoKey;
    assert(tempo > 0);
    if (tempo <= 0 || shaping.stretchLength <= 0)
        return;
    const int64_t sixteenthTimesFour = 4 * static_cast<int64_t>(tempo);
    const int32_t stretched = CheckedLength(shaping.stretchLength * kFramesPerMinute / sixteenthTimesFour);
    const int32_t output = CheckedLength(shaping.stretchOutputLength * kFramesPerMinute / sixteenthTimesFour);
    if (output == 0 || stretched == 0)
        return;

    const int32_t n = sample.GetFrameCount();
    const double start = static_cast<double>(shaping.stretchStart) * n / shaping.stretchLength;
    const double advance = static_cast<double>(n) / stretched;
    version.stage1.Allocate(output);
    ResampleInChunks(sample, version.stage1.Data(), output, start, advance, true);
}

void CSound::BuildTrimmed(const CSampleBuffer& sample, Shaping& shaping, Version& version)
{
    // The window is kept inside the sample: a song saved with a longer sample under the same
    // name may bring a window that reaches past the end of this one.
    const int32_t n = sample.GetFrameCount();
    const int32_t start = std::clamp(shaping.trimStart, 0, n);
    const int32_t length = std::clamp(shaping.trimLength, 0, n - start);
    if (length == 0)
        return;

    CSampleBuffer& trimmed = version.stage1;
    trimmed.Allocate(length);
    std::copy_n(sample.Data() + start, length, trimmed.Data());

    int32_t fadeIn = std::max(shaping.fadeInLength, 0);
    int32_t fadeOut = std::max(shaping.fadeOutLength, 0);
    if (fadeIn > length)
    {
        fadeIn = length;
        shaping.fadeInLength = fadeIn;
    }
    if (fadeOut > length)
    {
        fadeOut = length;
        shaping.fadeOutLength = fadeOut;
    }

    if (fadeIn > 0)
    {
        const float step = 1.0f / static_cast<float>(fadeIn);
        long double gain = 0.0L;
        for (int32_t i = 0; i < fadeIn; ++i)
        {
            trimmed[i].left = Scale(trimmed[i].left, gain);
            trimmed[i].right = Scale(trimmed[i].right, gain);
            gain += step;
        }
    }
    if (fadeOut > 0)
    {
        const float step = 1.0f / static_cast<float>(fadeOut);
        long double gain = 1.0L;
        for (int32_t i = length - fadeOut; i < length; ++i)
        {
            trimmed[i].left = Scale(trimmed[i].left, gain);
            trimmed[i].right = Scale(trimmed[i].right, gain);
            gain -= step;
        }
    }
}

void CSound::BuildTuned(const CSampleBuffer& sample, const Shaping& shaping, Version& version)
{
    const CSampleBuffer& source = version.stage1.GetFrameCount() > 0 ? version.stage1 : sample;
    const int32_t n = source.GetFrameCount();
    if (n == 0)
        return;
    // 440 / (440 × 2^(pitch / 288)), with the power taken through logarithms.
    const double divisor = std::exp(std::log(440.0) + (std::log(880.0) - std::log(440.0)) * shaping.pitch *
                                                          0.003472222222222222);
    const double ratio = 440.0 / divisor;
    const double newLength = n * ratio;
    if (!(newLength < static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw std::bad_alloc();
    const int32_t length = static_cast<int32_t>(newLength);

    CSampleBuffer tuned;
    tuned.Allocate(length);
    if (length > 0)
        ResampleInChunks(source, tuned.Data(), length, 0.0L, 1.0 / ratio, false);
    version.stage1 = std::move(tuned);
}

CSampleBuffer CSound::ProcessEffects(const CSampleBuffer& source, const EffectSlots& effects)
{
    const int32_t n = source.GetFrameCount();
    int64_t length = n;
    for (const auto& effect : effects)
    {
        if (effect != nullptr)
            length = std::max<int64_t>(length, effect->GetOutputLength(static_cast<int32_t>(length)));
    }
    // A long tail is cut at twice the sound or four seconds, whichever is longer, and faded so
    // that the cut does not click.
    bool fadeTail = false;
    if (length > 2 * static_cast<int64_t>(n) && length > kTailLimitFrames)
    {
        length = std::max<int64_t>(2 * static_cast<int64_t>(n), kTailLimitFrames);
        fadeTail = true;
    }

    bool anyEffect = false;
    for (const auto& effect : effects)
        anyEffect = anyEffect || effect != nullptr;
    if (!anyEffect)
        return source;

    auto block = CAudioBlock::Create(1, CheckedLength(length));
    int16_t* samples = block->Samples();
    for (int32_t i = 0; i < n; ++i)
    {
        samples[2 * i] = source[i].left;
        samples[2 * i + 1] = source[i].right;
    }
    for (const auto& effect : effects)
    {
        if (effect == nullptr || block == nullptr)
            continue;
        // An effect runs over the whole version at once; a stop is seen before each one.
        CBuildCancel::Check();
        effect->Reset();
        effect->Process(block);
    }

    CSampleBuffer result;
    if (block == nullptr)
        return result;
    const int32_t frames = block->GetFrameCount();
    if (fadeTail)
    {
        // The frame e frames before the end is scaled by (e + 1) / 4096.
        const int32_t channels = block->GetChannelCount();
        const int32_t fadeFrames = std::min(frames, kTailFadeFrames);
        for (int32_t e = 0; e < fadeFrames; ++e)
        {
            int16_t* frame = block->Samples() + static_cast<int64_t>(frames - 1 - e) * channels;
            for (int32_t c = 0; c < channels; ++c)
                frame[c] = static_cast<int16_t>((frame[c] * (e + 1)) >> 12);
        }
    }
    result.Allocate(frames);
    const int16_t* out = block->Samples();
    if (block->IsStereo())
    {
        for (int32_t i = 0; i < frames; ++i)
            result[i] = StereoFrame{out[2 * i], out[2 * i + 1]};
    }
    else
    {
        // Effects are given stereo blocks; one that answered in mono is heard on both sides.
        for (int32_t i = 0; i < frames; ++i)
            result[i] = StereoFrame{out[i], out[i]};
    }
    return result;
}
