#include "screens/CSongHandler.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CPatternHandler.h"
#include "screens/CSetTempoDlg.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/ResourceCursor.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
constexpr int32_t kBarWidth = 49;
constexpr int32_t kTimelineX = 128;
constexpr int32_t kTimelineWidth = 627;
constexpr int32_t kRowsY = 31;
constexpr int32_t kRowPitch = 17;
constexpr int32_t kRowHeight = 15;
constexpr int32_t kTrackBandHeight = 66;
constexpr int32_t kRulerY = 23;
constexpr int32_t kTempoY = 99;
constexpr int32_t kAreaX = 126;
constexpr int32_t kAreaY = 23;
constexpr int32_t kAreaWidth = 631;
constexpr int32_t kAreaHeight = 82;
constexpr int32_t kHintX = 128;
constexpr int32_t kHintY = 126;
constexpr int32_t kHintWidth = 407;
constexpr int32_t kHintHeight = 18;
constexpr int32_t kEnvelopeHeight = 14;
constexpr int32_t kUnity = 256;
constexpr int32_t kNearPoint = 15;
constexpr int32_t kMaxRepeatCount = 98;
constexpr GraphicColour kPlayColour = 0x1E61FF;
constexpr GraphicColour kLevelColours[] = {0x671A15, 0x156728, 0x152267};

std::unique_ptr<CGraphicAlphaImage> LoadImage(const char* name, int32_t w, int32_t h)
{
    auto image = std::make_unique<CGraphicAlphaImage>(w, h);
    image->Fill(0, 0);
    image->Load(name);
    return image;
}

// The section's background with one button sheet blended over it at the buttons' place.
CGraphicImage MakeSheet(const CGraphicImage& background, const char* faces, int32_t w, int32_t h)
{
    CGraphicImage sheet(background.Width(), background.Height());
    background.Blit(sheet, 0, 0, 0, 0, background.Width(), background.Height());
    CGraphicAlphaImage overlay(w, h);
    overlay.Fill(0, 0);
    overlay.Load(faces);
    overlay.Draw(sheet, 8, 7, 0, 0, w, h);
    return sheet;
}

