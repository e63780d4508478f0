#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

class CSound;

// A drum's settings in a file of their own (".brixPulse2Preset"): one drum record without any
// audio, so a sound set up once can be given to other drums and other songs. Applying takes over
// the groups of settings the user picked, in a fixed order.
class CDrumPreset
{
public:
    static constexpr const char* kExtension = ".brixPulse2Preset";
    static constexpr const char* kFilter = "brixPulse 2 presets (*.brixPulse2Preset)";
    static constexpr const char* kPattern = "*.brixPulse2Preset";
    static constexpr const char* kOpenErrorTitle = "Preset open error";
    static constexpr const char* kSaveErrorTitle = "Preset save error";
    static constexpr const char* kOpenErrorPrefix = "There was an error opening the preset.\r\n\r\n";
    static constexpr const char* kOpenErrorCheckFile =
        "There was an error opening the preset.\r\n\r\nCheck that the file is correct.";
    static constexpr const char* kSaveErrorMessage =
        "There was an error saving the preset.\r\n\r\nMake sure you are saving to a disc drive on which you "
        "can write files, and make sure there is sufficient room to save the preset. (Presets are rather "
        "small, so this should be okay, but...)";

    // The groups of settings that applying can take over; the dialog starts with all of them.
    struct Choices
    {
        bool soundFile = true;
        bool envelopeAndTrim = true;
        bool tuning = true;
        bool stretchToFit = true;
        bool accentAndPan = true;
        bool effects = true;
    };

    // A failed save or apply, carrying the text to show; the title depends on which it was.
    class Error : public std::runtime_error
    {
    public:
        using std::runtime_error::runtime_error;
    };

    CDrumPreset() = delete;

    // A name typed with the extension cut to ".bri" (exactly, in this case) gets the rest.
    static std::string CompletePath(std::string path);

    // Writes the drum's record through a temporary file renamed over the target only once it is
    // complete. Raises Error with the save message.
    static void Save(const std::filesystem::path& path, CSound& sound);

    // Reads a preset into a drum of its own, without audio. Raises the archive, file and format
    // errors as they are; ApplyFile turns them into the user's messages.
    static std::unique_ptr<CSound> Read(const std::filesystem::path& path);

    // Copies the chosen groups from the preset into the drum: sound file (with its reverse
    // switch), then envelope and trim, tuning, stretch to fit (which switches the other two off),
    // accent and pan, effects. Nothing after the sound file is taken when the drum ends up without
    // a sample. Raises the drum's load error for a sample it cannot find or read; groups applied
    // before an error stay applied.
    static void Apply(const CSound& preset, CSound& target, const Choices& choices);

    // Read and Apply, with every failure raised as Error carrying the message to show.
    static void ApplyFile(const std::filesystem::path& path, CSound& target, const Choices& choices);
};
