#include "audio/CSoundOutput.h"

#include "audio/CSoundOutputError.h"
#include "effects/CAudioBlock.h"
#include "platform/TickCount.h"

#include <SDL.h>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <new>
#include <thread>
#include <utility>

namespace
{
// How long to wait for the device when the ring has no room, short against any block length.
constexpr uint32_t RoomPollMs = 5;

void SDLCALL PlayFromRing(void* ring, Uint8* stream, int length)
{
    static_cast<CSoundRing*>(ring)->Play(stream, static_cast<uint32_t>(length));
}

void SleepMs(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CSoundOutput::CSoundOutput(const CAudioSystem& system) : CSoundOutput(system, Config{}) {}

CSoundOutput::CSoundOutput(const CAudioSystem& system, Config config)
    : m_system(&system), m_config(std::move(config))
{
}

CSoundOutput::~CSoundOutput()
{
    Close();
}

void CSoundOutput::Open()
{
    assert(!IsOpen());
    try
    {
        m_ring = std::make_unique<CSoundRing>();
    }
    catch (const std::bad_alloc&)
    {
        throw CSoundOutputError(CSoundOutputError::BufferCreateFailed, "out of memory");
    }

    m_notice.clear();
    uint32_t bufferFrames = 0;
    SDL_AudioDeviceID device = 0;
    if (!m_config.device.empty())
    {
        device = OpenDevice(m_config.device.c_str(), bufferFrames);
        // A device that was unplugged or renamed since it was chosen should not cost the user
        // their sound: the default plays instead, and they are told why.
        if (device == 0)
            m_notice = "The sound device \"" + m_config.device + "\" could not be opened (" + SDL_GetError() +
                       "), so the default device is used instead.";
    }
    if (device == 0)
        device = OpenDevice(nullptr, bufferFrames);
    if (device == 0)
    {
        m_ring.reset();
        m_notice.clear();
        const char* driver = SDL_GetCurrentAudioDriver();
        throw CSoundOutputError(CSoundOutputError::DeviceOpenFailed,
                                std::string(driver ? driver : "no driver") + ": " + SDL_GetError());
    }
    m_device = device;
    m_deviceBufferBytes = bufferFrames * CSoundRing::BytesPerFrame;
    m_endTime = 0;
    m_closedUnderruns = 0;
}

uint32_t CSoundOutput::OpenDevice(const char* name, uint32_t& bufferFrames)
{
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    wanted.samples = static_cast<Uint16>(m_config.deviceFrames);
    wanted.callback = PlayFromRing;
    wanted.userdata = m_ring.get();
    SDL_AudioSpec obtained{};
    // No changes allowed: the library converts for the device when its own format differs, so
    // the ring's byte arithmetic always holds.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, 0, &wanted, &obtained, 0);
    if (device == 0)
        return 0;
    if (obtained.freq != SampleRate || obtained.format != AUDIO_S16LSB || obtained.channels != 2)
    {
        SDL_CloseAudioDevice(device);
        m_ring.reset();
        m_notice.clear();
        throw CSoundOutputError(CSoundOutputError::FormatRefused,
                                "the device offers " + std::to_string(obtained.freq) + " Hz, " +
                                    std::to_string(obtained.channels) + " channels");
    }
    bufferFrames = obtained.samples;
    return device;
}

void CSoundOutput::Queue(std::unique_ptr<CAudioBlock> block)
{
    assert(IsOpen() && block);
    int32_t done = 0;
    CProgress progress(*m_ring);
    for (;;)
    {
        done += m_ring->Write(*block, done);
        if (done == block->GetFrameCount())
            break;
        // Only a caller that runs far ahead of its end time gets here.
        StartPlaying();
        AwaitDevice(RoomPollMs, CSoundOutputError::PlayFailed, progress);
    }
    block.reset();

    StartPlaying();
    // The audio runs out once the device has played everything not yet heard, and that is more
    // than the ring's queue. The callback hands the device a whole buffer at a time (the samples
    // of the obtained spec, 11.6 ms), and SDL asks for the next buffer while the device is still
    // playing the one before: the buffer just filled is heard only after that one, so none of
    // it has been heard before the callback comes round again. Until then all the audio the
    // last callback took counts as still held by the device. What is left of the older buffer
    // cannot be seen from here and is not counted, so the end time errs early rather than late.
    // Silence that the callback added when the ring ran dry is nothing to wait for and is not
    // counted either.
    const uint32_t unheard = m_ring->GetUnheardBytes();
    m_endTime = GetTickCount32() + unheard * 10 / 1764;
}

void CSoundOutput::StopOutput() noexcept
{
    if (!IsOpen())
        return;
    SDL_PauseAudioDevice(m_device, 1);
    // The lock waits for a callback that is under way, so the ring is idle while it is reset.
    SDL_LockAudioDevice(m_device);
    m_ring->Reset();
    SDL_UnlockAudioDevice(m_device);
}

void CSoundOutput::Drain()
{
    assert(IsOpen());
    const uint64_t silenceStart = m_ring->GetWrittenBytes();
    uint32_t silence = 0;
    CProgress progress(*m_ring);
    for (;;)
    {
        silence += m_ring->WriteSilence(DrainBytes - silence);
        if (silence == DrainBytes)
            break;
        StartPlaying();
        AwaitDevice(RoomPollMs, CSoundOutputError::PositionFailed, progress);
    }
    StartPlaying();

    // Waiting for the callback to take the last audio is not quite enough: the device still
    // has it in its own buffer. Two buffers into the silence it has surely been heard, and the
    // position is still well inside the silent stretch.
    const uint64_t heard = silenceStart + std::min(2 * m_deviceBufferBytes, DrainBytes);
    while (m_ring->GetPlayedBytes() < heard)
        AwaitDevice(DrainPollMs, CSoundOutputError::PositionFailed, progress);
    StopOutput();
}

void CSoundOutput::Close() noexcept
{
    if (m_device != 0)
    {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_ring)
        m_closedUnderruns = m_ring->GetUnderrunCount();
    m_ring.reset();
    m_deviceBufferBytes = 0;
}

int64_t CSoundOutput::GetUnheardFrames() const noexcept
{
    return m_ring ? m_ring->GetUnheardBytes() / CSoundRing::BytesPerFrame : 0;
}

int32_t CSoundOutput::GetDeviceBufferFrames() const noexcept
{
    return static_cast<int32_t>(m_deviceBufferBytes / CSoundRing::BytesPerFrame);
}

uint32_t CSoundOutput::GetUnderrunCount() const noexcept
{
    return m_ring ? m_ring->GetUnderrunCount() : m_closedUnderruns;
}

std::string CSoundOutput::TakeNotice()
{
    return std::exchange(m_notice, {});
}

uint32_t CSoundOutput::GetWriteOffset() const noexcept
{
    return m_ring ? m_ring->GetWriteOffset() : 0;
}

uint32_t CSoundOutput::GetPlayOffset() const noexcept
{
    return m_ring ? m_ring->GetPlayOffset() : 0;
}

void CSoundOutput::StartPlaying()
{
    SDL_PauseAudioDevice(m_device, 0);
    CheckDevice(CSoundOutputError::PlayFailed);
}

CSoundOutput::CProgress::CProgress(const CSoundRing& ring)
    : played(ring.GetPlayedBytes()), sinceTick(GetTickCount32())
{
}

void CSoundOutput::AwaitDevice(uint32_t ms, const char* message, CProgress& progress) const
{
    SleepMs(ms);
    CheckDevice(message);
    // A device that still claims to play but takes nothing would keep the caller, and the
    // window waiting for playback to stop, waiting for ever; give up on it instead.
    const uint64_t played = m_ring->GetPlayedBytes();
    const uint32_t now = GetTickCount32();
    if (played != progress.played)
    {
        progress.played = played;
        progress.sinceTick = now;
    }
    else if (now - progress.sinceTick > StallMs)
    {
        throw CSoundOutputError(message, "the sound device stopped taking audio");
    }
}

void CSoundOutput::CheckDevice(const char* message) const
{
    // A device that was unplugged or taken away stops for good; without this check a caller
    // waiting for it to play would wait forever.
    if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED)
        throw CSoundOutputError(message, SDL_GetError());
}
