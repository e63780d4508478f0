#pragma once

#include <optional>
#include <string>
#include <vector>

// The program's verbs that need no window (render, info, play, devices, groove) and the plain
// --help and --version. None needs a display, so they run before anything of the window is
// created.
class CCommandLine
{
public:
    static const char* const kUsage;
    // The line after a usage error's message.
    static constexpr const char* kTryHelp = "Try 'brixpulse --help' for more information.";

    // Runs the verb the arguments name and returns its exit status; nullopt when they name no
    // verb (no arguments, a song to open alone, or options first), so the caller starts the
    // window. A first word that is no verb followed by more is a usage error.
    static std::optional<int> Run(int argc, char** argv);
    // The same for arguments without the program name.
    static std::optional<int> Run(const std::vector<std::string>& arguments);
};
