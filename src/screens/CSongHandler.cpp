#include "screens/CSongHandler.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CScreenSelection.h"
#include "screens/CSetTempoDlg.h"
#include "screens/CValueText.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "song/SoloLists.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/ResourceCursor.h"

#include <QGuiApplication>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<CGraphicAlphaImage> LoadImage(const char* name, int32_t w, int32_t h)
{
    auto image = std::make_unique<CGraphicAlphaImage>(w, h);
    image->Fill(0, 0);
    image->Load(name);
    return image;
}

std::unique_ptr<CGraphicImage> CutHints(const CGraphicImage& sheet)
{
    auto strip = std::make_unique<CGraphicImage>(CSongHandler::kHintWidth, CSongHandler::kHintHeight);
    sheet.Blit(*strip, 0, 0, CSongHandler::kHintX, CSongHandler::kHintY, CSongHandler::kHintWidth,
               CSongHandler::kHintHeight);
    return strip;
}

// A hint drawn over the plain background of the strip; drawn width may be less than the image's.
std::unique_ptr<CGraphicImage> DrawnHints(const CGraphicImage& background, const char* name, int32_t w,
                                          int32_t drawn)
{
    auto strip = CutHints(background);
    CGraphicAlphaImage text(w, 19);
    text.Fill(0, 0);
    text.Load(name);
    text.Draw(*strip, 0, -1, 0, 0, drawn, 19);
    return strip;
}

// A soloed track's mark: a bar in the skin's accent orange in the gap between its level slider and
// the timeline.
constexpr int32_t kSoloMarkX = 122;
constexpr int32_t kSoloMarkWidth = 4;
// A pattern's name keeps this far from each side of its cell.
constexpr int32_t kNameMargin = 2;

int32_t Mod(int32_t a, int32_t b)
{
    const int32_t r = a % b;
    return r < 0 ? r + b : r;
}
} // namespace

CSongHandler::CSongHandler() = default;

CSongHandler::~CSongHandler() = default;

void CSongHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // Its artwork is the top of the song screen's picture.
    m_background = CutBackground("SongScreenBackground", 780, 499, 0, 0);
    m_gridLine = LoadImage("SongGridLine", 1, 65);
    m_markerLine = LoadImage("SongMarkerLine", 3, 66);
    m_left = LoadImage("SongL", 5, 6);
    m_right = LoadImage("SongR", 6, 6);
    m_blank = LoadImage("SongBlank", 49, 15);
    m_pattern = LoadImage("SongPattern", 49, 15);
    m_misfit = LoadImage("SongPatternMisfit", 49, 15);
    m_repeatGrey = LoadImage("RepeatGrey", 48, 6);
    m_repeatColour = LoadImage("RepeatColour", 48, 6);
    m_tempoSign = LoadImage("TempoSign", 3, 6);

    const CGraphicImage normal = BlendOver(*m_background, "SongScreenButtons", 8, 7, 772, 479);
    const CGraphicImage alt = BlendOver(*m_background, "SongScreenButtonsAlt", 8, 7, 772, 479);
    const CGraphicImage over = BlendOver(*m_background, "SongScreenButtonsOver", 8, 7, 772, 472);
    const CGraphicImage pressed = BlendOver(*m_background, "SongScreenButtonsPressed", 8, 7, 772, 472);
    const CGraphicImage pressedAlt = BlendOver(*m_background, "SongScreenButtonsPressedAlt", 8, 7, 772, 472);
    m_hints[HintStrip::Markers] = CutHints(normal);
    m_hints[HintStrip::Pattern] = CutHints(alt);
    m_hints[HintStrip::Envelope] = CutHints(over);
    m_hints[HintStrip::InsertBar] = DrawnHints(*m_background, "Control8", 350, 350);
    m_hints[HintStrip::DeleteBar] = DrawnHints(*m_background, "Control7", 350, 350);
    m_hints[HintStrip::SelectArea] = DrawnHints(*m_background, "Control9", 187, 187);
    m_hints[HintStrip::Paste] = DrawnHints(*m_background, "Control10", 480, 480);
    m_hints[HintStrip::RepeatStart] = DrawnHints(*m_background, "Control4", 92, 92);
    m_hints[HintStrip::RepeatCountSet] = DrawnHints(*m_background, "Control6", 407, 407);
    m_hints[HintStrip::RepeatCount] = DrawnHints(*m_background, "Control5", 105, 105);
    m_hints[HintStrip::Tempo] = DrawnHints(*m_background, "Control11", 310, 310);
    m_hints[HintStrip::TempoSetOnly] = DrawnHints(*m_background, "Control11", 310, 200);

    m_nameFont = std::make_unique<CGraphicFont>("Verdana", 11);
    m_smallFont = std::make_unique<CGraphicFont>("Verdana", 8, true);
    // The multiplication sign of the repeat counts, where the font that stands in for Verdana has it.
    m_countFont = std::make_unique<CGraphicFont>("Verdana", 8, true, false, true);
    m_timesSign = m_countFont->HasCharacter(U'\u00D7') ? "\u00D7" : "x";

    AddButton(kSelect, 544, 7, 48, 12, normal, over, pressed);
    AddButton(kPaste, 596, 7, 42, 12, normal, over, pressed);
    AddButton(kInsert, 646, 7, 61, 12, normal, over, pressed);
    AddButton(kDelete, 711, 7, 61, 12, normal, over, pressed);
    for (int32_t k = 0; k < kVisibleTracks; ++k)
    {
        CGraphicHScroll* level = AddHScroll(kFirstLevel + k, 8, kRowsY + kRowPitch * k, 112, *m_background);
        level->SetRange(0, kUnity, 64);
        level->SetCtrlClickCommand(true);
    }
    AddCheckbox(kEnvelope, 8, 109, 104, 12, alt, pressedAlt, pressed, normal);
    AddCheckbox(kLoop, 8, 125, 42, 12, alt, pressedAlt, pressed, normal);
    m_hScroll = AddHScroll(kHScroll, kTimelineX, 107, kTimelineWidth, *m_background);
    m_vScroll = AddVScroll(kVScroll, 757, kRowsY, kTrackBandHeight, *m_background);
    m_hScroll->SetLineStep(kBarWidth);
    m_hScroll->SetWheelScrollsView(true);

    for (int32_t id : {kAddCursor, kRemoveCursor, kNotAllowedCursor, kMarkerCursor, kAddPointCursor,
                       kMovePointCursor, kInsertCursor})
        m_cursors[id] = CursorFromResource(std::to_string(id));

    UpdateTrackSliders();
}

