#pragma once

#include "screens/CPresetDialogs.h"
#include "screens/CScreenSelection.h"
#include "screens/CSectionHandler.h"
#include "screens/CTestPlayback.h"
#include "sound/CDrumPreset.h"
#include "sound/CSampleBuffer.h"
#include "toolkit/CGraphicImage.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CGraphicFont;
class CSound;

// The audio settings of one drum, right of the sound browser on the sounds screen: reverse,
// envelope and trim, stretch to fit, tuning, the two effect slots with their parameters and the
// accent level, test playback of the drum and its presets. Every control reflects the drum last
// given to ShowDrum; each change goes straight to that drum and marks the song modified.
class CAudioHandler : public CSectionHandler
{
public:
    static constexpr int32_t kTestUnprocessed = 5001;
    static constexpr int32_t kTestProcessed = 5002;
    static constexpr int32_t kApplyPreset = 5003;
    static constexpr int32_t kSavePreset = 5004;
    static constexpr int32_t kBackToSong = 5005;
    static constexpr int32_t kTrimOn = 5010;
    static constexpr int32_t kStretchOn = 5011;
    static constexpr int32_t kTuningOn = 5012;
    static constexpr int32_t kReverse = 5013;
    static constexpr int32_t kTrimStart = 5020;
    static constexpr int32_t kTrimLength = 5021;
    static constexpr int32_t kFadeIn = 5022;
    static constexpr int32_t kFadeOut = 5023;
    static constexpr int32_t kStretchLength = 5030;
    static constexpr int32_t kStretchStart = 5031;
    static constexpr int32_t kStretchOutput = 5033;
    static constexpr int32_t kTuningDirection = 5040;
    static constexpr int32_t kTuningOctaves = 5041;
    static constexpr int32_t kTuningSemitones = 5042;
    static constexpr int32_t kTuningFine = 5043;
    static constexpr int32_t kAccent = 5050;
    static constexpr int32_t kEffectType = 5060;
    static constexpr int32_t kTimeSnap = 5062;
    static constexpr int32_t kSliderBase = 5100;
    static constexpr int32_t kChoiceBase = 5300;
    static constexpr int32_t kSlotStride = 100;
    static constexpr int32_t kSlidersPerSlot = 5;
    static constexpr int32_t kChoicesPerSlot = 3;
    static constexpr const char* kNoEffect = "(No effect)";
    static constexpr const char* kChoicePlaceholder = "(fx param)";

    using PreviewPlayer = CTestPlayback::Player;
    using PreviewStopper = CTestPlayback::Stopper;
    using PreviewQuery = CTestPlayback::Query;
    // The preset dialogs' answers, which tests give in place of a user.
    using SaveChooser = CPresetDialogs::SaveChooser;
    using ApplyRequest = CPresetDialogs::ApplyRequest;
    using ApplyChooser = CPresetDialogs::ApplyChooser;
    using MessageSink = CPresetDialogs::MessageSink;

    CAudioHandler();
    ~CAudioHandler() override;

    int32_t GetWidth() const override { return 613; }
    int32_t GetHeight() const override { return 486; }
    int32_t GetStretchColumn() const override { return 612; }
    int32_t GetStretchRow() const override { return 479; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;
    void OnHScroll(int32_t id, int32_t position) override;
    void OnValueChanged(int32_t id, int32_t value) override;
    void OnCommand(int32_t id) override;
    std::string GetControlTip(int32_t id) const override;
    void OnSongChanged() override;
    void OnSongEdited(const CSongHistory::Change& change) override;

    // Makes the drum (one of the song's, or null for none) the one the section shows and edits,
    // and puts every control in step with it. The selection's drum notice calls it when a drum is
    // selected and after a sample is loaded.
    void ShowDrum(CSound* drum);
    void OnDrumChanged(CSound* drum) override;
    CSound* GetShownDrum() const noexcept { return m_drum; }

    // What the section shows in an effect slot's parameter places: which parameter of the slot's
    // effect each of them stands for (-1 when unused) and its label.
    int32_t GetSliderParameter(int32_t slot, int32_t place) const;
    int32_t GetChoiceParameter(int32_t slot, int32_t place) const;
    const std::string& GetSliderLabel(int32_t slot, int32_t place) const;
    const std::string& GetChoiceLabel(int32_t slot, int32_t place) const;

    // The application supplies the test playback; until it does, the test buttons play nothing.
    // The section lends it to the selection, for the sound browser's test plays of files.
    void SetPreviewPlayer(PreviewPlayer player, PreviewStopper stop = {}, PreviewQuery playing = {})
    {
        m_testPlayback.Set(std::move(player), std::move(stop), std::move(playing));
    }
    // Tests replace the file dialogs and the message box, which would otherwise wait for a user.
    void SetPresetSeams(SaveChooser save, ApplyChooser apply, MessageSink message);

private:
    // What a change of the control says in an undo step's description.
    static std::string EditName(int32_t id);
    struct SlotPlaces
    {
        std::array<int32_t, kSlidersPerSlot> sliderParameter{};
        std::array<int32_t, kChoicesPerSlot> choiceParameter{};
        std::array<std::string, kSlidersPerSlot> sliderLabel;
        std::array<std::string, kChoicesPerSlot> choiceLabel;
    };

    bool HasSample() const;
    int32_t SampleFrames() const;
    void UpdateControlVisibility();
    void UpdateTrimSliders(int32_t except);
    void UpdateStretchSliders(int32_t except);
    void UpdateTuningOptions();
    // Slot -1 rebuilds both.
    void RebuildEffectControls(int32_t slot);
    void SetSlider(int32_t id, int32_t except, int32_t minimum, int32_t maximum, int32_t page,
                   int32_t position) const;
    void SetOption(int32_t id, int32_t value) const;
    void Preview(bool processed);
    void SavePreset();
    void ApplyPreset();

    std::unique_ptr<CGraphicImage> m_background;
    std::unique_ptr<CGraphicFont> m_font;
    // Not owned: one of the song's drums.
    CSound* m_drum = nullptr;
    std::array<SlotPlaces, 2> m_slots;
    CTestPlayback m_testPlayback;
    std::unique_ptr<CPresetDialogs> m_dialogs;
};
