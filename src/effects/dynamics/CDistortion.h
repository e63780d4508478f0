#pragma once

#include "effects/CEffect.h"

// Gain with hard clipping at the 16-bit limits, then plain attenuation.
class CDistortion : public CEffect
{
public:
    enum ParameterIndex : int
    {
        Distort,
        Quieten,
    };

    CDistortion();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    std::string GetName() const override;
};