int32_t CSongHandler::ScrollX() const
{
    return m_hScroll != nullptr ? m_hScroll->GetPos() : 0;
}

int32_t CSongHandler::FirstTrack() const
{
    return m_vScroll != nullptr ? m_vScroll->GetPos() : 0;
}

int32_t CSongHandler::Length() const
{
    return GetSong().GetLengthInBars();
}

bool CSongHandler::Ctrl() const
{
    const Qt::KeyboardModifiers held =
        m_modifiers ? m_modifiers() : QGuiApplication::queryKeyboardModifiers();
    return (held & Qt::ControlModifier) != 0;
}

bool CSongHandler::IsSoloed(int32_t track) const
{
    const std::vector<int32_t> solo = GetSong().GetSoloTracks();
    return std::find(solo.begin(), solo.end(), track) != solo.end();
}

void CSongHandler::ToggleSolo(int32_t track)
{
    if (!TrackExists(track))
        return;
    // Solo is how the song is listened to now, not part of it: it is not saved, not undone and
    // does not mark the song modified.
    CSong& song = GetSong();
    song.SetSoloTracks(SoloLists::Toggled(song.GetSoloTracks(), track));
    InvalidateSoloMarks();
}

void CSongHandler::InvalidateSoloMarks() const
{
    Invalidate(kSoloMarkX, kRowsY, kSoloMarkWidth, kRowPitch * (kVisibleTracks - 1) + kRowHeight);
}

bool CSongHandler::InTracks(int32_t x, int32_t y) const
{
    return x >= kTimelineX && x < kTimelineX + kTimelineWidth + GetExtraWidth() && y > 30 && y <= 96;
}

bool CSongHandler::NearBarLine(int32_t x) const
{
    const int32_t offset = Mod(ScrollX() + x - kTimelineX, kBarWidth);
    return offset < 3 || offset > 46;
}

int32_t CSongHandler::Boundary(int32_t x) const
{
    return (ScrollX() + x - 104) / kBarWidth;
}

int32_t CSongHandler::BarAt(int32_t x) const
{
    return (ScrollX() + x - kTimelineX) / kBarWidth;
}

int32_t CSongHandler::TrackAt(int32_t y) const
{
    return FirstTrack() + (y - kRowsY) / kRowPitch;
}

bool CSongHandler::TrackExists(int32_t track) const
{
    return track >= 0 && track < GetSong().GetTrackCount();
}

CSongHandler::RepeatHit CSongHandler::FindRepeatMark(int32_t x, int32_t y) const
{
    RepeatHit hit;
    if (y <= 22 || y >= 29)
        return hit;
    const int32_t e = ScrollX() + x - kTimelineX;
    if (e < 0 || e / kBarWidth >= Length())
        return hit;
    const int32_t offset = e % kBarWidth;
    if (offset > 0 && offset < 19)
    {
        hit.bar = e / kBarWidth;
        hit.level = (offset - 1) / 6;
    }
    else if (offset > 24)
    {
        hit.bar = e / kBarWidth;
        hit.level = (48 - offset) / 8;
        hit.count = true;
    }
    return hit;
}

int32_t CSongHandler::TempoRowBar(int32_t x, int32_t y) const
{
    if (y <= 98 || y >= 105)
        return -1;
    const int32_t e = ScrollX() + x - kTimelineX;
    if (e < 0)
        return -1;
    const int32_t bar = e / kBarWidth;
    return bar < Length() ? bar : -1;
}

