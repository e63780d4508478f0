#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class CAudioBlock;

// The ring of 16-bit stereo audio between the thread that queues blocks and the sound card's
// callback. One producer writes at the write offset, one consumer plays from the play offset;
// the two offsets are kept as running byte totals so that an empty ring and a full ring can
// never be confused, and so that the play position stops where the queued audio stops.
//
// When the consumer catches up with the producer it is handed silence and the play offset
// stays at the write offset: audio that was played once is never played again, and the next
// block queued is the next thing heard. The totals are atomics, so Write and Play may run on
// different threads without a lock; Reset needs both sides idle.
class CSoundRing
{
public:
    static constexpr uint32_t RingBytes = 0x40000;
    static constexpr uint32_t BytesPerFrame = 4;
    static constexpr uint32_t RingFrames = RingBytes / BytesPerFrame;

    CSoundRing();
    CSoundRing(const CSoundRing&) = delete;
    CSoundRing& operator=(const CSoundRing&) = delete;

    // Byte offsets inside the ring, each in 0 .. RingBytes - 1.
    uint32_t GetWriteOffset() const noexcept;
    uint32_t GetPlayOffset() const noexcept;
    // Bytes written and not yet played, and the room left for writing.
    uint32_t GetQueuedBytes() const noexcept;
    uint32_t GetFreeBytes() const noexcept;
    // Running totals since the last Reset; they only grow, so a caller can wait for the play
    // position to pass a point it noted earlier even if the ring went round in between.
    uint64_t GetWrittenBytes() const noexcept;
    uint64_t GetPlayedBytes() const noexcept;
    // Bytes written and not yet heard: those still queued, and the audio the consumer took in its
    // last Play, which the sound device still holds in its own buffer. The silence Play adds once
    // the queued audio has run out is not counted. Read in one go, so that a Play running at the
    // same time can never have a buffer counted twice or not at all.
    uint32_t GetUnheardBytes() const noexcept;
    // How many times the consumer ran out of queued audio while it should have been playing: a
    // dry spell counts once however many Plays it lasts. Running dry before the first write
    // after a Reset, or once the queue has ended in silence of WriteSilence, is the end of
    // playback rather than a gap and does not count. Reset keeps the count, so it can still be
    // read after the output stopped.
    uint32_t GetUnderrunCount() const noexcept;

    // Producer side. Copies as many frames of the block, from firstFrame on, as there is room
    // for and returns how many it copied. A mono block is heard on both channels.
    int32_t Write(const CAudioBlock& block, int32_t firstFrame) noexcept;
    // Producer side. Queues up to the given number of silent bytes (whole frames) and returns
    // how many it queued.
    uint32_t WriteSilence(uint32_t bytes) noexcept;

    // Consumer side. Fills the output with the next queued bytes and silence after them, and
    // returns how many queued bytes it used. The size is a whole number of frames.
    uint32_t Play(uint8_t* output, uint32_t bytes) noexcept;

    // Empties the ring and puts both offsets back at 0. Neither side may be running.
    void Reset() noexcept;

private:
    // Consumer side: notes whether the Play that saw the given producer total ran out.
    void CountDrySpell(uint64_t written, bool ranShort, bool tookAudio) noexcept;

    std::unique_ptr<uint8_t[]> m_bytes;
    // Written only by the producer (and Reset).
    std::atomic<uint64_t> m_written{0};
    // Written only by the consumer (and Reset).
    std::atomic<uint64_t> m_played{0};
    // The consumer's total before its last Play, written with it.
    std::atomic<uint64_t> m_handedBefore{0};
    // The producer's total at the end of its last WriteSilence; the queue ran out into that
    // silence on purpose when nothing was written after it.
    std::atomic<uint64_t> m_silenceEnd{0};
    // Written only by the consumer: whether its last Play ran out of audio, and the spells so far.
    std::atomic<bool> m_dry{false};
    std::atomic<uint32_t> m_underruns{0};
};
