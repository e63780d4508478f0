#include "ViewFixture.h"
#include "effects/CEffectClassList.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicTextOption.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using A = CAudioHandler;

// Long enough to hold the 44100-frame trim used for the millisecond fields; it is also the upper
// limit the trim sliders are expected to show.
constexpr int32_t kFrames = 50000;
constexpr GraphicColour kVeil = 0xDDE7EE;
// Field() fills with this colour and SameAt() compares exactly, so it must match what the section
// paints to the last bit.
constexpr GraphicColour kValueField = 0xF7F9FB;

// The left value of a frame is its own index below 30000, so a played sample tells where it was
// cut: a sound that begins with 1000 began at frame 1000.
CSampleBuffer Ramp(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    // The remainder keeps the values inside 16 bits: frame 29999 holds 29999, frame 30000 starts
    // again at 0 and the last of 50000 frames holds 19999.
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{static_cast<int16_t>(i % 30000), static_cast<int16_t>(-(i % 30000))};
    return buffer;
}

class AudioSettingsTest : public ViewFixture
{
protected:
    AudioSettingsTest()
    {
        // The sections and their controls are reached through the view, so it is laid out,
        // initialised and switched to the sounds screen before a drum is shown.
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
        view.ShowSoundsScreen();
        m_drum = Song().GetSound(0);
        GiveSample(*m_drum, "kick.wav");
        Audio().ShowDrum(m_drum);
        // The setup itself must not count as an edit: tests that check IsModified() need a
        // document that starts unmodified.
        m_document.SetModifiedFlag(false);
    }

    static void GiveSample(CSound& drum, const std::string& name)
    {
        drum.SetSource(name, std::string());
        drum.SetSample(Ramp(kFrames));
    }

    CSong& Song() { return m_document.GetSong(); }
    // The cast is unchecked and relies on the view having a CAudioHandler at this index. The same
    // goes for the casts below: the caller must pass the id of a control of the matching kind.
    A& Audio() const { return static_cast<A&>(m_view->GetSection(CBrixPulseView::kAudioSettings)); }
    // Asks for the control's own hidden state. isVisible() would also be false whenever the window
    // around it is not shown.
    bool Visible(int32_t id) const { return !m_view->GetControl(id)->isHidden(); }
    CGraphicHScroll& Slider(int32_t id) const
    {
        return *static_cast<CGraphicHScroll*>(m_view->GetControl(id));
    }
    CGraphicOption& Option(int32_t id) const { return *static_cast<CGraphicOption*>(m_view->GetControl(id)); }
    CGraphicTextOption& TextOption(int32_t id) const
    {
        return *static_cast<CGraphicTextOption*>(m_view->GetControl(id));
    }
    bool Checked(int32_t id) const { return Audio().GetCheck(id); }

    // What a click on a checkbox does: the box changes, then the section hears the command.
    void Click(int32_t id)
    {
        Audio().SetCheck(id, !Audio().GetCheck(id));
        Audio().OnCommand(id);
    }

    // The canvas has the section's size, so the coordinates the tests use are relative to the
    // section and not to the view.
    CGraphicImage Painted()
    {
        CGraphicImage canvas(Audio().GetWidth(), Audio().GetHeight());
        Audio().Paint(canvas);
        return canvas;
    }

    // A value field as the section should paint it: the light field with the text in black.
    static CGraphicImage Field(int32_t w, const std::string& text)
    {
        CGraphicImage field(w, 15);
        field.FillRect(0, 0, w, 15, kValueField);
        // Font, size and the text's offset of 4 across and 1 down all have to agree with the
        // section's own drawing, or the exact comparison fails.
        CGraphicFont font("Verdana", 11);
        font.DrawText(field, 4, 1, text, 0x000000);
        return field;
    }

    // The size of the part decides the area compared: a field 63 wide at x 240 covers columns 240
    // to 302. The first differing pixel ends the search.
    static bool SameAt(const CGraphicImage& canvas, int32_t x, int32_t y, const CGraphicImage& part)
    {
        for (int32_t j = 0; j < part.Height(); ++j)
            for (int32_t i = 0; i < part.Width(); ++i)
                if (canvas.GetPixel(x + i, y + j) != part.GetPixel(i, j))
                    return false;
        return true;
    }

    CSound* m_drum = nullptr;
};

