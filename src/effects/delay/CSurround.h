#pragma once

#include "effects/CEffect.h"

// Scales the right channel towards silence and on into inversion, which widens a mono sound on
// speakers. Not offered in the chooser any more, but older songs and presets carry it.
class CSurround : public CEffect
{
public:
    enum ParameterIndex : int
    {
        EffectLevel,
    };

    CSurround();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    std::string GetName() const override;
};
