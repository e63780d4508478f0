#include "screens/CValueText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

TEST(ValueTextTest, LevelsPansAndTimesReadAsAMusicianCountsThem)
{
    struct Case
    {
        std::string shown;
        const char* expected;
    };
    const Case cases[] = {
        // 256 is unity; an accent may go to twice that.
        {CValueText::Level(256), "100%"},
        {CValueText::Level(128), "50%"},
        {CValueText::Level(0), "0%"},
        {CValueText::Level(512), "200%"},
        {CValueText::Pan(128), "Centre"},
        {CValueText::Pan(0), "L 100%"},
        {CValueText::Pan(256), "R 100%"},
        {CValueText::Pan(64), "L 50%"},
        {CValueText::Pan(129), "R 1%"},
        {CValueText::Milliseconds(44100), "1000.0 ms"},
        {CValueText::Milliseconds(441), "10.0 ms"},
        {CValueText::Milliseconds(0), "0.0 ms"},
        {CValueText::Sixteenths(6), "6 sixteenths (1.5 beats)"},
        {CValueText::Sixteenths(1), "1 sixteenth (0.25 beats)"},
        {CValueText::Sixteenths(4), "4 sixteenths (1 beat)"},
        {CValueText::Sixteenths(64), "64 sixteenths (16 beats)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, c.expected);
}

TEST(ValueTextTest, TuningCountsSemitonesAndCentsEitherWay)
{
    struct Case
    {
        int32_t pitch; // 1/24 semitone
        const char* expected;
    };
    const Case cases[] = {
        {0, "0 semitones"},
        {24, "+1 semitone"},
        {12, "+0 semitones 50 cents"},
        {-1, "-0 semitones 4 cents"},
        // An octave and seven semitones and a quarter of one, down.
        {-(288 + 7 * 24 + 6), "-19 semitones 25 cents"},
        {4 * 288 + 11 * 24 + 23, "+59 semitones 96 cents"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CValueText::Tuning(c.pitch), c.expected) << c.pitch;
}

TEST(ValueTextTest, EffectParametersUseTheUnitsOfWhatTheyDrive)
{
    struct Case
    {
        const char* effect;
        const char* parameter;
        int32_t minimum, maximum, value;
        const char* expected;
    };
    const Case cases[] = {
        {"Delay", "Delay L", 10, 65436, 22050, "500.0 ms"},
        {"Chorus", "Pre-delay R", 0, 44000, 441, "10.0 ms"},
        {"Flanger", "Depth", 0, 512, 441, "10.0 ms"},
        // The oscillator's period is 2^24 / speed frames: 2048 is about 5.4 Hz.
        {"Tremolo", "Speed", 1, 2048, 2048, "5.38 Hz"},
        {"Chorus", "Speed", 1, 2048, 1, "0.00263 Hz"},
        // The phaser sweeps up and down once a second at speed 256.
        {"Phaser", "Speed", 1, 12800, 256, "1 Hz"},
        {"Phaser", "Speed", 1, 12800, 12800, "50.0 Hz"},
        {"Phaser", "Depth", 1, 512, 384, "1.5 octaves"},
        {"Phaser", "Base freq.", 100, 3000, 440, "440 Hz"},
        {"Tremolo", "Depth", 0, 32768, 16384, "50%"},
        {"Compressor", "Vol. at max", 0, 65536, 32768, "50%"},
        {"Expander", "Vol. at low", 0, 524288, 524288, "800%"},
        {"Gate", "Open level", 0, 16536, 16384, "50% of full scale"},
        {"Distortion", "Distort", 256, 5000, 640, "x2.5"},
        {"Delay", "Feedback", 0, 230, 128, "50%"},
        {"Surround (invert R)", "Effect level", 0, 256, 256, "100%"},
        {"Filter (low/high)", "L Freq.", 0, 256, 64, "25%"},
        // What has no better unit keeps its number.
        {"Gate", "In speed", 1, 8192, 300, "300"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CValueText::EffectParameter(c.effect, c.parameter, c.minimum, c.maximum, c.value),
                  c.expected)
            << c.effect << " " << c.parameter;
}

TEST(ValueTextTest, PassTemposListOnlyBarsWhosePassesDifferWithRunsTogether)
{
    const auto visits = [](std::vector<std::pair<int32_t, int32_t>> tempos)
    {
        std::vector<SongPosition> result;
        for (size_t pass = 0; pass < tempos.size(); ++pass)
            result.push_back({static_cast<int32_t>(10 * pass), 2, static_cast<int32_t>(pass),
                              tempos[pass].first, tempos[pass].second});
        return result;
    };
    const std::string rule =
        "Bar 3 has no tempo of its own: each pass plays at the tempo it is reached with.";
    struct Case
    {
        const char* name;
        std::vector<SongPosition> visits;
        std::string expected;
    };
    const Case cases[] = {
        {"not played", {}, ""},
        {"one pass", visits({{120, 4}}), ""},
        {"passes alike", visits({{120, 4}, {120, 4}, {120, 4}}), ""},
        {"tempo differs", visits({{120, 4}, {90, 4}}), rule + "\nPass 1: 120 bpm, 4:4\nPass 2: 90 bpm, 4:4"},
        {"time signature differs", visits({{120, 4}, {120, 3}}),
         rule + "\nPass 1: 120 bpm, 4:4\nPass 2: 120 bpm, 3:4"},
        {"runs told together", visits({{120, 4}, {90, 4}, {90, 4}, {90, 4}, {120, 4}}),
         rule + "\nPass 1: 120 bpm, 4:4\nPasses 2 to 4: 90 bpm, 4:4\nPass 5: 120 bpm, 4:4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CValueText::PassTempos(c.visits), c.expected) << c.name;

    // A bar that changes tempo on every one of many passes keeps its list short.
    std::vector<std::pair<int32_t, int32_t>> alternating;
    for (int32_t pass = 0; pass < 40; ++pass)
        alternating.push_back({pass % 2 == 0 ? 120 : 90, 4});
    const std::string longList = CValueText::PassTempos(visits(alternating));
    EXPECT_EQ(std::count(longList.begin(), longList.end(), '\n'), 9);
    EXPECT_NE(longList.find("Pass 8: 90 bpm, 4:4\n... and 32 more passes"), std::string::npos) << longList;
}