bool CSongHandler::FindEnvelope(int32_t x, int32_t y, EnvelopeHit& hit) const
{
    if (!GetCheck(kEnvelope) || y < kRowsY)
        return false;
    const int32_t rowOffset = (y - kRowsY) % kRowPitch;
    const int32_t track = TrackAt(y);
    if (rowOffset >= kRowHeight || !TrackExists(track))
        return false;
    const int32_t e = ScrollX() + x - kTimelineX;
    if (e < 0 || e / kBarWidth > Length())
        return false;
    CTrack* owner = GetSong().GetTrack(track);
    CSynchLock lock(owner->GetLock());
    const CVariableParameter& envelope = owner->GetEnvelope();
    const int32_t bar = e / kBarWidth;
    const int32_t position = (e % kBarWidth) * kUnity / kBarWidth;
    const int32_t value = envelope.GetValue(bar, position);
    if (std::abs(kEnvelopeHeight - rowOffset - value * kEnvelopeHeight / kUnity) >= 3)
        return false;
    hit.track = owner;
    hit.bar = bar;
    hit.position = position;
    hit.value = value;
    hit.nearPoint = -1;
    int32_t best = std::numeric_limits<int32_t>::max();
    for (int32_t index : {envelope.FindPoint(bar, position), envelope.FindNextPoint(bar, position)})
    {
        if (index < 0)
            continue;
        const int32_t distance = std::abs((envelope.GetPointBar(index) - bar) * kUnity +
                                          envelope.GetPointPosition(index) - position);
        if (distance < best)
        {
            best = distance;
            if (distance <= kNearPoint)
                hit.nearPoint = index;
        }
    }
    return true;
}

// Hovering and painting read the records without GetCoda and GetTempoChange, which would make
// records for every bar up to the one merely looked at.
const CCoda* CSongHandler::FindCoda(int32_t bar) const
{
    const auto& codas = GetSong().GetCodas();
    return bar >= 0 && bar < static_cast<int32_t>(codas.size()) ? codas[static_cast<size_t>(bar)].get()
                                                                : nullptr;
}

const CTempoChange* CSongHandler::FindTempoChange(int32_t bar) const
{
    const auto& changes = GetSong().GetTempoChanges();
    return bar >= 0 && bar < static_cast<int32_t>(changes.size()) ? changes[static_cast<size_t>(bar)].get()
                                                                  : nullptr;
}

bool CSongHandler::HasRepeatMarks(int32_t bar) const
{
    const CCoda* coda = FindCoda(bar);
    return coda != nullptr && !coda->IsEmpty();
}

bool CSongHandler::HasTempoChange(int32_t bar) const
{
    const CTempoChange* change = FindTempoChange(bar);
    return change != nullptr && change->HasChange();
}

void CSongHandler::OnPatternsEdited()
{
    Invalidate(126, 23, 631 + GetExtraWidth(), 82);
    UpdateScrollRanges();
}

void CSongHandler::InvalidateTimeline() const
{
    Invalidate(kAreaX, kAreaY, kAreaWidth + GetExtraWidth(), kAreaHeight);
}

void CSongHandler::UpdateScrollRanges()
{
    if (m_hScroll == nullptr || m_vScroll == nullptr)
        return;
    const int32_t ew = GetExtraWidth();
    const int32_t length = kTimelineWidth + ew;
    m_hScroll->SetLength(length, GetStretchColumn() - kTimelineX);
    // One empty bar column beyond the song's end can always be shown.
    m_hScroll->SetRange(0, kBarWidth * Length() - ew - 578, length);
    m_vScroll->SetRange(0, GetSong().GetTrackCount() - kVisibleTracks, kVisibleTracks);
}

void CSongHandler::UpdateTrackSliders()
{
    if (GetView() == nullptr)
        return;
    const CSong& song = GetSong();
    for (int32_t k = 0; k < kVisibleTracks; ++k)
    {
        const int32_t track = FirstTrack() + k;
        const bool exists = track < song.GetTrackCount();
        if (exists)
        {
            auto* slider = static_cast<CGraphicHScroll*>(GetControl(kFirstLevel + k));
            slider->SetPos(song.GetTrack(track)->GetVolume());
        }
        SetControlVisible(kFirstLevel + k, exists);
    }
    // The marks belong to the rows' tracks, which may have moved.
    InvalidateSoloMarks();
}

void CSongHandler::SetHint(HintStrip strip)
{
    if (strip == m_hint)
        return;
    m_hint = strip;
    Invalidate(kHintX, kHintY, kHintWidth, kHintHeight);
}

void CSongHandler::SetCursor(int32_t resource)
{
    m_cursor = resource;
    const auto found = m_cursors.find(resource);
    if (found != m_cursors.end())
        GetView()->setCursor(found->second);
    else
        GetView()->setCursor(Qt::ArrowCursor);
}

void CSongHandler::SetRepeatHover(int32_t bar, int32_t part)
{
    if (bar == m_repeatHoverBar && (bar < 0 || part == m_repeatHoverPart))
        return;
    m_repeatHoverBar = bar;
    m_repeatHoverPart = bar < 0 ? 0 : part;
    InvalidateTimeline();
}

void CSongHandler::SetTempoHover(int32_t bar)
{
    if (bar == m_tempoHoverBar)
        return;
    m_tempoHoverBar = bar;
    InvalidateTimeline();
}

void CSongHandler::SetArea(const Area& area)
{
    if (area.barA == m_area.barA && area.trackA == m_area.trackA && area.barB == m_area.barB &&
        area.trackB == m_area.trackB)
        return;
    m_area = area;
    InvalidateTimeline();
}

