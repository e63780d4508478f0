#pragma once

#include "engine/CMidiNoteMap.h"

#include <cstdint>
#include <string>

// What the user asked to write: the chosen file name, how many copies of the selection go back
// to back, the output mode and file format as the write dialog numbers them, and for MIDI files
// the drums' notes.
struct WriteRequest
{
    // Output modes.
    static constexpr int32_t kSingleFile = 0;
    static constexpr int32_t kFilePerDrum = 1;
    static constexpr int32_t kFilePerTrack = 2;
    // Formats.
    static constexpr int32_t kWav = 0;
    static constexpr int32_t kOggHigh = 1;
    static constexpr int32_t kOggWeb = 2;
    static constexpr int32_t kFlac = 3;
    // Notes rather than audio: a Standard MIDI File.
    static constexpr int32_t kMidi = 4;
    // One past the last format, for range checks; a new format takes this number and moves it on.
    static constexpr int32_t kFormatCount = 5;

    std::string fileName;
    int32_t copies = 1;
    int32_t mode = kSingleFile;
    int32_t format = kWav;
    // The notes the drums play in a MIDI file: the General MIDI guesses unless the user named some.
    CMidiNoteMap midiNotes{};
};
