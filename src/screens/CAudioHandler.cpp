/*
 * Runs the screen section that edits one drum: trim, stretch, tuning, reverse, accent, two effect
 * slots, presets and test playback. ShowDrum points m_drum at a drum and refreshes the controls.
 * User input arrives in OnHScroll, OnValueChanged or OnCommand, which write to the drum, refresh
 * the controls that depend on the new value and pass a label to SetModified. m_slots ties effect
 * sliders and choosers to parameters of the current effect, so it must be rebuilt when an effect
 * changes. Create has to run before ShowDrum, which looks controls up by id.
 */
#include "screens/CAudioHandler.h"

#include "effects/CEffectClassList.h"
#include "screens/CBrixPulseView.h"
#include "screens/CPresetDialogs.h"
#include "screens/CScreenSelection.h"
#include "screens/CValueText.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicTextOption.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
constexpr int32_t kAudioScreenWidth = 780;
constexpr int32_t kAudioScreenHeight = 491;
// The section shows the screen from this column on, so a section x is the screen x minus 167; the
// button sheets at screen x 8 start at -159.
constexpr int32_t kSectionLeft = 167;
// The sounds screen's button sheets sit at (8, 20) of the screen.
constexpr int32_t kAudioSheetX = 8 - kSectionLeft;
constexpr int32_t kAudioSheetY = 20;
constexpr int32_t kAudioSheetWidth = 770;
constexpr int32_t kAudioSheetHeight = 458;
constexpr int32_t kOptionHeight = 15;
constexpr int32_t kAudioSliderLength = 197;
constexpr int32_t kParameterLength = 180;
constexpr int32_t kParameterPitch = 17;
constexpr int32_t kSlotWidth = 298;
constexpr int32_t kAccentMaximum = 512;
constexpr int32_t kAccentPage = 64;
constexpr int32_t kStretchMaximum = 64;
constexpr int32_t kStretchPage = 8;
// Pitch is counted in steps of 1/24 semitone, and 12 * 24 = 288 steps make an octave. The two
// values must keep that ratio, or splitting a pitch and putting it together again would disagree.
constexpr int32_t kPitchPerOctave = 288;
constexpr int32_t kPitchPerSemitone = 24;
// One sixteenth note in frames is 44100 * 60 / 4 / tempo.
constexpr int32_t kSixteenthFramesTimesTempo = 661500;

constexpr GraphicColour kVeil = 0xDDE7EE;
constexpr GraphicColour kValueField = 0xF7F9FB;
constexpr GraphicColour kOffVeil = 0xEBF1F5;
constexpr GraphicColour kTextBlack = 0x000000;

// Indexed by the distance from kTrimStart, the order in which Paint lists its values too. Controls
// and painted numbers both take their rows from here, so they move together.
constexpr int32_t kTrimRows[] = {75, 102, 129, 156};
constexpr int32_t kStretchRows[] = {75, 102, 129};
// These lie one pixel below the tops of the controls, which Create places at 295 + 17 * k for
// sliders and 380 + 17 * k for choosers. A change of kParameterPitch must be carried over here by
// hand.
constexpr int32_t kSliderLabelRows[] = {296, 313, 330, 347, 364};
constexpr int32_t kChoiceLabelRows[] = {381, 398, 415};

// snprintf cuts the text at 31 characters. An argument that the format does not use is ignored, so
// a format with one number can leave b out.
std::string Format(const char* format, int32_t a, int32_t b = 0)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, a, b);
    return text;
}

} // namespace

CAudioHandler::CAudioHandler() : m_dialogs(std::make_unique<CPresetDialogs>())
{
    // -1 marks a place that shows no parameter; the input and tip methods turn back on a negative
    // index before they touch the effect.
    for (SlotPlaces& places : m_slots)
    {
        places.sliderParameter.fill(-1);
        places.choiceParameter.fill(-1);
    }
}

CAudioHandler::~CAudioHandler()
{
    // The selection holds a pointer to a member of this handler, so it must be cleared before that
    // member is destroyed. If another preview has been set in the meantime, it stays.
    if (GetView() != nullptr && Selection().GetPreview() == &m_testPlayback)
        Selection().SetPreview(nullptr);
}

void CAudioHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    Selection().SetPreview(&m_testPlayback);
    // The sounds screen's picture over white; this section shows its right part.
    m_background =
        CutBackground("DrumScreenBackground", kAudioScreenWidth, kAudioScreenHeight, kSectionLeft, 0);
    m_font = std::make_unique<CGraphicFont>("Verdana", 11);

    // Each sheet is laid over the background first, giving one picture of the section per button
    // state. These pictures are locals that end with Create, while the background lives on as a
    // member.
    const CGraphicImage normal = BlendOver(*m_background, "DrumScreenButtons", kAudioSheetX, kAudioSheetY,
                                           kAudioSheetWidth, kAudioSheetHeight);
    const CGraphicImage alt = BlendOver(*m_background, "DrumScreenButtonsAlt", kAudioSheetX, kAudioSheetY,
                                        kAudioSheetWidth, kAudioSheetHeight);
    const CGraphicImage over = BlendOver(*m_background, "DrumScreenButtonsOver", kAudioSheetX, kAudioSheetY,
                                         kAudioSheetWidth, kAudioSheetHeight);
    const CGraphicImage pressed = BlendOver(*m_background, "DrumScreenButtonsPressed", kAudioSheetX,
                                            kAudioSheetY, kAudioSheetWidth, kAudioSheetHeight);
    const CGraphicImage pressedAlt = BlendOver(*m_background, "DrumScreenButtonsPressedAlt", kAudioSheetX,
                                               kAudioSheetY, kAudioSheetWidth, kAudioSheetHeight);
    const CGraphicImage& back = *m_background;

    AddButton(kTestUnprocessed, 65, 20, 36, 12, normal, over, pressed);
    AddCheckbox(kReverse, 117, 20, 63, 12, alt, pressedAlt, pressed, normal);
    AddButton(kApplyPreset, 525, 20, 38, 12, normal, over, pressed);
    AddButton(kSavePreset, 567, 20, 38, 12, normal, over, pressed);
    AddCheckbox(kTrimOn, 21, 52, 112, 12, alt, pressedAlt, pressed, normal);
    AddCheckbox(kStretchOn, 319, 52, 103, 12, alt, pressedAlt, pressed, normal);
    // This range is only a placeholder: UpdateTrimSliders sets the real limits from the sample
    // once a drum with trim is shown.
    for (int32_t i = 0; i < 4; ++i)
        AddHScroll(kTrimStart + i, 41, kTrimRows[i], kAudioSliderLength, back)->SetRange(0, 1024, 1);
    for (int32_t id : {kStretchLength, kStretchStart, kStretchOutput})
    {
        // kStretchStart must directly follow kStretchLength for the subtraction to give row 1. The
        // row of kStretchOutput is written out, so its id may lie anywhere.
        const int32_t row = id == kStretchOutput ? 2 : id - kStretchLength;
        AddHScroll(id, 339, kStretchRows[row], kAudioSliderLength, back)->SetRange(0, 1024, 1);
    }
    AddCheckbox(kTuningOn, 21, 188, 57, 12, alt, pressedAlt, pressed, normal);
    CGraphicTextOption* direction = AddTextOption(kTuningDirection, 41, 211, 69, kOptionHeight, back);
    direction->AddString("Up");
    direction->AddString("Down");
    AddNumberOption(kTuningOctaves, 114, 211, 59, kOptionHeight, 0, 4, back);
    AddNumberOption(kTuningSemitones, 177, 211, 59, kOptionHeight, 0, 11, back);
    AddNumberOption(kTuningFine, 240, 211, 59, kOptionHeight, 0, 23, back);

    // The choosers list these classes in this order, and RebuildEffectControls and OnValueChanged
    // fetch the list again to turn entries into classes and back. The order must therefore not
    // change while the screen exists.
    const std::vector<const CEffectClassList::Record*> offered = CEffectClassList::GetOfferedClasses();
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        CGraphicTextOption* type =
            AddTextOption(kEffectType + slot, 41 + kSlotWidth * slot, 276, 141, kOptionHeight, back);
        // "No effect" takes entry 0, so the offered class at index i is entry i + 1. A temporary
        // effect is created below just to ask for its name.
        type->AddString(kNoEffect);
        for (const CEffectClassList::Record* record : offered)
            type->AddString(CEffectClassList::Create(*record)->GetName());
        AddCheckbox(kTimeSnap + slot, 229 + kSlotWidth * slot, 279, 74, 12, alt, pressedAlt, pressed, normal);
    }
    // An id is base + stride * slot + place, and OnHScroll and OnValueChanged take it apart again
    // by dividing by the stride. The stride must be no smaller than the number of places in a
    // slot, or ids of the two slots would overlap. The second slot sits 298 pixels to the right,
    // its sliders at x 421.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        for (int32_t k = 0; k < kSlidersPerSlot; ++k)
            AddHScroll(kSliderBase + kSlotStride * slot + k, 123 + kSlotWidth * slot,
                       295 + kParameterPitch * k, kParameterLength, back)
                ->SetRange(0, 1024, 1);
        for (int32_t k = 0; k < kChoicesPerSlot; ++k)
            AddTextOption(kChoiceBase + kSlotStride * slot + k, 123 + kSlotWidth * slot,
                          380 + kParameterPitch * k, kParameterLength, kOptionHeight, back)
                ->AddString(kChoicePlaceholder);
    }
    AddHScroll(kAccent, 37, 454, 112, back)->SetRange(0, kAccentMaximum, kAccentPage);
    AddButton(kTestProcessed, 569, 446, 36, 12, normal, over, pressed);
    AddButton(kBackToSong, 561, 466, 50, 12, normal, over, pressed);

    // Puts the controls into their state for no drum. This must stay last, because ShowDrum
    // reaches for controls that have to exist by then.
    ShowDrum(nullptr);
}

void CAudioHandler::SetPresetSeams(SaveChooser save, ApplyChooser apply, MessageSink message)
{
    m_dialogs->SetSeams(std::move(save), std::move(apply), std::move(message));
}

// The file name decides, not the frame count: a drum without a name counts as having no sample. A
// true result also means that m_drum is not null, which callers rely on when they dereference it.
bool CAudioHandler::HasSample() const
{
    return m_drum != nullptr && !m_drum->GetFileName().empty();
}

int32_t CAudioHandler::SampleFrames() const
{
    if (m_drum == nullptr)
        return 0;
    // The count is read under the drum's lock. A caller must not hold that lock already, since a
    // std::mutex cannot be locked twice by the same thread.
    std::lock_guard<std::mutex> lock(m_drum->GetLock());
    return m_drum->GetSample().GetFrameCount();
}

