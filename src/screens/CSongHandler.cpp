/*
 * Runs the arranger part of the song screen, where tracks are rows and bars are columns of a
 * scrolling timeline. Painting goes to the painter object and mouse input to the mouse object,
 * while this class holds the state: scroll bars, mode, markers, hovers and play cursor. Positions
 * turn into bars and tracks through the scroll offsets, so the hit tests follow the scroll bars.
 * State setters repaint only on a change, and song edits end in SetModified. Create must run
 * before painting or input, since it makes the background and the controls.
 */
#include "screens/CSongHandler.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CScreenSelection.h"
#include "screens/CSetTempoDlg.h"
#include "screens/CSongTimelineMouse.h"
#include "screens/CSongTimelinePainter.h"
#include "screens/CValueText.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "song/SoloLists.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/ResourceCursor.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Remainder that stays in 0 to b - 1 for a positive b, where % alone follows the sign of a:
// Mod(-1, 48) is 47, not -1.
int32_t Mod(int32_t a, int32_t b)
{
    const int32_t r = a % b;
    return r < 0 ? r + b : r;
}
} // namespace

CSongHandler::CSongHandler()
    : m_painter(std::make_unique<CSongTimelinePainter>(*this)),
      m_mouse(std::make_unique<CSongTimelineMouse>(*this))
{
}

// Defaulted here, where the included headers make the painter and mouse types complete, as
// destroying the objects requires.
CSongHandler::~CSongHandler() = default;

void CSongHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    // The base class has to know the view before images are cut and controls are added to it.
    CSectionHandler::Create(view, x, y);
    // Its artwork is the top of the song screen's picture.
    m_background = CutBackground("SongScreenBackground", 780, 499, 0, 0);
    // The sheets are blended over the background, so m_background must be set first.
    const CGraphicImage normal = BlendOver(*m_background, "SongScreenButtons", 8, 7, 772, 479);
    const CGraphicImage alt = BlendOver(*m_background, "SongScreenButtonsAlt", 8, 7, 772, 479);
    const CGraphicImage over = BlendOver(*m_background, "SongScreenButtonsOver", 8, 7, 772, 472);
    const CGraphicImage pressed = BlendOver(*m_background, "SongScreenButtonsPressed", 8, 7, 772, 472);
    const CGraphicImage pressedAlt = BlendOver(*m_background, "SongScreenButtonsPressedAlt", 8, 7, 772, 472);
    m_painter->Load(*m_background, normal, alt, over);

    AddButton(kSelect, 544, 7, 48, 12, normal, over, pressed);
    AddButton(kPaste, 596, 7, 42, 12, normal, over, pressed);
    AddButton(kInsert, 646, 7, 61, 12, normal, over, pressed);
    AddButton(kDelete, 711, 7, 61, 12, normal, over, pressed);
    for (int32_t k = 0; k < kVisibleTracks; ++k)
    {
        // The identifiers run on from kFirstLevel, one per visible row. OnHScroll, OnCommand and
        // GetControlTip subtract it again to find the row, then add FirstTrack() to find the
        // track.
        CGraphicHScroll* level = AddHScroll(kFirstLevel + k, 8, kRowsY + kRowPitch * k, 112, *m_background);
        level->SetRange(0, kUnity, 64);
        level->SetCtrlClickCommand(true);
    }
    // The faces go in the order unchecked, unchecked pressed, checked pressed, checked, so the Alt
    // sheets show the off state and the plain ones the on state.
    AddCheckbox(kEnvelope, 8, 109, 104, 12, alt, pressedAlt, pressed, normal);
    AddCheckbox(kLoop, 8, 125, 42, 12, alt, pressedAlt, pressed, normal);
    m_hScroll = AddHScroll(kHScroll, kTimelineX, 107, kTimelineWidth, *m_background);
    m_vScroll = AddVScroll(kVScroll, 757, kRowsY, kTrackBandHeight, *m_background);
    m_hScroll->SetLineStep(kBarWidth);
    m_hScroll->SetWheelScrollsView(true);

    // Loaded once and kept by resource number, which is the key SetCursor looks up.
    for (int32_t id : {kAddCursor, kRemoveCursor, kNotAllowedCursor, kMarkerCursor, kAddPointCursor,
                       kMovePointCursor, kInsertCursor})
        m_cursors[id] = CursorFromResource(std::to_string(id));

    // Comes last because it needs the level sliders and, through FirstTrack, the vertical scroll
    // bar.
    UpdateTrackSliders();
}

// Pixels of timeline hidden to the left; 0 until Create has made the scroll bar.
int32_t CSongHandler::ScrollX() const
{
    return m_hScroll != nullptr ? m_hScroll->GetPos() : 0;
}

