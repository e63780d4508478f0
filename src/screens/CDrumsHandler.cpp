#include "screens/CDrumsHandler.h"

#include "screens/CBrixPulseView.h"
#include "screens/CScreenSelection.h"
#include "screens/CValueText.h"
#include "song/CSong.h"
#include "song/SoloLists.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicHScroll.h"

#include <QGuiApplication>
#include <algorithm>

namespace
{
constexpr int32_t kSectionTop = 145;
constexpr int32_t kNameX = 8;
constexpr int32_t kNameWidth = 93;
constexpr int32_t kNameHeight = 15;
constexpr int32_t kTextX = 10;
constexpr int32_t kMuteX = 104;
constexpr int32_t kMuteOffset = 3;
constexpr int32_t kMuteSize = 12;
constexpr int32_t kLevelX = 120;
constexpr int32_t kPanX = 220;
constexpr int32_t kSliderLength = 96;
constexpr int32_t kSliderMaximum = 256;
constexpr int32_t kSliderPage = 64;
// Below the sixteenth row the artwork has no row; its plain line at this height serves them all.
constexpr int32_t kExtraSliderY = 303;
constexpr int32_t kStripY = 34;
constexpr int32_t kStripHeight = 17;
// A soloed drum's mark: a bar in the skin's accent orange at the right end of its name cell.
constexpr int32_t kSoloMarkWidth = 3;
constexpr int32_t kSoloMarkInset = 2;
constexpr GraphicColour kSoloColour = 0x1E61FF;

std::unique_ptr<CGraphicImage> Cut(const CGraphicImage& sheet, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto part = std::make_unique<CGraphicImage>(w, h);
    sheet.Blit(*part, 0, 0, x, y, w, h);
    return part;
}

// The factories cut a control's face at the control's own place in a section-sized sheet; a row
// past the artwork gets a sheet just tall enough, with the strip put where the row lies.
CGraphicImage PlaceStrip(const CGraphicImage& strip, int32_t top)
{
    CGraphicImage sheet(strip.Width(), top + strip.Height());
    strip.Blit(sheet, 0, top, 0, 0, strip.Width(), strip.Height());
    return sheet;
}

int32_t RowY(int32_t row)
{
    return CDrumsHandler::kRowTop + CDrumsHandler::kRowPitch * row;
}
} // namespace

CDrumsHandler::CDrumsHandler() = default;

CDrumsHandler::~CDrumsHandler() = default;

void CDrumsHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // Its artwork is the song screen's picture below the arranger, left of the pattern editor.
    m_background = CutBackground("SongScreenBackground", 780, 499, 0, kSectionTop);

    // The song screen's button sheets sit at (8, 7) of the song screen, 145 pixels above this section.
    const CGraphicImage normal = BlendOver(*m_background, "SongScreenButtons", 8, 7 - kSectionTop, 772, 479);
    const CGraphicImage alt = BlendOver(*m_background, "SongScreenButtonsAlt", 8, 7 - kSectionTop, 772, 479);
    const CGraphicImage over =
        BlendOver(*m_background, "SongScreenButtonsOver", 8, 7 - kSectionTop, 772, 472);
    const CGraphicImage pressed =
        BlendOver(*m_background, "SongScreenButtonsPressed", 8, 7 - kSectionTop, 772, 472);
    const CGraphicImage pressedAlt =
        BlendOver(*m_background, "SongScreenButtonsPressedAlt", 8, 7 - kSectionTop, 772, 472);
    // The hints at the bottom never change, so they become part of the background.
    normal.Blit(*m_background, 9, 323, 9, 323, 250, 18);

    m_nameNormal = Cut(normal, kNameX, kRowTop, kNameWidth, kNameHeight);
    m_nameOver = Cut(over, kNameX, kRowTop, kNameWidth, kNameHeight);
    m_namePressed = Cut(pressed, kNameX, kRowTop, kNameWidth, kNameHeight);
    m_stripAlt = Cut(alt, 0, kStripY, GetWidth(), kStripHeight);
    m_stripPressedAlt = Cut(pressedAlt, 0, kStripY, GetWidth(), kStripHeight);
    m_stripNormal = Cut(normal, 0, kStripY, GetWidth(), kStripHeight);
    m_stripPressed = Cut(pressed, 0, kStripY, GetWidth(), kStripHeight);
    m_font = std::make_unique<CGraphicFont>("Verdana", 11);

    for (int32_t row = 0; row < kNominalRows; ++row)
    {
        AddCheckbox(kMuteBase + row, kMuteX, RowY(row) + kMuteOffset, kMuteSize, kMuteSize, alt, pressedAlt,
                    pressed, normal);
        AddHScroll(kLevelBase + row, kLevelX, RowY(row), kSliderLength, *m_background)
            ->SetRange(0, kSliderMaximum, kSliderPage);
        AddHScroll(kPanBase + row, kPanX, RowY(row), kSliderLength, *m_background)
            ->SetRange(0, kSliderMaximum, kSliderPage);
    }
    m_rowsWithControls = kNominalRows;
    // The pattern editor is created after this section and refreshes the rows from its own first
    // row once it exists; until then the list starts at the top.
    ShowRows(0);
}

