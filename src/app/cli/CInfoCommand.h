#pragma once

#include "engine/CMidiNoteMap.h"

#include <cstdint>
#include <string>
#include <vector>

class CSong;
class CSoundLibrary;

// `brixpulse info`: describes a song as one JSON object, for scripts and for checking what a file
// holds without opening the window.
class CInfoCommand
{
public:
    // The play order lists at most this many visits; playOrderLength gives the whole count.
    static constexpr int32_t kListedVisits = 1000;

    struct Options
    {
        std::string song;
        std::vector<std::string> libraryFolders;
        // False with --no-default-library: only the folders given are searched.
        bool defaultLibrary = true;
        // The note map of --midi-map, for the drums' notes.
        CMidiNoteMap midiNotes;
    };

    // Returns the exit status; failures travel as CCliError.
    static int Run(const Options& options);

    // The JSON text: the drums (with their effect slots' classes and the notes they play in a
    // MIDI file written with the note map), patterns, tracks, the play order's length and its
    // first kListedVisits visits, the selection and the selection's length in frames.
    static std::string Describe(CSong& song, const CSoundLibrary& library, const CMidiNoteMap& notes = {});
};
