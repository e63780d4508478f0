#pragma once

#include "engine/MidiFileData.h"
#include "song/GrooveTemplate.h"

#include <cstdint>
#include <string>

// Lifts a groove template from a played MIDI file: every note of every track and channel counts
// against the straight grid of its bar (bars and beats from the file's metre map, 4/4 where it
// states none), at the nearest slot of the template's grid; a slot's timing is its notes' average
// distance from it and its velocity their average against the file's mean velocity, so a part
// played evenly gives 100 %. Bars in other metres than 4/4 count beat by beat, beat b as the
// template's b mod 4, as the template is applied.
class CMidiGroove
{
public:
    CMidiGroove() = delete;

    // Raises std::invalid_argument for a file without notes.
    static GrooveTemplate Extract(const MidiFile& file, int32_t slotsPerBeat, std::string name);
};
