#pragma once

#include <cstdint>
#include <string>

// `brixpulse groove extract FILE.mid -o NAME.brixGroove`: a groove template lifted from a played
// MIDI file, written as a template file that the window's library and any song can use.
class CGrooveCommand
{
public:
    struct Options
    {
        std::string input;
        std::string output;
        // 4 (sixteenths) or 12 (48ths, with places for triplets).
        int32_t slotsPerBeat = 4;
    };

    // Returns the exit status; failures travel as CCliError.
    static int Run(const Options& options);
};
