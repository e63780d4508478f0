#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a Standard MIDI File holds for a drum part, as CMidiFileReader gives it: notes at absolute
// ticks, the tempo map and the metre map. Sysex, controllers and every other event are left out.

// A note from its note-on to its note-off (a note-on of velocity 0 counts as a note-off).
struct MidiNote
{
    int64_t tick = 0;
    // Where it was released; a note never released ends with its track.
    int64_t endTick = 0;
    // As on the wire, 0 to 15: the General MIDI drum channel, 10 as musicians count, is 9.
    int32_t channel = 0;
    int32_t note = 0;
    // 1 to 127.
    int32_t velocity = 0;

    bool operator==(const MidiNote&) const = default;
};

struct MidiTrack
{
    // The first track name of the track, empty when it has none.
    std::string name;
    // In the order of their note-ons; notes on one tick keep the file's order.
    std::vector<MidiNote> notes;
    // The tick of the track's end (its end-of-track event, or its last event when it has none).
    int64_t endTick = 0;
};

struct MidiTempo
{
    int64_t tick = 0;
    // Always 1 or more.
    int32_t microsPerQuarter = 500'000;

    bool operator==(const MidiTempo&) const = default;
};

struct MidiMetre
{
    int64_t tick = 0;
    // At least 1.
    int32_t numerator = 4;
    // A power of two from 1 to 64.
    int32_t denominator = 4;

    bool operator==(const MidiMetre&) const = default;
};

struct MidiFile
{
    // 0 or 1; type 2 files are refused.
    int32_t format = 1;
    int32_t ticksPerQuarter = 480;
    std::vector<MidiTrack> tracks;
    // Tempo and metre changes from every track, by tick; of changes on one tick, the later in the
    // file comes later. Empty when the file states none (then 120 quarters a minute and 4/4 hold).
    std::vector<MidiTempo> tempos;
    std::vector<MidiMetre> metres;
    // The end of the longest track.
    int64_t endTick = 0;
};
