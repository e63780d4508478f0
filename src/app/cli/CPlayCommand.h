#pragma once

#include "app/cli/CSongSession.h"
#include "engine/PlaybackMode.h"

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
        // The sound driver and its device by name; empty for the default.
        std::string driver;
        std::string device;
        PlaybackMode mode;
        // Loops this pattern instead of playing the selection.
        std::optional<std::string> pattern;
    };

    // Returns the exit status; failures travel as CCliError (kSoundDevice when the sound card
    // cannot be used).
    static int Run(const Options& options);
};
