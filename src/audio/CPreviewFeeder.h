#pragma once

#include <cstdint>
#include <memory>

class CAudioBlock;

// Feeds one whole sample to an output in pieces, keeping no more than about a second queued so
// that a long sample never overruns the output's ring.
class CPreviewFeeder
{
public:
    static constexpr int32_t PieceFrames = 8096;
    static constexpr uint32_t LeadMs = 1000;

    // What the feeder needs from an output and a clock; the sound test gives it a real output,
    // and anything else can give it a stand-in.
    class Target
    {
    public:
        virtual ~Target() = default;
        virtual void Queue(std::unique_ptr<CAudioBlock> block) = 0;
        virtual uint32_t GetEndTime() const = 0;
        virtual uint32_t GetTickCount() = 0;
        virtual void Sleep(uint32_t ms) = 0;
        // The user asked for silence: no further piece is queued.
        virtual bool StopRequested() const { return false; }
    };

    // Queues the sample's frames in order, in pieces of at most PieceFrames, as stereo blocks.
    // After each piece it waits while the queued audio reaches more than LeadMs ahead. Stops early
    // when the target asks.
    static void Feed(Target& target, const CAudioBlock& sample);
};
