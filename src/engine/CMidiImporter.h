#pragma once

#include "engine/CMidiNoteMap.h"
#include "engine/MidiFileData.h"

#include <cstdint>
#include <string>
#include <vector>

class CSong;

// What an import takes from a MIDI file and how it places it.
struct MidiImportOptions
{
    static constexpr int32_t kAllChannels = -1;

    // As on the wire, 0 to 15 (the General MIDI drum channel, 10 to musicians, is 9), or
    // kAllChannels.
    int32_t channel = 9;
    // Hits sit exactly on their leaves: what lies between a note and the grid is dropped
    // rather than kept as the hit's offset.
    bool quantize = false;
    // How a metre of eighths is counted: by default 6/8, 9/8 and 12/8 become 2, 3 and 4 beats of
    // a dotted quarter, each holding triplet eighths; with this set, every eighth is a beat (6/8 is
    // six beats at twice the tempo). Other metres of eighths always count eighths.
    bool eighthsAsBeats = false;
    // The file's bars to take, from 1, both ends included; lastBar 0 takes them to the end.
    int32_t firstBar = 1;
    int32_t lastBar = 0;
    // Notes of the user's own for drums, as the MIDI export takes them.
    CMidiNoteMap notes;
    // Names the patterns: "<name> <first bar>".
    std::string name = "MIDI";
    // The folder of the library whose samples give the drums the kit lacks.
    std::string kitFolder = "Default Kit/";
};

// Turns the notes of a MIDI file into bars of a song: each bar of the file a bar of the song
// with the file's tempo and metre, identical bars sharing one pattern, all on one new track.
//
// - A note goes to the drum of the song's kit that the MIDI export gives its key (the map, then
//   the drum's General MIDI name, then the free notes from 60). A key no drum has gets a new drum
//   with the sample of the kit folder that bears its General MIDI name, or failing that a sample
//   whose name suggests the same note; a key with neither is left out and told of.
// - Within each beat of each drum's line, the plainest grid that holds the beat's notes within
//   kToleranceDivisor of a beat (1/96) is chosen: undivided, halves, triplets, quarters, sixths,
//   eighths, twelfths, sixteenths, then 24ths. When none does, the one whose farthest note is
//   nearest. Notes of one drum that meet on one leaf become one hit, the loudest.
// - The distance left becomes the hit's offset (unless quantized); where the leaf is too coarse
//   for the offset to place the note within a tick, the leaf is divided and the hit goes to its
//   first child, which starts at the same time. The velocity is the note's: a plain hit of
//   velocity v exports as v.
class CMidiImporter
{
public:
    static constexpr int32_t kToleranceDivisor = 96;
    // Bars of one import; a file longer than this is refused.
    static constexpr int32_t kMaxBars = 20'000;

    struct Summary
    {
        int32_t bars = 0;
        int32_t patterns = 0;
        int64_t notes = 0;
        // Notes that met another of their drum on one leaf.
        int64_t merged = 0;
        // What the user should know: keys left out, tempo changes moved to a bar's start.
        std::vector<std::string> notices;
    };

    CMidiImporter() = delete;

    // Replaces the song's arrangement (patterns, tracks, tempo changes, repeat marks) with the
    // file's bars, keeping its kit and adding drums as described. `displayName` names the file in
    // messages. Throws CMidiFileReader::CError when the file has nothing to import or too much.
    static Summary Import(const MidiFile& file, CSong& song, const MidiImportOptions& options,
                          const std::string& displayName);

    // The General MIDI name of a percussion key ("Acoustic Snare"), "Note 90" outside the table.
    static std::string GeneralMidiName(int32_t key);
};
