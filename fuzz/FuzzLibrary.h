#pragma once

#include "sound/CSoundLibrary.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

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
} // namespace fuzz