TEST_F(AudioSettingsTest, ADrumWithoutASampleShowsOnlyThePresetButtonsOverAVeiledPanel)
{
    CSound* empty = Song().AddSound();
    // Trim is set although there is no sample, so the trim sliders are hidden for want of a sample
    // and not because trim is off.
    empty->SetTrim(0, 10, 0, 0);
    Audio().ShowDrum(empty);

    for (int32_t id : {A::kApplyPreset, A::kSavePreset})
        EXPECT_TRUE(Visible(id)) << id;
    for (int32_t id :
         {A::kTestUnprocessed, A::kTestProcessed, A::kReverse, A::kTrimOn, A::kStretchOn, A::kTuningOn,
          A::kAccent, A::kEffectType, A::kEffectType + 1, A::kTimeSnap, A::kTimeSnap + 1, A::kTrimStart,
          A::kFadeOut, A::kStretchLength, A::kTuningDirection, A::kSliderBase, A::kChoiceBase})
        EXPECT_FALSE(Visible(id)) << id;

    const CGraphicImage canvas = Painted();
    for (const auto& [x, y] : {std::pair{10, 25}, {300, 200}, {600, 470}})
        EXPECT_EQ(kVeil, canvas.GetPixel(x, y)) << x << "," << y;
    // Beyond the veil the background shows: the back button's corner is not veiled.
    EXPECT_NE(kVeil, canvas.GetPixel(608, 476));

    // Nothing reaches a drum that has no sample to shape, even from the keys or a stale control.
    Audio().OnHScroll(A::kTrimStart, 5);
    Audio().SetCheck(A::kStretchOn, true);
    Audio().OnCommand(A::kStretchOn);
    EXPECT_EQ(0, empty->GetTrimStart());
    EXPECT_FALSE(empty->IsStretchOn());
    EXPECT_FALSE(m_document.IsModified());
}

TEST_F(AudioSettingsTest, ShowDrumPutsEveryControlInStepWithTheDrum)
{
    m_drum->SetTrim(100, 2000, 50, 60);
    m_drum->SetTuning(-300);
    m_drum->SetReversed(true);
    m_drum->SetAccent(200);
    // The values above were written straight to the drum, behind the section's back. Showing the
    // drum again is what brings the controls up to date.
    Audio().ShowDrum(m_drum);

    EXPECT_TRUE(Checked(A::kTrimOn));
    EXPECT_TRUE(Checked(A::kTuningOn));
    EXPECT_FALSE(Checked(A::kStretchOn));
    EXPECT_TRUE(Checked(A::kReverse));
    EXPECT_EQ(200, Slider(A::kAccent).GetPos());
    EXPECT_EQ(512, Slider(A::kAccent).Behaviour().Maximum());

    struct Expected
    {
        int32_t id, minimum, maximum, position;
    };
    // The limits depend on each other: a trim that starts at 100 can be at most 50000 - 100 =
    // 49900 frames long, and neither fade can be longer than the trimmed 2000 frames.
    for (const Expected& e :
         {Expected{A::kTrimStart, 0, kFrames, 100}, Expected{A::kTrimLength, 0, kFrames - 100, 2000},
          Expected{A::kFadeIn, 0, 2000, 50}, Expected{A::kFadeOut, 0, 2000, 60}})
    {
        EXPECT_TRUE(Visible(e.id)) << e.id;
        EXPECT_EQ(e.minimum, Slider(e.id).Behaviour().Minimum()) << e.id;
        EXPECT_EQ(e.maximum, Slider(e.id).Behaviour().Maximum()) << e.id;
        EXPECT_EQ(e.position, Slider(e.id).GetPos()) << e.id;
    }
    // A pitch of -300 is a whole octave and half a semitone down.
    EXPECT_EQ("Down", TextOption(A::kTuningDirection).ValueText(Option(A::kTuningDirection).GetValue()));
    // A semitone is 24 fine steps and an octave 288, so 300 splits into 1 octave (288), 0
    // semitones and 12 fine steps. The sign is carried by the direction alone.
    EXPECT_EQ(1, Option(A::kTuningOctaves).GetValue());
    EXPECT_EQ(0, Option(A::kTuningSemitones).GetValue());
    EXPECT_EQ(12, Option(A::kTuningFine).GetValue());
    for (int32_t id : {A::kStretchLength, A::kStretchStart, A::kStretchOutput})
        EXPECT_FALSE(Visible(id)) << id;
}

