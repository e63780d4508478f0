// Writes the demo songs. Each is built through the song model from fixed data, so the build
// produces the same files every time.

#include "CDemoSongs.h"
#include "sound/CSoundLibrary.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: brix_demos <output folder> <folder holding Sounds/>\n";
        return 2;
    }
    try
    {
        const std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        CSoundLibrary library(nullptr, argv[2]);
        for (const CDemoSongs::Demo& demo : CDemoSongs::GetAll())
            demo.build(library, folder / (demo.title + ".brixPulse2"));
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "brix_demos: " << error.what() << '\n';
        return 1;
    }
}
