#pragma once

#include "app/cli/CSongSession.h"
#include "engine/CMidiImporter.h"

#include <optional>
#include <string>
#include <vector>

// `brixpulse import`: turns a MIDI file into a song file, into the kit of a song given or into
// drums of the default kit.
class CImportCommand
{
public:
    struct Options
    {
        std::string midi;
        std::string output;
        // The song whose drums, samples and settings the notes go to; none starts from an empty kit.
        std::string kit;
        // Channel, map, quantizing, the counting of eighths and the bars; the name comes from the file.
        MidiImportOptions import;
        std::optional<CSongSession::BarRange> bars;
        // Replace an existing output file.
        bool force = false;
        std::vector<std::string> libraryFolders;
        bool defaultLibrary = true;
        bool quiet = false;
    };

    // Returns the exit status; failures travel as CCliError.
    static int Run(Options options);
};
