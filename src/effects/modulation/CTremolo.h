#pragma once

#include "effects/CEffect.h"
#include "effects/modulation/CLowFrequencyOscillator.h"

// A gain moved by the slow oscillator. In stereo the right gain runs in opposite phase, so the
// sound swings between the channels instead of pulsing in both.
class CTremolo : public CEffect
{
public:
    enum ParameterIndex : int
    {
        Depth,
        Speed,
        EffectMix,
        TremoloType,
        Waveform,
    };

    CTremolo();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

private:
    CLowFrequencyOscillator m_oscillator;
};