int32_t CAudioHandler::GetSliderParameter(int32_t slot, int32_t place) const
{
    // Slot and place are checked by at(), which throws std::out_of_range for a bad index, negative
    // ones included. The result is -1 for an unused place.
    return m_slots.at(static_cast<std::size_t>(slot)).sliderParameter.at(static_cast<std::size_t>(place));
}

int32_t CAudioHandler::GetChoiceParameter(int32_t slot, int32_t place) const
{
    return m_slots.at(static_cast<std::size_t>(slot)).choiceParameter.at(static_cast<std::size_t>(place));
}

const std::string& CAudioHandler::GetSliderLabel(int32_t slot, int32_t place) const
{
    return m_slots.at(static_cast<std::size_t>(slot)).sliderLabel.at(static_cast<std::size_t>(place));
}

const std::string& CAudioHandler::GetChoiceLabel(int32_t slot, int32_t place) const
{
    return m_slots.at(static_cast<std::size_t>(slot)).choiceLabel.at(static_cast<std::size_t>(place));
}

// Accepts null for an empty section, and the drum already shown to refresh its values after a
// change from elsewhere. The check boxes are set from the drum first; the sliders and options of a
// processing that is off keep their old values, as they are hidden.
void CAudioHandler::ShowDrum(CSound* drum)
{
    m_drum = drum;
    auto* accent = static_cast<CGraphicHScroll*>(GetControl(kAccent));
    accent->SetPos(drum != nullptr ? drum->GetAccent() : CSound::kDefaultAccent);
    accent->update();
    SetCheck(kTrimOn, drum != nullptr && drum->IsTrimOn());
    SetCheck(kTuningOn, drum != nullptr && drum->IsTuningOn());
    SetCheck(kStretchOn, drum != nullptr && drum->IsStretchOn());
    SetCheck(kReverse, drum != nullptr && drum->IsReversed());
    Invalidate(0, 0, -1, -1);
    UpdateControlVisibility();
    // The three update methods read m_drum without a null test of their own, so the test here has
    // to stay.
    if (drum != nullptr && drum->IsTrimOn())
        UpdateTrimSliders(0);
    if (drum != nullptr && drum->IsTuningOn())
        UpdateTuningOptions();
    if (drum != nullptr && drum->IsStretchOn())
        UpdateStretchSliders(0);
    // A negative slot rebuilds both. This follows UpdateControlVisibility, which hides effect
    // places but does not show them; showing the ones in use is left to the rebuild.
    RebuildEffectControls(-1);
}

void CAudioHandler::OnSongChanged()
{
    // The sound browser shows the new song's first drum through ShowDrum; should it not, the drum
    // shown here belonged to the old song and must not be touched any more.
    const CSong& song = GetSong();
    // Only addresses are compared, so m_drum is not dereferenced even if its drum is gone.
    for (int32_t i = 0; i < song.GetSoundCount(); ++i)
        if (song.GetSound(i) == m_drum)
            return;
    ShowDrum(nullptr);
}

void CAudioHandler::UpdateControlVisibility()
{
    // The drum is asked only behind s, which keeps the null case out. Trim, stretch and tuning
    // controls need both a sample and their own switch.
    const bool s = HasSample();
    for (int32_t id : {kTestUnprocessed, kTestProcessed, kReverse, kTrimOn, kStretchOn, kTuningOn, kAccent,
                       kEffectType, kEffectType + 1, kTimeSnap, kTimeSnap + 1})
        SetControlVisible(id, s);
    // Presets work on a drum without a sample too, so their buttons do not depend on s.
    SetControlVisible(kApplyPreset, true);
    SetControlVisible(kSavePreset, true);
    const bool trim = s && m_drum->IsTrimOn();
    const bool stretch = s && m_drum->IsStretchOn();
    const bool tuning = s && m_drum->IsTuningOn();
    // Relies on the ids from kTrimStart to kFadeOut being consecutive, with no other control
    // between them; the tuning loop below needs the same of its ids.
    for (int32_t id = kTrimStart; id <= kFadeOut; ++id)
        SetControlVisible(id, trim);
    for (int32_t id : {kStretchLength, kStretchStart, kStretchOutput})
        SetControlVisible(id, stretch);
    for (int32_t id = kTuningDirection; id <= kTuningFine; ++id)
        SetControlVisible(id, tuning);
    if (!s)
    {
        // Without a sample the effect places have nothing to edit either.
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            for (int32_t k = 0; k < kSlidersPerSlot; ++k)
                SetControlVisible(kSliderBase + kSlotStride * slot + k, false);
            for (int32_t k = 0; k < kChoicesPerSlot; ++k)
                SetControlVisible(kChoiceBase + kSlotStride * slot + k, false);
        }
    }
}

// except is the slider whose move led here; it keeps its range and position while the others
// follow. Callers pass 0 for none, so no slider handled here may have the id 0.
void CAudioHandler::SetSlider(int32_t id, int32_t except, int32_t minimum, int32_t maximum, int32_t page,
                              int32_t position) const
{
    if (id == except)
        return;
    auto* slider = static_cast<CGraphicHScroll*>(GetControl(id));
    slider->SetRange(minimum, maximum, page);
    slider->SetPos(position);
    slider->update();
}

void CAudioHandler::SetOption(int32_t id, int32_t value) const
{
    auto* option = static_cast<CGraphicOption*>(GetControl(id));
    option->SetValue(value, false);
    option->update();
}

