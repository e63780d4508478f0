#pragma once

#include "engine/CSoundDeviceError.h"

#include <string>

// A failure of the sound system or of a sound output. what() is the text the user is shown; the
// detail is the sound library's own explanation, for a log or a command-line diagnostic, and is
// never needed to understand the message.
class CSoundOutputError : public CSoundDeviceError
{
public:
    static constexpr const char* NoSoundSystem =
        "Failed to obtain access to the sound system. Please ensure that you have installed SDL 2 and a "
        "working sound system (PipeWire, PulseAudio or ALSA) on your PC; we recommend that you use the "
        "most recent version, available from https://www.libsdl.org/ or your distribution's package "
        "manager.";
    static constexpr const char* DeviceOpenFailed =
        "Failed to initialise the sound system. There may be some problem with your system installation. "
        "(Please be sure you have SDL 2 and PipeWire, PulseAudio or ALSA correctly installed, and a sound "
        "driver that works.)";
    static constexpr const char* FormatRefused =
        "Failed to set the primary sound format to 16-bit 44.1 kHz stereo. Make sure your soundcard "
        "supports this format, you have current drivers, and SDL 2 with PipeWire, PulseAudio or ALSA is "
        "installed.";
    static constexpr const char* BufferCreateFailed =
        "Failed to create a sound buffer. (Huh?!) Make sure you have SDL 2 with PipeWire, PulseAudio or "
        "ALSA installed.";
    static constexpr const char* PlayFailed = "Error playing sound buffer.";
    static constexpr const char* PositionFailed = "Error obtaining position in sound buffer.";

    explicit CSoundOutputError(const char* message, std::string detail = {})
        : CSoundDeviceError(message), m_detail(std::move(detail))
    {
    }

    const std::string& GetDetail() const noexcept { return m_detail; }

private:
    std::string m_detail;
};