int32_t CDrumsHandler::GetRowCount() const noexcept
{
    return std::min(GetExtraHeight() / kRowPitch + kNominalRows, kMaxRows);
}

int32_t CDrumsHandler::GetDrumAtRow(int32_t row) const
{
    return GetSong().GetDrumAtDisplayPosition(m_firstRow + row);
}

int32_t CDrumsHandler::HitName(int32_t x, int32_t y) const
{
    if (x < kNameX || x >= kNameX + kNameWidth || y < kRowTop)
        return -1;
    // The two pixels between name cells belong to no row, so a drag cannot flicker between two.
    if ((y - kRowTop) % kRowPitch >= kNameHeight)
        return -1;
    const int32_t row = (y - kRowTop) / kRowPitch;
    if (row >= GetRowCount())
        return -1;
    const int32_t drum = GetDrumAtRow(row);
    return DrumExists(drum) ? drum : -1;
}

bool CDrumsHandler::IsSoloed(int32_t drum) const
{
    const std::vector<int32_t> solo = GetSong().GetSoloDrums();
    return std::find(solo.begin(), solo.end(), drum) != solo.end();
}

std::string CDrumsHandler::CellName(int32_t drum) const
{
    const std::string name = GetSong().GetSound(drum)->GetDisplayName();
    return name.empty() ? kUnsetName : name;
}

int32_t CDrumsHandler::NameRoom(int32_t drum) const
{
    // From the text's start to a pixel short of the cell's end, or of the solo mark.
    const int32_t end = kNameX + kNameWidth - 1 - (IsSoloed(drum) ? kSoloMarkInset + kSoloMarkWidth : 0);
    return end - kTextX;
}

std::string CDrumsHandler::GetTipAt(int32_t x, int32_t y) const
{
    const int32_t drum = HitName(x, y);
    if (drum < 0)
        return {};
    const std::string name = CellName(drum);
    return m_font->Elide(name, NameRoom(drum)) == name ? std::string() : name;
}

bool CDrumsHandler::DrumExists(int32_t drum) const
{
    // A display order read from a damaged file may name drums the song does not have.
    return drum >= 0 && drum < GetSong().GetSoundCount();
}

void CDrumsHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
    for (int32_t row = 0; row < GetRowCount(); ++row)
    {
        const int32_t drum = GetDrumAtRow(row);
        if (!DrumExists(drum))
            continue;
        const int32_t y = RowY(row);
        const CGraphicImage* face = m_nameNormal.get();
        if (drum == m_hoveredDrum)
            face = drum == m_pressedDrum ? m_namePressed.get() : m_nameOver.get();
        face->Blit(canvas, kNameX, y, 0, 0, kNameWidth, kNameHeight);
        CGraphicImage::ScopedClip clip(canvas, kNameX, y, kNameWidth, kNameHeight);
        m_font->DrawTextWithin(canvas, kTextX, y, NameRoom(drum), CellName(drum), 0x000000);
        if (IsSoloed(drum))
            canvas.FillRect(kNameX + kNameWidth - kSoloMarkInset - kSoloMarkWidth, y + kSoloMarkInset,
                            kSoloMarkWidth, kNameHeight - 2 * kSoloMarkInset, kSoloColour);
    }
}