void CSongHandler::EnterMode(Mode mode)
{
    m_mode = mode;
    // The hovers belong to the resting mode; a release in another mode must not act on them.
    SetRepeatHover(-1, 0);
    SetTempoHover(-1);
    CaptureMouse();
    RefreshHover();
}

void CSongHandler::EndMode()
{
    const Mode ended = m_mode;
    m_mode = Mode::Editing;
    ReleaseMouse();
    // The mode took the mouse from the button that started it, which still shows the pointer on
    // it; it goes dark with the mode.
    switch (ended)
    {
    case Mode::InsertBar:
        RestControl(kInsert);
        break;
    case Mode::DeleteBar:
        RestControl(kDelete);
        break;
    case Mode::SelectArea:
        RestControl(kSelect);
        break;
    case Mode::Paste:
        RestControl(kPaste);
        break;
    case Mode::Editing:
    case Mode::DraggingPoint:
        break;
    }
}

void CSongHandler::StoreSelection(int32_t left, int32_t right)
{
    m_leftMarker = left;
    m_rightMarker = right;
    CSong& song = GetSong();
    {
        // Moving one marker past the other passes through a start equal to the end, which is an
        // empty selection; playback must only ever see the selection before or after the move.
        CSynchLock lock(song.GetLock());
        song.SetSelectionStartBar(left);
        song.SetSelectionEndBar(right);
    }
    InvalidateTimeline();
    SetModified("Selection, bars " + std::to_string(left + 1) + " to " + std::to_string(right));
}

void CSongHandler::FollowSongEnd(int32_t oldLength)
{
    const int32_t length = Length();
    if (length > oldLength && m_rightMarker >= oldLength && m_rightMarker < length)
        StoreSelection(m_leftMarker, length);
}

std::string CSongHandler::OutsideSelectionText(int32_t left, int32_t right, int32_t first, int32_t last)
{
    const auto bars = [](int32_t from, int32_t to)
    {
        return from == to ? "bar " + std::to_string(from + 1)
                          : "bars " + std::to_string(from + 1) + " to " + std::to_string(to + 1);
    };
    std::string outside;
    int32_t count = 0;
    if (first < left)
    {
        outside = bars(first, std::min(last, left - 1));
        count += std::min(last, left - 1) - first + 1;
    }
    if (last >= right)
    {
        outside += (outside.empty() ? "" : " and ") + bars(std::max(first, right), last);
        count += last - std::max(first, right) + 1;
    }
    if (count == 0)
        return {};
    return "The selection covers " + bars(left, right - 1) + ", so Play and Write leave out " + outside +
           ". Move the markers to take " + (count == 1 ? "it" : "them") + " in.";
}

void CSongHandler::TellIfOutsideSelection(int32_t first, int32_t last) const
{
    const std::string text = OutsideSelectionText(m_leftMarker, m_rightMarker, first, last);
    if (!text.empty())
        GetView()->ShowNotice(QString::fromStdString(text));
}

