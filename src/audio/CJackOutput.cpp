#include "audio/CJackOutput.h"

#include "audio/CJackClient.h"
#include "audio/CSoundOutputError.h"
#include "effects/CAudioBlock.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

namespace
{
// Short against any block and any period, so that waiting for room costs little.
constexpr uint32_t kRoomPollMs = 2;
// Silence queued after the last block, so that the last period is heard whole.
constexpr uint32_t kDrainFrames = 8192;

void SleepForJack(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

CJackOutput::CJackOutput(CJackClient& client, bool drumOutputs) : m_client(client), m_drumOutputs(drumOutputs)
{
}

CJackOutput::~CJackOutput()
{
    Close();
}

void CJackOutput::Open()
{
    assert(!m_open);
    CheckServer();
    // The drum outputs of the last run stay, connections and all, until playback names the
    // drums of this one.
    m_client.BeginRun(m_drumOutputs ? m_client.GetDrumNames() : std::vector<std::string>{});
    m_open = true;
    m_endTime = 0;
}

void CJackOutput::SetDrumOutputs(const std::vector<std::string>& names)
{
    assert(m_open);
    CheckServer();
    m_client.BeginRun(m_drumOutputs ? names : std::vector<std::string>{});
}

void CJackOutput::CheckServer() const
{
    if (m_client.IsLost())
        throw CSoundOutputError(CJackClient::kServerLost, m_client.GetLostReason());
}

void CJackOutput::WriteAll(CSoundRing& ring, const CAudioBlock& block)
{
    int32_t done = 0;
    uint64_t played = ring.GetPlayedBytes();
    uint32_t since = GetTickCount32();
    for (;;)
    {
        CheckServer();
        done += ring.Write(block, done);
        if (done == block.GetFrameCount())
            return;
        // Only a caller that runs far ahead of the server gets here.
        SleepForJack(kRoomPollMs);
        if (ring.GetPlayedBytes() != played)
        {
            played = ring.GetPlayedBytes();
            since = GetTickCount32();
        }
        else if (GetTickCount32() - since > StallMs)
        {
            throw CSoundOutputError(CSoundOutputError::PlayFailed, "the JACK server stopped taking audio");
        }
    }
}

void CJackOutput::Queue(std::unique_ptr<CAudioBlock> block)
{
    QueueWithDrums(std::move(block), {});
}

void CJackOutput::QueueWithDrums(std::unique_ptr<CAudioBlock> mix,
                                 std::vector<std::unique_ptr<CAudioBlock>> drums)
{
    assert(m_open && mix);
    // The drums go first: the callback plays each drum ring no further than the mix ring, so
    // every output stays on the same frame.
    const size_t count = std::min(drums.size(), m_client.GetDrumCount());
    for (size_t i = 0; i < count; ++i)
        WriteAll(m_client.GetDrumRing(i), *drums[i]);
    WriteAll(m_client.GetMainRing(), *mix);
    m_endTime = GetTickCount32() + static_cast<uint32_t>(GetUnheardFrames() * 1000 / 44100);
}

void CJackOutput::StopOutput() noexcept
{
    if (m_open)
        m_client.EndRun();
}

void CJackOutput::Drain()
{
    assert(m_open);
    CSoundRing& ring = m_client.GetMainRing();
    const uint64_t end = ring.GetWrittenBytes();
    uint32_t silence = 0;
    while (silence < kDrainFrames * CSoundRing::BytesPerFrame)
    {
        CheckServer();
        silence += ring.WriteSilence(kDrainFrames * CSoundRing::BytesPerFrame - silence);
        if (silence < kDrainFrames * CSoundRing::BytesPerFrame)
            SleepForJack(kRoomPollMs);
    }
    // Heard once the server has played a period past the last audio.
    const uint64_t heard =
        end + static_cast<uint64_t>(std::max(0, m_client.GetBufferFrames())) * CSoundRing::BytesPerFrame;
    uint64_t played = ring.GetPlayedBytes();
    uint32_t since = GetTickCount32();
    while (ring.GetPlayedBytes() < heard)
    {
        CheckServer();
        SleepForJack(kRoomPollMs);
        if (ring.GetPlayedBytes() != played)
        {
            played = ring.GetPlayedBytes();
            since = GetTickCount32();
        }
        else if (GetTickCount32() - since > StallMs)
        {
            throw CSoundOutputError(CSoundOutputError::PositionFailed,
                                    "the JACK server stopped taking audio");
        }
    }
    StopOutput();
}

void CJackOutput::Close() noexcept
{
    if (!m_open)
        return;
    m_closedUnderruns = m_client.GetMainRing().GetUnderrunCount();
    m_client.EndRun();
    m_open = false;
}

int64_t CJackOutput::GetUnheardFrames() const noexcept
{
    // Nothing queued for a server that is gone will ever be heard; counting it would keep
    // playback waiting for room that never comes, instead of reaching the error.
    if (!m_open || m_client.IsLost())
        return 0;
    return m_client.GetMainRing().GetUnheardBytes() / CSoundRing::BytesPerFrame;
}

int32_t CJackOutput::GetDeviceBufferFrames() const noexcept
{
    return m_open ? m_client.GetOutputDelayFrames() : 0;
}

uint32_t CJackOutput::GetUnderrunCount() const noexcept
{
    return m_open ? m_client.GetMainRing().GetUnderrunCount() : m_closedUnderruns;
}
