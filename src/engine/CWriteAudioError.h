#pragma once

#include <stdexcept>
#include <string>

// Writing a song to audio files failed; what() is the text the user is shown.
class CWriteAudioError : public std::runtime_error
{
public:
    // A full disc (or a file-size limit, which looks the same to the user).
    static constexpr const char* kMessage = "brixPulse could not write the file. Check that you have "
                                            "sufficient disk space on the appropriate drive.";

    CWriteAudioError() : std::runtime_error(kMessage) {}
    explicit CWriteAudioError(const std::string& message) : std::runtime_error(message) {}

    // The error for a system failure (an errno value) while writing the named file: the full-disc
    // text for a full disc or quota, and for anything else a text of its own that names the file
    // and gives the system's reason, so that a read-only disc is not mistaken for a full one.
    static CWriteAudioError FromSystemError(const std::string& file, int error);
    // The file was not written because memory ran out.
    static CWriteAudioError OutOfMemory(const std::string& file);
};