// Counted in tracks, not pixels: the index of the track shown in the top row, or 0 before the
// scroll bar exists.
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
    // m_modifiers, when set, replaces the keyboard as the source. Otherwise Qt is asked for the
    // keys held at this moment, not those of the last event it delivered.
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
    // A row can be on screen without a track behind it, so the index is checked before it enters
    // the solo list.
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
    // One strip down the rows; the last row counts with its height rather than the full pitch, as
    // no gap follows it inside the strip.
    Invalidate(kSoloMarkX, kRowsY, kSoloMarkWidth, kRowPitch * (kVisibleTracks - 1) + kRowHeight);
}

bool CSongHandler::InTracks(int32_t x, int32_t y) const
{
    // The right edge is exclusive and moves with the section's extra width; vertically the band is
    // y 31 to 96.
    return x >= kTimelineX && x < kTimelineX + kTimelineWidth + GetExtraWidth() && y > 30 && y <= 96;
}

bool CSongHandler::NearBarLine(int32_t x) const
{
    // Mod keeps the offset positive for an x left of the timeline's start. Offsets 0 to 2 lie just
    // right of a line, and those from 47 up just left of the next.
    const int32_t offset = Mod(ScrollX() + x - kTimelineX, kBarWidth);
    return offset < 3 || offset > 46;
}

int32_t CSongHandler::Boundary(int32_t x) const
{
    return (ScrollX() + x - 104) / kBarWidth;
}

// Division truncates toward zero, so an x less than one bar left of the timeline still gives bar
// 0. Check InTracks first, as GetTipAt does. The result may lie beyond the song's end.
int32_t CSongHandler::BarAt(int32_t x) const
{
    return (ScrollX() + x - kTimelineX) / kBarWidth;
}

// Only arithmetic: the index may belong to a row without a track, so pass it through TrackExists
// before using it.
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
    // The marks occupy the thin strip y 23 to 28.
    if (y <= 22 || y >= 29)
        return hit;
    const int32_t e = ScrollX() + x - kTimelineX;
    // The sign is tested before dividing, because a small negative e would otherwise truncate to
    // bar 0.
    if (e < 0 || e / kBarWidth >= Length())
        return hit;
    const int32_t offset = e % kBarWidth;
    // The left part of a bar holds three marks, 6 pixels each: offsets 1 to 6 are level 0, 7 to 12
    // level 1 and 13 to 18 level 2.
    if (offset > 0 && offset < 19)
    {
        hit.bar = e / kBarWidth;
        hit.level = (offset - 1) / 6;
    }
    else if (offset > 24)
    {
        hit.bar = e / kBarWidth;
        // The counts are numbered from the bar's right edge inward, 8 pixels each: offset 41 gives
        // 7 / 8 = 0, 40 gives level 1 and 25 gives 23 / 8 = 2. Offsets 19 to 24 hit nothing.
        hit.level = (48 - offset) / 8;
        hit.count = true;
    }
    return hit;
}

// The bar under a point in the strip y 99 to 104, or -1 outside that strip, left of the timeline
// or past the song's end.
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

// A record alone proves nothing, since GetCoda makes empty ones for the bars before the one it is
// asked for; only a filled one counts.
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

// An edit of patterns can change the song's length, so the scroll ranges are worked out again
// along with the repaint.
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
    // The second argument is the stretch column measured from the scroll bar's own left end
    // instead of the section's.
    m_hScroll->SetLength(length, GetStretchColumn() - kTimelineX);
    // One empty bar column beyond the song's end can always be shown.
    m_hScroll->SetRange(0, kBarWidth * Length() - ew - 578, length);
    // The last position puts the final kVisibleTracks tracks in the rows.
    m_vScroll->SetRange(0, GetSong().GetTrackCount() - kVisibleTracks, kVisibleTracks);
}

// Ties the fixed row of sliders to whichever tracks are scrolled into view. Call it after the
// first track, the number of tracks or the song changes, or the sliders show the levels of other
// tracks.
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
            // The cast relies on Create having made these identifiers with AddHScroll.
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

// A number that Create did not load gives the plain arrow.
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
    // With a negative bar nothing is hovered and the part has no meaning, so a different part
    // alone causes no repaint.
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

// Starts a mode that holds the mouse until EndMode. State the mode depends on, such as the anchors
// of SelectArea, has to be set before the call, because the hover is refreshed here.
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
    // The mode goes back to Editing before the mouse is released, so a CancelCapture arriving
    // during the release returns at once; the copy in ended still tells which button to rest.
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

// The right marker is the first bar after the selection: left 2 and right 5 select bars 2, 3 and
// 4, which the description, counting from 1, calls "bars 3 to 5".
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

// Keeps a selection that reached the song's end reaching it after the song grew. The caller passes
// the length from before the edit: with 8 bars and the marker at 8, growing to 9 moves it to 9,
// while a marker at 6 stays.
void CSongHandler::FollowSongEnd(int32_t oldLength)
{
    const int32_t length = Length();
    if (length > oldLength && m_rightMarker >= oldLength && m_rightMarker < length)
        StoreSelection(m_leftMarker, length);
}

// Names the bars of first to last, both included, that fall outside the selection, whose right end
// is excluded. With left 2, right 5, first 0 and last 6 it names "bars 1 to 2 and bars 6 to 7";
// the result is empty when nothing falls outside.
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
        // The minimum matters when the whole range lies before the selection: it then stops at
        // last, not at the left marker.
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

