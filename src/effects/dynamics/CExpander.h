#pragma once

#include "effects/CEffect.h"
#include "effects/dynamics/LevelDetector.h"

// Less gain for quiet passages: "Vol. at low" below the lower level, unity from the upper level
// on, a straight line between.
class CExpander : public CEffect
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

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

    // The gain the detector steers toward for a measured level, in 16.16.
    static int32_t TargetGain(int32_t level, int32_t lower, int32_t upper, int32_t volumeAtLow) noexcept;

private:
    int32_t m_gain = 65536;
    int32_t m_target = 65536;
    LevelDetector m_detector;
};
