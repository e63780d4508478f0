// Drum presets: the file is one drum record, and applying takes over only the chosen groups, in
// the order that lets stretch to fit switch trim and tuning off.

#include "effects/CEffectClassList.h"
#include "platform/CFormatException.h"
#include "sound/CDrumPreset.h"
#include "sound/CSound.h"
#include "sound/CWavFile.h"
#include "sound/SoundRecordFixture.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace
{
using records::Bytes;
using Choices = CDrumPreset::Choices;

// Picks the one group through a pointer to member, so a test case can carry its choice as data.
// The six values are positional and must cover every flag, since one left out would take its
// default instead of false.
Choices Only(bool Choices::*choice)
{
    Choices choices{false, false, false, false, false, false};
    choices.*choice = true;
    return choices;
}

// What each group covers, to compare the drum before and after.
struct Groups
{
    std::string file;
    std::tuple<bool, int32_t, int32_t, int32_t, int32_t> trim;
    std::tuple<bool, int32_t> tuning;
    std::tuple<bool, int32_t, int32_t, int32_t> stretch;
    std::pair<int32_t, int32_t> accentAndPan;
    std::pair<std::string, std::string> effects;
    std::pair<int32_t, bool> volumeAndMute;

    // Works on the target and on a drum read from a preset alike, so both sides of a comparison
    // are gathered in the same way.
    static Groups Of(const CSound& s)
    {
        // Effects are compared by class name, because two drums hold separate effect objects even
        // when the effects are of the same kind. An empty slot becomes an empty string.
        auto name = [&](int slot)
        {
            const CEffect* effect = s.GetEffect(slot);
            return effect ? std::string(CEffectClassList::FindByEffect(*effect)->className) : std::string();
        };
        return Groups{
            s.GetFolder() + s.GetFileName(),
            {s.IsTrimOn(), s.GetTrimStart(), s.GetTrimLength(), s.GetFadeInLength(), s.GetFadeOutLength()},
            {s.IsTuningOn(), s.GetPitch()},
            {s.IsStretchOn(), s.GetStretchLength(), s.GetStretchStart(), s.GetStretchOutputLength()},
            {s.GetAccent(), s.GetPan()},
            {name(0), name(1)},
            {s.GetVolume(), s.IsMuted()}};
    }
};

class Preset : public testing::Test
{
protected:
    void SetUp() override
    {
        library.AddSample("Kit/", "target.wav", records::Ramp(50, 0));
        library.AddSample("Presets/", "source.wav", records::Ramp(30, 1000));
        target = std::make_unique<CSound>(&library.Get());
        target->Load("target.wav", "Kit/", true);
        // The target's effect sits in slot 0 and the preset's in slot 1, so taking over the
        // effects has to clear one slot as well as fill the other.
        target->SetEffect(0, CEffectClassList::FindByName("CGate"));
        // Volume and mute belong to no group; 99 here against 7 in the preset would show if
        // applying touched them.
        target->SetVolume(99);
        path = library.Folder() / "drum.brixPulse2Preset";
    }

    // A preset that differs from the target in every group. Trim, tuning and stretch are set
    // straight into the record, since the audio screen would never leave all three on.
    void SavePreset(bool trim, bool tuning, bool stretch)
    {
        CSound source(&library.Get());
        source.Load("source.wav", "Presets/", true);
        // The window of 20 frames from frame 3 fits both the 30 frames of source.wav and the 50 of
        // target.wav, so applying it needs no clipping and the values can be compared as they are.
        CSound::Shaping shaping;
        shaping.trimOn = trim ? 1 : 0;
        shaping.trimStart = 3;
        shaping.trimLength = 20;
        shaping.fadeInLength = 2;
        shaping.fadeOutLength = 4;
        shaping.tuningOn = tuning ? 1 : 0;
        shaping.pitch = 150;
        shaping.stretchOn = stretch ? 1 : 0;
        shaping.stretchLength = 8;
        shaping.stretchStart = 1;
        shaping.stretchOutputLength = 2;
        source.SetShaping(shaping);
        source.SetAccent(500);
        source.SetPan(3);
        source.SetVolume(7);
        source.SetMuted(true);
        source.SetEffect(1, CEffectClassList::FindByName("CFlanger"));
        CDrumPreset::Save(path, source);
    }

    // The library is declared before the target, which is built with a pointer to it; members are
    // destroyed in reverse order, so the drum goes first.
    records::Library library;
    std::unique_ptr<CSound> target;
    std::filesystem::path path;
};
} // namespace

