#pragma once

#include <stdexcept>
#include <string>

// A failure of a sound output, or of playback's own check of the output's clock. what() is the
// complete text the user is shown; nothing else about the failure is needed to understand it.
class CSoundDeviceError : public std::runtime_error
{
public:
    explicit CSoundDeviceError(const std::string& message) : std::runtime_error(message) {}
    explicit CSoundDeviceError(const char* message) : std::runtime_error(message) {}
};