void CSongHandler::AddTrackIfLast(int32_t track)
{
    CSong& song = GetSong();
    if (track >= song.GetTrackCount() - 1)
    {
        song.AddTrack();
        UpdateTrackSliders();
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

void CSongHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
    const auto hint = m_hints.find(m_hint);
    if (hint != m_hints.end())
        hint->second->Blit(canvas, kHintX, kHintY, 0, 0, kHintWidth, kHintHeight);

    CSong& song = GetSong();
    CSynchLock lock(song.GetLock());
    const int32_t ew = GetExtraWidth();
    const int32_t s = ScrollX();
    const int32_t t = FirstTrack();
    for (int32_t r = 0; r < kVisibleTracks; ++r)
        if (t + r < song.GetTrackCount() && IsSoloed(t + r))
            canvas.FillRect(kSoloMarkX, kRowsY + kRowPitch * r, kSoloMarkWidth, kRowHeight, kPlayColour);
    CGraphicImage::ScopedClip clip(canvas, 127, kAreaY, kTimelineWidth + ew, kAreaHeight);
    if (song.GetTrackCount() == 0)
        song.AddTrack();
    const int32_t length = song.GetLengthInBars();
    const int32_t first = s / kBarWidth;
    const int32_t last = std::min(first + (kTimelineWidth + ew) / kBarWidth + 2, length + 1);
    const int32_t tracks = song.GetTrackCount();
    const auto barX = [&](int32_t bar) { return kBarWidth * bar - s + kTimelineX; };
    const auto centre = [&](int32_t bar, int32_t width) { return (98 * bar - 2 * s + 305 - width) / 2; };

    for (int32_t b = first; b < last; ++b)
    {
        for (int32_t r = 0; r < kVisibleTracks && t + r < tracks; ++r)
        {
            if (song.GetTrack(t + r)->GetPattern(b) == nullptr)
                m_blank->Draw(canvas, barX(b), kRowsY + kRowPitch * r, 0, 0, 49, 15);
        }
    }

    for (int32_t j = first; j <= last; ++j)
    {
        const bool leftMarker = j == m_leftMarker;
        if (!leftMarker && j != m_rightMarker)
            continue;
        m_markerLine->Draw(canvas, barX(j) - 1, kRowsY, 0, 0, 3, 66);
        const bool hovered = m_repeatHoverBar >= 0 && (m_repeatHoverBar == j || m_repeatHoverBar == j - 1);
        if (!hovered && !HasRepeatMarks(j) && (j == 0 || !HasRepeatMarks(j - 1)))
        {
            if (leftMarker)
                m_left->Draw(canvas, barX(j) - 2, kRulerY, 0, 0, 5, 6);
            else
                m_right->Draw(canvas, barX(j) - 2, kRulerY, 0, 0, 6, 6);
        }
    }

    for (int32_t k = first; k < last; ++k)
        PaintRulerText(canvas, k);

    for (int32_t b = first; b < last; ++b)
    {
        const int32_t beats = song.GetBarBeatsPerBar(b);
        for (int32_t r = 0; r < kVisibleTracks && t + r < tracks; ++r)
        {
            const CPattern* pattern = song.GetTrack(t + r)->GetPattern(b);
            if (pattern == nullptr)
                continue;
            const int32_t y = kRowsY + kRowPitch * r;
            const CGraphicAlphaImage& cell = pattern->GetBeatsPerBar() == beats ? *m_pattern : *m_misfit;
            cell.Draw(canvas, barX(b), y, 0, 0, 49, 15);
            const std::string name = m_nameFont->Elide(pattern->GetName(), kBarWidth - 2 * kNameMargin);
            m_nameFont->DrawText(canvas, centre(b, m_nameFont->TextWidth(name)), y + 1, name, 0xFFFFFF);
        }
    }

    for (int32_t j = first; j <= last; ++j)
        m_gridLine->Draw(canvas, barX(j), kRowsY, 0, 0, 1, 65);

    if (GetCheck(kEnvelope))
        PaintEnvelopes(canvas, first, last);

    for (int32_t b = first; b < last; ++b)
        PaintRepeatMarks(canvas, b);

    for (int32_t b = first; b < last; ++b)
    {
        const int32_t x0 = barX(b);
        if (b == m_tempoHoverBar)
            canvas.BlendRect(x0, kTempoY, 49, 6, 0xFFFFFF, 190);
        if (!HasTempoChange(b))
            continue;
        const CTempoChange& change = *FindTempoChange(b);
        m_tempoSign->Draw(canvas, x0, kTempoY, 0, 0, 3, 6);
        const std::string text =
            std::to_string(change.GetTempo()) + " " + std::to_string(change.GetBeatsPerBar()) + ":4";
        m_smallFont->DrawText(canvas, x0 + 5, 97, text, 0x000000);
    }

    if (m_insertMark >= 0)
        canvas.BlendRect(barX(m_insertMark) - 4, kRowsY, 9, 66, 0xFFFFFF, 210);
    if (m_deleteMark >= 0)
        canvas.BlendRect(barX(m_deleteMark) + 1, kRowsY, 48, 66, 0xFFFFFF, 210);
    if (m_area.IsSet())
    {
        canvas.BlendRect(barX(std::min(m_area.barA, m_area.barB)),
                         kRowPitch * (std::min(m_area.trackA, m_area.trackB) - t) + kRowsY,
                         kBarWidth * (std::abs(m_area.barB - m_area.barA) + 1),
                         kRowPitch * std::abs(m_area.trackB - m_area.trackA) + kRowHeight, 0xFFFFFF, 210);
    }

    if (song.GetPlaying() != 0 && m_playBar >= 0)
        canvas.FillRect(3 * m_playSixteenth + barX(m_playBar), kRowsY, 1, 66, kPlayColour);
}

void CSongHandler::PaintEnvelopes(CGraphicImage& canvas, int32_t first, int32_t last) const
{
    const CSong& song = GetSong();
    const int32_t s = ScrollX();
    const int32_t t = FirstTrack();
    for (int32_t r = 0; r < kVisibleTracks && t + r < song.GetTrackCount(); ++r)
    {
        const CVariableParameter& envelope = song.GetTrack(t + r)->GetEnvelope();
        const auto valueY = [&](int32_t v)
        { return kRowsY + kRowPitch * r + kEnvelopeHeight - v * 14 / kUnity; };
        const auto pointX = [&](int32_t bar, int32_t position)
        { return kBarWidth * bar + kBarWidth * position / kUnity - s + kTimelineX; };
        int32_t px = pointX(first, 0);
        int32_t py = valueY(envelope.GetValue(first, 0));
        bool complete = false;
        std::vector<CGraphicImage::Point> points;
        for (int32_t i = envelope.FindNextPoint(first, 0); i >= 0 && i < envelope.GetPointCount(); ++i)
        {
            const int32_t x = pointX(envelope.GetPointBar(i), envelope.GetPointPosition(i));
            const int32_t y = valueY(envelope.GetPointValue(i));
            canvas.DrawLine(px, py, x, y, kPlayColour, 256);
            points.push_back({x, y});
            px = x;
            py = y;
            if (envelope.GetPointBar(i) > last)
            {
                complete = true;
                break;
            }
        }
        if (!complete)
            canvas.DrawLine(px, py, kBarWidth * last - s + kTimelineX, py, kPlayColour, 256);
        // The handles go over the lines, which would otherwise cross their centres.
        for (const CGraphicImage::Point& point : points)
        {
            canvas.FillRect(point.x - 2, point.y - 2, 5, 5, 0xFFFFFF);
            canvas.FillRect(point.x - 1, point.y - 1, 3, 3, 0x000000);
        }
    }
}

void CSongHandler::PaintRulerText(CGraphicImage& canvas, int32_t bar) const
{
    // The columns of the bar that the bar line and the marks take, a mark shown grey under the
    // mouse included.
    using Columns = std::array<bool, kBarWidth>;
    Columns marks{};
    const auto take = [](Columns& columns, int32_t from, int32_t width)
    {
        for (int32_t x = std::max(from, 0); x < std::min(from + width, kBarWidth); ++x)
            columns[static_cast<size_t>(x)] = true;
    };
    const auto fits = [](const Columns& columns, int32_t from, int32_t width)
    {
        if (from < 1 || from + width > kBarWidth)
            return false;
        for (int32_t x = from; x < from + width; ++x)
            if (columns[static_cast<size_t>(x)])
                return false;
        return true;
    };
    // Text keeps a column of ruler between itself and a mark or the bar line; texts side by side
    // are kept apart by their own spacing.
    take(marks, 0, 2);
    // The same without the spare columns, for a number that would otherwise not be shown at all.
    Columns tight{};
    take(tight, 0, 1);
    const CCoda* coda = FindCoda(bar);
    const bool hovered = bar == m_repeatHoverBar;
    const int32_t hoverLevel = m_repeatHoverPart & 0xFF;
    struct Label
    {
        std::string text;
        GraphicColour colour;
        int32_t width;
        int32_t mark;
    };
    std::vector<Label> labels;
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        const bool hoverStart = hovered && (m_repeatHoverPart & kStartPart) != 0 && hoverLevel == level;
        const bool hoverCount = hovered && (m_repeatHoverPart & kCountPart) != 0 && hoverLevel == level;
        const int32_t count = coda != nullptr ? coda->GetRepeatCount(level) : 0;
        if ((coda != nullptr && coda->GetRepeatStart(level) != 0) || hoverStart)
        {
            take(marks, 6 * level, 8);
            take(tight, 1 + 6 * level, 6);
        }
        if (count != 0 || hoverCount)
        {
            take(marks, 39 - 8 * level, 10);
            take(tight, 40 - 8 * level, 8);
        }
        if (count != 0)
        {
            // The number of times the section plays, as the hover label counts it.
            std::string text = m_timesSign + std::to_string(count + 1);
            const int32_t width = m_countFont->TextWidth(text);
            labels.push_back({std::move(text), kLevelColours[level], width, 40 - 8 * level});
        }
    }

    // Each count goes right beside its own mark: on its left where there is room, else on its
    // right. Returns where each went (-1 for nowhere).
    const auto placeLabels = [&](Columns columns)
    {
        std::vector<int32_t> places;
        for (const Label& label : labels)
        {
            int32_t place = -1;
            for (const int32_t x : {label.mark - 1 - label.width, label.mark + 9})
            {
                if (fits(columns, x, label.width))
                {
                    place = x;
                    take(columns, x, label.width);
                    break;
                }
            }
            places.push_back(place);
        }
        return places;
    };

    // The number keeps to the middle of the bar when the counts fit around it there, else moves
    // as little as lets them fit. Where no place does, it stays as near the middle as the marks
    // allow (right against them when the bar is that crowded) and the counts without room are left
    // out; hovering a count mark still shows its count.
    const std::string number = std::to_string(bar + 1);
    const int32_t numberWidth = m_smallFont->TextWidth(number);
    // A count right against the number would read as one word with it ("4x2").
    constexpr int32_t kNumberGap = 2;
    const int32_t middle = (kBarWidth - numberWidth) / 2;
    int32_t numberPlace = -1;
    std::vector<int32_t> labelPlaces;
    bool allPlaced = false;
    for (int32_t shift = 0; shift < kBarWidth && !allPlaced; ++shift)
    {
        for (const int32_t x : {middle - shift, middle + shift})
        {
            if (!fits(marks, x, numberWidth))
                continue;
            Columns columns = marks;
            take(columns, x - kNumberGap, numberWidth + 2 * kNumberGap);
            std::vector<int32_t> places = placeLabels(columns);
            if (numberPlace < 0)
                numberPlace = x;
            if (std::find(places.begin(), places.end(), -1) == places.end())
            {
                numberPlace = x;
                labelPlaces = std::move(places);
                allPlaced = true;
                break;
            }
        }
    }
    if (numberPlace < 0)
    {
        for (int32_t shift = 0; shift < kBarWidth && numberPlace < 0; ++shift)
        {
            for (const int32_t x : {middle - shift, middle + shift})
            {
                if (fits(tight, x, numberWidth))
                {
                    numberPlace = x;
                    break;
                }
            }
        }
    }
    if (!allPlaced)
    {
        Columns columns = marks;
        if (numberPlace >= 0)
            take(columns, numberPlace - kNumberGap, numberWidth + 2 * kNumberGap);
        labelPlaces = placeLabels(columns);
    }

    const int32_t x0 = kBarWidth * bar - ScrollX() + kTimelineX;
    if (numberPlace >= 0)
        m_smallFont->DrawText(canvas, x0 + numberPlace, kRulerTextY, number, 0x000000);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        if (labelPlaces[i] >= 0)
            m_countFont->DrawText(canvas, x0 + labelPlaces[i], kRulerTextY, labels[i].text, labels[i].colour);
    }
}

