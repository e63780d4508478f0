#pragma once

#include "effects/CEffect.h"
#include "effects/filters/OnePoleLowPass.h"

// A band-pass made of two chained low-passes: the upper cut-off's output minus what the lower
// cut-off keeps of it.
class CBandFilter : public CEffect
{
public:
    enum ParameterIndex : int
    {
        MinFrequency,
        MaxFrequency,
        EffectMix,
    };

    CBandFilter();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

private:
    OnePoleState m_upper[2];
    // Its previous input is the upper stage's previous output, which makes it lag by a sample.
    OnePoleState m_lower[2];
};