// Sets each limit from the values it depends on: the start may go up to the sample's end, the
// length up to what remains after the start, and both fades up to the trim length. With 44100
// frames and a start of 40000, the length slider ends at 4100. m_drum must not be null.
void CAudioHandler::UpdateTrimSliders(int32_t except)
{
    const int32_t n = SampleFrames();
    const int32_t start = m_drum->GetTrimStart();
    const int32_t length = m_drum->GetTrimLength();
    // A start past the end (a sample replaced by a shorter one) must not give a reversed range.
    SetSlider(kTrimStart, except, 0, n, 1, start);
    SetSlider(kTrimLength, except, 0, std::max(0, n - start), 1, length);
    SetSlider(kFadeIn, except, 0, length, 1, m_drum->GetFadeInLength());
    SetSlider(kFadeOut, except, 0, length, 1, m_drum->GetFadeOutLength());
    // Covers the four painted numbers, from the first row at 75 to the end of the last at 156 + 15
    // = 171.
    Invalidate(240, 75, 63, 96);
}

// Lengths are in sixteenths. The start stays below the length, and the output fits between start
// and length: with length 16 and start 4, the start slider runs from 0 to 15 and the output slider
// from 1 to 12. The std::max calls keep each range from turning round when the drum's values do
// not fit together.
void CAudioHandler::UpdateStretchSliders(int32_t except)
{
    const int32_t length = m_drum->GetStretchLength();
    const int32_t start = m_drum->GetStretchStart();
    SetSlider(kStretchLength, except, 1, kStretchMaximum, kStretchPage, length);
    SetSlider(kStretchStart, except, 0, std::max(0, length - 1), kStretchPage, start);
    SetSlider(kStretchOutput, except, 1, std::max(1, length - start), kStretchPage,
              m_drum->GetStretchOutputLength());
    Invalidate(538, 75, 64, 69);
}

// Splits the pitch into a direction and three amounts that OnValueChanged adds up again. A pitch
// of -350 gives Down, 350 / 288 = 1 octave, 62 / 24 = 2 semitones and 350 % 24 = 14 fine steps.
// The absolute value is split, as the remainder of a negative number would be negative.
void CAudioHandler::UpdateTuningOptions()
{
    const int32_t pitch = m_drum->GetPitch();
    const int32_t a = std::abs(pitch);
    SetOption(kTuningDirection, pitch < 0 ? 1 : 0);
    SetOption(kTuningOctaves, a / kPitchPerOctave);
    SetOption(kTuningSemitones, (a % kPitchPerOctave) / kPitchPerSemitone);
    SetOption(kTuningFine, a % kPitchPerSemitone);
}

// Empties the slot's places, then deals the effect's parameters out in their own order, numeric
// ones to sliders and ones with choices to choosers. It fills m_slots as it goes, which is how a
// later move of a control finds its parameter and how Paint finds the labels.
void CAudioHandler::RebuildEffectControls(int32_t slot)
{
    if (slot < 0)
    {
        RebuildEffectControls(0);
        RebuildEffectControls(1);
        return;
    }
    SlotPlaces& places = m_slots[static_cast<std::size_t>(slot)];
    const int32_t sliderBase = kSliderBase + kSlotStride * slot;
    const int32_t choiceBase = kChoiceBase + kSlotStride * slot;
    // Clearing comes before the early returns below, so a slot that loses its effect, or has fewer
    // parameters than before, keeps no control or label of the old one.
    for (int32_t k = 0; k < kSlidersPerSlot; ++k)
    {
        SetControlVisible(sliderBase + k, false);
        places.sliderParameter[static_cast<std::size_t>(k)] = -1;
        places.sliderLabel[static_cast<std::size_t>(k)].clear();
    }
    for (int32_t k = 0; k < kChoicesPerSlot; ++k)
    {
        SetControlVisible(choiceBase + k, false);
        places.choiceParameter[static_cast<std::size_t>(k)] = -1;
        places.choiceLabel[static_cast<std::size_t>(k)].clear();
    }
    // Repaints the label column, from x 41 up to the sliders at 123 and from the first slider row
    // to the end of the last chooser at 429.
    Invalidate(kSlotWidth * slot + 41, 295, 82, 134);

    const CEffect* effect = m_drum != nullptr ? m_drum->GetEffect(slot) : nullptr;
    if (effect == nullptr)
    {
        SetOption(kEffectType + slot, 0);
        return;
    }
    // A class that can be read from a file but is not offered has no place in the chooser; its
    // parameters can still be edited.
    const std::vector<const CEffectClassList::Record*> offered = CEffectClassList::GetOfferedClasses();
    const CEffectClassList::Record* own = CEffectClassList::FindByEffect(*effect);
    const auto found = std::find(offered.begin(), offered.end(), own);
    // The third offered class has index 2 and is entry 3; a class that is not found shows as entry
    // 0.
    SetOption(kEffectType + slot,
              found == offered.end() ? 0 : static_cast<int32_t>(found - offered.begin()) + 1);
    // The chooser is set even without a sample, but the parameter controls stay hidden and
    // unassigned.
    if (!HasSample())
        return;

    const bool snapToTime = GetCheck(kTimeSnap + slot);
    const int32_t tempo = GetSong().GetStartTempo();
    int32_t sliders = 0;
    int32_t choices = 0;
    for (int index = 0; index < effect->GetParameterCount(); ++index)
    {
        int32_t minimum = 0;
        int32_t maximum = 0;
        effect->GetParameterRange(index, minimum, maximum);
        const std::string name = effect->GetParameterName(index);
        // A choice count of 0 marks a plain number, which gets a slider.
        if (effect->GetChoiceCount(index) == 0)
        {
            // Goes on instead of stopping, because a later parameter with choices may still find a
            // free chooser. Numbers beyond the last slider get no control.
            if (sliders == kSlidersPerSlot)
                continue;
            const int32_t id = sliderBase + sliders;
            SetSlider(id, 0, minimum, maximum, (maximum - minimum) / 10, effect->GetValue(index));
            auto* slider = static_cast<CGraphicHScroll*>(GetControl(id));
            // "elay" matches both "Delay" and "delay". The tempo test keeps the division below
            // from dividing by zero.
            const bool delay = snapToTime && name.find("elay") != std::string::npos && tempo > 0;
            // At tempo 120 the step is 661500 / 120 = 5512 frames, one sixteenth rounded down. The
            // step is set back to 1 otherwise, since the same slider may have served a snapped
            // delay before.
            slider->SetSnap(delay ? kSixteenthFramesTimesTempo / tempo : 1);
            SetControlVisible(id, true);
            places.sliderParameter[static_cast<std::size_t>(sliders)] = index;
            places.sliderLabel[static_cast<std::size_t>(sliders)] = name;
            ++sliders;
        }
        else
        {
            if (choices == kChoicesPerSlot)
                continue;
            const int32_t id = choiceBase + choices;
            auto* option = static_cast<CGraphicTextOption*>(GetControl(id));
            option->ClearStrings();
            // A table read from a file may claim more choices than it names; those show their number.
            for (int32_t choice = minimum; choice <= maximum; ++choice)
                option->AddString(choice >= 0 && choice < effect->GetChoiceCount(index)
                                      ? effect->GetChoiceName(index, choice)
                                      : std::to_string(choice));
            // The entries start at the minimum, so with a minimum of 1 the value 3 is entry 2.
            SetOption(id, effect->GetValue(index) - minimum);
            SetControlVisible(id, true);
            places.choiceParameter[static_cast<std::size_t>(choices)] = index;
            places.choiceLabel[static_cast<std::size_t>(choices)] = name;
            ++choices;
        }
    }
}

void CAudioHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
    if (!HasSample())
    {
        // The upper strip ends at x 474 and the large veil begins at y 32, which leaves the preset
        // buttons at x 525 and 567 clear, as they stay usable without a sample.
        canvas.FillRect(4, 20, 470, 32, kVeil);
        canvas.FillRect(4, 32, 601, 441, kVeil);
        return;
    }
    if (m_drum->IsTrimOn())
    {
        // The order must match kTrimRows. The arithmetic stays in whole numbers: 22050 frames give
        // 22050 * 10 / 441 = 500 ms, and fractions are dropped.
        const int32_t values[] = {m_drum->GetTrimStart(), m_drum->GetTrimLength(), m_drum->GetFadeInLength(),
                                  m_drum->GetFadeOutLength()};
        for (int32_t i = 0; i < 4; ++i)
        {
            canvas.FillRect(240, kTrimRows[i], 63, 15, kValueField);
            // Frames at 44.1 kHz shown as milliseconds.
            m_font->DrawText(canvas, 244, kTrimRows[i] + 1, Format("%i", values[i] * 10 / 441), kTextBlack);
        }
    }
    else
    {
        canvas.FillRect(47, 67, 256, 89, kOffVeil);
    }
    if (m_drum->IsStretchOn())
    {
        // Six sixteenths give 6 / 4 = 1 and (6 % 4) * 25 = 50, shown as 1.50. The format pads to
        // two digits, so a whole beat ends in .00.
        const int32_t values[] = {m_drum->GetStretchLength(), m_drum->GetStretchStart(),
                                  m_drum->GetStretchOutputLength()};
        for (int32_t i = 0; i < 3; ++i)
        {
            canvas.FillRect(538, kStretchRows[i], 64, 15, kValueField);
            // Sixteenths shown as beats with two decimals.
            m_font->DrawText(canvas, 542, kStretchRows[i] + 1,
                             Format("%i.%02i", values[i] / 4, (values[i] % 4) * 25), kTextBlack);
        }
    }
    else
    {
        canvas.FillRect(345, 67, 257, 60, kOffVeil);
    }
    if (!m_drum->IsTuningOn())
        canvas.FillRect(47, 203, 224, 6, kOffVeil);
    // Labels are drawn from m_slots, not from the effect, so they match the controls set up by the
    // last rebuild.
    for (int32_t slot = 0; slot < 2; ++slot)
    {
        const SlotPlaces& places = m_slots[static_cast<std::size_t>(slot)];
        const int32_t x = 45 + kSlotWidth * slot;
        for (int32_t k = 0; k < kSlidersPerSlot; ++k)
            if (!places.sliderLabel[static_cast<std::size_t>(k)].empty())
                m_font->DrawText(canvas, x, kSliderLabelRows[k],
                                 places.sliderLabel[static_cast<std::size_t>(k)], kTextBlack);
        for (int32_t k = 0; k < kChoicesPerSlot; ++k)
            if (!places.choiceLabel[static_cast<std::size_t>(k)].empty())
                m_font->DrawText(canvas, x, kChoiceLabelRows[k],
                                 places.choiceLabel[static_cast<std::size_t>(k)], kTextBlack);
    }
}

