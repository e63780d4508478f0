#pragma once

#include "effects/CEffect.h"
#include "effects/filters/OnePoleLowPass.h"

// A tilt between the low part of the sound (below the centre) and the high part (the rest).
class CEQ : public CEffect
{
public:
    enum ParameterIndex : int
    {
        LeftCentre,
        LeftTone,
        RightCentre,
        RightTone,
        EffectMix,
        Channels,
    };

    CEQ();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

private:
    OnePoleState m_state[2];
};
