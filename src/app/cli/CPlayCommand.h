#pragma once

#include "app/cli/CSongSession.h"
#include "engine/CMidiNoteMap.h"
#include "engine/PlaybackMode.h"

class CSong;

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// `brixpulse play`: plays a song's selection through the sound card, showing the bar being heard
// on the terminal, until it ends (without looping) or Ctrl+C stops it.
class CPlayCommand
{
public:
    struct Options
    {
        std::string song;
        std::optional<CSongSession::BarRange> bars;
        std::optional<bool> loop;
        std::vector<std::string> libraryFolders;
        // False with --no-default-library: only the folders given are searched.
        bool defaultLibrary = true;
        // The sound driver and its device by name; empty for the default. For the JACK driver the
        // device is the server's name.
        std::string driver;
        std::string device;
        // JACK only: each drum on outputs of its own beside the mix.
        bool drumOutputs = false;
        // JACK only: play whenever the server's transport rolls, from where it stands, rather
        // than at once; Ctrl+C ends.
        bool followTransport = false;
        // JACK only: the drums' notes on the MIDI input "brixPulse", which is always offered; a
        // port to connect to it (empty for none); and a MIDI clock output.
        CMidiNoteMap midiNotes;
        std::string midiIn;
        bool midiClock = false;
        PlaybackMode mode;
        // Loops this pattern instead of playing the selection.
        std::optional<std::string> pattern;
    };

    // Returns the exit status; failures travel as CCliError (kSoundDevice when the sound card
    // cannot be used).
    static int Run(const Options& options);
    // The bar (from 0) that the transport's frame falls in, counting the song's bar visits in
    // play order from its start; the last bar's for a frame past the end.
    static int32_t BarAtFrame(CSong& song, int64_t frame);
};
