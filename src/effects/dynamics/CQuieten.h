#pragma once

#include "effects/CEffect.h"

// Plain attenuation. Not offered in the chooser any more, but older songs and presets carry it.
class CQuieten : public CEffect
{
public:
    enum ParameterIndex : int
    {
        EffectMix,
    };

    CQuieten();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    std::string GetName() const override;
};
