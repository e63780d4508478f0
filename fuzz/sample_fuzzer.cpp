// Sample files: the first byte picks the reader (odd for Ogg Vorbis, even for WAV), the rest is
// the file.

#include "sound/CWavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
std::string TemporaryPath(const char* extension)
{
    // Made once per process, on the first call; mkdtemp fills in the X characters in place, so
    // processes running side by side do not overwrite each other's input.
    static const std::filesystem::path folder = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-fuzz-sample-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return (folder / (std::string("input") + extension)).string();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no reader to pick, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const std::string path = TemporaryPath((data[0] & 1) != 0 ? ".ogg" : ".wav");
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the loader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    try
    {
        CSampleBuffer frames = CWavFile::LoadSampleFile(path);
        (void)frames;
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
