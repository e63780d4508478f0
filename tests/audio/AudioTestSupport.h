#pragma once

#include "effects/CAudioBlock.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Sets an environment variable for the life of the object and puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment()
    {
        if (m_old)
            setenv(m_name.c_str(), m_old->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

struct Frame
{
    int16_t left;
    int16_t right;
    bool operator==(const Frame&) const = default;
};

inline bool IsSilent(const Frame& f)
{
    return f.left == 0 && f.right == 0;
}

// Frames that are never silent and differ from their neighbours, so that a dropped, repeated or
// reordered frame shows, and so that leading silence can be told from the first frame.
inline Frame PatternFrame(int32_t seed, int32_t i)
{
    const auto left = static_cast<int16_t>(1 + (seed * 7919 + i * 13) % 30000);
    const auto right = static_cast<int16_t>(-1 - (seed * 104729 + i * 7) % 30000);
    return {left, right};
}

inline std::unique_ptr<CAudioBlock> PatternBlock(int32_t seed, int32_t frames)
{
    auto block = CAudioBlock::Create(1, frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        const Frame f = PatternFrame(seed, i);
        (*block)[2 * i] = f.left;
        (*block)[2 * i + 1] = f.right;
    }
    return block;
}

inline std::vector<Frame> FramesOf(const CAudioBlock& block)
{
    std::vector<Frame> frames;
    for (int32_t i = 0; i < block.GetFrameCount(); ++i)
        frames.push_back(block.IsStereo() ? Frame{block[2 * i], block[2 * i + 1]}
                                          : Frame{block[i], block[i]});
    return frames;
}

// Little-endian 16-bit stereo bytes, as the ring and the sound device hold them.
inline std::vector<Frame> DecodeFrames(const uint8_t* bytes, size_t count)
{
    std::vector<Frame> frames;
    for (size_t i = 0; i + 4 <= count; i += 4)
    {
        const auto left = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
        const auto right = static_cast<int16_t>(bytes[i + 2] | (bytes[i + 3] << 8));
        frames.push_back({left, right});
    }
    return frames;
}

inline std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