// Gives the first half of the label for SetModified. The four tuning controls share one name
// because together they set a single pitch; ids not listed are taken for parameters of an effect.
std::string CAudioHandler::EditName(int32_t id)
{
    switch (id)
    {
    case kTrimStart:
        return "Trim start";
    case kTrimLength:
        return "Trim length";
    case kFadeIn:
        return "Fade in";
    case kFadeOut:
        return "Fade out";
    case kStretchLength:
        return "Stretch length";
    case kStretchStart:
        return "Stretch start";
    case kStretchOutput:
        return "Stretch output";
    case kAccent:
        return "Accent";
    case kTuningDirection:
    case kTuningOctaves:
    case kTuningSemitones:
    case kTuningFine:
        return "Tuning";
    case kEffectType:
    case kEffectType + 1:
        return "Effect";
    default:
        return "Effect setting";
    }
}

// Each case writes the moved value together with the neighbours it limits, so the drum gets a
// consistent set in one call, and then refreshes the other sliders of the group. A return skips
// SetModified at the end; a break reaches it.
void CAudioHandler::OnHScroll(int32_t id, int32_t position)
{
    if (!HasSample())
        return;
    CSound& drum = *m_drum;
    const int32_t a = position;
    switch (id)
    {
    case kTrimStart:
    {
        // A later start leaves less to play, so the length shrinks to the rest and the fades to
        // the length. In a sample of 10000 frames with length 8000, a start of 4000 cuts the
        // length to 6000 and a fade out of 7000 to 6000.
        const int32_t length = std::min(drum.GetTrimLength(), SampleFrames() - a);
        drum.SetTrim(a, length, std::min(drum.GetFadeInLength(), length),
                     std::min(drum.GetFadeOutLength(), length));
        UpdateTrimSliders(id);
        break;
    }
    case kTrimLength:
        drum.SetTrim(drum.GetTrimStart(), a, std::min(a, drum.GetFadeInLength()),
                     std::min(a, drum.GetFadeOutLength()));
        UpdateTrimSliders(id);
        break;
    case kFadeIn:
        drum.SetTrim(drum.GetTrimStart(), drum.GetTrimLength(), a, drum.GetFadeOutLength());
        UpdateTrimSliders(id);
        break;
    case kFadeOut:
        drum.SetTrim(drum.GetTrimStart(), drum.GetTrimLength(), drum.GetFadeInLength(), a);
        UpdateTrimSliders(id);
        break;
    case kStretchLength:
    {
        // The start is limited first, to at least one sixteenth before the new end, so that a -
        // start cannot fall below 1. With start 4 and output 12, a length of 8 keeps the start and
        // cuts the output to 4.
        const int32_t start = std::min(drum.GetStretchStart(), a - 1);
        const int32_t output = drum.GetStretchOutputLength();
        drum.SetStretch(a, start, a < start + output ? a - start : output);
        UpdateStretchSliders(id);
        break;
    }
    case kStretchStart:
    {
        const int32_t length = drum.GetStretchLength();
        // The length stays fixed and the output gives way: with length 16 and output 12, moving
        // the start to 6 leaves 16 - 6 = 10.
        const int32_t output = drum.GetStretchOutputLength();
        drum.SetStretch(length, a, length < a + output ? length - a : output);
        UpdateStretchSliders(id);
        break;
    }
    case kStretchOutput:
        drum.SetStretch(drum.GetStretchLength(), drum.GetStretchStart(), a);
        UpdateStretchSliders(id);
        break;
    case kAccent:
        drum.SetAccent(a);
        break;
    default:
    {
        // An id below the base gives a negative slot or place, so the test must come before
        // m_slots is indexed.
        const int32_t slot = (id - kSliderBase) / kSlotStride;
        const int32_t place = (id - kSliderBase) % kSlotStride;
        if (id < kSliderBase || slot > 1 || place >= kSlidersPerSlot)
            return;
        const int32_t parameter =
            m_slots[static_cast<std::size_t>(slot)].sliderParameter[static_cast<std::size_t>(place)];
        if (parameter < 0 || drum.GetEffect(slot) == nullptr)
            return;
        // The value is set first and the effects are applied again after it, here and in
        // OnValueChanged alike.
        drum.SetEffectValue(slot, parameter, a);
        drum.ReapplyEffects();
        break;
    }
    }
    SetModified(EditName(id) + " on " + DrumLabelOf(drum));
}

