/*
 * Turns mouse moves, presses and releases over the arranger into song edits, selection changes and
 * pattern choices, with m_mode deciding what an event means. Moving keeps the cursor, hint, marks
 * and preview area up to date, and later presses and releases act on some of that state: Paste
 * reads m_area and a release reads m_tempoHoverBar. Handlers therefore call OnMouseMove
 * themselves, before acting to get a fresh area and after acting to show the result. Edits that
 * can lengthen the song take its length beforehand, because FollowSongEnd compares against the old
 * one.
 */
#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CScreenSelection.h"
#include "screens/CSetTempoDlg.h"
#include "screens/CSongHandler.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "toolkit/CGraphicHScroll.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

// The arranger's mouse input; the painting and the notifications are in CSongHandler.cpp.

namespace
{
// Names made of digits only, read wide so that a very long one cannot overflow.
int64_t DigitValue(const std::string& name)
{
    // A name that is empty or has a non-digit gives -1, which loses to the starting value of 1 in
    // NewPatternIn and so has no effect on the numbering.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    int64_t value = 0;
    for (char c : name)
    {
        value = value * 10 + (c - '0');
        // The cap is tested after each digit, so value is at most 2147483647 before the next
        // multiplication by ten, far within 64 bits. The caller can also add 1 to the capped
        // result without overflow.
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return value;
}

} // namespace

// Replays the move at an unmoved mouse because the cursor depends on Ctrl: over a filled cell,
// pressing it changes the remove cursor to the add cursor.
void CSongHandler::OnModifierKeys(int32_t x, int32_t y)
{
    OnMouseMove(x, y);
}

void CSongHandler::OnMouseLeave()
{
    // The other modes keep their cursor, marks and area when the mouse leaves; a point drag in
    // particular holds the mouse capture and goes on outside.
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
        // A bar goes in before an existing one, so the song's end is refused: with 8 bars,
        // boundaries 0 to 7 are valid and 8 is not.
        const bool valid = inTracks && k < length;
        if (valid)
            SetHint(HintStrip::InsertBar);
        SetCursor(valid ? kInsertCursor : kNotAllowedCursor);
        // Repaints when the mark appears, disappears or moves to another boundary. With the mark
        // at 3, further moves near boundary 3 cost no repaint.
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
            // Until the button is pressed the anchor is -1 and the area is the single cell under
            // the mouse; afterwards it stretches from the anchor. The corners are not sorted:
            // pressing in bar 5 and moving to bar 2 gives barA 5 and barB 2.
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
        // The block may start right after the last bar, and its width is not limited, but its rows
        // must fit the existing tracks. With 4 tracks, a block 2 high at track 3 gives 3 + 2 - 1 =
        // 4 and is refused.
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

// Tests the targets in a fixed order: repeat marks, tempo row, envelope, bar lines, then cells.
// The first match wins. The press handlers test the targets they share in the same order, so a
// change of order here must be made there too, or the cursor would promise a different action from
// the one performed.
void CSongHandler::MoveEditing(int32_t x, int32_t y)
{
    const RepeatHit repeat = FindRepeatMark(x, y);
    if (repeat.bar >= 0)
    {
        SetCursor(kArrowCursor);
        if (repeat.count)
        {
            const CCoda* coda = FindCoda(repeat.bar);
            const bool set = coda != nullptr && coda->GetRepeatCount(repeat.level) != 0;
            SetHint(set ? HintStrip::RepeatCountSet : HintStrip::RepeatCount);
        }
        else
        {
            SetHint(HintStrip::RepeatStart);
        }
        // One number carries both the level and the part: level 2 with the count part is 0x802.
        SetRepeatHover(repeat.bar, repeat.level + (repeat.count ? kCountPart : kStartPart));
        return;
    }
    SetRepeatHover(-1, 0);
    const int32_t tempoBar = TempoRowBar(x, y);
    if (tempoBar >= 0)
    {
        SetCursor(kArrowCursor);
        // Bar 0 gets the set-only hint even if it has a tempo change, matching OnRButtonDown,
        // which refuses to clear it.
        const bool clearable = tempoBar > 0 && HasTempoChange(tempoBar);
        SetHint(clearable ? HintStrip::Tempo : HintStrip::TempoSetOnly);
        // This is more than a highlight: OnLButtonUp opens the tempo dialog for the bar stored
        // here.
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
        // The boundary equal to the length is allowed, since a selection may end at the song's
        // end: 8 bars have boundaries 0 to 8.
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
    // The cell just past the last bar is included, so a pattern can be placed there to extend the
    // song.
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
            // A left click switches the count between off and 1, so a count of 5 goes to 0 and its
            // old value is lost. Higher counts are reached with the right button.
            if (repeat.count)
                coda->SetRepeatCount(repeat.level, coda->GetRepeatCount(repeat.level) == 0 ? 1 : 0);
            else
                coda->SetRepeatStart(repeat.level, coda->GetRepeatStart(repeat.level) != 0 ? 0 : 1);
            SetModified((repeat.count ? "Repeat count at bar " : "Repeat start at bar ") +
                        std::to_string(repeat.bar + 1));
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
                // The point is looked up again after it is added because StartDrag needs its
                // index. The same press can then go straight on to drag the new point.
                hit.nearPoint = hit.track->GetEnvelope().FindPoint(hit.bar, hit.position);
            }
            SetModified("Level point added at bar " + std::to_string(hit.bar + 1));
            InvalidateTimeline();
            // Has to come before StartDrag: the mode is still Editing here, so this refreshes the
            // cursor, whereas afterwards it would go to Drag.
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
            // The left button keeps the right marker as one end of the selection. With markers at
            // 2 and 6, a click at 4 selects 4 to 6 and a click at 9 selects 6 to 9. A click on the
            // right marker itself is ignored, as it would leave an empty selection.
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
        // The press position is checked afresh, because the mark shown by the last move is not
        // consulted here.
        if (k < length)
        {
            song.InsertBar(k);
            SetModified("Bar inserted at " + std::to_string(k + 1));
            FollowSongEnd(length);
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
            SetModified("Bar " + std::to_string(b + 1) + " deleted");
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
            // The press just fixes one corner; copying waits for OnLButtonUp. Returning below
            // skips EndMode, which would otherwise end the selection before it could be stretched.
            m_anchorBar = b;
            m_anchorTrack = n;
        }
        OnMouseMove(x, y);
        return;
    }
    case Mode::Paste:
        // Brings m_area to the pressed cell, since Paste takes its target from there and not from
        // the coordinates.
        OnMouseMove(x, y);
        Paste(true);
        break;
    case Mode::DraggingPoint:
        return;
    }
    // Ctrl keeps the mode for a series of insertions, deletions or pastes.
    if (!Ctrl())
        EndMode();
    // Runs after EndMode so that the cursor and hint suit the mode now in force.
    OnMouseMove(x, y);
    InvalidateTimeline();
}

