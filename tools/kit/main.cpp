// Writes the default drum kit: every drum is synthesised from fixed seeds, so the build produces
// the same files byte for byte every time.

#include "CDrumSynth.h"
#include "sound/CWavFile.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace
{
// Pairs an output file name with the function that renders its sound, so adding a drum takes only
// a new row in the table below.
struct KitDrum
{
    const char* fileName;
    CKitSample (*render)();
};

constexpr KitDrum Kit[] = {
    {"Kick.wav", &CDrumSynth::Kick},
    {"Snare.wav", &CDrumSynth::Snare},
    {"Clap.wav", &CDrumSynth::Clap},
    {"Rim Shot.wav", &CDrumSynth::RimShot},
    {"Closed Hat.wav", &CDrumSynth::ClosedHat},
    {"Open Hat.wav", &CDrumSynth::OpenHat},
    {"Low Tom.wav", &CDrumSynth::LowTom},
    {"Mid Tom.wav", &CDrumSynth::MidTom},
    {"High Tom.wav", &CDrumSynth::HighTom},
    {"Crash.wav", &CDrumSynth::Crash},
    {"Ride.wav", &CDrumSynth::Ride},
    {"Cowbell.wav", &CDrumSynth::Cowbell},
    {"Clave.wav", &CDrumSynth::Clave},
};

// Renders one drum and writes it into the folder, which must already exist. A file error is
// printed and returned as false, while an exception passes through to main.
bool WriteDrum(const std::filesystem::path& folder, const KitDrum& drum)
{
    const CSampleBuffer frames = drum.render().Finish();
    const std::string path = (folder / drum.fileName).string();
    CWavFile writer;
    CWavFile::Return code = writer.OpenWav(path);
    if (code == CWavFile::Return::Success)
        code = writer.Write(frames);
    // Close runs even after a failed open or write, but its result counts only when both
    // succeeded, so the first error is the one reported.
    const CWavFile::Return closed = writer.Close();
    if (code == CWavFile::Return::Success)
        code = closed;
    if (code != CWavFile::Return::Success)
    {
        std::cerr << path << ": " << CWavFile::GetMessage(code) << '\n';
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: brix_kit <output folder>\n";
        return 2;
    }
    try
    {
        const std::filesystem::path folder = argv[1];
        // An already existing folder is not an error here, so the kit can be written again over an
        // earlier one.
        std::filesystem::create_directories(folder);
        bool ok = true;
        // WriteDrum stands left of && so that it still runs once ok is false; swapped, one failed
        // drum would skip all later ones.
        for (const KitDrum& drum : Kit)
            ok = WriteDrum(folder, drum) && ok;
        return ok ? 0 : 1;
    }
    catch (const std::exception& error)
    {
        std::cerr << "brix_kit: " << error.what() << '\n';
        return 1;
    }
}
