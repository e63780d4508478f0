#pragma once

#include "platform/CArchiveReader.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "sound/CSoundLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fuzz
{
// An empty sample library in a private folder, so drums read from a file find their audio only
// in the file itself and never on the machine that runs the fuzzer.
inline CSoundLibrary& EmptyLibrary()
{
    static const std::filesystem::path folder = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    static CSoundLibrary library(nullptr, folder);
    return library;
}

// Writes the input to a file of the given name in a private folder and returns its path. Sample
// readers are chosen by the file's name, so a target names the file for the reader it fuzzes.
inline std::string WriteInputFile(const std::string& name, const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path folder = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-fuzz-input-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        return std::filesystem::path(pattern);
    }();
    const std::string path = (folder / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// Reads the input as a song file into the song; false when it is not one, which is the common case
// and no finding.
inline bool ReadSong(const std::uint8_t* data, std::size_t size, CSong& song)
{
    try
    {
        CArchiveReader archive(std::vector<std::uint8_t>(data, data + size));
        CSongReader::Read(archive, song, EmptyLibrary());
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}
} // namespace fuzz