void CSongHandler::PaintRepeatMarks(CGraphicImage& canvas, int32_t bar)
{
    const int32_t x0 = kBarWidth * bar - ScrollX() + kTimelineX;
    if (bar == m_repeatHoverBar)
    {
        const int32_t level = m_repeatHoverPart & 0xFF;
        if ((m_repeatHoverPart & kStartPart) != 0)
        {
            m_repeatGrey->Draw(canvas, x0 + 1 + 6 * level, kRulerY, 6 * level, 0, 6, 6);
        }
        else
        {
            m_repeatGrey->Draw(canvas, x0 + 40 - 8 * level, kRulerY, 40 - 8 * level, 0, 8, 6);
            const CCoda* coda = FindCoda(bar);
            const int32_t count = coda != nullptr ? coda->GetRepeatCount(level) : 0;
            if (count != 0)
            {
                const GraphicColour colour = kLevelColours[level];
                canvas.FillRect(x0 - 8 * level + 27, 30, 14, 12, colour);
                canvas.FillRect(x0 - 8 * level + 28, 31, 12, 10, 0xFFFFFF);
                const std::string text = std::to_string(count + 1);
                m_smallFont->DrawText(canvas, x0 - 8 * level + 34 - m_smallFont->TextWidth(text) / 2, 31,
                                      text, colour);
            }
        }
    }
    if (!HasRepeatMarks(bar))
        return;
    const CCoda& coda = *FindCoda(bar);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        if (coda.GetRepeatStart(level) != 0)
            m_repeatColour->Draw(canvas, x0 + 1 + 6 * level, kRulerY, 6 * level, 0, 6, 6);
        if (coda.GetRepeatCount(level) != 0)
            m_repeatColour->Draw(canvas, x0 + 40 - 8 * level, kRulerY, 40 - 8 * level, 0, 8, 6);
    }
}

