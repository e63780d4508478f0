#pragma once

#include "effects/CEffect.h"
#include "effects/filters/OnePoleLowPass.h"

// A one-pole low-pass or high-pass with its own cut-off per channel, or one shared cut-off.
class CFilter : public CEffect
{
public:
    enum ParameterIndex : int
    {
        LeftFrequency,
        RightFrequency,
        EffectMix,
        Channels,
        FilterType,
    };

    CFilter();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

private:
    OnePoleState m_state[2];
};