TEST_F(Preset, FileIsOneDrumRecordWithoutAudio)
{
    SavePreset(true, false, false);
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Writing the drum just read must give back the file byte for byte, which shows that nothing
    // surrounds the record and that reading loses nothing.
    auto read = CDrumPreset::Read(path);
    CArchiveWriter record;
    read->Serialize(record);
    EXPECT_EQ(file, record.GetData());
    // The version is stored with its low byte first, so byte 0 alone shows the 3.
    EXPECT_EQ(file[0], 3); // version 3, then the name
    EXPECT_EQ(read->GetFileName(), "source.wav");
    EXPECT_FALSE(read->HasSample());
}

struct SingleChoice
{
    const char* name;
    bool Choices::*choice;
    // Gets the expected state, which starts as a copy of the target before applying, and then the
    // preset's state, and changes only what the chosen group should change.
    std::function<void(Groups&, const Groups&)> expectChange;
};

class PresetSingleChoice : public Preset, public testing::WithParamInterface<SingleChoice>
{
};

TEST_P(PresetSingleChoice, TakesOverThatGroupAlone)
{
    // Stretch is off in this preset, since switching it on would also turn trim and tuning off.
    // The StretchToFit case therefore expects no change at all, not even in the stretch lengths.
    SavePreset(true, true, false);
    const Groups before = Groups::Of(*target);
    const Groups preset = Groups::Of(*CDrumPreset::Read(path));
    CDrumPreset::ApplyFile(path, *target, Only(GetParam().choice));
    Groups expected = before;
    GetParam().expectChange(expected, preset);
    const Groups after = Groups::Of(*target);
    EXPECT_EQ(after.file, expected.file);
    EXPECT_EQ(after.trim, expected.trim);
    EXPECT_EQ(after.tuning, expected.tuning);
    EXPECT_EQ(after.stretch, expected.stretch);
    EXPECT_EQ(after.accentAndPan, expected.accentAndPan);
    EXPECT_EQ(after.effects, expected.effects);
    // Compared with the state before, not with the expected one: whichever group is chosen, volume
    // and mute stay.
    EXPECT_EQ(after.volumeAndMute, before.volumeAndMute);
}

// Each case changes the copied state by one group. The sound file is the exception, as the trim
// window follows the new sample: 30 frames for source.wav. The last argument names the tests after
// the cases, so those names may hold only letters, digits and underscores and must differ.
INSTANTIATE_TEST_SUITE_P(
    Groups, PresetSingleChoice,
    testing::Values(
        // Loading another sample sets the trim window to the whole of it, as choosing one does.
        SingleChoice{"SoundFile", &Choices::soundFile,
                     [](Groups& g, const Groups& p)
                     {
                         g.file = p.file;
                         g.trim = {false, 0, 30, 0, 0};
                     }},
        SingleChoice{"EnvelopeAndTrim", &Choices::envelopeAndTrim,
                     [](Groups& g, const Groups& p) { g.trim = p.trim; }},
        SingleChoice{"Tuning", &Choices::tuning, [](Groups& g, const Groups& p) { g.tuning = p.tuning; }},
        SingleChoice{"StretchToFit", &Choices::stretchToFit, [](Groups& g, const Groups&) {}},
        SingleChoice{"AccentAndPan", &Choices::accentAndPan,
                     [](Groups& g, const Groups& p) { g.accentAndPan = p.accentAndPan; }},
        SingleChoice{"Effects", &Choices::effects,
                     [](Groups& g, const Groups& p) { g.effects = p.effects; }}),
    [](const testing::TestParamInfo<SingleChoice>& info) { return std::string(info.param.name); });