// Values come from the drum rather than from the control, so a tip shows what is stored after the
// limits have been applied. An unknown id, or a place without a parameter, gives an empty text.
std::string CAudioHandler::GetControlTip(int32_t id) const
{
    if (!HasSample())
        return {};
    const CSound& drum = *m_drum;
    switch (id)
    {
    case kTrimStart:
        return CValueText::Milliseconds(drum.GetTrimStart());
    case kTrimLength:
        return CValueText::Milliseconds(drum.GetTrimLength());
    case kFadeIn:
        return CValueText::Milliseconds(drum.GetFadeInLength());
    case kFadeOut:
        return CValueText::Milliseconds(drum.GetFadeOutLength());
    case kStretchLength:
        return CValueText::Sixteenths(drum.GetStretchLength());
    case kStretchStart:
        return CValueText::Sixteenths(drum.GetStretchStart());
    case kStretchOutput:
        return CValueText::Sixteenths(drum.GetStretchOutputLength());
    case kTuningDirection:
    case kTuningOctaves:
    case kTuningSemitones:
    case kTuningFine:
        return CValueText::Tuning(drum.GetPitch());
    case kAccent:
        return CValueText::Level(drum.GetAccent());
    default:
        break;
    }
    // The quotient by the stride is the slot and the remainder the place; both must be in range
    // before the id counts as a slider or a chooser.
    const bool slider = id >= kSliderBase && (id - kSliderBase) % kSlotStride < kSlidersPerSlot &&
                        (id - kSliderBase) / kSlotStride < 2;
    const bool choice = id >= kChoiceBase && (id - kChoiceBase) % kSlotStride < kChoicesPerSlot &&
                        (id - kChoiceBase) / kSlotStride < 2;
    if (!slider && !choice)
        return {};
    const int32_t base = slider ? kSliderBase : kChoiceBase;
    const int32_t slot = (id - base) / kSlotStride;
    const auto place = static_cast<std::size_t>((id - base) % kSlotStride);
    const SlotPlaces& places = m_slots[static_cast<std::size_t>(slot)];
    const int32_t parameter = slider ? places.sliderParameter[place] : places.choiceParameter[place];
    const CEffect* effect = drum.GetEffect(slot);
    // The index dates from the last rebuild, so it is checked against the present effect before
    // use.
    if (parameter < 0 || effect == nullptr || parameter >= effect->GetParameterCount())
        return {};
    const int32_t value = effect->GetValue(parameter);
    // A value without a name shows its number, as the matching chooser entry does.
    if (choice)
        return value >= 0 && value < effect->GetChoiceCount(parameter)
                   ? effect->GetChoiceName(parameter, value)
                   : std::to_string(value);
    int32_t minimum = 0;
    int32_t maximum = 0;
    effect->GetParameterRange(parameter, minimum, maximum);
    return CValueText::EffectParameter(effect->GetName(), effect->GetParameterName(parameter), minimum,
                                       maximum, value);
}

void CAudioHandler::OnValueChanged(int32_t id, int32_t value)
{
    if (!HasSample())
        return;
    CSound& drum = *m_drum;
    if (id >= kTuningDirection && id <= kTuningFine)
    {
        // The pitch depends on all four options, so each is read whichever one changed. Down with
        // 1 semitone and 5 fine steps gives -(24 + 5) = -29. Down with the amounts at 0 is still
        // 0, which UpdateTuningOptions shows as Up.
        const auto read = [this](int32_t option)
        { return static_cast<CGraphicOption*>(GetControl(option))->GetValue(); };
        int32_t pitch = read(kTuningFine) + kPitchPerSemitone * read(kTuningSemitones) +
                        kPitchPerOctave * read(kTuningOctaves);
        if (read(kTuningDirection) == 1)
            pitch = -pitch;
        drum.SetTuning(pitch);
        Invalidate(0, 0, -1, -1);
    }
    else if (id == kEffectType || id == kEffectType + 1)
    {
        const int32_t slot = id - kEffectType;
        const std::vector<const CEffectClassList::Record*> offered = CEffectClassList::GetOfferedClasses();
        // Stays null for entry 0, "no effect", and for a number past the list; entry 3 takes
        // offered[2].
        const CEffectClassList::Record* record = nullptr;
        if (value > 0 && value <= static_cast<int32_t>(offered.size()))
            record = offered[static_cast<std::size_t>(value - 1)];
        drum.SetEffect(slot, record, nullptr);
        // The new class has its own parameters, so the slot's controls and indexes must be
        // assigned afresh.
        RebuildEffectControls(slot);
    }
    else
    {
        const int32_t slot = (id - kChoiceBase) / kSlotStride;
        const int32_t place = (id - kChoiceBase) % kSlotStride;
        if (id < kChoiceBase || slot > 1 || place >= kChoicesPerSlot)
            return;
        const int32_t parameter =
            m_slots[static_cast<std::size_t>(slot)].choiceParameter[static_cast<std::size_t>(place)];
        const CEffect* effect = drum.GetEffect(slot);
        if (parameter < 0 || effect == nullptr)
            return;
        // The option shows value - minimum, so the minimum comes back on the way in.
        int32_t minimum = 0;
        int32_t maximum = 0;
        effect->GetParameterRange(parameter, minimum, maximum);
        drum.SetEffectValue(slot, parameter, value + minimum);
        drum.ReapplyEffects();
    }
    SetModified(EditName(id) + " on " + DrumLabelOf(drum));
}