// Keeps a further track below the one given. The vertical scroll range is not touched here;
// UpdateScrollRanges has to follow for the new track to count in it.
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
// Painting and the mouse

void CSongHandler::Paint(CGraphicImage& canvas)
{
    // The background goes first, since the painter draws the timeline on top of it.
    PaintBackground(canvas, *m_background);
    m_painter->Paint(canvas);
}

void CSongHandler::OnLButtonDown(int32_t x, int32_t y)
{
    m_mouse->OnLButtonDown(x, y);
}

void CSongHandler::OnRButtonDown(int32_t x, int32_t y)
{
    m_mouse->OnRButtonDown(x, y);
}

void CSongHandler::OnLButtonUp(int32_t x, int32_t y)
{
    m_mouse->OnLButtonUp(x, y);
}

void CSongHandler::OnMouseMove(int32_t x, int32_t y)
{
    m_mouse->OnMouseMove(x, y);
}

void CSongHandler::OnMouseLeave()
{
    m_mouse->OnMouseLeave();
}

void CSongHandler::OnModifierKeys(int32_t x, int32_t y)
{
    m_mouse->OnModifierKeys(x, y);
}

// ---------------------------------------------------------------------------------------------
// Controls and notifications

void CSongHandler::OnHScroll(int32_t id, int32_t position)
{
    if (id == kHScroll)
    {
        // The position is not needed: painting and hit tests read it through ScrollX.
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
        // The track's own lock covers just the change of volume and is released before the edit is
        // reported.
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
    // Notches are positive upward or to the left, while scroll positions grow downward and to the
    // right, hence the minus sign.
    if (!across && overTracks && tracksOverflow)
        m_vScroll->Wheel(-notches);
    else
        m_hScroll->Wheel(-notches);
    // The content moved under a resting pointer, so the move is replayed to bring the hover up to
    // date.
    OnMouseMove(x, y);
}

void CSongHandler::OnVScroll(int32_t id, int32_t position)
{
    (void)position;
    if (id != kVScroll)
        return;
    // The rows now stand for other tracks, so the sliders must take over their levels and
    // visibility.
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
    // The tempo strip answers first, and only in the resting mode; the other modes show no tips at
    // all.
    if (m_mode == Mode::Editing)
    {
        const int32_t tempoBar = TempoRowBar(x, y);
        if (tempoBar >= 0)
            return CValueText::PassTempos(GetSong().GetBarVisits(tempoBar));
    }
    // The remainder rejects the gap between two rows, which TrackAt would count to the row above
    // it.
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
    // A tip appears only for a name the painter had to cut.
    return m_painter->ShowsWholeName(name) ? std::string() : name;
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
        // Only the view changes, so the song is not marked modified, unlike for the loop below.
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
        // -1 means no corner has been chosen yet; an old anchor would otherwise carry over into
        // the new selection.
        m_anchorBar = -1;
        m_anchorTrack = -1;
        EnterMode(Mode::SelectArea);
        break;
    case kPaste:
    {
        const CBarClipboard& clipboard = GetSong().GetClipboard();
        // With an empty clipboard the command does nothing, and the mouse is not captured.
        if (clipboard.GetWidth() > 0 && clipboard.GetHeight() > 0)
            EnterMode(Mode::Paste);
        break;
    }
    default:
        break;
    }
}

// Moves the play cursor, 3 pixels per sixteenth, by repainting just its old and new columns. The
// old column is worked out before the stored position is overwritten. The view scrolls along only
// if the cursor was visible before and has now left the window, so a user who scrolled elsewhere
// is not pulled back.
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
        // Takes the same path as a scroll by the user, which repaints the timeline.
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

// Shared by OnSongChanged and OnSongEdited: drops references into the bars and reads markers, loop
// state and ranges from the song again. The hover fields are set directly, without their
// repainting setters, because both callers repaint the timeline afterwards.
void CSongHandler::ForgetTheBars()
{
    // Must come before the fields are cleared, while m_mode still names the button to put at rest.
    if (m_mode != Mode::Editing)
        EndMode();
    // Points into the song's data, which may no longer exist after the change.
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
    // Follows the reset of the vertical position, from which it takes the first track.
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
    // In the resting mode no capture is held, so there is nothing to undo.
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
        // Scrolls only when the bar is not wholly in view, and then leaves one bar of context to
        // its left; bar 0 is held at position 0. ForgetTheBars has already renewed the range, so
        // bars that the step added can be reached.
        if (left < ScrollX() || left + kBarWidth > ScrollX() + width)
            m_hScroll->SetPos(std::max(0, left - kBarWidth));
    }
    // A step that took a track away takes its solo with it, or the rest would stay silent.
    CSong& song = GetSong();
    song.SetSoloTracks(SoloLists::Within(song.GetSoloTracks(), song.GetTrackCount()));
    UpdateTrackSliders();
    InvalidateTimeline();
}
