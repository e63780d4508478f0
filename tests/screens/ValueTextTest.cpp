/*
 * Pins the exact wording, sign, rounding and decimals with which CValueText turns raw numbers from
 * the song, the effects and the drum hits into text. The tests are tables: a row pairs an input,
 * or the string already made from it, with the text expected, and a loop compares the two. No view
 * is needed and nothing is shared between tests. A change of wording in CValueText has to be
 * repeated here and in ValueTipTest, which quotes some of the same phrases.
 */
#include "screens/CValueText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

TEST(ValueTextTest, LevelsPansAndTimesReadAsAMusicianCountsThem)
{
    // Pan counts from 128 either way, so 64 is (128 - 64) / 128 = 50% left, and 129 is 1/128 =
    // 0.8%, rounded to 1%. Milliseconds takes frames at 44100 a second.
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
    // A semitone is 24 steps. The sign is that of the whole pitch, which is why -1 reads -0
    // semitones. Cents are rounded to the nearest: the last row is 1439 steps, 59 * 24 = 1416
    // leaves 23, and 23 * 100 / 24 = 95.8 gives 96.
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
        // Percentages are not shares of this range: the Delay's Feedback of 128 is 128/256 = 50%
        // although the range ends at 230, and the Expander at its maximum reads 524288 / 65536 =
        // 800%.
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
        // The second field stays 2, which the text calls bar 3; passes counted from 0 here are
        // counted from 1 there.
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
    // When the passes do not differ the result is empty, without even the rule. Only neighbouring
    // passes are merged: in the last row pass 5 is not joined to pass 1, as 90 bpm came between.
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
    // Ten lines: the rule, eight passes and the closing count of 40 - 8 = 32. No two neighbours
    // match, so nothing is merged.
    EXPECT_EQ(std::count(longList.begin(), longList.end(), '\n'), 9);
    EXPECT_NE(longList.find("Pass 8: 90 bpm, 4:4\n... and 32 more passes"), std::string::npos) << longList;
}

// HitOffset takes the offset in 96ths of the length passed second, in frames: 12 of 5512 is 12/96
// = 12.5%, or 689 frames, and 689 / 44.1 = 15.6 ms. A negative offset reads as early.
TEST(ValueTextTest, HitPropertiesReadInTheirOwnUnits)
{
    using Shape = HitExpression::RatchetShape;
    // A sixteenth at 120 bpm lasts 5512 frames; an eighth of it is 689 frames.
    const std::pair<std::string, const char*> cases[] = {
        {CValueText::HitVelocity(1), "Velocity 1"},
        {CValueText::HitOffset(0, 5512, 120), "On its grid line"},
        {CValueText::HitOffset(12, 5512, 120), "12.5% of the beat late: 15.6 ms at 120 bpm"},
        {CValueText::HitOffset(-48, 22050, 120), "50% of the beat early: 250.0 ms at 120 bpm"},
        {CValueText::HitOffset(1, 5512, 120), "1.04% of the beat late: 1.3 ms at 120 bpm"},
        // The frames are rounded toward zero, as the renderer moves the hit: 6.65 frames are 6
        // (0.14 ms), not 7 (0.16 ms).
        {CValueText::HitOffset(-11, 58, 60), "11.46% of the beat early: 0.1 ms at 60 bpm"},
        {CValueText::HitChance(100), "Plays every pass"},
        {CValueText::HitChance(37), "Plays 37% of passes"},
        {CValueText::HitRatchet(1, Shape::Rising), "1 strike"},
        {CValueText::HitRatchet(3, Shape::Rising), "3 strikes, rising"},
        {CValueText::HitRatchet(8, Shape::Falling), "8 strikes, falling"},
        {CValueText::HitRatchet(2, Shape::Flat), "2 strikes, flat"},
        {CValueText::HitFlam(0, 50), "No flam"},
        {CValueText::HitFlam(20, 35), "Flam 20 ms before, grace 35%"},
    };
    for (const auto& [shown, expected] : cases)
        EXPECT_EQ(shown, expected);

    // The values all differ, so a lane that read the wrong field would show a wrong number.
    HitExpression e;
    e.velocity = 64;
    e.offset = -24;
    e.chance = 50;
    e.ratchet = 4;
    e.shape = Shape::Falling;
    e.flamMs = 30;
    e.grace = 80;
    const std::pair<HitProperty, const char*> lanes[] = {
        {HitProperty::Velocity, "Velocity 64"},
        {HitProperty::Offset, "25% of the beat early: 62.5 ms at 120 bpm"},
        {HitProperty::Chance, "Plays 50% of passes"},
        {HitProperty::Ratchet, "4 strikes, falling"},
        {HitProperty::Flam, "Flam 30 ms before, grace 80%"},
    };
    // The offset is a quarter of 11025 frames: 2756.25, cut to 2756, is 62.5 ms. Shape is told
    // with Ratchet and grace with Flam, so five lanes cover the seven fields set above.
    for (const auto& [property, expected] : lanes)
        EXPECT_EQ(CValueText::HitValue(property, e, 11025, 120), expected);
}
