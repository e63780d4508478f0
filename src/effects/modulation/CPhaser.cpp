#include "effects/modulation/CPhaser.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
// The period of one frame at 44100 Hz, kept to the digits the sweep has always used.
constexpr double SamplePeriod = 2.2675736961451248e-05;
constexpr double Pi = 3.141592654;
constexpr double SpeedScale = 0.002902757619738752;

// Intermediate all-pass values are 32-bit. Products are formed in 64 bits and brought back to
// 32 bits modulo 2^32, which is what 32-bit arithmetic gives while staying defined when a
// damaged parameter table drives the filter far out of range.
int32_t Low32(int64_t value) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Truncates toward zero. Only a damaged parameter table can push the sweep to a value that has
// no 32-bit form; such a value saturates instead of being undefined.
int32_t TruncateToInt32(double value) noexcept
{
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

int32_t AllPass(int32_t coefficient, int32_t& previousInput, int32_t& previousOutput, int32_t input) noexcept
{
    const int32_t sum = Low32(int64_t{input} + previousOutput);
    const int32_t output = Low32(int64_t{coefficient} * sum - int64_t{256} * previousInput) / 256;
    previousInput = input;
    previousOutput = output;
    return output;
}
} // namespace

CPhaser::CPhaser()
{
    AddParameter("Depth", 1, 512);
    AddParameter("Speed", 1, 12800);
    AddParameter("Feedback", 0, 230);
    AddParameter("Base freq.", 100, 3000);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Phaser type", 0, 1);
    AddChoice(PhaserType, "Mono");
    AddChoice(PhaserType, "Stereo");
    AddParameter("Feedback", 0, 1);
    AddChoice(FeedbackSign, "Normal");
    AddChoice(FeedbackSign, "Phase-inverted");
}

int64_t CPhaser::ParameterSum() const noexcept
{
    int64_t sum = 0;
    for (int index = 0; index < GetParameterCount(); ++index)
        sum += GetValue(index);
    return sum;
}

void CPhaser::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    assert(block->IsStereo());
    if (!block->IsStereo())
        return;

    const int32_t depth = ReadValue(Depth, 1);
    const int32_t speed = ReadValue(Speed, 1);
    const int32_t feedbackAmount = ReadValue(FeedbackAmount);
    const int32_t baseFrequency = ReadValue(BaseFrequency, 100);
    const int32_t mix = ReadValue(EffectMix);
    const bool stereo = ReadValue(PhaserType) != 0;
    const int32_t feedback = ReadValue(FeedbackSign) != 0 ? -feedbackAmount : feedbackAmount;

    const double ratio = std::pow(2.0, depth / 256.0);
    const double lowest = baseFrequency * Pi * SamplePeriod;
    const double highest = ratio * lowest;
    const double step = std::pow(ratio, speed / 256.0 * SpeedScale);

    // The sweep carries on across calls while the settings stay the same; any change of a value
    // starts it again from the bottom.
    const int64_t sum = ParameterSum();
    if (sum != m_recordedSum)
    {
        m_recordedSum = sum;
        m_channels[0].sweep = lowest;
        m_channels[0].multiplier = step;
        m_channels[1].sweep = stereo ? highest : lowest;
        m_channels[1].multiplier = stereo ? 1.0 / step : step;
        m_countdown = 0;
    }

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += 2)
    {
        if (m_countdown == 0)
        {
            for (Channel& channel : m_channels)
            {
                channel.sweep *= channel.multiplier;
                if (channel.sweep > highest)
                    channel.multiplier = 1.0 / step;
                else if (channel.sweep < lowest)
                    channel.multiplier = step;
                channel.coefficient = TruncateToInt32((1.0 - channel.sweep) / (1.0 + channel.sweep) * 256.0);
            }
            m_countdown = SweepInterval - 1;
        }
        else
        {
            --m_countdown;
        }

        for (int32_t c = 0; c < 2; ++c)
        {
            Channel& channel = m_channels[c];
            const int32_t dry = samples[i + c];
            int32_t signal =
                Low32(int64_t{dry} + Low32(int64_t{feedback} * channel.stages[3].previousOutput) / 256);
            for (AllPassStage& stage : channel.stages)
                signal = AllPass(channel.coefficient, stage.previousInput, stage.previousOutput, signal);
            const int32_t mixed = Low32(int64_t{mix} * signal + int64_t{256 - mix} * dry) / 256;
            samples[i + c] = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
        }
    }
}

void CPhaser::Reset() noexcept
{
    m_channels[0] = {};
    m_channels[1] = {};
    m_countdown = 0;
    m_recordedSum = 0;
}

std::string CPhaser::GetName() const
{
    return "Phaser";
}