// The first switch holds the commands that must work without a sample; the others go on to the
// second. A check box must already hold its new state on arrival, since the on or off branch is
// chosen by GetCheck.
void CAudioHandler::OnCommand(int32_t id)
{
    switch (id)
    {
    case kTestUnprocessed:
        Preview(false);
        return;
    case kTestProcessed:
        Preview(true);
        return;
    case kApplyPreset:
        ApplyPreset();
        return;
    case kSavePreset:
        SavePreset();
        return;
    case kBackToSong:
        GetView()->ShowSongScreen();
        Selection().RowsChanged(this);
        return;
    default:
        break;
    }
    if (!HasSample())
        return;
    CSound& drum = *m_drum;
    switch (id)
    {
    case kTrimOn:
        if (GetCheck(kTrimOn))
        {
            // Trim and stretch exclude each other. The box is cleared before the nested call, so
            // that call takes the off branch, which clears the drum's stretch, reports it and
            // updates the controls. An off branch switches nothing else, so the nesting ends
            // there.
            if (GetCheck(kStretchOn))
            {
                SetCheck(kStretchOn, false);
                OnCommand(kStretchOn);
            }
            // Trim starts with the whole sample and no fades, so switching it on cuts nothing yet.
            drum.SetTrim(0, SampleFrames(), 0, 0);
            SetModified("Trim on " + DrumLabelOf(drum));
            UpdateTrimSliders(0);
        }
        else
        {
            drum.ClearTrim();
            SetModified("No trim on " + DrumLabelOf(drum));
        }
        UpdateControlVisibility();
        Invalidate(47, 67, 256, 106);
        break;
    case kStretchOn:
        if (GetCheck(kStretchOn))
        {
            // Stretch excludes tuning as well as trim, so both are switched off here, each through
            // its own command. Trim and tuning can be on together.
            if (GetCheck(kTrimOn))
            {
                SetCheck(kTrimOn, false);
                OnCommand(kTrimOn);
            }
            if (GetCheck(kTuningOn))
            {
                SetCheck(kTuningOn, false);
                OnCommand(kTuningOn);
            }
            drum.SetStretch(CSound::kDefaultStretchLength, CSound::kDefaultStretchStart,
                            CSound::kDefaultStretchOutputLength);
            SetModified("Stretch to fit on " + DrumLabelOf(drum));
            UpdateStretchSliders(0);
        }
        else
        {
            drum.ClearStretch();
            SetModified("No stretch to fit on " + DrumLabelOf(drum));
        }
        UpdateControlVisibility();
        Invalidate(345, 67, 257, 77);
        break;
    case kTuningOn:
        if (GetCheck(kTuningOn))
        {
            if (GetCheck(kStretchOn))
            {
                SetCheck(kStretchOn, false);
                OnCommand(kStretchOn);
            }
            // Pitch 0 switches tuning on without a shift, a different state from the ClearTuning
            // below: the first shows the options, the second hides them.
            drum.SetTuning(0);
            SetModified("Tuning on " + DrumLabelOf(drum));
            UpdateTuningOptions();
        }
        else
        {
            drum.ClearTuning();
            SetModified("No tuning on " + DrumLabelOf(drum));
        }
        UpdateControlVisibility();
        Invalidate(47, 203, 224, 6);
        break;
    case kReverse:
        // Flips the drum's own state and does not read the check box.
        drum.SetReversed(!drum.IsReversed());
        SetModified(std::string(drum.IsReversed() ? "Reverse" : "No reverse") + " on " + DrumLabelOf(drum));
        break;
    case kTimeSnap:
    case kTimeSnap + 1:
        // Snapping only changes the steps of the delay sliders and is not stored in the drum, so
        // there is no SetModified here.
        RebuildEffectControls(id - kTimeSnap);
        break;
    default:
        break;
    }
}

void CAudioHandler::Preview(bool processed)
{
    // F7 and F8 reach here even when the buttons are hidden.
    if (!HasSample() || !m_testPlayback.CanPlay())
        return;
    // Stays empty when the drum has no shared sample, and is then handed on empty.
    CSampleBuffer sample;
    if (processed)
    {
        sample = m_drum->GetProcessed(GetSong().GetStartTempo());
    }
    else if (const std::shared_ptr<const CSampleBuffer> shared = m_drum->GetSharedSample())
    {
        // The sample never changes once made, so it is copied without keeping the drum locked
        // against the renderer.
        sample = *shared;
    }
    m_testPlayback.PlayPreview(std::move(sample));
}

// Needs a drum but no sample. An empty path ends without a message, and only a CDrumPreset::Error
// becomes one; other exceptions pass on to the caller.
void CAudioHandler::SavePreset()
{
    if (m_drum == nullptr)
        return;
    std::string path = m_dialogs->ChooseSave(GetView());
    if (path.empty())
        return;
    try
    {
        CDrumPreset::Save(CDrumPreset::CompletePath(std::move(path)), *m_drum);
    }
    catch (const CDrumPreset::Error& error)
    {
        m_dialogs->ShowMessage(GetView(), CDrumPreset::kSaveErrorTitle, error.what());
    }
}

void CAudioHandler::ApplyPreset()
{
    if (m_drum == nullptr)
        return;
    std::optional<ApplyRequest> request = m_dialogs->ChooseApply(GetView());
    if (!request || request->path.empty())
        return;
    try
    {
        // Saving and applying both run the chosen path through CompletePath, so the same typed
        // name leads to the same file.
        CDrumPreset::ApplyFile(CDrumPreset::CompletePath(request->path), *m_drum, request->choices);
    }
    catch (const CDrumPreset::Error& error)
    {
        m_dialogs->ShowMessage(GetView(), CDrumPreset::kOpenErrorTitle, error.what());
    }
    // Groups applied before a failure stay applied, so the drum may have changed either way.
    SetModified("Preset applied to " + DrumLabelOf(*m_drum));
    // A preset can change several groups at once, so the whole section is read again from the same
    // drum.
    ShowDrum(m_drum);
    // The preset may have brought another sample, whose row the list must now mark.
    Selection().DrumSampleChanged(this);
}

void CAudioHandler::OnDrumChanged(CSound* drum)
{
    ShowDrum(drum);
}

void CAudioHandler::OnSongEdited(const CSongHistory::Change& change)
{
    (void)change;
    // The sound browser, told first, has shown the drum to see; this shows its values again, or
    // nothing if the drum shown is gone.
    const CSong& song = GetSong();
    for (int32_t i = 0; i < song.GetSoundCount(); ++i)
    {
        if (song.GetSound(i) == m_drum)
        {
            ShowDrum(m_drum);
            return;
        }
    }
    ShowDrum(nullptr);
}
