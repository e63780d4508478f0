#pragma once

#include "engine/CSoundDeviceError.h"

#include <string>

// A failure of the sound system or of a sound output. what() is the text the user is shown: the
// fixed message, then the sound library's own explanation, which names what really went wrong (a
// device in use, a missing file, a driver that cannot start). Only when no sound system could be
// found at all does the message suggest installing one.
class CSoundOutputError : public CSoundDeviceError
{
public:
    static constexpr const char* NoSoundSystem =
        "Failed to obtain access to the sound system. Please ensure that you have installed SDL 2 and a "
        "working sound system (PipeWire, PulseAudio or ALSA) on your PC; we recommend that you use the "
        "most recent version, available from https://www.libsdl.org/ or your distribution's package "
        "manager.";
    static constexpr const char* DeviceOpenFailed = "Failed to open the sound device.";
    static constexpr const char* FormatRefused =
        "Failed to set the sound format to 16-bit 44.1 kHz stereo. Make sure your sound card supports "
        "this format and its driver is current.";
    static constexpr const char* BufferCreateFailed = "Failed to create a sound buffer.";
    static constexpr const char* PlayFailed = "Error playing sound buffer.";
    static constexpr const char* PositionFailed = "Error obtaining position in sound buffer.";
    // Put between the message and the library's explanation.
    static constexpr const char* kDetailPrefix = "\n\nThe sound system said: ";

    explicit CSoundOutputError(const char* message, std::string detail = {})
        : CSoundDeviceError(detail.empty() ? std::string(message)
                                           : message + std::string(kDetailPrefix) + detail),
          m_message(message), m_detail(std::move(detail))
    {
    }

    // The fixed message without the explanation.
    const char* GetMessage() const noexcept { return m_message; }
    const std::string& GetDetail() const noexcept { return m_detail; }

private:
    const char* m_message;
    std::string m_detail;
};