TEST_F(AudioSettingsTest, StretchToFitSwitchesTrimAndTuningOffFirst)
{
    // Both start switched off, and Click() toggles, so one click each switches them on. The
    // assertions below make sure there is something for stretch to switch off.
    Click(A::kTrimOn);
    Click(A::kTuningOn);
    ASSERT_TRUE(m_drum->IsTrimOn());
    ASSERT_TRUE(m_drum->IsTuningOn());
    // Switching trim on takes the whole sample, untouched.
    EXPECT_EQ(kFrames, m_drum->GetTrimLength());
    EXPECT_EQ(kFrames, Slider(A::kTrimLength).GetPos());

    Click(A::kStretchOn);

    EXPECT_FALSE(m_drum->IsTrimOn());
    EXPECT_FALSE(m_drum->IsTuningOn());
    EXPECT_FALSE(Checked(A::kTrimOn));
    EXPECT_FALSE(Checked(A::kTuningOn));
    EXPECT_TRUE(m_drum->IsStretchOn());
    // Stretch lengths count sixteenths, so the starting length of 16 is four beats, with the start
    // at 0 and the whole length as output.
    EXPECT_EQ(16, m_drum->GetStretchLength());
    EXPECT_EQ(0, m_drum->GetStretchStart());
    EXPECT_EQ(16, m_drum->GetStretchOutputLength());
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_TRUE(Visible(A::kStretchOutput));
    EXPECT_FALSE(Visible(A::kTrimStart));
    EXPECT_FALSE(Visible(A::kTuningOctaves));
    // The output can be at most the length less the start, here 16 - 0.
    EXPECT_EQ(16, Slider(A::kStretchOutput).Behaviour().Maximum());

    // And trim or tuning switched back on ends stretch to fit.
    Click(A::kTuningOn);
    EXPECT_FALSE(m_drum->IsStretchOn());
    EXPECT_FALSE(Checked(A::kStretchOn));
    EXPECT_TRUE(m_drum->IsTuningOn());
    // Tuning is on with a pitch of 0, so whether it is on cannot be told from the pitch.
    EXPECT_EQ(0, m_drum->GetPitch());
}

TEST_F(AudioSettingsTest, MovingTheTrimStartShortensTheLengthAndClampsBothFades)
{
    m_drum->SetTrim(0, 30000, 500, 20000);
    Audio().ShowDrum(m_drum);
    // A real slider has already moved when the section hears of it, so the position is set before
    // the scroll is reported.
    Slider(A::kTrimStart).SetPos(kFrames - 10);

    Audio().OnHScroll(A::kTrimStart, kFrames - 10);

    EXPECT_EQ(kFrames - 10, m_drum->GetTrimStart());
    // Only 50000 - 49990 = 10 frames are left after the new start, so the length drops from 30000
    // to 10 and the fades of 500 and 20000 are cut to 10 as well.
    EXPECT_EQ(10, m_drum->GetTrimLength());
    EXPECT_EQ(10, m_drum->GetFadeInLength());
    EXPECT_EQ(10, m_drum->GetFadeOutLength());
    EXPECT_TRUE(m_document.IsModified());
    // The sliders must follow the clamped values, or they would still offer lengths that no longer
    // fit.
    EXPECT_EQ(10, Slider(A::kTrimLength).Behaviour().Maximum());
    EXPECT_EQ(10, Slider(A::kFadeIn).Behaviour().Maximum());
    EXPECT_EQ(10, Slider(A::kFadeOut).GetPos());

    // A shorter length pulls the fades in with it; a fade moves alone.
    Audio().OnHScroll(A::kTrimLength, 4);
    EXPECT_EQ(4, m_drum->GetFadeInLength());
    EXPECT_EQ(4, m_drum->GetFadeOutLength());
    Audio().OnHScroll(A::kFadeIn, 2);
    EXPECT_EQ(2, m_drum->GetFadeInLength());
    EXPECT_EQ(4, m_drum->GetFadeOutLength());
}

TEST_F(AudioSettingsTest, StretchSlidersKeepStartAndOutputInsideTheLength)
{
    Click(A::kStretchOn);
    Audio().OnHScroll(A::kStretchStart, 10);
    // Start 10 of 16 leaves room for 6 sixteenths out.
    EXPECT_EQ(6, m_drum->GetStretchOutputLength());
    EXPECT_EQ(6, Slider(A::kStretchOutput).Behaviour().Maximum());

    Audio().OnHScroll(A::kStretchLength, 8);
    EXPECT_EQ(8, m_drum->GetStretchLength());
    // A length of 8 allows a start of at most 7, so that one sixteenth is left to play: the start
    // goes from 10 to 7 and the output from 6 to 8 - 7 = 1.
    EXPECT_EQ(7, m_drum->GetStretchStart());
    EXPECT_EQ(1, m_drum->GetStretchOutputLength());
    EXPECT_EQ(7, Slider(A::kStretchStart).Behaviour().Maximum());
}

