/*
 * Times loading a WAV file by path into a sample buffer at 44100 Hz. A synthetic file is built in
 * memory and written to a temporary folder before the timed loop, then removed when the benchmark
 * function returns. Each iteration loads it afresh, so file access counts along with conversion.
 * The frame count of the last load checks the result and sets the item rate.
 */
#include "sound/CWavFile.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// Appends the low bytes first, as WAV requires: 48000 in four bytes becomes 80 BB 00 00 in hex.
// The size must not exceed 4, since shifting a 32-bit value further is undefined.
void PutLe(std::vector<uint8_t>& bytes, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Ten seconds of 24-bit stereo at 48 kHz: the loader has to widen, pick channels and resample.
std::vector<uint8_t> MakeWav48k24Bit(int seconds)
{
    const uint32_t rate = 48000;
    const uint32_t frames = rate * static_cast<uint32_t>(seconds);
    const uint32_t dataBytes = frames * 6;
    std::vector<uint8_t> file;
    file.reserve(44 + dataBytes);
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: ten seconds hold 2880000 data bytes, giving
    // 2880036 here in a file of 2880044.
    PutLe(file, 36 + dataBytes, 4);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);
    PutLe(file, 2, 2);
    PutLe(file, rate, 4);
    PutLe(file, rate * 6, 4);
    PutLe(file, 6, 2);
    PutLe(file, 24, 2);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    PutLe(file, dataBytes, 4);
    for (uint32_t i = 0; i < frames; ++i)
    {
        const double t = static_cast<double>(i) / rate;
        // The cast goes through a signed type because converting a negative double straight to
        // unsigned is undefined. The peak of 4000000 fits 24 bits, so dropping the top byte loses
        // nothing.
        PutLe(file,
              static_cast<uint32_t>(static_cast<int32_t>(4000000 * std::sin(2 * std::numbers::pi * 220 * t))),
              3);
        PutLe(file,
              static_cast<uint32_t>(static_cast<int32_t>(4000000 * std::sin(2 * std::numbers::pi * 330 * t))),
              3);
    }
    return file;
}

class TempWav
{
public:
    TempWav()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
        m_path = (m_folder / "load.wav").string();
        const std::vector<uint8_t> bytes = MakeWav48k24Bit(10);
        // The stream is a temporary, so the file is flushed and closed before the constructor
        // ends.
        std::ofstream(m_path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempWav()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    const std::string& Path() const { return m_path; }

private:
    std::filesystem::path m_folder;
    std::string m_path;
};

void BM_LoadWav48k24BitTenSeconds(benchmark::State& state)
{
    const TempWav file;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const CSampleBuffer buffer = CWavFile::LoadSampleFile(file.Path());
        frames = buffer.GetFrameCount();
        benchmark::DoNotOptimize(buffer.Data());
    }
    // 480000 frames at 48 kHz resample to 480000 * 44100 / 48000 = 441000.
    if (frames != 441000)
        state.SkipWithError("the load did not give ten seconds at 44100 Hz");
    state.SetItemsProcessed(state.iterations() * frames);
}

} // namespace

BENCHMARK(BM_LoadWav48k24BitTenSeconds)->Unit(benchmark::kMillisecond);
