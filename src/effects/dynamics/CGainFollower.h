#pragma once

#include "effects/CEffect.h"
#include "effects/dynamics/LevelDetector.h"

// The shared body of the compressor and the expander: both measure the level, steer a gain
// toward a target that depends only on that level, and mix the result with the dry sound. They
// differ only in the target line, so the loop lives here once.
class CGainFollower : public CEffect
{
public:
    // Both effects add their parameters in this order.
    enum ParameterIndex : int
    {
        LowerLevel,
        UpperLevel,
        Volume,
        FadeSpeed,
        EffectMix,
    };

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;

protected:
    // The gain, in 16.16, that the detector steers toward for a measured level.
    virtual int32_t Target(int32_t level, int32_t lower, int32_t upper, int32_t volume) const noexcept = 0;

private:
    int32_t m_gain = 65536;
    int32_t m_target = 65536;
    LevelDetector m_detector;
};