TEST_F(AudioSettingsTest, ValueFieldsShowMillisecondsAndBeats)
{
    // At 44100 frames a second the length reads 1000 milliseconds and the fade of 441 frames reads
    // 10.
    m_drum->SetTrim(0, 44100, 441, 0);
    Audio().ShowDrum(m_drum);
    CGraphicImage canvas = Painted();
    EXPECT_TRUE(SameAt(canvas, 240, 75, Field(63, "0")));
    EXPECT_TRUE(SameAt(canvas, 240, 102, Field(63, "1000")));
    // Shows that the comparison can fail: a field that reads 1000 must not pass for one that reads
    // 100.
    EXPECT_FALSE(SameAt(canvas, 240, 102, Field(63, "100")));
    EXPECT_TRUE(SameAt(canvas, 240, 129, Field(63, "10")));

    Click(A::kStretchOn);
    Audio().OnHScroll(A::kStretchLength, 6);
    Audio().OnHScroll(A::kStretchStart, 1);
    canvas = Painted();
    // Four sixteenths make a beat: the length of 6 reads 1.50, the start of 1 reads 0.25 and the
    // output, cut to 6 - 1 = 5, reads 1.25.
    EXPECT_TRUE(SameAt(canvas, 538, 75, Field(64, "1.50")));
    EXPECT_TRUE(SameAt(canvas, 538, 102, Field(64, "0.25")));
    EXPECT_TRUE(SameAt(canvas, 538, 129, Field(64, "1.25")));
    // Trim is off now, so its values are gone under the light veil.
    EXPECT_FALSE(SameAt(canvas, 240, 102, Field(63, "1000")));
}

TEST_F(AudioSettingsTest, TuningOptionsMakeThePitch)
{
    Click(A::kTuningOn);
    struct Case
    {
        int32_t direction, octaves, semitones, fine, pitch;
    };
    // The pitch is (octaves * 12 + semitones) * 24 + fine, negated when the direction is 1. For
    // the first case that is (24 + 3) * 24 + 5 = 653, for the last (48 + 11) * 24 + 23 = 1439.
    for (const Case& c :
         {Case{0, 2, 3, 5, 653}, Case{1, 1, 0, 12, -300}, Case{1, 0, 0, 0, 0}, Case{0, 4, 11, 23, 1439}})
    {
        Option(A::kTuningDirection).SetValue(c.direction, false);
        Option(A::kTuningOctaves).SetValue(c.octaves, false);
        Option(A::kTuningSemitones).SetValue(c.semitones, false);
        Option(A::kTuningFine).SetValue(c.fine, false);
        // Only the fine option is reported, yet the pitch must contain all four, so the section
        // has to read every tuning option whichever one changed.
        Audio().OnValueChanged(A::kTuningFine, c.fine);
        EXPECT_EQ(c.pitch, m_drum->GetPitch());
    }
}

