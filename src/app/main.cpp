#include <cstdio>
#include <cstring>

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
        std::fprintf(stderr, "brixpulse: unknown argument '%s'\n\n%s", argv[i], kUsage);
        return 2;
    }
    std::fputs(kUsage, stdout);
    return 0;
}
