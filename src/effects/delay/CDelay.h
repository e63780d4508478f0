#pragma once

#include "effects/CEffect.h"
#include "effects/delay/CDelayLine.h"

// Echoes with feedback. The echo path feeds back the effect's own mixed output, and the sound is
// lengthened until the echoes have died away by a factor of 256.
class CDelay : public CEffect
{
public:
    enum ParameterIndex : int
    {
        DelayLeft,
        DelayRight,
        FeedbackAmount,
        EffectMix,
        DelayType,
        Phase,
        FeedbackSign,
    };

    // 65536 stereo frames: more than the longest delay, and a power of two.
    static constexpr int32_t DelayLineSamples = 131072;

    CDelay();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;
    int32_t GetOutputLength(int32_t inputFrames) const override;

private:
    CDelayLine m_input;
    CDelayLine m_output;
    int32_t m_writePosition = 0;
};
