#pragma once

#include "effects/CEffect.h"

// Four first-order all-pass stages with feedback, their coefficient swept exponentially between
// the base frequency and a ratio above it. The sweep is worked out in floating point once every
// 64 frames; the samples themselves see integer arithmetic only.
class CPhaser : public CEffect
{
public:
    enum ParameterIndex : int
    {
        Depth,
        Speed,
        FeedbackAmount,
        BaseFrequency,
        EffectMix,
        PhaserType,
        FeedbackSign,
    };

    // The sweep moves once per this many frames.
    static constexpr int32_t SweepInterval = 64;

    CPhaser();

    void Process(std::unique_ptr<CAudioBlock>& block) noexcept override;
    void Reset() noexcept override;
    std::string GetName() const override;

    // The all-pass coefficient (of 256) a channel uses at present.
    int32_t GetCoefficient(int32_t channel) const noexcept { return m_channels[channel].coefficient; }

private:
    struct AllPassStage
    {
        int32_t previousInput = 0;
        int32_t previousOutput = 0;
    };

    struct Channel
    {
        double sweep = 0.0;
        double multiplier = 0.0;
        int32_t coefficient = 0;
        AllPassStage stages[4];
    };

    int64_t ParameterSum() const noexcept;

    Channel m_channels[2];
    int32_t m_countdown = 0;
    // The parameter sum the sweep was last started for. No valid set of values sums to 0, so a
    // reset forces a fresh start.
    int64_t m_recordedSum = 0;
};
