#pragma once

#include "engine/CMidiNoteMap.h"

#include <cstdint>
#include <string>

// What the user asked to write: the chosen file name, how many copies of the selection go back
// to back, the output mode and file format as the write dialog numbers them, for MIDI files
// the drums' notes, and for audio files what becomes of the sounds still ringing at the end.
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
    // Tails: what becomes of the sounds that ring on past the end of the selection.
    // Chosen by the song's loop switch: a seamless loop when it is on, else the exact length.
    static constexpr int32_t kTailFromLoop = -1;
    // They wrap round into the start, so that the file loops without a seam.
    static constexpr int32_t kTailWrap = 0;
    // The file runs on until they end, at most the longest sample, fading out over its last
    // 10 ms when one is still sounding there.
    static constexpr int32_t kTailRing = 1;
    // They are cut where the selection ends, and the file starts in silence, as playing it does.
    static constexpr int32_t kTailCut = 2;

    std::string fileName;
    int32_t copies = 1;
    int32_t mode = kSingleFile;
    int32_t format = kWav;
    // The notes the drums play in a MIDI file: the General MIDI guesses unless the user named some.
    CMidiNoteMap midiNotes{};
    int32_t tail = kTailFromLoop;
    // The index of a pattern to write in a loop instead of the selection, one round per copy, as
    // pattern mode plays it; -1 for the selection. Audio only, mixed or split by drum.
    int32_t pattern = -1;
};
