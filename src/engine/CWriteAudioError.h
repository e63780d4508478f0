#pragma once

#include <stdexcept>
#include <string>

// Writing a song to audio files failed; what() is the text the user is shown.
class CWriteAudioError : public std::runtime_error
{
public:
    static constexpr const char* kMessage = "brixPulse could not write the file. Check that you have "
                                            "sufficient disk space on the appropriate drive.";

    CWriteAudioError() : std::runtime_error(kMessage) {}
};
