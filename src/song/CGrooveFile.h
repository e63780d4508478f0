#pragma once

#include "song/GrooveTemplate.h"

#include <filesystem>
#include <stdexcept>
#include <string>

// A groove template in a small file of its own (".brixGroove"), kept in the library beside drum
// presets so that a feel made once can be used in any song: the magic "BXGV", a uint32 version
// (1), then the template as the song file's GRVT chunk holds it (its name, a byte of slots per
// beat, per slot an int16 timing in 1/960 beat and a byte of velocity percent), and nothing more.
class CGrooveFile
{
public:
    static constexpr const char* kExtension = ".brixGroove";
    static constexpr uint32_t kVersion = 1;

    // A file that could not be read or written, with the words to show.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    CGrooveFile() = delete;

    static void Save(const std::filesystem::path& path, const GrooveTemplate& groove);
    static GrooveTemplate Load(const std::filesystem::path& path);
};
