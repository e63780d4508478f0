/*
 * Turns the raw integers behind mixer, effect, song position and hit settings into short display
 * text with units. Each function computes its text from its arguments alone and keeps no state.
 * The public functions scale a value by its unit, such as 256 for unity or 44100 frames for a
 * second, and the helpers above them do the rounding and trimming. EffectParameter and HitValue
 * choose the wording by parameter name and by property.
 */
#include "screens/CValueText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace
{
constexpr double kFramesPerSecond = 44100.0;
// The modulation oscillator's phase has 24 bits and grows by the speed after every frame.
constexpr double kOscillatorPhases = 16777216.0;
// The phaser's sweep moves once every 64 frames by a factor whose exponent grows by this much per
// unit of speed over 256; one sweep up and one down make a cycle over 256 octave fractions.
constexpr double kPhaserStep = 0.002902757619738752;
constexpr double kPhaserCycleSteps = 2.0 * 64.0 * 256.0;
constexpr int32_t kFullScale = 32768;
constexpr int32_t kUnityGain = 65536;
constexpr int32_t kUnity = 256;

std::string Printf(const char* format, double value)
{
    // The format must take exactly one double; snprintf cuts anything longer than 47 characters
    // and still ends the string.
    char text[48];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

std::string Percent(int32_t value, int32_t whole)
{
    // Rounding first sends halves away from zero: 32 of 256 is 12.5 and gives 13%, where the
    // format alone could give 12%.
    return Printf("%.0f%%", std::round(100.0 * value / whole));
}

// Two decimals at most, without trailing zeros: 1.5, 0.25, 2.
std::string Decimal(double value)
{
    std::string text = Printf("%.2f", value);
    // The format always writes a decimal point, so the loop stops there at the latest and 100.00
    // becomes 100, not 1.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string Hertz(double hz)
{
    return Printf(hz >= 10.0 ? "%.1f Hz" : "%.3g Hz", hz);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test must come first, since the subtraction would wrap round for a text shorter
    // than the ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

std::string CValueText::Level(int32_t value)
{
    return Percent(value, kUnity);
}

std::string CValueText::Pan(int32_t value)
{
    const int32_t centre = kUnity / 2;
    if (value == centre)
        return "Centre";
    // The distance from 128 is shown as a share of 128: 0 gives L 100% and 192 gives R 50%.
    return (value < centre ? "L " : "R ") + Percent(std::abs(value - centre), centre);
}

std::string CValueText::Milliseconds(int32_t frames)
{
    return Printf("%.1f ms", 1000.0 * frames / kFramesPerSecond);
}

std::string CValueText::Tuning(int32_t pitch)
{
    const int32_t steps = std::abs(pitch);
    // A semitone is 24 steps, so 30 reads "+1 semitone 25 cents". The largest remainder, 23,
    // rounds to 96 cents, so the cents never need a carry.
    const int32_t semitones = steps / 24;
    // A step is 100/24 cents; rounding keeps 12 steps at exactly 50.
    const auto cents = static_cast<int32_t>(std::lround(steps % 24 * 100.0 / 24.0));
    std::string text = pitch > 0 ? "+" : pitch < 0 ? "-" : "";
    text += std::to_string(semitones) + (semitones == 1 ? " semitone" : " semitones");
    if (cents != 0)
        text += " " + std::to_string(cents) + (cents == 1 ? " cent" : " cents");
    return text;
}

std::string CValueText::Sixteenths(int32_t sixteenths)
{
    const std::string beats = Decimal(sixteenths / 4.0);
    // The singular is chosen from the finished text, so it agrees with the number shown: 4 gives
    // "1 beat", 6 gives "1.5 beats".
    return std::to_string(sixteenths) + (sixteenths == 1 ? " sixteenth (" : " sixteenths (") + beats +
           (beats == "1" ? " beat)" : " beats)");
}

std::string CValueText::EffectParameter(const std::string& effect, const std::string& parameter,
                                        int32_t minimum, int32_t maximum, int32_t value)
{
    const bool phaser = effect == "Phaser";
    // The first test that matches decides the unit, so the order matters: a name containing "elay"
    // is a time whatever else it contains.
    if (parameter.find("elay") != std::string::npos)
        return Milliseconds(value);
    if (parameter == "Speed")
        return Hertz(phaser ? kFramesPerSecond * value * kPhaserStep / kPhaserCycleSteps
                            : kFramesPerSecond * value / kOscillatorPhases);
    if (parameter == "Depth")
    {
        // The phaser sweeps over 2^(depth / 256), the tremolo takes up to all of the gain away and
        // the delay-line effects swing their delay by this many frames.
        if (phaser)
            return Decimal(value / 256.0) + " octaves";
        if (effect == "Tremolo")
            return Percent(value, kFullScale);
        return Milliseconds(value);
    }
    if (parameter == "Base freq.")
        return std::to_string(value) + " Hz";
    if (parameter.rfind("Vol. at", 0) == 0)
        return Percent(value, kUnityGain);
    // Only levels with a range beyond 256 are measured against 32768; smaller ones fall through to
    // the fraction test below.
    if (EndsWith(parameter, " level") && maximum > kUnity)
        return Percent(value, kFullScale) + " of full scale";
    if (parameter == "Distort")
        return "x" + Decimal(static_cast<double>(value) / kUnity);
    // Mixes, feedback, filter coefficients and the like are fractions of 256.
    if (minimum >= 0 && maximum > 1 && maximum <= kUnity)
        return Percent(value, kUnity);
    return std::to_string(value);
}

std::string CValueText::PassTempos(const std::vector<SongPosition>& visits)
{
    const auto sameTempo = [](const SongPosition& a, const SongPosition& b)
    { return a.tempo == b.tempo && a.beatsPerBar == b.beatsPerBar; };
    // Empty text means there is nothing to tell: no passes, or the same tempo and beats per bar in
    // all of them.
    if (visits.empty() || std::all_of(visits.begin(), visits.end(),
                                      [&](const SongPosition& v) { return sameTempo(v, visits.front()); }))
        return {};
    // Beyond this many runs the list would fill the screen; the rest is only counted.
    constexpr size_t kMostRuns = 8;
    std::string text = "Bar " + std::to_string(visits.front().bar + 1) +
                       " has no tempo of its own: each pass plays at the tempo it is reached with.";
    size_t runs = 0;
    for (size_t first = 0; first < visits.size();)
    {
        size_t last = first;
        // Only neighbouring passes are joined, so a tempo that returns later starts a new run:
        // 120, 120, 140, 120 gives passes 1 to 2, pass 3 and pass 4.
        while (last + 1 < visits.size() && sameTempo(visits[last + 1], visits[first]))
            ++last;
        // Tested before a run is written, so exactly eight runs get no closing count.
        if (runs == kMostRuns)
        {
            text += "\n... and " + std::to_string(visits.size() - first) + " more passes";
            break;
        }
        text += "\n";
        text += first == last ? "Pass " + std::to_string(first + 1)
                              : "Passes " + std::to_string(first + 1) + " to " + std::to_string(last + 1);
        text += ": " + std::to_string(visits[first].tempo) + " bpm, " +
                std::to_string(visits[first].beatsPerBar) + ":4";
        ++runs;
        first = last + 1;
    }
    return text;
}

std::string CValueText::HitVelocity(int32_t velocity)
{
    return "Velocity " + std::to_string(velocity);
}

std::string CValueText::HitOffset(int32_t steps, int32_t spanFrames, int32_t tempo)
{
    if (steps == 0)
        return "On its grid line";
    // The renderer moves a hit by span x steps / 96 frames, rounded toward zero.
    const int64_t frames = int64_t{spanFrames} * std::abs(steps) / HitExpression::kOffsetSteps;
    const std::string share = Decimal(100.0 * std::abs(steps) / HitExpression::kOffsetSteps);
    return share + "% of the beat " + (steps > 0 ? "late" : "early") + ": " +
           Milliseconds(static_cast<int32_t>(frames)) + " at " + std::to_string(tempo) + " bpm";
}

std::string CValueText::HitChance(int32_t chance)
{
    if (chance >= HitExpression::kMaxChance)
        return "Plays every pass";
    return "Plays " + std::to_string(chance) + "% of passes";
}

std::string CValueText::HitRatchet(int32_t strikes, HitExpression::RatchetShape shape)
{
    if (strikes <= 1)
        return "1 strike";
    // The order must follow the values of RatchetShape, which index this array; a value outside it
    // reads as flat.
    const char* shapes[] = {"flat", "rising", "falling"};
    const auto index = static_cast<size_t>(shape);
    return std::to_string(strikes) + " strikes, " + (index < std::size(shapes) ? shapes[index] : "flat");
}

std::string CValueText::HitFlam(int32_t flamMs, int32_t grace)
{
    if (flamMs <= 0)
        return "No flam";
    return "Flam " + std::to_string(flamMs) + " ms before, grace " + std::to_string(grace) + "%";
}

std::string CValueText::HitValue(HitProperty property, const HitExpression& expression, int32_t spanFrames,
                                 int32_t tempo)
{
    switch (property)
    {
    case HitProperty::Velocity:
        return HitVelocity(expression.velocity);
    case HitProperty::Offset:
        return HitOffset(expression.offset, spanFrames, tempo);
    case HitProperty::Chance:
        return HitChance(expression.chance);
    case HitProperty::Ratchet:
        return HitRatchet(expression.ratchet, expression.shape);
    case HitProperty::Flam:
        return HitFlam(expression.flamMs, expression.grace);
    }
    // Reached only by a value that is none of the listed properties.
    return {};
}
