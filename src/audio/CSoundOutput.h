#pragma once

#include "audio/CSoundRing.h"
#include "engine/ISoundOutput.h"

#include <cstdint>
#include <memory>
#include <string>

class CAudioBlock;
class CAudioSystem;

// Plays a stream of 16-bit stereo 44.1 kHz blocks on a sound device, the driver's default unless
// the config names one. Blocks go into a
// ring of our own at its write offset; the device's callback plays from the ring and hears
// silence once it has caught up, so the caller keeps it fed before the end time it reports.
// One thread uses an output; the device's callback is the only other party, and it touches
// nothing but the ring. Failures raise CSoundOutputError with the message for the user.
class CSoundOutput final : public ISoundOutput
{
public:
    static constexpr int32_t SampleRate = 44100;
    static constexpr int32_t DeviceFrames = 512;
    static constexpr uint32_t DrainBytes = 0x8000;
    static constexpr uint32_t DrainPollMs = 50;
    // How long the device may take no audio at all, while it should be playing, before the
    // output reports it as failed.
    static constexpr uint32_t StallMs = 2000;

    static constexpr const char* PreviewFailedCaption = "Sound play failed";
    static constexpr const char* PreviewFailedText =
        "Failed to play sound.\r\n\r\nThis is probably because you have a sound card that can only play "
        "one sound at a time (it depends on the drivers), and you are already playing the drum rhythm or "
        "another sound test.\r\n\r\nTo avoid seeing this message in future, stop the drum rhythm before "
        "you test sounds, and wait for one sound test to finish before you attempt another.";

    // Which device to open and how large a buffer to ask of it.
    struct Config
    {
        // The device by name; empty for the driver's default.
        std::string device;
        int32_t deviceFrames = DeviceFrames;
    };

    // The audio system must outlive the output.
    explicit CSoundOutput(const CAudioSystem& system);
    CSoundOutput(const CAudioSystem& system, Config config);
    ~CSoundOutput() override;
    CSoundOutput(const CSoundOutput&) = delete;
    CSoundOutput& operator=(const CSoundOutput&) = delete;

    // Opens the configured device, paused, with an empty ring; write offset and end time start at
    // 0. A named device that cannot be opened gives way to the default device, and TakeNotice
    // says so; only when the default fails too is that an error.
    void Open() override;
    // Appends the block at the write offset and keeps the device playing. If the ring is too
    // full for the whole block, waits for the device to make room rather than overwrite audio
    // not yet heard.
    void Queue(std::unique_ptr<CAudioBlock> block) override;
    // The tick count (GetTickCount32) at which the queued audio runs out, counting the audio the
    // device already holds in its own buffer; 0 before any block.
    uint32_t GetEndTime() const noexcept override { return m_endTime; }
    // Stops at once, drops what is queued and rewinds both offsets to 0.
    void StopOutput() noexcept override;
    // Queues a stretch of silence after the last block, waits until the device has played into
    // it, then stops as StopOutput does.
    void Drain() override;
    // Closes the device; the output may be opened again.
    void Close() noexcept override;

    // The ring's audio not yet heard, the buffer the device took last included; 0 while closed.
    int64_t GetUnheardFrames() const noexcept override;
    // The buffer the device was given, which may differ from the one asked for; 0 while closed.
    int32_t GetDeviceBufferFrames() const noexcept override;
    // Dry spells since Open; after Close, those of the run that ended.
    uint32_t GetUnderrunCount() const noexcept override;
    std::string TakeNotice() override;

    bool IsOpen() const noexcept { return m_device != 0; }
    // The ring's byte offsets, 0 while closed.
    uint32_t GetWriteOffset() const noexcept;
    uint32_t GetPlayOffset() const noexcept;

private:
    // The play position last seen to move, and when.
    struct CProgress
    {
        explicit CProgress(const CSoundRing& ring);
        uint64_t played;
        uint32_t sinceTick;
    };

    // Opens the device by name (null for the default) for the ring; 0 when the library refuses.
    uint32_t OpenDevice(const char* name, uint32_t& bufferFrames);
    void StartPlaying();
    void CheckDevice(const char* message) const;
    // Sleeps, then raises an error with the message if the device has stopped or has taken no
    // audio for StallMs.
    void AwaitDevice(uint32_t ms, const char* message, CProgress& progress) const;

    const CAudioSystem* m_system;
    Config m_config;
    std::unique_ptr<CSoundRing> m_ring;
    uint32_t m_device = 0;
    uint32_t m_deviceBufferBytes = 0;
    uint32_t m_endTime = 0;
    uint32_t m_closedUnderruns = 0;
    std::string m_notice;
};