TEST_F(AudioSettingsTest, ChoosingAnEffectBuildsItsControlsAndNoEffectRemovesThem)
{
    const int32_t delay = MenuPosition("CDelay");
    // Position 0 of the chooser means no effect, so a real effect has to be found after it.
    ASSERT_GT(delay, 0);
    EXPECT_EQ("(No effect)", TextOption(A::kEffectType + 1).ValueText(0));

    Option(A::kEffectType + 1).SetValue(delay, false);
    Audio().OnValueChanged(A::kEffectType + 1, delay);

    const CEffect* effect = m_drum->GetEffect(1);
    ASSERT_NE(nullptr, effect);
    // The chooser ids count the slots: kEffectType + 1 fills slot 1 and must leave slot 0 empty.
    EXPECT_EQ(nullptr, m_drum->GetEffect(0));
    EXPECT_TRUE(m_document.IsModified());
    // The delay uses four sliders, so the fifth place in the slot has an empty label and stays
    // hidden.
    const std::vector<std::string> sliders = {"Delay L", "Delay R", "Feedback", "Effect mix", ""};
    for (int32_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ(sliders[static_cast<std::size_t>(k)], Audio().GetSliderLabel(1, k)) << k;
        EXPECT_EQ(k < 4, Visible(A::kSliderBase + A::kSlotStride + k)) << k;
    }
    // The plain numbers below are control ids: 5200 to 5204 are the sliders of slot 1 and 5400 to
    // 5402 its choices, while 5100 is the first slider of slot 0.
    EXPECT_EQ(10, Slider(5200).Behaviour().Minimum());
    EXPECT_EQ(65436, Slider(5200).Behaviour().Maximum());
    // A page is a tenth of the range, rounded down: 65426 / 10 gives 6542.
    EXPECT_EQ((65436 - 10) / 10, Slider(5200).Behaviour().Page());
    EXPECT_EQ(effect->GetValue(0), Slider(5200).GetPos());
    EXPECT_EQ("Delay type", Audio().GetChoiceLabel(1, 0));
    EXPECT_EQ("Phase", Audio().GetChoiceLabel(1, 1));
    EXPECT_EQ("Feedback", Audio().GetChoiceLabel(1, 2));
    EXPECT_EQ("Crossed", TextOption(5400).ValueText(1));
    EXPECT_EQ("Phase-inverted", TextOption(5402).ValueText(1));
    EXPECT_FALSE(Visible(5100));

    // The slider and the choice write to the parameter they stand for.
    Audio().OnHScroll(5202, 100);
    EXPECT_EQ(100, m_drum->GetEffect(1)->GetValue(Audio().GetSliderParameter(1, 2)));
    EXPECT_EQ(2, Audio().GetSliderParameter(1, 2));
    Audio().OnValueChanged(5401, 1);
    EXPECT_EQ(1, m_drum->GetEffect(1)->GetValue(Audio().GetChoiceParameter(1, 1)));
    // A control's place in its slot is not always the parameter's number: slider 2 writes
    // parameter 2, but choice 1 writes parameter 5.
    EXPECT_EQ(5, Audio().GetChoiceParameter(1, 1));

    // Showing the drum again finds the effect's place in the chooser and its values.
    Audio().ShowDrum(m_drum);
    EXPECT_EQ(delay, Option(A::kEffectType + 1).GetValue());
    EXPECT_EQ(100, Slider(5202).GetPos());
    EXPECT_EQ(1, Option(5401).GetValue());

    // Going back to position 0 must take away the effect and also hide its controls and clear
    // their labels, or the slot would still show a delay that is gone.
    Option(A::kEffectType + 1).SetValue(0, false);
    Audio().OnValueChanged(A::kEffectType + 1, 0);
    EXPECT_EQ(nullptr, m_drum->GetEffect(1));
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_FALSE(Visible(5200 + k)) << k;
    for (int32_t k = 0; k < 3; ++k)
    {
        EXPECT_FALSE(Visible(5400 + k)) << k;
        EXPECT_EQ("", Audio().GetChoiceLabel(1, k));
    }
    EXPECT_EQ("", Audio().GetSliderLabel(1, 0));
}

TEST_F(AudioSettingsTest, TimeSnapMovesDelaySlidersInSixteenths)
{
    // The snap distance below depends on the tempo, so the test stops here if a new song no longer
    // starts at 120.
    ASSERT_EQ(120, Song().GetStartTempo());
    const int32_t delay = MenuPosition("CDelay");
    Audio().OnValueChanged(A::kEffectType, delay);
    EXPECT_EQ(1, Slider(5100).Behaviour().Snap());

    Click(A::kTimeSnap);

    // At 120 beats a minute a beat lasts half a second and a sixteenth an eighth of a second:
    // 44100 / 8 = 5512.5 frames, cut to 5512.
    EXPECT_EQ(5512, Slider(5100).Behaviour().Snap());
    EXPECT_EQ(5512, Slider(5101).Behaviour().Snap());
    // Only the parameters that are delay times snap.
    EXPECT_EQ(1, Slider(5102).Behaviour().Snap());
    // The time snap box clicked above belongs to slot 0; slot 1 has its own, kTimeSnap + 1.
    EXPECT_EQ(1, Slider(5200).Behaviour().Snap());
}

