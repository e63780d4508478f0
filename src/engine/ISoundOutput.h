#pragma once

#include "effects/CAudioBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What live playback needs from a sound output: a stream of 16-bit stereo 44.1 kHz blocks
// played back to back, and the tick count (GetTickCount32) at which the queued audio runs out.
// The sound card's output implements it; tests give it a stand-in with a clock of their own.
// Failures raise CSoundDeviceError carrying the text the user is shown.
class ISoundOutput
{
public:
    virtual ~ISoundOutput() = default;

    virtual void Open() = 0;
    // Takes ownership of the block and appends it after the audio already queued.
    virtual void Queue(std::unique_ptr<CAudioBlock> block) = 0;
    // 0 until the first block is queued.
    virtual uint32_t GetEndTime() const noexcept = 0;
    // Silences the output at once and drops what is queued.
    virtual void StopOutput() noexcept = 0;
    // Returns once everything queued has been heard, then stops as StopOutput does.
    virtual void Drain() = 0;
    virtual void Close() noexcept = 0;

    // Frames queued and not yet heard, the device's own buffer included, read now; -1 where the
    // output cannot tell, and the end time is the only measure.
    virtual int64_t GetUnheardFrames() const noexcept { return -1; }
    // The frames the device itself holds between the queue and the ear; 0 when unknown.
    virtual int32_t GetDeviceBufferFrames() const noexcept { return 0; }
    // How many times since Open the device ran out of queued audio while it should have been
    // playing, so that the listener heard a gap.
    virtual uint32_t GetUnderrunCount() const noexcept { return 0; }
    // What the user should be told about how Open went, such as a fallback to the default device
    // because the chosen one could not be opened; empty for nothing. Reading clears it.
    virtual std::string TakeNotice() { return {}; }

    // Outputs that carry each drum on channels of its own beside the mix (a JACK client's
    // per-drum ports) say so; playback then names the drums once, after Open, and hands every
    // block over with the drums' own mixes of the same frames, in the order named.
    virtual bool OffersDrumOutputs() const noexcept { return false; }
    virtual void SetDrumOutputs(const std::vector<std::string>& names) { (void)names; }
    virtual void QueueWithDrums(std::unique_ptr<CAudioBlock> mix,
                                std::vector<std::unique_ptr<CAudioBlock>> drums)
    {
        (void)drums;
        Queue(std::move(mix));
    }
};
