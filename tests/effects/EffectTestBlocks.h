#pragma once

#include "effects/CAudioBlock.h"
#include "effects/CEffect.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Small stereo blocks for the effect tests, written and read as interleaved samples.
inline std::unique_ptr<CAudioBlock> MakeStereoBlock(const std::vector<int16_t>& interleaved)
{
    auto block = CAudioBlock::Create(1, static_cast<int32_t>(interleaved.size() / 2));
    for (size_t i = 0; i < interleaved.size(); ++i)
        (*block)[static_cast<int32_t>(i)] = interleaved[i];
    return block;
}

inline std::unique_ptr<CAudioBlock> MakeConstantBlock(int32_t frames, int16_t left, int16_t right)
{
    auto block = CAudioBlock::Create(1, frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        (*block)[2 * i] = left;
        (*block)[2 * i + 1] = right;
    }
    return block;
}

// A busy signal that reaches both 16-bit limits, so any change an effect makes shows up.
inline std::vector<int16_t> NoisySamples(int32_t frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2);
    uint32_t seed = 12345;
    for (auto& sample : samples)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<int16_t>(seed >> 16);
    }
    samples[0] = 32767;
    samples[1] = -32768;
    return samples;
}

inline std::vector<int16_t> SamplesOf(const CAudioBlock& block)
{
    return std::vector<int16_t>(block.Samples(), block.Samples() + block.GetSampleCount());
}

// Runs one pass the way the drum sound does: Reset, then Process on the block.
inline std::vector<int16_t> RunEffect(CEffect& effect, const std::vector<int16_t>& interleaved)
{
    auto block = MakeStereoBlock(interleaved);
    effect.Reset();
    effect.Process(block);
    return SamplesOf(*block);
}

// One channel's sample of a frame in an interleaved block.
inline int16_t Left(const std::vector<int16_t>& samples, int32_t frame)
{
    return samples[static_cast<size_t>(frame) * 2];
}

inline int16_t Right(const std::vector<int16_t>& samples, int32_t frame)
{
    return samples[static_cast<size_t>(frame) * 2 + 1];
}

// One parameter value to set on an effect.
struct Setting
{
    int index;
    int32_t value;
};

// A row of an effect's parameter table whose default is its minimum.
inline CEffect::Parameter Row(std::string name, int32_t minimum, int32_t maximum,
                              std::vector<std::string> choices = {})
{
    return CEffect::Parameter{std::move(name), minimum, maximum, minimum, std::move(choices)};
}

// Table rows in failure messages, rather than their bytes.
inline void PrintTo(const CEffect::Parameter& parameter, std::ostream* out)
{
    *out << '"' << parameter.name << "\" " << parameter.minimum << ".." << parameter.maximum << " = "
         << parameter.value << " (" << parameter.choices.size() << " choices)";
}