TEST_F(AudioSettingsTest, TestButtonsAndKeysPlayTheSampleAndTheProcessedSound)
{
    std::vector<CSampleBuffer> played;
    // The recorder takes the place of the sound output. It refers to the local vector, so nothing
    // may be played through it once the test body has ended.
    Audio().SetPreviewPlayer([&played](CSampleBuffer sample) { played.push_back(std::move(sample)); });
    m_drum->SetTrim(1000, 300, 0, 0);
    Audio().ShowDrum(m_drum);

    Audio().OnCommand(A::kTestUnprocessed);
    Audio().OnCommand(A::kTestProcessed);
    ASSERT_EQ(2u, played.size());
    EXPECT_EQ(kFrames, played[0].GetFrameCount());
    // The ramp gives frame 1000 the value 1000. The untouched sample has it at index 1000, the one
    // trimmed to start there has it at index 0.
    EXPECT_EQ(1000, played[0][1000].left);
    // The processed sound is the trimmed one, as the song plays it.
    EXPECT_EQ(300, played[1].GetFrameCount());
    EXPECT_EQ(1000, played[1][0].left);

    // F8 does the same as the button for the processed sound, which the 300 trimmed frames below
    // confirm.
    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F8, Qt::NoModifier, nullptr));
    ASSERT_EQ(3u, played.size());
    EXPECT_EQ(300, played[2].GetFrameCount());

    // On the song screen the keys do not reach this section.
    m_view->ShowSongScreen();
    m_view->PreTranslateKey(Qt::Key_F7, Qt::NoModifier, nullptr);
    EXPECT_EQ(3u, played.size());

    // A drum without a sample has nothing to play.
    m_view->ShowSoundsScreen();
    Audio().ShowDrum(Song().AddSound());
    Audio().OnCommand(A::kTestUnprocessed);
    EXPECT_EQ(3u, played.size());
}

TEST_F(AudioSettingsTest, BackButtonReturnsToTheSongScreen)
{
    // Without this the last check could pass although the button did nothing.
    ASSERT_FALSE(m_view->IsSongScreen());
    Audio().OnCommand(A::kBackToSong);
    EXPECT_TRUE(m_view->IsSongScreen());
}

TEST_F(AudioSettingsTest, ANewSongNeverLeavesTheOldSongsDrumShown)
{
    CSound* second = Song().AddSound();
    GiveSample(*second, "snare.wav");
    Audio().ShowDrum(second);

    m_document.OnNewDocument();
    m_view->OnInitialUpdate();

    // The pointer is only compared with the song's sounds and never followed, because it could
    // still point to a drum of the old song.
    CSound* shown = Audio().GetShownDrum();
    const auto& sounds = Song().GetSounds();
    const bool inSong =
        std::any_of(sounds.begin(), sounds.end(), [shown](const auto& s) { return s.get() == shown; });
    EXPECT_TRUE(shown == nullptr || inSong);
    // Whatever is shown, a slider moved now changes nothing outside the new song.
    Audio().OnHScroll(A::kAccent, 7);
    for (const auto& sound : sounds)
        EXPECT_TRUE(sound.get() == shown || sound->GetAccent() == CSound::kDefaultAccent);
}

TEST_F(AudioSettingsTest, ALargerWindowMovesNoControl)
{
    // The list includes effect controls that are hidden while no effect is chosen; their places
    // must stay fixed too.
    const std::vector<int32_t> ids = {
        A::kBackToSong, A::kTestProcessed, A::kSavePreset, A::kAccent, 5204, 5402};
    std::vector<QRect> before;
    for (int32_t id : ids)
        before.push_back(m_view->GetControl(id)->geometry());
    m_view->Layout(1100, 800);
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(before[i], m_view->GetControl(ids[i])->geometry()) << ids[i];
    EXPECT_EQ(QPoint(167 + 561, 39 + 466), m_view->GetControl(A::kBackToSong)->pos());
    // The section takes up all the extra size of the window: 1100 - 780 = 320 in width and 800 -
    // 538 = 262 in height.
    EXPECT_EQ(QRect(167, 39, 613 + 320, 486 + 262), Audio().GetRect());
}

class AudioPresetTest : public AudioSettingsTest
{
protected:
    AudioPresetTest()
    {
        // The functions read the members when they are called, so a test can set a path or a
        // choice right up to the command that uses it.
        Audio().SetPresetSeams([this]() { return m_savePath; },
                               [this]() -> std::optional<A::ApplyRequest>
                               {
                                   // An empty path stands for a cancelled dialog. The save
                                   // function hands over its empty path as it is.
                                   if (m_applyPath.empty())
                                       return std::nullopt;
                                   return A::ApplyRequest{m_applyPath, m_choices};
                               },
                               [this](const std::string& caption, const std::string& text)
                               { m_messages.push_back(caption + "|" + text); });
    }

