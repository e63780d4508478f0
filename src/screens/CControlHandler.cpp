/*
 * Builds and runs a strip of transport, volume, file and history keys with a level meter. Create
 * makes the pictures and controls, and must run before song notices arrive, because those write to
 * the volume slider it makes. Commands enter through OnCommand and go on to the view or to the
 * callbacks in m_actions, while slider moves go straight to the song's master volume. Playback
 * notices only mark the meter for repainting; Paint then reads the level from the song itself.
 */
#include "screens/CControlHandler.h"

#include "screens/CBrixPulseView.h"
#include "screens/CValueText.h"
#include "song/CSong.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicHScroll.h"

namespace
{
constexpr int32_t kMeterX = 210;
constexpr int32_t kMeterY = 20;
constexpr int32_t kMeterWidth = 112;
constexpr int32_t kMeterHeight = 7;
// The last 14 columns of the meter are the clip light.
constexpr int32_t kClipLightOffset = 98;
constexpr int32_t kClipLightWidth = 14;
constexpr int32_t kFullScale = 32768;
// The test is "greater than", so 32767 is the lowest level that lights the clip light.
constexpr int32_t kClipLevel = 32766;
constexpr int32_t kButtonWidth = 64;
constexpr int32_t kButtonHeight = 23;
// Undo and Redo are narrow keys with a sign alone, in the gap between the meter and the file keys;
// both lie left of the stretch column, so they stay by the meter when the window grows.
constexpr int32_t kHistoryButtonLeft = 328;
constexpr int32_t kHistoryButtonWidth = 16;
// Undo covers 328 to 343 and Redo 348 to 363, which leaves four pixels before the file keys at
// 368.
constexpr int32_t kHistoryButtonStep = 20;

} // namespace

void CControlHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    m_background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    m_background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    m_background->Load("ControlBarBackground");

    const CGraphicImage normal = BlendOver(*m_background, "ControlBarButtons", 8, 8, 764, 23);
    const CGraphicImage over = BlendOver(*m_background, "ControlBarButtonsOver", 8, 8, 764, 23);
    const CGraphicImage pressed = BlendOver(*m_background, "ControlBarButtonsPressed", 8, 8, 764, 23);
    const CGraphicImage disabled = BlendOver(*m_background, "ControlBarButtonsDisabled", 8, 8, 764, 23);
    m_litMeter = std::make_unique<CGraphicImage>(kMeterWidth, kMeterHeight);
    // The lit meter is cut from the blended picture of the normal keys, so Paint can copy any part
    // of it without blending again.
    normal.Blit(*m_litMeter, 0, 0, kMeterX, kMeterY, kMeterWidth, kMeterHeight);

    const CGraphicImage stop = BlendOver(*m_background, "StopButton", 8, 8, kButtonWidth, kButtonHeight);
    const CGraphicImage stopOver =
        BlendOver(*m_background, "StopButtonOver", 8, 8, kButtonWidth, kButtonHeight);
    const CGraphicImage stopPressed =
        BlendOver(*m_background, "StopButtonPressed", 8, 8, kButtonWidth, kButtonHeight);

    AddButton(kPlay, 8, 8, kButtonWidth, kButtonHeight, normal, over, pressed);
    // Stop lies exactly on top of Play, so only one of the two may be visible at a time;
    // ShowTransport keeps it so.
    AddButton(kStop, 8, 8, kButtonWidth, kButtonHeight, stop, stopOver, stopPressed);
    m_volume = AddHScroll(kVolume, 84, 16, 112, *m_background);
    // Slider positions are master volume values as they stand, 0 to 256, with no conversion either
    // way.
    m_volume->SetRange(0, 256, 64);
    const int32_t fileButtons[] = {kNew, kOpen, kSave, kWrite, kHelp, kQuit};
    int32_t left = 368;
    for (const int32_t id : fileButtons)
    {
        AddButton(id, left, 8, kButtonWidth, kButtonHeight, normal, over, pressed);
        // The keys are 64 wide with gaps of 4: the first starts at 368, the sixth at 708 and ends
        // at 772, the right edge of the key pictures (8 + 764).
        left += 68;
    }
    left = kHistoryButtonLeft;
    for (const int32_t id : {kUndo, kRedo})
    {
        AddButton(id, left, 8, kHistoryButtonWidth, kButtonHeight, normal, over, pressed)
            ->SetDisabledLook(disabled, QPoint(left, 8));
        left += kHistoryButtonStep;
    }
    SetUndoState(m_canUndo, m_canRedo);
    SetControlVisible(kStop, false);
    UpdateVolumeSlider();
}

void CControlHandler::SetUndoState(bool canUndo, bool canRedo)
{
    // The flags are kept as well as applied, so a state reported before the keys exist is not
    // lost: Create applies it at its end.
    m_canUndo = canUndo;
    m_canRedo = canRedo;
    if (QWidget* undo = GetControl(kUndo))
        undo->setEnabled(canUndo);
    if (QWidget* redo = GetControl(kRedo))
        redo->setEnabled(canRedo);
}

