#pragma once

#include "effects/dynamics/CGainFollower.h"

// Less gain for loud passages: unity below the lower level, "Vol. at max" from the upper level
// on, a straight line between.
class CCompressor : public CGainFollower
{
public:
    enum ParameterIndex : int
    {
        LowerLevel,
        UpperLevel,
        VolumeAtMax,
        FadeSpeed,
        EffectMix,
    };

    CCompressor();

    std::string GetName() const override;

    // The gain the detector steers toward for a measured level, in 16.16.
    static int32_t TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtMax) noexcept;

protected:
    int32_t Target(int32_t level, int32_t lower, int32_t upper, int32_t volume) const noexcept override
    {
        return TargetGain(level, lower, upper, volume);
    }
};
