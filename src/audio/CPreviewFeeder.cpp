#include "audio/CPreviewFeeder.h"

#include "effects/CAudioBlock.h"

#include <algorithm>

void CPreviewFeeder::Feed(Target& target, const CAudioBlock& sample)
{
    const int16_t* samples = sample.Samples();
    const int32_t channels = sample.GetChannelCount();
    for (int32_t first = 0; first < sample.GetFrameCount() && !target.StopRequested(); first += PieceFrames)
    {
        const int32_t frames = std::min(PieceFrames, sample.GetFrameCount() - first);
        auto piece = CAudioBlock::Create(1, frames);
        for (int32_t i = 0; i < frames; ++i)
        {
            const int16_t left = samples[(first + i) * channels];
            const int16_t right = samples[(first + i) * channels + channels - 1];
            (*piece)[2 * i] = left;
            (*piece)[2 * i + 1] = right;
        }
        target.Queue(std::move(piece));

        // The difference of two tick counts is read as signed so that a tick count that wrapped
        // round between the readings still gives the right distance.
        for (;;)
        {
            const auto ahead = static_cast<int32_t>(target.GetEndTime() - target.GetTickCount());
            if (ahead <= static_cast<int32_t>(LeadMs) || target.StopRequested())
                break;
            target.Sleep(static_cast<uint32_t>(ahead) - LeadMs);
        }
    }
}
