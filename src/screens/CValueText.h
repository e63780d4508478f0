#pragma once

#include "song/SongPosition.h"

#include <cstdint>
#include <string>
#include <vector>

// The words a tooltip shows for the value of a slider or value control, in the units a musician
// thinks in. Plain text arithmetic, apart from any window, so that the screens and their tests
// share one set of rules.
class CValueText
{
public:
    // A level on which 256 is unity (drum, track and master volume, accent): "50%".
    static std::string Level(int32_t value);
    // A pan from 0 (hard left) through 128 (centre) to 256 (hard right): "L 50%", "Centre".
    static std::string Pan(int32_t value);
    // A length in frames at 44.1 kHz: "12.5 ms".
    static std::string Milliseconds(int32_t frames);
    // A pitch in 1/24 semitone steps, up when positive: "+7 semitones 25 cents".
    static std::string Tuning(int32_t pitch);
    // A length in sixteenth notes: "6 sixteenths (1.5 beats)".
    static std::string Sixteenths(int32_t sixteenths);
    // A row of an effect's parameter table, named by the effect (CEffect::GetName) and the row.
    // The tempo and time signature of every pass of a bar, given its visits in order of play,
    // when they are not all the same; empty when they are. Passes in a row at one tempo are told
    // together, so a bar repeated 98 times still makes a short list.
    static std::string PassTempos(const std::vector<SongPosition>& visits);
    static std::string EffectParameter(const std::string& effect, const std::string& parameter,
                                       int32_t minimum, int32_t maximum, int32_t value);
};