    std::string Path(const std::string& name) const
    {
        return (m_folder.path() + "/" + name.c_str()).toStdString();
    }

    std::string m_savePath;
    std::string m_applyPath;
    CDrumPreset::Choices m_choices;
    // Each entry is the caption and the text joined by a bar, so one comparison checks both.
    std::vector<std::string> m_messages;
};

TEST_F(AudioPresetTest, SavedPresetAppliedToAnotherDrumTakesTheChosenGroups)
{
    Click(A::kStretchOn);
    Audio().OnHScroll(A::kStretchLength, 12);
    m_drum->SetAccent(100);
    m_drum->SetPan(30);
    Audio().OnValueChanged(A::kEffectType, MenuPosition("CDelay"));
    // The extension given here is not the one on disk: saving puts .brixPulse2Preset in its place,
    // and applying the same .bri name further down finds that file.
    m_savePath = Path("snare.bri");
    Audio().OnCommand(A::kSavePreset);
    ASSERT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_TRUE(std::filesystem::exists(Path("snare.brixPulse2Preset")));

    CSound* other = Song().AddSound();
    GiveSample(*other, "kick.wav");
    other->SetTrim(5, 100, 0, 0);
    other->SetTuning(24);
    other->SetVolume(77);
    Audio().ShowDrum(other);
    // Cleared after the second drum is prepared, so that the final check sees only the change made
    // by applying the preset.
    m_document.SetModifiedFlag(false);
    // These two groups are left out and the others keep their defaults, which take stretch,
    // accent, pan and effects from the preset.
    m_choices.soundFile = false;
    m_choices.envelopeAndTrim = false;
    m_applyPath = Path("snare.bri");
    Audio().OnCommand(A::kApplyPreset);

    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(other->IsStretchOn());
    EXPECT_EQ(12, other->GetStretchLength());
    // Stretch to fit switches trim and tuning off, and the screen follows.
    EXPECT_FALSE(other->IsTrimOn());
    EXPECT_FALSE(other->IsTuningOn());
    EXPECT_TRUE(Checked(A::kStretchOn));
    EXPECT_FALSE(Checked(A::kTrimOn));
    EXPECT_EQ(12, Slider(A::kStretchLength).GetPos());
    EXPECT_EQ(100, other->GetAccent());
    EXPECT_EQ(100, Slider(A::kAccent).GetPos());
    EXPECT_EQ(30, other->GetPan());
    EXPECT_EQ(77, other->GetVolume());
    ASSERT_NE(nullptr, other->GetEffect(0));
    EXPECT_EQ("Delay L", Audio().GetSliderLabel(0, 0));
    EXPECT_TRUE(m_document.IsModified());
}

TEST_F(AudioPresetTest, FailuresAreShownWithTheirCaptions)
{
    m_applyPath = Path("missing.brixPulse2Preset");
    Audio().OnCommand(A::kApplyPreset);
    // The folder does not exist, so the file cannot be created and the save has to fail.
    m_savePath = Path("no/such/folder/x.brixPulse2Preset");
    Audio().OnCommand(A::kSavePreset);

    ASSERT_EQ(2u, m_messages.size());
    EXPECT_EQ(std::string("Preset open error|") + CDrumPreset::kOpenErrorCheckFile, m_messages[0]);
    EXPECT_EQ(std::string("Preset save error|") + CDrumPreset::kSaveErrorMessage, m_messages[1]);
    // A failed apply must leave the drum shown and its sample in place.
    EXPECT_EQ(m_drum, Audio().GetShownDrum());
    EXPECT_TRUE(m_drum->HasSample());
}

TEST_F(AudioPresetTest, CancelledDialogsChangeNothing)
{
    // Set on the drum directly, which does not mark the document as modified, so the flag checked
    // below reflects only the two commands.
    m_drum->SetAccent(99);
    Audio().OnCommand(A::kApplyPreset);
    Audio().OnCommand(A::kSavePreset);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(99, m_drum->GetAccent());
    EXPECT_FALSE(m_document.IsModified());
    // The whole folder is searched, so a preset written under an unexpected name would be found as
    // well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.path().toStdString()))
        EXPECT_NE(".brixPulse2Preset", entry.path().extension().string()) << entry.path();
}
} // namespace