// ---------------------------------------------------------------------------------------------
// Controls and notifications

void CSongHandler::OnHScroll(int32_t id, int32_t position)
{
    if (id == kHScroll)
    {
        InvalidateTimeline();
        return;
    }
    const int32_t k = id - kFirstLevel;
    if (k < 0 || k >= kVisibleTracks)
        return;
    CSong& song = GetSong();
    const int32_t track = FirstTrack() + k;
    if (!TrackExists(track))
        return;
    CTrack* owner = song.GetTrack(track);
    {
        CSynchLock lock(owner->GetLock());
        owner->SetVolume(position);
    }
    SetModified("Level of track " + std::to_string(track + 1));
}

void CSongHandler::OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across)
{
    // The bars are what the arranger mostly scrolls; the wheel goes to the tracks only over their
    // rows, and only when there are more of them than the rows show.
    const bool overTracks = y >= kRowsY && y < kRowsY + kTrackBandHeight;
    const bool tracksOverflow = GetSong().GetTrackCount() > kVisibleTracks;
    if (!across && overTracks && tracksOverflow)
        m_vScroll->Wheel(-notches);
    else
        m_hScroll->Wheel(-notches);
    OnMouseMove(x, y);
}

void CSongHandler::OnVScroll(int32_t id, int32_t position)
{
    (void)position;
    if (id != kVScroll)
        return;
    UpdateTrackSliders();
    InvalidateTimeline();
}

std::string CSongHandler::GetControlTip(int32_t id) const
{
    if (id < kFirstLevel || id >= kFirstLevel + kVisibleTracks)
        return {};
    const int32_t track = FirstTrack() + id - kFirstLevel;
    return TrackExists(track) ? CValueText::Level(GetSong().GetTrack(track)->GetVolume()) : std::string();
}

std::string CSongHandler::GetTipAt(int32_t x, int32_t y) const
{
    if (m_mode == Mode::Editing)
    {
        const int32_t tempoBar = TempoRowBar(x, y);
        if (tempoBar >= 0)
            return CValueText::PassTempos(GetSong().GetBarVisits(tempoBar));
    }
    if (m_mode != Mode::Editing || !InTracks(x, y) || (y - kRowsY) % kRowPitch >= kRowHeight)
        return {};
    const int32_t bar = BarAt(x);
    const int32_t track = TrackAt(y);
    if (bar < 0 || !TrackExists(track))
        return {};
    const CPattern* pattern = GetSong().GetTrack(track)->GetPattern(bar);
    if (pattern == nullptr)
        return {};
    const std::string name = pattern->GetName();
    return m_nameFont->Elide(name, kBarWidth - 2 * kNameMargin) == name ? std::string() : name;
}