// Ctrl puts a new pattern in the cell even if it is filled. Without Ctrl the press toggles the
// cell: a filled one is emptied, an empty one receives the selected pattern.
void CSongHandler::PressPattern(int32_t x, int32_t y)
{
    const int32_t bar = BarAt(x);
    const int32_t track = TrackAt(y);
    const int32_t length = Length();
    if (bar < 0 || bar > length || !TrackExists(track))
        return;
    if (Ctrl())
    {
        NewPatternIn(bar, track);
        FollowSongEnd(length);
        TellIfOutsideSelection(bar, bar);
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
            const int32_t selected = Selection().GetPattern();
            // With no pattern to place there is nothing to change.
            if (selected < 0 || selected >= song.GetPatternCount())
                return;
            owner->SetPattern(bar, song.GetPattern(selected));
            AddTrackIfLast(track);
            FollowSongEnd(length);
            TellIfOutsideSelection(bar, bar);
        }
        // The cell is read back after the change, so its content tells which of the two happened.
        SetModified(
            (owner->GetPattern(bar) != nullptr ? "Pattern placed in bar " : "Pattern removed from bar ") +
            std::to_string(bar + 1) + ", track " + std::to_string(track + 1));
    }
    InvalidateTimeline();
    UpdateScrollRanges();
    OnMouseMove(x, y);
}

void CSongHandler::NewPatternIn(int32_t bar, int32_t track)
{
    CSong& song = GetSong();
    SetModified("New pattern in bar " + std::to_string(bar + 1) + ", track " + std::to_string(track + 1));
    // Starting at 1 makes "2" the lowest name given. With patterns named "1", "7" and "Bass" the
    // values are 1, 7 and -1, and the new one is called "8".
    int64_t largest = 1;
    CPattern* pattern = nullptr;
    {
        // One lock spans the search, the addition and the naming, so other holders of this lock do
        // not find the pattern still without its name.
        CSynchLock lock(song.GetLock());
        for (const auto& existing : song.GetPatterns())
            largest = std::max(largest, DigitValue(existing->GetName()));
        pattern = song.AddPattern();
        pattern->SetName(std::to_string(largest + 1));
    }
    song.GetTrack(track)->SetPattern(bar, pattern);
    AddTrackIfLast(track);
    // The list change is announced before the selection moves to the new last index, so listeners
    // know of the pattern by the time it is selected.
    Selection().PatternsEdited(this);
    Selection().SetPattern(song.GetPatternCount() - 1);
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
    // Bar and position are joined into one count of 256ths of a bar: bar 3, position 128 gives 3 *
    // 256 + 128 = 896. Drag splits it again by division and remainder.
    m_dragStart = envelope.GetPointBar(m_dragPoint) * kUnity + envelope.GetPointPosition(m_dragPoint);
    m_dragValue = envelope.GetPointValue(m_dragPoint);
    // A pointer into the track, kept between mouse events; it must be dropped before the envelope
    // goes away. OnLButtonUp clears it.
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
    // Measured from the press and not from the previous move, so rounding does not build up. A
    // move of 49 pixels is one bar, or 256; 10 pixels give 2560 / 49 = 52.
    int32_t c = m_dragStart + ((x - m_pressX) * kUnity) / kBarWidth;
    // The bar just past the end is still allowed. With a length of 8, anything from bar 9 on is
    // pulled back to 8 * 256 + 255, the last position of bar 8.
    if (c / kUnity > length)
        c = length * kUnity + 255;
    if (c <= 0)
        c = 1;
    // The point stays between its neighbours so that the order of the points never changes.
    if (m_dragPoint > 0)
        c = std::max(c, envelope.GetPointBar(m_dragPoint - 1) * kUnity +
                            envelope.GetPointPosition(m_dragPoint - 1) + 1);
    // With neighbours at 512 and 768, c is held to 513 to 767. The upper limit is applied last and
    // so wins if the two conflict.
    if (m_dragPoint + 1 < envelope.GetPointCount())
        c = std::min(c, envelope.GetPointBar(m_dragPoint + 1) * kUnity +
                            envelope.GetPointPosition(m_dragPoint + 1) - 1);
    // Upward movement raises the value, as y grows downwards. The overlay's 14 pixels span the
    // full range, so 7 pixels up add 128.
    const int32_t value = std::clamp(m_dragValue + ((m_pressY - y) * kUnity) / kEnvelopeHeight, 0, kUnity);
    // Moving is a removal and an addition, and the old place must be read before it is
    // overwritten. As the order of the points is kept, m_dragPoint still names the same point on
    // the next move.
    envelope.RemovePoint(envelope.GetPointBar(m_dragPoint), envelope.GetPointPosition(m_dragPoint));
    envelope.SetPoint(c / kUnity, c % kUnity, value);
    InvalidateTimeline();
    SetModified("Level point moved");
}

