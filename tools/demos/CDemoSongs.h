#pragma once

#include <filesystem>
#include <string>
#include <vector>

class CSoundLibrary;

// The songs that ship with the program, each showing off a side of it on the default kit.
class CDemoSongs
{
public:
    struct Demo
    {
        std::string title;
        void (*build)(CSoundLibrary& library, const std::filesystem::path& path);
    };

    CDemoSongs() = delete;

    static const std::vector<Demo>& GetAll();

    // A solid 4/4 house groove with ghost notes, accented hats, fills and crashes at section starts.
    static void StraightGroove(CSoundLibrary& library, const std::filesystem::path& path);
    // A triplet shuffle through nested repeats into a faster 3/4 section and back.
    static void TripletJourney(CSoundLibrary& library, const std::filesystem::path& path);
    // A funk groove shaped by track level envelopes and by effects on the kick, clap and hats.
    static void ShapedKit(CSoundLibrary& library, const std::filesystem::path& path);
};
