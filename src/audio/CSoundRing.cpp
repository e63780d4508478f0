#include "audio/CSoundRing.h"

#include "effects/CAudioBlock.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
inline void StoreLittleEndian(uint8_t* out, int16_t value) noexcept
{
    const auto bits = static_cast<uint16_t>(value);
    out[0] = static_cast<uint8_t>(bits & 0xFF);
    out[1] = static_cast<uint8_t>(bits >> 8);
}
} // namespace

CSoundRing::CSoundRing() : m_bytes(std::make_unique<uint8_t[]>(RingBytes)) {}

uint32_t CSoundRing::GetWriteOffset() const noexcept
{
    return static_cast<uint32_t>(m_written.load(std::memory_order_acquire) % RingBytes);
}

uint32_t CSoundRing::GetPlayOffset() const noexcept
{
    return static_cast<uint32_t>(m_played.load(std::memory_order_acquire) % RingBytes);
}

uint32_t CSoundRing::GetQueuedBytes() const noexcept
{
    // Read the consumer's total first: it can only grow towards the producer's, so the
    // difference never comes out negative even while the callback is running.
    const uint64_t played = m_played.load(std::memory_order_acquire);
    const uint64_t written = m_written.load(std::memory_order_acquire);
    return static_cast<uint32_t>(written - played);
}

uint32_t CSoundRing::GetFreeBytes() const noexcept
{
    return RingBytes - GetQueuedBytes();
}

uint64_t CSoundRing::GetWrittenBytes() const noexcept
{
    return m_written.load(std::memory_order_acquire);
}

uint64_t CSoundRing::GetPlayedBytes() const noexcept
{
    return m_played.load(std::memory_order_acquire);
}

uint32_t CSoundRing::GetUnheardBytes() const noexcept
{
    // Only the producer writes its total, so it is steady here; the consumer's mark is one value.
    const uint64_t before = m_handedBefore.load(std::memory_order_acquire);
    const uint64_t written = m_written.load(std::memory_order_acquire);
    return static_cast<uint32_t>(written - before);
}

uint32_t CSoundRing::GetUnderrunCount() const noexcept
{
    return m_underruns.load(std::memory_order_acquire);
}

int32_t CSoundRing::Write(const CAudioBlock& block, int32_t firstFrame) noexcept
{
    assert(firstFrame >= 0 && firstFrame <= block.GetFrameCount());
    const uint64_t written = m_written.load(std::memory_order_relaxed);
    const uint64_t played = m_played.load(std::memory_order_acquire);
    const auto room = static_cast<int32_t>((RingBytes - (written - played)) / BytesPerFrame);
    const int32_t frames = std::min(room, block.GetFrameCount() - firstFrame);

    const int16_t* samples = block.Samples();
    const bool stereo = block.IsStereo();
    auto offset = static_cast<uint32_t>(written % RingBytes);
    for (int32_t i = 0; i < frames; ++i)
    {
        const int32_t frame = firstFrame + i;
        const int16_t left = stereo ? samples[2 * frame] : samples[frame];
        const int16_t right = stereo ? samples[2 * frame + 1] : samples[frame];
        // The ring holds whole frames and its size is a multiple of a frame, so a frame never
        // straddles the end.
        StoreLittleEndian(&m_bytes[offset], left);
        StoreLittleEndian(&m_bytes[offset + 2], right);
        offset = (offset + BytesPerFrame) % RingBytes;
    }
    m_written.store(written + static_cast<uint64_t>(frames) * BytesPerFrame, std::memory_order_release);
    return frames;
}

uint32_t CSoundRing::WriteSilence(uint32_t bytes) noexcept
{
    assert(bytes % BytesPerFrame == 0);
    const uint64_t written = m_written.load(std::memory_order_relaxed);
    const uint64_t played = m_played.load(std::memory_order_acquire);
    const uint32_t count = std::min(bytes, static_cast<uint32_t>(RingBytes - (written - played)));

    const auto offset = static_cast<uint32_t>(written % RingBytes);
    const uint32_t first = std::min(count, RingBytes - offset);
    std::memset(&m_bytes[offset], 0, first);
    std::memset(&m_bytes[0], 0, count - first);
    if (count > 0)
        m_silenceEnd.store(written + count, std::memory_order_relaxed);
    m_written.store(written + count, std::memory_order_release);
    return count;
}

uint32_t CSoundRing::Play(uint8_t* output, uint32_t bytes) noexcept
{
    assert(bytes % BytesPerFrame == 0);
    const uint64_t played = m_played.load(std::memory_order_relaxed);
    const uint64_t written = m_written.load(std::memory_order_acquire);
    const uint32_t count = std::min(bytes, static_cast<uint32_t>(written - played));

    const auto offset = static_cast<uint32_t>(played % RingBytes);
    const uint32_t first = std::min(count, RingBytes - offset);
    std::memcpy(output, &m_bytes[offset], first);
    std::memcpy(output + first, &m_bytes[0], count - first);
    std::memset(output + count, 0, bytes - count);
    // The mark goes first: it never passes the play position, so the unheard count never comes
    // out negative.
    m_handedBefore.store(played, std::memory_order_release);
    m_played.store(played + count, std::memory_order_release);
    const bool ranShort = count < bytes;
    const bool tookAudio = count > 0;
    CountDrySpell(written, ranShort, tookAudio);
    return count;
}

void CSoundRing::CountDrySpell(uint64_t written, bool ranShort, bool tookAudio) noexcept
{
    if (!ranShort)
    {
        m_dry.store(false, std::memory_order_relaxed);
        return;
    }
    // Audio that arrived during a spell and ran out again within one Play is a gap of its own.
    const bool newSpell = tookAudio || !m_dry.load(std::memory_order_relaxed);
    m_dry.store(true, std::memory_order_relaxed);
    // The silence mark was stored before the total it ends at, so it is current here.
    const bool endedOnPurpose = written == 0 || m_silenceEnd.load(std::memory_order_relaxed) == written;
    if (newSpell && !endedOnPurpose)
        m_underruns.fetch_add(1, std::memory_order_acq_rel);
}

void CSoundRing::Reset() noexcept
{
    m_dry.store(false, std::memory_order_relaxed);
    m_silenceEnd.store(0, std::memory_order_relaxed);
    m_handedBefore.store(0, std::memory_order_release);
    m_played.store(0, std::memory_order_release);
    m_written.store(0, std::memory_order_release);
}
