#pragma once

// What the tests of the sounds screen share: where its browser sits and how to put a small,
// recognisable sample into a test library.

#include "sound/SampleFixtures.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace soundlibrary
{
// The browser's top edge in the view, and a point inside its rows' names.
inline constexpr int32_t kSectionTop = 39;
inline constexpr int32_t kRowX = 50;

// A 16-bit stereo 44.1 kHz WAV file of the given number of frames, each sample holding its
// frame's index, so that a sample read back shows which file and which frames it came from.
inline void WriteWav(const std::filesystem::path& path, int32_t frames)
{
    std::filesystem::create_directories(path.parent_path());
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < frames; ++i)
        samples.insert(samples.end(), {static_cast<int16_t>(i), static_cast<int16_t>(i)});
    fixtures::WriteFile(path.string(),
                        fixtures::Wav(fixtures::MakeFormat(1, 2, 44100, 16), fixtures::Pcm16(samples)));
}
} // namespace soundlibrary
