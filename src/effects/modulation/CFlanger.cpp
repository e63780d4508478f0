/*
 * Blends the input with a swept, delayed copy of itself that also contains some of its own past.
 * For each sample the input is stored, both lines are tapped, the wet value is formed and mixed,
 * and only then is the wet value stored. Both lines have the same length and share
 * m_writePosition, so a slot stands for the same moment in each. Lines, position and oscillator
 * phase last across blocks until Reset.
 */
#include "effects/modulation/CFlanger.h"

#include <algorithm>
#include <cassert>
#include <limits>

CFlanger::CFlanger() : m_inputLine(DelayLineSamples), m_wetLine(DelayLineSamples), m_oscillator(0)
{
    AddParameter("Pre-delay", 0, 44000);
    AddParameter("Feedback", 0, 256);
    AddParameter("Depth", 0, 512);
    AddParameter("Speed", 1, 2048);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Flanger type", 0, 1);
    AddChoice(FlangerType, "Mono");
    AddChoice(FlangerType, "Stereo");
    AddParameter("Waveform", 0, 1);
    AddChoice(Waveform, "Sine");
    AddChoice(Waveform, "Triangle");
    // Carries the same name as the amount above, so the two are told apart by index,
    // FeedbackAmount and FeedbackSign.
    AddParameter("Feedback", 0, 1);
    AddChoice(FeedbackSign, "Normal");
    AddChoice(FeedbackSign, "Phase-inverted");
}

void CFlanger::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    assert(block->IsStereo());
    if (!block->IsStereo())
        return;

    const int32_t preDelay = ReadValue(PreDelay);
    const int32_t feedback = ReadValue(FeedbackAmount);
    const int32_t depth = ReadValue(Depth);
    const int32_t speed = ReadValue(Speed, 1);
    const int32_t mix = ReadValue(EffectMix);
    const bool stereo = ReadValue(FlangerType) != 0;
    const int32_t sign = ReadValue(FeedbackSign) != 0 ? -1 : 1;
    m_oscillator.SetWaveform(ReadValue(Waveform));

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += 2)
    {
        // Raised to 1 so that the left feedback tap hears the previous wet frame, not the slot
        // that is about to be overwritten.
        const int32_t sweep = std::max(m_oscillator.Scaled(depth), 1);
        const int64_t inputDelay[2] = {int64_t{preDelay} + sweep, stereo ? int64_t{preDelay} + depth - sweep
                                                                         : int64_t{preDelay} + sweep};
        // The right feedback tap runs against the left in both types.
        const int64_t feedbackDelay[2] = {sweep, int64_t{depth} - sweep};
        m_oscillator.Advance(speed);

        for (int32_t c = 0; c < 2; ++c)
        {
            const int32_t dry = samples[i + c];
            m_inputLine[m_writePosition] = static_cast<int16_t>(dry);
            const int32_t delayed = m_inputLine.Tap(m_writePosition, inputDelay[c]);
            const int32_t fedBack = m_wetLine.Tap(m_writePosition, feedbackDelay[c]);
            // The weights add up to 256, so more feedback means less of the delayed input. With
            // delayed = 1000, fedBack = 400 and feedback = 64 the result is (192 * 1000 + 64 *
            // 400) / 256 = 850, or 650 when the sign is inverted.
            const int32_t wet = ((256 - feedback) * delayed + feedback * sign * fedBack) / 256;
            samples[i + c] = static_cast<int16_t>(((256 - mix) * dry + mix * wet) / 256);
            m_wetLine[m_writePosition] = static_cast<int16_t>(wet);
            m_writePosition = m_inputLine.Next(m_writePosition);
        }
    }
}

void CFlanger::Reset() noexcept
{
    m_inputLine.Clear();
    m_wetLine.Clear();
    m_writePosition = 0;
    m_oscillator.Reset();
}

std::string CFlanger::GetName() const
{
    return "Flanger";
}

int32_t CFlanger::GetOutputLength(int32_t inputFrames) const
{
    // Summed in 64 bits and then capped, so a very long input gives the largest 32-bit length
    // instead of wrapping to a negative one.
    const int64_t length = int64_t{inputFrames} + ReadValue(PreDelay) + ReadValue(Depth);
    return static_cast<int32_t>(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
}