bool CSongHandler::Paste(bool insert)
{
    // Takes the preview and clears it at once, so one preview serves for one paste. With none set,
    // because the mouse was over an invalid place, the song stays untouched and the result is
    // false.
    const Area preview = m_area;
    m_area = Area();
    InvalidateTimeline();
    if (!preview.IsSet())
        return false;
    CSong& song = GetSong();
    const int32_t length = Length();
    song.GetClipboard().PasteBlock(song, preview.barA, preview.trackA, insert);
    SetModified("Paste at bar " + std::to_string(preview.barA + 1));
    FollowSongEnd(length);
    TellIfOutsideSelection(std::min(preview.barA, preview.barB), std::max(preview.barA, preview.barB));
    // The block's lowest row is passed, being the one that can reach the last track.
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
        const CCoda* found = FindCoda(repeat.bar);
        const int32_t count = found != nullptr ? found->GetRepeatCount(repeat.level) : 0;
        // The right button adjusts a count but does not switch one on; that is left to
        // OnLButtonDown.
        if (count == 0)
            return;
        CCoda* coda = song.GetCoda(repeat.bar);
        const int32_t next = Ctrl() ? count - 1 : count + 1;
        // Out-of-range steps are dropped: 98 does not rise further, and Ctrl at 1 does not go down
        // to 0, which would switch the repeat off.
        if (next >= 1 && next <= kMaxRepeatCount)
        {
            coda->SetRepeatCount(repeat.level, next);
            SetModified("Repeat count at bar " + std::to_string(repeat.bar + 1));
        }
        InvalidateTimeline();
        return;
    }

    const int32_t tempoBar = TempoRowBar(x, y);
    if (tempoBar >= 0)
    {
        // The start tempo of the first bar always stays.
        if (tempoBar > 0 && HasTempoChange(tempoBar))
        {
            song.GetTempoChange(tempoBar)->ClearChange();
            SetModified("Tempo change at bar " + std::to_string(tempoBar + 1) + " cleared");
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
                // Points are removed by bar and position, so the index from the hit is translated
                // first, under the same lock.
                envelope.RemovePoint(envelope.GetPointBar(hit.nearPoint),
                                     envelope.GetPointPosition(hit.nearPoint));
            }
            InvalidateTimeline();
            SetModified("Level point removed at bar " + std::to_string(hit.bar + 1));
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
        // Picks up the cell's pattern as the selected one; an empty cell leaves the selection as
        // it was.
        if (pattern != nullptr)
            Selection().SetPattern(pattern->GetIndex());
        return;
    }
    const int32_t k = Boundary(x);
    if (k > length || k == m_leftMarker)
        return;
    // The mirror of the left button: the left marker is kept as one end. With markers at 2 and 6,
    // a click at 4 selects 2 to 4 and a click at 1 selects 1 to 2.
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
        // Updates the area to the release point while the anchor is still set. Releasing outside
        // the valid cells unsets it, so nothing is copied and the clipboard keeps its content, yet
        // the mode ends all the same.
        OnMouseMove(x, y);
        const Area area = m_area;
        if (area.IsSet())
        {
            CSong& song = GetSong();
            song.GetClipboard().CopyBlock(song, area.barA, area.trackA, area.barB, area.trackB);
        }
        SetArea(Area());
        // Without this reset the next selection would stretch from the old anchor before any
        // press.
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
    // Copied because the hover can change while the dialog is open.
    const int32_t bar = m_tempoHoverBar;
    if (m_tempoDialog)
        m_tempoDialog(bar);
    else
        CSetTempoDlg::Run(*this, bar);
}