void CControlHandler::Paint(CGraphicImage& canvas)
{
    // Drawing the background first wipes the columns lit by the last paint, so a falling level
    // needs no erasing of its own.
    PaintBackground(canvas, *m_background);
    int32_t level = 0;
    bool clipLit = false;
    if (GetView()->IsPlaying())
    {
        level = GetSong().GetLastReportedLevel();
        if (level > kClipLevel)
            m_clipHold = kClipHoldPaints;
        // The hold counts paints, not time, and the paint that sees the peak uses up the first. It
        // runs down only while playing.
        if (m_clipHold > 0)
        {
            --m_clipHold;
            clipLit = true;
        }
    }
    // Integer division rounds down: level 16384 lights 56 of the 112 columns, 32767 lights 111.
    const int32_t lit = level * kMeterWidth / kFullScale;
    if (lit > 0)
        m_litMeter->Blit(canvas, kMeterX, kMeterY, 0, 0, lit, kMeterHeight);
    // Drawn apart from the bar, so the light stays on during the hold even when the level has
    // dropped far below column 98.
    if (clipLit)
        m_litMeter->Blit(canvas, kMeterX + kClipLightOffset, kMeterY, kClipLightOffset, 0, kClipLightWidth,
                         kMeterHeight);
}

void CControlHandler::OnHScroll(int32_t id, int32_t position)
{
    if (id != kVolume)
        return;
    GetSong().SetMasterVolume(position);
    SetModified("Master volume");
}

void CControlHandler::Run(const std::function<void()>& action)
{
    // Calling an empty std::function throws, so a command whose callback was not set does nothing.
    if (action)
        action();
}

void CControlHandler::OnCommand(int32_t id)
{
    switch (id)
    {
    case kPlay:
        // A hold left over from the last run would otherwise light the clip light at the start of
        // this one.
        m_clipHold = 0;
        // A loop plays its pattern even where no bar holds it.
        if (GetSong().GetLengthInBars() != 0 || GetView()->GetLoopPattern() != nullptr)
            GetView()->StartPlayback();
        // Reads the playing state afresh, so Play stays visible when the start was refused or
        // failed.
        ShowTransport();
        break;
    case kStop:
        GetView()->StopPlayback();
        ShowTransport();
        break;
    case kNew:
    case kOpen:
    case kQuit:
        // Playback ends before the callback runs, and goes through the Stop command so that the
        // keys change too. Save and Write leave it running.
        if (GetView()->IsPlaying())
            OnCommand(kStop);
        Run(id == kNew ? m_actions.newSong : id == kOpen ? m_actions.openSong : m_actions.quit);
        break;
    case kSave:
        Run(m_actions.saveSongAs);
        break;
    case kWrite:
        Run(m_actions.writeSong);
        break;
    // The history is the view's own; a window may put something else in its place.
    case kUndo:
        if (m_actions.undo)
            Run(m_actions.undo);
        else
            GetView()->UndoStep();
        break;
    case kRedo:
        if (m_actions.redo)
            Run(m_actions.redo);
        else
            GetView()->RedoStep();
        break;
    case kHelp:
        GetView()->ShowHelp();
        break;
    default:
        break;
    }
}

void CControlHandler::InvalidateMeter() const
{
    Invalidate(kMeterX, kMeterY, kMeterWidth, kMeterHeight);
}

void CControlHandler::OnPlayPosition()
{
    InvalidateMeter();
}

void CControlHandler::OnPlayStopped()
{
    // With playback over, the next paint takes the level as 0 and shows the meter dark.
    InvalidateMeter();
    ShowTransport();
}

void CControlHandler::ShowTransport()
{
    // The song's playing flag decides, not the order in which commands and notices arrive: the
    // notice that a run has ended may come after the song was played again, and Play must never
    // be shown while Stop is what the song needs.
    const bool playing = GetView()->IsPlaying();
    SetControlVisible(kPlay, !playing);
    SetControlVisible(kStop, playing);
}

void CControlHandler::OnSongChanged()
{
    UpdateVolumeSlider();
    ShowTransport();
}

std::string CControlHandler::GetControlTip(int32_t id) const
{
    return id == kVolume ? CValueText::Level(GetSong().GetMasterVolume()) : std::string();
}

void CControlHandler::UpdateVolumeSlider()
{
    m_volume->SetPos(GetSong().GetMasterVolume());
}

void CControlHandler::OnPatternChanged(int32_t pattern)
{
    (void)pattern;
    GetView()->ShownPatternChanged();
}

void CControlHandler::OnSongEdited(const CSongHistory::Change& change)
{
    (void)change;
    // Any edit, including an undone one, may have changed the volume, so the slider is re-read
    // whatever the change was.
    UpdateVolumeSlider();
}
