#pragma once

#include "song/HitEdits.h"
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
    // The properties of a hit. Velocity: "Velocity 64". Offset, in steps of 1/96 of the beat's own
    // span (spanFrames at the bar's tempo): "12.5% of the beat late: 15.6 ms at 120 bpm", the
    // milliseconds those of the frames the renderer moves the hit by. Chance: "Plays 75% of
    // passes". Ratchet: "3 strikes, rising". Flam: "Flam 20 ms before, grace 50%", or "No flam".
    static std::string HitVelocity(int32_t velocity);
    static std::string HitOffset(int32_t steps, int32_t spanFrames, int32_t tempo);
    static std::string HitChance(int32_t chance);
    static std::string HitRatchet(int32_t strikes, HitExpression::RatchetShape shape);
    static std::string HitFlam(int32_t flamMs, int32_t grace);
    // The one property the lane shows, worded as above.
    static std::string HitValue(HitProperty property, const HitExpression& expression, int32_t spanFrames,
                                int32_t tempo);
    // A row of an effect's parameter table, named by the effect (CEffect::GetName) and the row.
    // The tempo and time signature of every pass of a bar, given its visits in order of play,
    // when they are not all the same; empty when they are. Passes in a row at one tempo are told
    // together, so a bar repeated 98 times still makes a short list.
    static std::string PassTempos(const std::vector<SongPosition>& visits);
    static std::string EffectParameter(const std::string& effect, const std::string& parameter,
                                       int32_t minimum, int32_t maximum, int32_t value);
};
