#pragma once

#include "app/cli/CSongSession.h"
#include "engine/CMidiNoteMap.h"
#include "engine/WriteRequest.h"
#include "song/GrooveSetting.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// `brixpulse render`: writes a song's selection to audio files exactly as the window's write
// command does, without a display.
class CRenderCommand
{
public:
    struct Options
    {
        std::string song;
        std::string output;
        // The write dialog's numbering: 0 one mixed file, 1 a file per drum, 2 a file per track.
        int32_t mode = 0;
        // 0 WAV, 1 Ogg high quality, 2 Ogg web quality, 3 FLAC, 4 MIDI; unset takes it from the
        // output's ending.
        std::optional<int32_t> format;
        int32_t copies = 1;
        std::optional<CSongSession::BarRange> bars;
        std::vector<std::string> libraryFolders;
        // False with --no-default-library: only the folders given are searched.
        bool defaultLibrary = true;
        bool quiet = false;
        // The drums' notes in MIDI files, read from --midi-map; the General MIDI guesses without it.
        CMidiNoteMap midiNotes;
        // What rings at the ends of an audio file (WriteRequest's tail modes); by default the
        // song's loop switch chooses.
        int32_t tail = WriteRequest::kTailFromLoop;
        // Replaces the song's chance seed for this render only, to hear other variations of the
        // hits left to chance without changing the song.
        std::optional<uint32_t> seed;
        // Replaces the swing of the song's default groove for this render only (tenths of a
        // percent), and its grid when one is given; patterns with a groove of their own keep it.
        std::optional<int32_t> swing;
        std::optional<GrooveSetting::Grid> swingGrid;
        // Writes this pattern in a loop, one round per copy, instead of the selection.
        std::optional<std::string> pattern;
    };

    // ".ogg" in any letter case gives Ogg (high quality), ".flac" FLAC, ".mid" or ".midi" MIDI,
    // anything else WAV.
    static int32_t FormatForName(const std::string& fileName);

    // Returns the exit status; failures travel as CCliError.
    static int Run(const Options& options);
};