TEST_F(Preset, StretchToFitSwitchesTrimAndTuningOffAfterTheyWereApplied)
{
    SavePreset(true, true, true);
    // Default choices take over every group, so trim and tuning are applied here too before
    // stretch turns them off.
    CDrumPreset::ApplyFile(path, *target, Choices{});
    EXPECT_EQ(target->GetFileName(), "source.wav");
    EXPECT_TRUE(target->IsStretchOn());
    EXPECT_EQ(target->GetStretchLength(), 8);
    EXPECT_EQ(target->GetStretchStart(), 1);
    EXPECT_EQ(target->GetStretchOutputLength(), 2);
    EXPECT_FALSE(target->IsTrimOn());
    EXPECT_FALSE(target->IsTuningOn());

    // Without the stretch group the same preset leaves trim and tuning on.
    target->Load("target.wav", "Kit/", true);
    // The first round left stretch on, so the last expectation also shows that it does not linger
    // when its group is left out.
    Choices noStretch;
    noStretch.stretchToFit = false;
    CDrumPreset::ApplyFile(path, *target, noStretch);
    EXPECT_TRUE(target->IsTrimOn());
    EXPECT_TRUE(target->IsTuningOn());
    EXPECT_FALSE(target->IsStretchOn());
}

// The preset does hold a flanger in slot 1, so empty slots afterwards mean that it was held back,
// not that there was nothing to apply.
TEST_F(Preset, EffectsAloneChangeNothingOnADrumWithoutASample)
{
    SavePreset(false, false, false);
    CSound empty(&library.Get());
    CDrumPreset::ApplyFile(path, empty, Only(&Choices::effects));
    EXPECT_EQ(empty.GetEffect(0), nullptr);
    EXPECT_EQ(empty.GetEffect(1), nullptr);
}

// An empty slot in a preset counts as a setting: it removes the gate that the target starts with.
TEST_F(Preset, PresetWithoutEffectsClearsBothSlots)
{
    CSound plain(&library.Get());
    plain.Load("source.wav", "Presets/", true);
    CDrumPreset::Save(path, plain);
    CDrumPreset::ApplyFile(path, *target, Only(&Choices::effects));
    EXPECT_EQ(target->GetEffect(0), nullptr);
    EXPECT_EQ(target->GetEffect(1), nullptr);
}

TEST_F(Preset, TrimWindowIsKeptInsideTheDrumsSample)
{
    CSound longer(&library.Get());
    library.AddSample("Kit/", "long.wav", records::Ramp(400, 0));
    longer.Load("long.wav", "Kit/", true);
    // The window ends at frame 390, within this sample's 400, so it is saved as it stands.
    longer.SetTrim(300, 90, 0, 0);
    CDrumPreset::Save(path, longer);
    CDrumPreset::ApplyFile(path, *target, Only(&Choices::envelopeAndTrim));
    // Start 300 is pulled back to the end of the 50 frames, which leaves no room for any length.
    EXPECT_EQ(target->GetTrimStart(), 50);
    EXPECT_EQ(target->GetTrimLength(), 0);
}

TEST(PresetPath, ShortExtensionIsCompleted)
{
    EXPECT_EQ(CDrumPreset::CompletePath("kick.bri"), "kick.brixPulse2Preset");
    EXPECT_EQ(CDrumPreset::CompletePath("kick.BRI"), "kick.BRI");
    EXPECT_EQ(CDrumPreset::CompletePath("kick.brixPulse2Preset"), "kick.brixPulse2Preset");
    // A name that is nothing but the short extension is completed too, although std::filesystem
    // sees no extension in a name with only a leading dot.
    EXPECT_EQ(CDrumPreset::CompletePath(".bri"), ".brixPulse2Preset");
}