void CSongHandler::OnCommand(int32_t id)
{
    // A level slider says it was Ctrl+clicked.
    if (id >= kFirstLevel && id < kFirstLevel + kVisibleTracks)
    {
        ToggleSolo(FirstTrack() + id - kFirstLevel);
        return;
    }
    switch (id)
    {
    case kEnvelope:
        InvalidateTimeline();
        break;
    case kLoop:
        GetSong().SetLoop(GetCheck(kLoop) ? 1 : 0);
        SetModified(GetCheck(kLoop) ? "Loop on" : "Loop off");
        break;
    case kInsert:
        EnterMode(Mode::InsertBar);
        break;
    case kDelete:
        EnterMode(Mode::DeleteBar);
        break;
    case kSelect:
        m_anchorBar = -1;
        m_anchorTrack = -1;
        EnterMode(Mode::SelectArea);
        break;
    case kPaste:
    {
        const CBarClipboard& clipboard = GetSong().GetClipboard();
        if (clipboard.GetWidth() > 0 && clipboard.GetHeight() > 0)
            EnterMode(Mode::Paste);
        break;
    }
    default:
        break;
    }
}

void CSongHandler::OnPlayPosition()
{
    const CSong& song = GetSong();
    const int32_t ew = GetExtraWidth();
    const int32_t s = ScrollX();
    const auto visible = [&](int32_t x) { return x >= kTimelineX && x < kTimelineX + kTimelineWidth + ew; };
    const bool hadCursor = m_playBar >= 0;
    const int32_t oldX = 3 * m_playSixteenth + kBarWidth * m_playBar - s + kTimelineX;
    const bool oldVisible = hadCursor && visible(oldX);
    if (oldVisible)
        Invalidate(oldX, kRowsY, 1, kTrackBandHeight);
    m_playBar = song.GetLastReportedBar();
    m_playSixteenth = song.GetLastReportedSixteenth();
    if (m_playBar < 0)
        return;
    const int32_t newX = 3 * m_playSixteenth + kBarWidth * m_playBar - s + kTimelineX;
    if (visible(newX))
    {
        Invalidate(newX, kRowsY, 1, kTrackBandHeight);
    }
    else if (oldVisible)
    {
        // The view follows the playback so that the cursor lands one bar in from the left edge.
        const CScrollbarBehaviour& behaviour = m_hScroll->Behaviour();
        const int32_t d = std::clamp(kBarWidth * m_playBar + 3 * m_playSixteenth - kBarWidth,
                                     behaviour.Minimum(), behaviour.Maximum());
        m_hScroll->SetPos(d);
        OnHScroll(kHScroll, d);
    }
}

void CSongHandler::OnPlayStopped()
{
    // A notice from a run that ended just before the song was played again leaves the new run's
    // cursor alone.
    if (GetSong().GetPlaying() != 0 || m_playBar < 0)
        return;
    // The stopped song no longer paints its cursor, but the column it was drawn on still shows
    // it until that column is painted again.
    const int32_t x = 3 * m_playSixteenth + kBarWidth * m_playBar - ScrollX() + kTimelineX;
    if (x >= kTimelineX && x < kTimelineX + kTimelineWidth + GetExtraWidth())
        Invalidate(x, kRowsY, 1, kTrackBandHeight);
}

void CSongHandler::ForgetTheBars()
{
    if (m_mode != Mode::Editing)
        EndMode();
    m_dragEnvelope = nullptr;
    m_dragPoint = -1;
    m_insertMark = -1;
    m_deleteMark = -1;
    m_area = Area();
    m_anchorBar = -1;
    m_anchorTrack = -1;
    m_repeatHoverBar = -1;
    m_repeatHoverPart = 0;
    m_tempoHoverBar = -1;

    CSong& song = GetSong();
    m_leftMarker = song.GetSelectionStartBar();
    m_rightMarker = song.GetSelectionEndBar();
    SetCheck(kLoop, song.GetLoop() != 0);
    UpdateScrollRanges();
}

void CSongHandler::OnSongChanged()
{
    // Everything that pointed into the old song, or acted on it, ends here.
    ForgetTheBars();
    m_playBar = -1;
    m_playSixteenth = 0;
    m_hScroll->SetPos(0);
    m_vScroll->SetPos(0);
    // Solo indices of the old song would silence tracks of the new one.
    GetSong().SetSoloTracks({});
    UpdateTrackSliders();
    InvalidateTimeline();
}

void CSongHandler::OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight)
{
    (void)oldExtraWidth, (void)oldExtraHeight;
    UpdateScrollRanges();
}

void CSongHandler::CancelCapture()
{
    if (m_mode == Mode::Editing)
        return;
    EndMode();
    m_dragEnvelope = nullptr;
    m_insertMark = -1;
    m_deleteMark = -1;
    m_area = Area();
    InvalidateTimeline();
}

void CSongHandler::OnSongEdited(const CSongHistory::Change& change)
{
    // As for a new song, everything that pointed into the bars or acted on them ends, but the view
    // stays where it was and moves only to show the bar the step changed.
    ForgetTheBars();
    if (change.bar >= 0)
    {
        const int32_t left = change.bar * kBarWidth;
        const int32_t width = kTimelineWidth + GetExtraWidth();
        if (left < ScrollX() || left + kBarWidth > ScrollX() + width)
            m_hScroll->SetPos(std::max(0, left - kBarWidth));
    }
    // A step that took a track away takes its solo with it, or the rest would stay silent.
    CSong& song = GetSong();
    song.SetSoloTracks(SoloLists::Within(song.GetSoloTracks(), song.GetTrackCount()));
    UpdateTrackSliders();
    InvalidateTimeline();
}