void CDrumsHandler::OnHScroll(int32_t id, int32_t position)
{
    const bool level = id >= kLevelBase && id < kLevelBase + m_rowsWithControls;
    const bool pan = id >= kPanBase && id < kPanBase + m_rowsWithControls;
    if (!level && !pan)
        return;
    const int32_t drum = GetDrumAtRow(id - (level ? kLevelBase : kPanBase));
    if (!DrumExists(drum))
        return;
    CSound* sound = GetSong().GetSound(drum);
    if (level)
        sound->SetVolume(position);
    else
        sound->SetPan(position);
    SetModified((level ? "Level of " : "Pan of ") + DrumLabel(GetSong(), drum));
}

std::string CDrumsHandler::GetControlTip(int32_t id) const
{
    const bool level = id >= kLevelBase && id < kLevelBase + m_rowsWithControls;
    const bool pan = id >= kPanBase && id < kPanBase + m_rowsWithControls;
    if (!level && !pan)
        return {};
    const int32_t drum = GetDrumAtRow(id - (level ? kLevelBase : kPanBase));
    if (!DrumExists(drum))
        return {};
    const CSound* sound = GetSong().GetSound(drum);
    return level ? CValueText::Level(sound->GetVolume()) : CValueText::Pan(sound->GetPan());
}

void CDrumsHandler::OnCommand(int32_t id)
{
    if (id < kMuteBase || id >= kMuteBase + m_rowsWithControls)
        return;
    const int32_t drum = GetDrumAtRow(id - kMuteBase);
    if (!DrumExists(drum))
        return;
    CSong& song = GetSong();
    // The modifiers of the click that toggled the switch, which has just been handled.
    if ((QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0)
    {
        // Solo is how the song is listened to now, not part of it: it is not saved, not undone and
        // does not mark the song modified. The switch goes back to showing the mute setting.
        SetCheck(id, song.GetSound(drum)->IsMuted());
        song.SetSoloDrums(SoloLists::Toggled(song.GetSoloDrums(), drum));
        InvalidateNames();
        return;
    }
    song.GetSound(drum)->SetMuted(GetCheck(id));
    SetModified((GetCheck(id) ? "Mute on " : "No mute on ") + DrumLabel(song, drum));
}

void CDrumsHandler::OnLButtonDown(int32_t x, int32_t y)
{
    const int32_t drum = HitName(x, y);
    if (drum < 0)
        return;
    SetPressedDrum(drum);
    CaptureMouse();
    m_moved = false;
}

void CDrumsHandler::OnMouseMove(int32_t x, int32_t y)
{
    const int32_t drum = HitName(x, y);
    if (drum < 0)
    {
        SetHoveredDrum(-1);
        return;
    }
    if (m_pressedDrum >= 0 && drum != m_pressedDrum)
    {
        // The pressed drum keeps its identity while the two change places, so a drag carries it
        // along the list one row at a time, and the pattern grid rows follow.
        GetSong().SwapDisplayPositions(m_pressedDrum, drum);
        SetModified("Order of drums, " + DrumLabel(GetSong(), m_pressedDrum) + " moved");
        RefreshRows();
        Selection().RowsChanged(this);
        m_moved = true;
    }
    SetHoveredDrum(drum);
}

void CDrumsHandler::OnLButtonUp(int32_t x, int32_t y)
{
    (void)x, (void)y;
    ReleaseMouse();
    const int32_t clicked =
        m_pressedDrum >= 0 && m_pressedDrum == m_hoveredDrum && !m_moved ? m_pressedDrum : -1;
    SetPressedDrum(-1);
    if (clicked < 0)
        return;
    Selection().SetDrum(GetSong().GetSound(clicked));
    GetView()->ShowSoundsScreen();
}

void CDrumsHandler::OnMouseLeave()
{
    SetHoveredDrum(-1);
}

void CDrumsHandler::CancelCapture()
{
    if (!HasCapture())
        return;
    ReleaseMouse();
    SetPressedDrum(-1);
}

void CDrumsHandler::OnSongChanged()
{
    // Both are indices into the old song's kit.
    m_hoveredDrum = -1;
    m_pressedDrum = -1;
    // Solo indices of the old kit would silence drums of the new one.
    GetSong().SetSoloDrums({});
    // The pattern editor hears of the new song after this section and then starts its rows at the
    // top; its scroll position is still the old song's here.
    ShowRows(0);
}

void CDrumsHandler::OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight)
{
    (void)oldExtraWidth, (void)oldExtraHeight;
    const int32_t rows = GetRowCount();
    while (m_rowsWithControls < rows)
        AddRowControls(m_rowsWithControls++);
    while (m_rowsWithControls > rows)
        RemoveRowControls(--m_rowsWithControls);
    RefreshRows();
}

