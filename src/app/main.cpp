#include "app/cli/CCommandLine.h"

#ifdef BRIX_WITH_GUI
#include "app/CBrixPulseApp.h"
#endif

#include <cstdio>
#include <cstring>
#include <optional>

namespace
{
const char* const kUsage = "Usage: brixpulse [--help] [--version]\n"
                           "\n"
                           "brixPulse is a drum machine and rhythm sequencer.\n"
                           "\n"
                           "Options:\n"
                           "  --help       show this text\n"
                           "  --version    show the program's version\n";
}

int main(int argc, char** argv)
{
    // The headless verbs run before anything of the window exists, so they work without a display.
    if (const std::optional<int> status = CCommandLine::Run(argc, argv))
        return *status;
#ifdef BRIX_WITH_GUI
    // Anything else (nothing, or a song to open) is for the window.
    return CBrixPulseApp::Run(argc, argv);
#else
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0)
        {
            std::printf("brixPulse %s\n", BRIX_VERSION);
            return 0;
        }
        std::fprintf(stderr, "brixpulse: unknown argument '%s'\n%s\n", argv[i], CCommandLine::kTryHelp);
        return 2;
    }
    std::fputs(kUsage, stdout);
    return 0;
#endif
}
