/*
 * Mixes each sample with an earlier one whose distance is moved by an oscillator. Left and right
 * are interleaved in one delay line behind a single write position: each sample is written,
 * tapped, mixed and stepped over in turn. The line, the position and the oscillator's phase carry
 * over between blocks, so the sweep runs on until Reset.
 */
#include "effects/modulation/CChorus.h"

#include <algorithm>
#include <cassert>
#include <limits>

CChorus::CChorus() : m_line(DelayLineSamples), m_oscillator(0)
{
    AddParameter("Pre-delay L", 0, 44000);
    AddParameter("Pre-delay R", 0, 44000);
    AddParameter("Depth", 0, 512);
    AddParameter("Speed", 1, 2048);
    AddParameter("Effect mix", 0, 256);
    AddParameter("Chorus type", 0, 1);
    AddChoice(ChorusType, "Mono");
    AddChoice(ChorusType, "Stereo");
    AddParameter("Waveform", 0, 1);
    AddChoice(Waveform, "Sine");
    AddChoice(Waveform, "Triangle");
}

void CChorus::Process(std::unique_ptr<CAudioBlock>& block) noexcept
{
    if (!block || block->GetFrameCount() == 0)
        return;
    assert(block->IsStereo());
    // The loop works on left and right pairs, so a block that is not stereo passes through
    // unchanged.
    if (!block->IsStereo())
        return;

    const int32_t preDelayLeft = ReadValue(PreDelayLeft);
    const int32_t preDelayRight = ReadValue(PreDelayRight);
    const int32_t depth = ReadValue(Depth);
    const int32_t speed = ReadValue(Speed, 1);
    const int32_t mix = ReadValue(EffectMix);
    const bool stereo = ReadValue(ChorusType) != 0;
    m_oscillator.SetWaveform(ReadValue(Waveform));

    int16_t* samples = block->Samples();
    const int32_t sampleCount = block->GetSampleCount();
    for (int32_t i = 0; i < sampleCount; i += 2)
    {
        const int32_t sweep = m_oscillator.Scaled(depth);
        const int64_t delayLeft = int64_t{preDelayLeft} + sweep;
        // In stereo the two sweeps add up to the depth: at depth 512 and sweep 100 the left delay
        // grows by 100 and the right by 412.
        const int64_t delayRight =
            stereo ? int64_t{preDelayRight} + depth - sweep : int64_t{preDelayRight} + sweep;
        // Advanced once per frame and after the read, so both channels share one sweep value and
        // the first frame after a reset uses phase 0.
        m_oscillator.Advance(speed);

        // The dry sample goes in before the tap is read, so a delay of 0 hears the sample itself.
        const int64_t delays[2] = {delayLeft, delayRight};
        for (int32_t c = 0; c < 2; ++c)
        {
            const int32_t dry = samples[i + c];
            m_line[m_writePosition] = static_cast<int16_t>(dry);
            const int32_t tap = m_line.Tap(m_writePosition, delays[c]);
            samples[i + c] = static_cast<int16_t>((mix * tap + (256 - mix) * dry) / 256);
            m_writePosition = m_line.Next(m_writePosition);
        }
    }
}

void CChorus::Reset() noexcept
{
    m_line.Clear();
    m_writePosition = 0;
    m_oscillator.Reset();
}

std::string CChorus::GetName() const
{
    return "Chorus";
}

int32_t CChorus::GetOutputLength(int32_t inputFrames) const
{
    // The sweep adds at most the depth to either pre-delay, so the larger pre-delay plus the depth
    // covers the last delayed sample.
    const int64_t length =
        int64_t{inputFrames} + std::max(ReadValue(PreDelayLeft), ReadValue(PreDelayRight)) + ReadValue(Depth);
    return static_cast<int32_t>(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
}
