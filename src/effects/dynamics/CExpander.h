#pragma once

#include "effects/dynamics/CGainFollower.h"

// Less gain for quiet passages: "Vol. at low" below the lower level, unity from the upper level
// on, a straight line between.
class CExpander : public CGainFollower
{
public:
    enum ParameterIndex : int
    {
        LowerLevel,
        UpperLevel,
        VolumeAtLow,
        FadeSpeed,
        EffectMix,
    };

    CExpander();

    std::string GetName() const override;

    // The gain the detector steers toward for a measured level, in 16.16.
    static int32_t TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtLow) noexcept;

protected:
    int32_t Target(int32_t level, int32_t lower, int32_t upper, int32_t volume) const noexcept override
    {
        return TargetGain(level, lower, upper, volume);
    }
};
