#pragma once

#include <cstdint>

// One period of a low-frequency wave, indexed by a 16-bit phase, shared by the modulation
// effects. Both start at the midpoint 32767/32768 and rise, so an oscillator at phase 0 sits at
// its centre.
inline constexpr int32_t OscillatorTableSize = 65536;

// Read-only views of the tables; they hold zeros until InitOscillatorTables has run.
extern const int32_t (&SineTable)[OscillatorTableSize];
extern const int32_t (&TriangleTable)[OscillatorTableSize];

// Fills both tables. Call it once at start-up before any effect runs; later and concurrent calls
// wait for the first to finish and then do nothing.
void InitOscillatorTables();
