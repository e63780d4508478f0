#include "effects/delay/CDelay.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace
{
// ln(1/256) to the digits the tail has always been computed with: the echoes must fall by this
// much before the sound may end.
constexpr double TailDecay = -5.54517744448;
} // namespace

CDelay::CDelay() : m_input(DelayLineSamples), m_output(DelayLineSamples)
{
    AddParameter("Delay L", 10, 65436);
    AddParameter("Delay R", 10, 65436);
    AddParameter("Feedback", 0, 230);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Delay type", 0, 1);
    AddChoice(DelayType, "Normal");
    AddChoice(DelayType, "Crossed");
    AddParameter("Phase", 0, 1);
    AddChoice(Phase, "Normal");
    AddChoice(Phase, "Inverted");
    AddParameter("Feedback", 0, 1);
    AddChoice(FeedbackSign, "Normal");
    AddChoice(FeedbackSign, "Phase-inverted");
}

void CDelay::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    assert(block->IsStereo());
    if (!block->IsStereo())
        return;

    const int32_t delayLeft = ReadValue(DelayLeft, 10);
    const int32_t delayRight = ReadValue(DelayRight, 10);
    const int32_t feedback = ReadValue(FeedbackAmount);
    const int32_t mix = ReadValue(EffectMix);
    const bool crossed = ReadValue(DelayType) != 0;
    const bool invertEcho = ReadValue(Phase) != 0;
    const bool invertFeedback = ReadValue(FeedbackSign) != 0;

    // Crossing moves each tap onto the other channel's history: the left tap one sample up to
    // the right channel, the right tap one sample down to the left.
    int32_t taps[2] = {
        m_input.Wrap(int64_t{m_writePosition} - 2 * int64_t{delayLeft} + (crossed ? 1 : 0)),
        m_input.Wrap(int64_t{m_writePosition} - 2 * int64_t{delayRight} + (crossed ? 0 : 1)),
    };

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += 2)
    {
        m_input[m_writePosition] = samples[i];
        m_input[m_input.Next(m_writePosition)] = samples[i + 1];

        for (int32_t c = 0; c < 2; ++c)
        {
            const int32_t dry = samples[i + c];
            int32_t fedBack = m_output[taps[c]];
            if (invertFeedback)
                fedBack = -fedBack;
            int32_t echo = m_input[taps[c]] + ((feedback * fedBack) >> 8);
            if (invertEcho)
                echo = -echo;
            const int32_t mixed = std::clamp(((256 - mix) * dry + mix * echo) >> 8, -32768, 32767);
            samples[i + c] = static_cast<int16_t>(mixed);
            m_output[m_writePosition] = static_cast<int16_t>(mixed);
            m_writePosition = m_output.Next(m_writePosition);
        }
        // Each tap moves on by a whole frame, keeping its distance to the write position; a tap
        // that moved by one sample per frame would drift across the channels.
        taps[0] = m_input.Wrap(int64_t{taps[0]} + 2);
        taps[1] = m_input.Wrap(int64_t{taps[1]} + 2);
    }
}

void CDelay::Reset() noexcept
{
    m_input.Clear();
    m_output.Clear();
    m_writePosition = 0;
}

std::string CDelay::GetName() const
{
    return "Delay";
}

int32_t CDelay::GetOutputLength(int32_t inputFrames) const
{
    const int32_t longest = std::max(ReadValue(DelayLeft, 10), ReadValue(DelayRight, 10));
    const int32_t feedback = ReadValue(FeedbackAmount);
    int64_t length = int64_t{inputFrames} + longest;
    if (feedback != 0)
    {
        // Echoes that never fall by 256 (a feedback of 256 or more, only from a damaged file) ask
        // for the most the drum sound will ever give them; a negative amount decays like its
        // magnitude, since only the sign of each echo changes.
        const double decay = std::log(std::abs(static_cast<double>(feedback)) / 256.0);
        const double tail =
            decay < 0.0 ? longest * (TailDecay / decay) : std::numeric_limits<double>::infinity();
        length = tail >= static_cast<double>(std::numeric_limits<int32_t>::max())
                     ? std::numeric_limits<int32_t>::max()
                     : length + static_cast<int64_t>(tail);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(length, 0, std::numeric_limits<int32_t>::max()));
}
