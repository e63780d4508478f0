#pragma once

// Every kit sample is written in the program's one format.
inline constexpr double SampleRate = 44100.0;
inline constexpr int SampleRateFrames = 44100;
