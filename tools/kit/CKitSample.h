#pragma once

#include "sound/CSampleBuffer.h"

#include <cstdint>
#include <vector>

// One drum of the kit while it is being synthesised: two channels of floating-point audio that
// become 16-bit frames only at the very end, so that filters and envelopes never round.
class CKitSample
{
public:
    explicit CKitSample(double seconds);

    int32_t GetFrameCount() const noexcept { return static_cast<int32_t>(m_left.size()); }
    double TimeOf(int32_t frame) const noexcept;

    void Set(int32_t frame, double left, double right) noexcept;
    void SetMono(int32_t frame, double value) noexcept { Set(frame, value, value); }

    // Turns the audio into the frames written to disc: the DC is filtered out, both ends are
    // faded so that the sample neither starts nor stops with a click, and the loudest sample of
    // either channel is brought to -1 dBFS.
    CSampleBuffer Finish() const;

private:
    std::vector<double> m_left;
    std::vector<double> m_right;
};