void CDrumsHandler::AddRowControls(int32_t row)
{
    const int32_t top = RowY(row);
    const int32_t muteTop = top + kMuteOffset;
    AddCheckbox(kMuteBase + row, kMuteX, muteTop, kMuteSize, kMuteSize, PlaceStrip(*m_stripAlt, muteTop),
                PlaceStrip(*m_stripPressedAlt, muteTop), PlaceStrip(*m_stripPressed, muteTop),
                PlaceStrip(*m_stripNormal, muteTop));
    CGraphicImage sliderStrip(GetWidth(), kStripHeight);
    m_background->Blit(sliderStrip, 0, 0, 0, kExtraSliderY, GetWidth(), kStripHeight);
    const CGraphicImage sliderSheet = PlaceStrip(sliderStrip, top);
    // A hidden section's new rows stay hidden until the section is shown again.
    const bool visible = !IsHidden();
    AddHScroll(kLevelBase + row, kLevelX, top, kSliderLength, sliderSheet, visible)
        ->SetRange(0, kSliderMaximum, kSliderPage);
    AddHScroll(kPanBase + row, kPanX, top, kSliderLength, sliderSheet, visible)
        ->SetRange(0, kSliderMaximum, kSliderPage);
}

void CDrumsHandler::RemoveRowControls(int32_t row)
{
    RemoveControl(kPanBase + row);
    RemoveControl(kLevelBase + row);
    RemoveControl(kMuteBase + row);
}

void CDrumsHandler::RefreshRows()
{
    // Until the pattern editor has shown its rows (it is created after this section) the list
    // starts at the top.
    ShowRows(GetView() != nullptr ? Selection().GetFirstRow() : 0);
}

void CDrumsHandler::OnRowsChanged()
{
    RefreshRows();
}

void CDrumsHandler::ShowRows(int32_t first)
{
    m_firstRow = first;
    const CSong& song = GetSong();
    for (int32_t row = 0; row < m_rowsWithControls; ++row)
    {
        const int32_t drum = GetDrumAtRow(row);
        const bool exists = DrumExists(drum);
        if (exists)
        {
            const CSound* sound = song.GetSound(drum);
            static_cast<CGraphicHScroll*>(GetControl(kLevelBase + row))->SetPos(sound->GetVolume());
            static_cast<CGraphicHScroll*>(GetControl(kPanBase + row))->SetPos(sound->GetPan());
            SetCheck(kMuteBase + row, sound->IsMuted());
        }
        SetControlVisible(kMuteBase + row, exists);
        SetControlVisible(kLevelBase + row, exists);
        SetControlVisible(kPanBase + row, exists);
    }
    InvalidateNames();
}

void CDrumsHandler::SetHoveredDrum(int32_t drum)
{
    if (drum == m_hoveredDrum)
        return;
    m_hoveredDrum = drum;
    InvalidateNames();
}

void CDrumsHandler::SetPressedDrum(int32_t drum)
{
    if (drum == m_pressedDrum)
        return;
    m_pressedDrum = drum;
    InvalidateNames();
}

void CDrumsHandler::InvalidateNames() const
{
    Invalidate(kNameX, kRowTop, kNameWidth,
               GetExtraHeight() / kRowPitch * kRowPitch + kNominalRows * kRowPitch);
}

void CDrumsHandler::OnSongEdited(const CSongHistory::Change& change)
{
    (void)change;
    // A drum the step took away may have been under the mouse; the pattern editor, told after
    // this section, brings the changed drum's row into view and refreshes the rows.
    m_hoveredDrum = -1;
    m_pressedDrum = -1;
    // A step that took a drum away takes its solo with it, or the rest would stay silent.
    CSong& song = GetSong();
    song.SetSoloDrums(SoloLists::Within(song.GetSoloDrums(), song.GetSoundCount()));
    RefreshRows();
}

void CDrumsHandler::OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across)
{
    (void)x, (void)y;
    // The list shows the pattern grid's rows, so it scrolls them as the grid does.
    if (!across)
        Selection().WheelRows(notches, this);
}