TEST_F(Preset, OpenErrorsCarryTheirMessages)
{
    // Turns the outcome into text, so a preset that applies without complaint fails the comparison
    // with "no error". Exceptions of other types are not caught and fail the test.
    const auto messageOf = [&](const std::filesystem::path& file)
    {
        try
        {
            CDrumPreset::ApplyFile(file, *target, Choices{});
        }
        catch (const CDrumPreset::Error& error)
        {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    // Overwrites the fixture's preset file. The stream is a temporary that closes at the end of
    // the statement, so the bytes are on file before the path is handed to the reader.
    const auto writeBytes = [&](const Bytes& bytes)
    {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    };

    EXPECT_EQ(messageOf(library.Folder() / "missing.brixPulse2Preset"), CDrumPreset::kOpenErrorCheckFile);
    // The record breaks off after its version and name, which gives the same message as a missing
    // file.
    EXPECT_EQ(messageOf(writeBytes(records::Layout().I32(3).Str("a").Get())),
              CDrumPreset::kOpenErrorCheckFile);
    // Version 9 is not accepted. The 80 bytes after it keep the record from looking merely cut
    // short, so the format message is the one that appears.
    EXPECT_EQ(messageOf(writeBytes(records::Layout().I32(9).Append(Bytes(80, 0)).Get())),
              std::string(CDrumPreset::kOpenErrorPrefix) + CFormatException::DefaultMessage);

    CSound elsewhere;
    // Only names a source without loading anything, which is enough to save a preset whose sample
    // cannot be found later.
    elsewhere.SetSource("nowhere.wav", "Lost/");
    CDrumPreset::Save(path, elsewhere);
    EXPECT_EQ(messageOf(path),
              std::string(CDrumPreset::kOpenErrorPrefix) + "Could not find desired file: Lost/nowhere.wav");

    // A sample that is there but damaged is named after the reader's text, which does not say
    // which file it was.
    const std::filesystem::path damaged = library.Folder() / "Sounds" / "Kit" / "hat.ogg";
    // The text has the extension and first four bytes of an Ogg file but no complete page, so the
    // file is found and then fails in the reader.
    std::ofstream(damaged) << "OggS, but cut short";
    CSound broken;
    broken.SetSource("hat.ogg", "Kit/");
    CDrumPreset::Save(path, broken);
    EXPECT_EQ(messageOf(path), std::string(CDrumPreset::kOpenErrorPrefix) +
                                   CWavFile::GetMessage(CWavFile::Return::ReadError) + "\n\n" +
                                   damaged.string());
}

// A preset's reverse switch goes with its sound file, also when the drum already plays that file.
struct ReverseCase
{
    const char* name;
    bool presetReversed;
    // When set, the target already plays source.wav, so applying must not skip the reverse switch
    // because the file is the same.
    bool targetHasPresetSample;
    bool targetReversed;
    bool soundFile;
    bool expectReversed;
};

class PresetReverse : public Preset, public testing::WithParamInterface<ReverseCase>
{
};

TEST_P(PresetReverse, FollowsTheSoundFile)
{
    const ReverseCase& c = GetParam();
    CSound source(&library.Get());
    source.Load("source.wav", "Presets/", true);
    source.SetReversed(c.presetReversed);
    CDrumPreset::Save(path, source);
    if (c.targetHasPresetSample)
        target->Load("source.wav", "Presets/", true);
    target->SetReversed(c.targetReversed);
    // Noted before applying, as the name that must remain when the sound file is not chosen.
    const std::string sample = target->GetFileName();

    // The other groups stay chosen, which shows that none of them carries the reverse switch
    // along.
    Choices choices;
    choices.soundFile = c.soundFile;
    CDrumPreset::ApplyFile(path, *target, choices);

    EXPECT_EQ(target->GetFileName(), c.soundFile ? "source.wav" : sample);
    EXPECT_EQ(target->IsReversed(), c.expectReversed);
    // The audio is turned to match: source.wav runs 1000 to 1029, target.wav 0 to 49.
    const int32_t frames = target->GetSample().GetFrameCount();
    const int16_t first = target->GetFileName() == "source.wav" ? 1000 : 0;
    // Checks the frames and not just the switch: reversed, source.wav starts at 1000 + 30 - 1 =
    // 1029 and target.wav at 0 + 50 - 1 = 49.
    EXPECT_EQ(target->GetSample()[0].left, c.expectReversed ? first + frames - 1 : first);
}

INSTANTIATE_TEST_SUITE_P(
    Preset, PresetReverse,
    testing::Values(ReverseCase{"ReversedPresetOnAnotherSample", true, false, false, true, true},
                    ReverseCase{"ReversedPresetOnItsOwnSample", true, true, false, true, true},
                    ReverseCase{"PlainPresetOnItsOwnSampleReversed", false, true, true, true, false},
                    ReverseCase{"WithoutTheSoundFileTheDrumKeepsItsOwn", false, false, true, false, true}),
    [](const testing::TestParamInfo<ReverseCase>& info) { return std::string(info.param.name); });

TEST_F(Preset, SaveErrorCarriesItsMessage)
{
    try
    {
        // The parent folder does not exist, and Save is expected to report that rather than create
        // it.
        CDrumPreset::Save(library.Folder() / "no such folder" / "x.brixPulse2Preset", *target);
        FAIL() << "no error";
    }
    catch (const CDrumPreset::Error& error)
    {
        EXPECT_STREQ(error.what(), CDrumPreset::kSaveErrorMessage);
    }
}