std::unique_ptr<CGraphicImage> CutHints(const CGraphicImage& sheet)
{
    auto strip = std::make_unique<CGraphicImage>(kHintWidth, kHintHeight);
    sheet.Blit(*strip, 0, 0, kHintX, kHintY, kHintWidth, kHintHeight);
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

// Names made of digits only, read wide so that a very long one cannot overflow.
int64_t DigitValue(const std::string& name)
{
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    int64_t value = 0;
    for (char c : name)
    {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return value;
}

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
    m_background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    m_background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    {
        CGraphicImage screen(780, 499);
        screen.FillRect(0, 0, 780, 499, 0xFFFFFF);
        if (screen.Load("SongScreenBackground"))
            screen.Blit(*m_background, 0, 0, 0, 0, 780, 499);
    }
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

    const CGraphicImage normal = MakeSheet(*m_background, "SongScreenButtons", 772, 479);
    const CGraphicImage alt = MakeSheet(*m_background, "SongScreenButtonsAlt", 772, 479);
    const CGraphicImage over = MakeSheet(*m_background, "SongScreenButtonsOver", 772, 472);
    const CGraphicImage pressed = MakeSheet(*m_background, "SongScreenButtonsPressed", 772, 472);
    const CGraphicImage pressedAlt = MakeSheet(*m_background, "SongScreenButtonsPressedAlt", 772, 472);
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

    AddButton(kSelect, 544, 7, 48, 12, normal, over, pressed);
    AddButton(kPaste, 596, 7, 42, 12, normal, over, pressed);
    AddButton(kInsert, 646, 7, 61, 12, normal, over, pressed);
    AddButton(kDelete, 711, 7, 61, 12, normal, over, pressed);
    for (int32_t k = 0; k < kVisibleTracks; ++k)
    {
        CGraphicHScroll* level = AddHScroll(kFirstLevel + k, 8, kRowsY + kRowPitch * k, 112, *m_background);
        level->SetRange(0, kUnity, 64);
    }
    AddCheckbox(kEnvelope, 8, 109, 104, 12, alt, pressedAlt, pressed, normal);
    AddCheckbox(kLoop, 8, 125, 42, 12, alt, pressedAlt, pressed, normal);
    m_hScroll = AddHScroll(kHScroll, kTimelineX, 107, kTimelineWidth, *m_background);
    m_vScroll = AddVScroll(kVScroll, 757, kRowsY, kTrackBandHeight, *m_background);
    m_hScroll->SetLineStep(kBarWidth);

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

bool CSongHandler::HasRepeatMarks(int32_t bar) const
{
    // Read without GetCoda, which would make records for bars that have none.
    const auto& codas = GetSong().GetCodas();
    return bar >= 0 && bar < static_cast<int32_t>(codas.size()) &&
           !codas[static_cast<size_t>(bar)]->IsEmpty();
}

CPatternHandler& CSongHandler::PatternEditor() const
{
    return static_cast<CPatternHandler&>(GetView()->GetSection(CBrixPulseView::kPatternEditor));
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
    m_mode = Mode::Editing;
    ReleaseMouse();
}

void CSongHandler::StoreSelection(int32_t left, int32_t right)
{
    m_leftMarker = left;
    m_rightMarker = right;
    CSong& song = GetSong();
    song.SetSelectionStartBar(left);
    song.SetSelectionEndBar(right);
    InvalidateTimeline();
    SetModified();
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
    {
        if (k == m_repeatHoverBar || HasRepeatMarks(k))
            continue;
        const std::string number = std::to_string(k + 1);
        m_smallFont->DrawText(canvas, centre(k, m_smallFont->TextWidth(number)), 21, number, 0x000000);
    }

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
            const std::string name = pattern->GetName();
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
        // Read without GetTempoChange, which would make records for bars that have none.
        const auto& changes = song.GetTempoChanges();
        if (b >= static_cast<int32_t>(changes.size()) || !changes[static_cast<size_t>(b)]->HasChange())
            continue;
        const CTempoChange& change = *changes[static_cast<size_t>(b)];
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
        for (int32_t i = envelope.FindNextPoint(first, 0); i >= 0 && i < envelope.GetPointCount(); ++i)
        {
            const int32_t x = pointX(envelope.GetPointBar(i), envelope.GetPointPosition(i));
            const int32_t y = valueY(envelope.GetPointValue(i));
            canvas.DrawLine(px, py, x, y, kPlayColour, 256);
            canvas.FillRect(x - 2, y - 2, 5, 5, 0xFFFFFF);
            canvas.FillRect(x - 1, y - 1, 3, 3, 0x000000);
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
            const int32_t count = GetSong().GetCoda(bar)->GetRepeatCount(level);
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
    const CCoda& coda = *GetSong().GetCodas()[static_cast<size_t>(bar)];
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
    SetModified();
}

void CSongHandler::OnVScroll(int32_t id, int32_t position)
{
    (void)position;
    if (id != kVScroll)
        return;
    UpdateTrackSliders();
    InvalidateTimeline();
}

void CSongHandler::OnCommand(int32_t id)
{
    switch (id)
    {
    case kEnvelope:
        InvalidateTimeline();
        break;
    case kLoop:
        GetSong().SetLoop(GetCheck(kLoop) ? 1 : 0);
        SetModified();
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

void CSongHandler::OnSongChanged()
{
    // Everything that pointed into the old song, or acted on it, ends here.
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
    m_playBar = -1;
    m_playSixteenth = 0;

    CSong& song = GetSong();
    m_leftMarker = song.GetSelectionStartBar();
    m_rightMarker = song.GetSelectionEndBar();
    SetCheck(kLoop, song.GetLoop() != 0);
    UpdateScrollRanges();
    m_hScroll->SetPos(0);
    m_vScroll->SetPos(0);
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

// ---------------------------------------------------------------------------------------------
// Mouse

void CSongHandler::OnModifierKeys(int32_t x, int32_t y)
{
    OnMouseMove(x, y);
}

void CSongHandler::OnMouseLeave()
{
    if (m_mode != Mode::Editing)
        return;
    SetCursor(kArrowCursor);
    SetHint(HintStrip::None);
    SetRepeatHover(-1, 0);
    // A tempo highlight left behind would also open the dialog on a later release.
    SetTempoHover(-1);
}

void CSongHandler::OnMouseMove(int32_t x, int32_t y)
{
    const bool inTracks = InTracks(x, y);
    const int32_t length = Length();
    switch (m_mode)
    {
    case Mode::DraggingPoint:
        Drag(x, y);
        break;
    case Mode::InsertBar:
    {
        const int32_t k = Boundary(x);
        const bool valid = inTracks && k < length;
        if (valid)
            SetHint(HintStrip::InsertBar);
        SetCursor(valid ? kInsertCursor : kNotAllowedCursor);
        if (valid != (m_insertMark >= 0) || (valid && k != m_insertMark))
        {
            m_insertMark = valid ? k : -1;
            InvalidateTimeline();
        }
        break;
    }
    case Mode::DeleteBar:
    {
        const int32_t b = BarAt(x);
        const bool valid = inTracks && b < length;
        if (valid)
            SetHint(HintStrip::DeleteBar);
        SetCursor(valid ? kRemoveCursor : kNotAllowedCursor);
        if (valid != (m_deleteMark >= 0) || (valid && b != m_deleteMark))
        {
            m_deleteMark = valid ? b : -1;
            InvalidateTimeline();
        }
        break;
    }
    case Mode::SelectArea:
    {
        const int32_t b = BarAt(x);
        const int32_t n = TrackAt(y);
        if (inTracks && b < length && TrackExists(n))
        {
            const int32_t barA = m_anchorBar >= 0 ? m_anchorBar : b;
            const int32_t trackA = m_anchorBar >= 0 ? m_anchorTrack : n;
            SetArea(Area{barA, trackA, b, n});
            SetHint(HintStrip::SelectArea);
            SetCursor(kArrowCursor);
        }
        else
        {
            SetCursor(kNotAllowedCursor);
            SetArea(Area());
            SetHint(HintStrip::None);
        }
        break;
    }
    case Mode::Paste:
    {
        const CBarClipboard& clipboard = GetSong().GetClipboard();
        const int32_t b = BarAt(x);
        const int32_t n = TrackAt(y);
        if (inTracks && b <= length && n + clipboard.GetHeight() - 1 < GetSong().GetTrackCount())
        {
            SetArea(Area{b, n, b + clipboard.GetWidth() - 1, n + clipboard.GetHeight() - 1});
            SetHint(HintStrip::Paste);
            SetCursor(kAddCursor);
        }
        else
        {
            SetCursor(kNotAllowedCursor);
            SetArea(Area());
            SetHint(HintStrip::None);
        }
        break;
    }
    case Mode::Editing:
        MoveEditing(x, y);
        break;
    }
}

void CSongHandler::MoveEditing(int32_t x, int32_t y)
{
    const RepeatHit repeat = FindRepeatMark(x, y);
    if (repeat.bar >= 0)
    {
        SetCursor(kArrowCursor);
        if (repeat.count)
        {
            const bool set = GetSong().GetCoda(repeat.bar)->GetRepeatCount(repeat.level) != 0;
            SetHint(set ? HintStrip::RepeatCountSet : HintStrip::RepeatCount);
        }
        else
        {
            SetHint(HintStrip::RepeatStart);
        }
        SetRepeatHover(repeat.bar, repeat.level + (repeat.count ? kCountPart : kStartPart));
        return;
    }
    SetRepeatHover(-1, 0);
    const int32_t tempoBar = TempoRowBar(x, y);
    if (tempoBar >= 0)
    {
        SetCursor(kArrowCursor);
        const bool clearable = tempoBar > 0 && GetSong().GetTempoChange(tempoBar)->HasChange();
        SetHint(clearable ? HintStrip::Tempo : HintStrip::TempoSetOnly);
        SetTempoHover(tempoBar);
        return;
    }
    SetTempoHover(-1);
    if (!InTracks(x, y))
    {
        SetCursor(kArrowCursor);
        SetHint(HintStrip::None);
        return;
    }
    EnvelopeHit hit;
    if (FindEnvelope(x, y, hit))
    {
        SetCursor(hit.nearPoint >= 0 ? kMovePointCursor : kAddPointCursor);
        SetHint(HintStrip::Envelope);
        return;
    }
    const int32_t length = Length();
    if (NearBarLine(x))
    {
        if (Boundary(x) > length)
        {
            SetCursor(kNotAllowedCursor);
            SetHint(HintStrip::None);
        }
        else
        {
            SetCursor(kMarkerCursor);
            SetHint(HintStrip::Markers);
        }
        return;
    }
    const int32_t b = BarAt(x);
    const int32_t n = TrackAt(y);
    if (b <= length && TrackExists(n))
    {
        SetHint(HintStrip::Pattern);
        const bool filled = GetSong().GetTrack(n)->GetPattern(b) != nullptr;
        SetCursor(filled && !Ctrl() ? kRemoveCursor : kAddCursor);
        return;
    }
    SetCursor(kNotAllowedCursor);
    SetHint(HintStrip::None);
}

void CSongHandler::OnLButtonDown(int32_t x, int32_t y)
{
    CSong& song = GetSong();
    if (m_mode == Mode::Editing)
    {
        const RepeatHit repeat = FindRepeatMark(x, y);
        if (repeat.bar >= 0)
        {
            CCoda* coda = song.GetCoda(repeat.bar);
            if (repeat.count)
                coda->SetRepeatCount(repeat.level, coda->GetRepeatCount(repeat.level) == 0 ? 1 : 0);
            else
                coda->SetRepeatStart(repeat.level, coda->GetRepeatStart(repeat.level) != 0 ? 0 : 1);
            SetModified();
            InvalidateTimeline();
            // The hint depends on whether the count is set.
            if (repeat.count)
                OnMouseMove(x, y);
            return;
        }
    }
    if (!InTracks(x, y))
        return;
    const int32_t length = Length();

    EnvelopeHit hit;
    if (m_mode == Mode::Editing && FindEnvelope(x, y, hit))
    {
        if (hit.nearPoint < 0)
        {
            {
                CSynchLock lock(hit.track->GetLock());
                hit.track->GetEnvelope().SetPoint(hit.bar, hit.position, hit.value);
                hit.nearPoint = hit.track->GetEnvelope().FindPoint(hit.bar, hit.position);
            }
            SetModified();
            InvalidateTimeline();
            OnMouseMove(x, y);
        }
        StartDrag(x, y, hit);
        return;
    }

    switch (m_mode)
    {
    case Mode::Editing:
        if (NearBarLine(x))
        {
            const int32_t k = Boundary(x);
            if (k > length || k == m_rightMarker)
                return;
            if (m_rightMarker < k)
                StoreSelection(m_rightMarker, k);
            else
                StoreSelection(k, m_rightMarker);
        }
        else
        {
            PressPattern(x, y);
        }
        return;
    case Mode::InsertBar:
    {
        const int32_t k = Boundary(x);
        m_insertMark = -1;
        if (k < length)
        {
            song.InsertBar(k);
            SetModified();
            UpdateScrollRanges();
        }
        break;
    }
    case Mode::DeleteBar:
    {
        const int32_t b = BarAt(x);
        m_deleteMark = -1;
        if (b < length)
        {
            song.DeleteBar(b);
            SetModified();
            UpdateScrollRanges();
        }
        break;
    }
    case Mode::SelectArea:
    {
        const int32_t b = BarAt(x);
        const int32_t n = TrackAt(y);
        if (b < length && TrackExists(n))
        {
            m_anchorBar = b;
            m_anchorTrack = n;
        }
        OnMouseMove(x, y);
        return;
    }
    case Mode::Paste:
        OnMouseMove(x, y);
        Paste(true);
        break;
    case Mode::DraggingPoint:
        return;
    }
    // Ctrl keeps the mode for a series of insertions, deletions or pastes.
    if (!Ctrl())
        EndMode();
    OnMouseMove(x, y);
    InvalidateTimeline();
}

void CSongHandler::PressPattern(int32_t x, int32_t y)
{
    const int32_t bar = BarAt(x);
    const int32_t track = TrackAt(y);
    if (bar < 0 || bar > Length() || !TrackExists(track))
        return;
    if (Ctrl())
    {
        NewPatternIn(bar, track);
    }
    else
    {
        CSong& song = GetSong();
        CTrack* owner = song.GetTrack(track);
        if (owner->GetPattern(bar) != nullptr)
        {
            owner->SetPattern(bar, nullptr);
        }
        else
        {
            const int32_t selected = PatternEditor().GetSelectedPattern();
            // With no pattern to place there is nothing to change.
            if (selected < 0 || selected >= song.GetPatternCount())
                return;
            owner->SetPattern(bar, song.GetPattern(selected));
            AddTrackIfLast(track);
        }
        SetModified();
    }
    InvalidateTimeline();
    UpdateScrollRanges();
    OnMouseMove(x, y);
}

void CSongHandler::NewPatternIn(int32_t bar, int32_t track)
{
    CSong& song = GetSong();
    SetModified();
    int64_t largest = 1;
    CPattern* pattern = nullptr;
    {
        CSynchLock lock(song.GetLock());
        for (const auto& existing : song.GetPatterns())
            largest = std::max(largest, DigitValue(existing->GetName()));
        pattern = song.AddPattern();
        pattern->SetName(std::to_string(largest + 1));
    }
    song.GetTrack(track)->SetPattern(bar, pattern);
    AddTrackIfLast(track);
    CPatternHandler& editor = PatternEditor();
    editor.FillPatternSelector();
    editor.SelectPattern(song.GetPatternCount() - 1);
}

void CSongHandler::StartDrag(int32_t x, int32_t y, const EnvelopeHit& hit)
{
    if (hit.nearPoint < 0)
        return;
    CSynchLock lock(hit.track->GetLock());
    const CVariableParameter& envelope = hit.track->GetEnvelope();
    m_mode = Mode::DraggingPoint;
    m_pressX = x;
    m_pressY = y;
    m_dragPoint = hit.nearPoint;
    m_dragStart = envelope.GetPointBar(m_dragPoint) * kUnity + envelope.GetPointPosition(m_dragPoint);
    m_dragValue = envelope.GetPointValue(m_dragPoint);
    m_dragEnvelope = &hit.track->GetEnvelope();
    CaptureMouse();
}

void CSongHandler::Drag(int32_t x, int32_t y)
{
    if (m_dragEnvelope == nullptr || m_dragPoint < 0)
        return;
    CSynchLock lock(GetSong().GetLock());
    CVariableParameter& envelope = *m_dragEnvelope;
    if (m_dragPoint >= envelope.GetPointCount())
        return;
    const int32_t length = Length();
    int32_t c = m_dragStart + ((x - m_pressX) * kUnity) / kBarWidth;
    if (c / kUnity > length)
        c = length * kUnity + 255;
    if (c <= 0)
        c = 1;
    // The point stays between its neighbours so that the order of the points never changes.
    if (m_dragPoint > 0)
        c = std::max(c, envelope.GetPointBar(m_dragPoint - 1) * kUnity +
                            envelope.GetPointPosition(m_dragPoint - 1) + 1);
    if (m_dragPoint + 1 < envelope.GetPointCount())
        c = std::min(c, envelope.GetPointBar(m_dragPoint + 1) * kUnity +
                            envelope.GetPointPosition(m_dragPoint + 1) - 1);
    const int32_t value = std::clamp(m_dragValue + ((m_pressY - y) * kUnity) / kEnvelopeHeight, 0, kUnity);
    envelope.RemovePoint(envelope.GetPointBar(m_dragPoint), envelope.GetPointPosition(m_dragPoint));
    envelope.SetPoint(c / kUnity, c % kUnity, value);
    InvalidateTimeline();
    SetModified();
}

bool CSongHandler::Paste(bool insert)
{
    const Area preview = m_area;
    m_area = Area();
    InvalidateTimeline();
    if (!preview.IsSet())
        return false;
    CSong& song = GetSong();
    song.GetClipboard().PasteBlock(song, preview.barA, preview.trackA, insert);
    SetModified();
    AddTrackIfLast(preview.trackB);
    UpdateScrollRanges();
    return true;
}

void CSongHandler::OnRButtonDown(int32_t x, int32_t y)
{
    CSong& song = GetSong();
    if (m_mode == Mode::Paste)
    {
        OnMouseMove(x, y);
        Paste(false);
        if (!Ctrl())
            EndMode();
        OnMouseMove(x, y);
        return;
    }
    if (m_mode != Mode::Editing)
        return;

    const RepeatHit repeat = FindRepeatMark(x, y);
    if (repeat.bar >= 0 && repeat.count)
    {
        CCoda* coda = song.GetCoda(repeat.bar);
        const int32_t count = coda->GetRepeatCount(repeat.level);
        if (count == 0)
            return;
        const int32_t next = Ctrl() ? count - 1 : count + 1;
        if (next >= 1 && next <= kMaxRepeatCount)
        {
            coda->SetRepeatCount(repeat.level, next);
            SetModified();
        }
        InvalidateTimeline();
        return;
    }

    const int32_t tempoBar = TempoRowBar(x, y);
    if (tempoBar >= 0)
    {
        CTempoChange* change = song.GetTempoChange(tempoBar);
        // The start tempo of the first bar always stays.
        if (tempoBar > 0 && change->HasChange())
        {
            change->ClearChange();
            SetModified();
            OnMouseMove(x, y);
            InvalidateTimeline();
        }
        return;
    }

    if (!InTracks(x, y))
        return;
    EnvelopeHit hit;
    if (FindEnvelope(x, y, hit))
    {
        if (hit.nearPoint >= 0)
        {
            {
                CSynchLock lock(hit.track->GetLock());
                CVariableParameter& envelope = hit.track->GetEnvelope();
                envelope.RemovePoint(envelope.GetPointBar(hit.nearPoint),
                                     envelope.GetPointPosition(hit.nearPoint));
            }
            InvalidateTimeline();
            SetModified();
            OnMouseMove(x, y);
        }
        return;
    }
    const int32_t length = Length();
    if (!NearBarLine(x))
    {
        const int32_t b = BarAt(x);
        const int32_t n = TrackAt(y);
        if (b > length || !TrackExists(n))
            return;
        const CPattern* pattern = song.GetTrack(n)->GetPattern(b);
        if (pattern != nullptr)
            PatternEditor().SelectPattern(pattern->GetIndex());
        return;
    }
    const int32_t k = Boundary(x);
    if (k > length || k == m_leftMarker)
        return;
    if (k < m_leftMarker)
        StoreSelection(k, m_leftMarker);
    else
        StoreSelection(m_leftMarker, k);
}

void CSongHandler::OnLButtonUp(int32_t x, int32_t y)
{
    switch (m_mode)
    {
    case Mode::DraggingPoint:
        m_dragEnvelope = nullptr;
        m_dragPoint = -1;
        EndMode();
        return;
    case Mode::SelectArea:
    {
        OnMouseMove(x, y);
        const Area area = m_area;
        if (area.IsSet())
        {
            CSong& song = GetSong();
            song.GetClipboard().CopyBlock(song, area.barA, area.trackA, area.barB, area.trackB);
        }
        SetArea(Area());
        m_anchorBar = -1;
        m_anchorTrack = -1;
        EndMode();
        return;
    }
    default:
        break;
    }
    if (m_tempoHoverBar < 0)
        return;
    const int32_t bar = m_tempoHoverBar;
    if (m_tempoDialog)
        m_tempoDialog(bar);
    else
        CSetTempoDlg::Run(*this, bar);
}
