#pragma once

#include "effects/CEffect.h"
#include "effects/delay/CDelayLine.h"
#include "effects/modulation/CLowFrequencyOscillator.h"

// A short swept delay with feedback. The feedback is taken from a line of its own wet signal
// rather than from the mixed output, so the effect mix only decides how much of it is heard.
class CFlanger : public CEffect
{
public:
    enum ParameterIndex : int
    {
        PreDelay,
        FeedbackAmount,
        Depth,
        Speed,
        EffectMix,
        FlangerType,
        Waveform,
        FeedbackSign,
    };

    static constexpr int32_t DelayLineSamples = 176400;

    CFlanger();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;
    int32_t GetOutputLength(int32_t inputFrames) const override;

    // The wet signal written so far; it fills whatever the effect mix.
    const CDelayLine& GetWetLine() const noexcept { return m_wetLine; }

private:
    CDelayLine m_inputLine;
    CDelayLine m_wetLine;
    int32_t m_writePosition = 0;
    CLowFrequencyOscillator m_oscillator;
};
