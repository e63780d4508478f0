#pragma once

#include "effects/CEffect.h"
#include "effects/delay/CDelayLine.h"
#include "effects/modulation/CLowFrequencyOscillator.h"

// A delay swept by the slow oscillator and mixed with the dry sound. In stereo the right delay
// moves against the left, which spreads the sound across the field.
class CChorus : public CEffect
{
public:
    enum ParameterIndex : int
    {
        PreDelayLeft,
        PreDelayRight,
        Depth,
        Speed,
        EffectMix,
        ChorusType,
        Waveform,
    };

    // Two seconds of stereo: room for the longest pre-delay plus the deepest sweep.
    static constexpr int32_t DelayLineSamples = 176400;

    CChorus();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;
    int32_t GetOutputLength(int32_t inputFrames) const override;

private:
    CDelayLine m_line;
    int32_t m_writePosition = 0;
    CLowFrequencyOscillator m_oscillator;
};
