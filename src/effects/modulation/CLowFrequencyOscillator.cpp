/*
 * Chooses the shared table the oscillator reads and leaves the phase alone, so switching waveform
 * does not restart the sweep.
 */
#include "effects/modulation/CLowFrequencyOscillator.h"

#include "effects/OscillatorTables.h"

CLowFrequencyOscillator::CLowFrequencyOscillator(int32_t waveform) noexcept : m_table(SineTable)
{
    SetWaveform(waveform);
}

void CLowFrequencyOscillator::SetWaveform(int32_t waveform) noexcept
{
    m_table = waveform == 0 ? SineTable : TriangleTable;
}
