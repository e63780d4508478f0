#pragma once

#include "effects/CEffect.h"
#include "effects/dynamics/LevelDetector.h"

// Silences the sound while its level stays low. Opening and closing thresholds differ so that
// a level hovering near one of them does not chatter, and the gain ramps at its own speed each
// way in steps of 1/256 of a 16.16 unit.
class CGate : public CEffect
{
public:
    enum ParameterIndex : int
    {
        OpenLevel,
        CloseLevel,
        InSpeed,
        OutSpeed,
        EffectMix,
    };

    CGate();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

private:
    int32_t m_gain = 65536;
    // Fractions of a gain step carried from sample to sample.
    int32_t m_accumulator = 0;
    bool m_open = true;
    LevelDetector m_detector;
};
