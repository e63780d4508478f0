/*
 * Turns mouse events on the song timeline into edits of the song and into feedback such as cursor,
 * hint and highlights. The mode held by the handler decides what an event means: free editing,
 * inserting or deleting a bar, selecting an area, pasting, or dragging an envelope point. A move
 * computes marks and preview areas and stores them in the handler, and presses and releases act on
 * that stored state, so several of them run the move code first. In free editing the targets are
 * tested in a fixed order, and the first hit takes the event. Edits report themselves through
 * SetModified, and those that can lengthen the song read its length beforehand to pass to
 * FollowSongEnd.
 */
#include "screens/CSongTimelineMouse.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CScreenSelection.h"
#include "screens/CSetTempoDlg.h"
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

namespace
{
// Names made of digits only, read wide so that a very long one cannot overflow.
int64_t DigitValue(const std::string& name)
{
    // An empty name or one with any other character gives -1, which loses against every real
    // number when the caller looks for the largest.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    int64_t value = 0;
    for (char c : name)
    {
        value = value * 10 + (c - '0');
        // The limit is tested after each digit, so the value multiplied by ten in the next round
        // is never above the 32-bit maximum and the product fits easily in 64 bits.
        if (value > std::numeric_limits<int32_t>::max())
            return std::numeric_limits<int32_t>::max();
    }
    return value;
}

} // namespace

// The cursor over a filled cell depends on Ctrl, so a key change has to run the move code again
// even though the mouse stands still.
void CSongTimelineMouse::OnModifierKeys(int32_t x, int32_t y)
{
    OnMouseMove(x, y);
}

void CSongTimelineMouse::OnMouseLeave()
{
    // The other modes keep their marks and preview when the mouse leaves; a drag in progress must
    // not lose its state here.
    if (m_handler.m_mode != Mode::Editing)
        return;
    m_handler.SetCursor(CSongHandler::kArrowCursor);
    m_handler.SetHint(HintStrip::None);
    m_handler.SetRepeatHover(-1, 0);
    // A tempo highlight left behind would also open the dialog on a later release.
    m_handler.SetTempoHover(-1);
}

// Refreshes cursor, hint and marks for the current mode. The press handlers also call it after a
// change, because the same mouse position can then mean something else.
void CSongTimelineMouse::OnMouseMove(int32_t x, int32_t y)
{
    const bool inTracks = m_handler.InTracks(x, y);
    const int32_t length = m_handler.Length();
    switch (m_handler.m_mode)
    {
    case Mode::DraggingPoint:
        Drag(x, y);
        break;
    case Mode::InsertBar:
    {
        const int32_t k = m_handler.Boundary(x);
        // The boundary at the end of the song is refused: with 8 bars, k may be 0 to 7. The press
        // tests the same limit again before it inserts.
        const bool valid = inTracks && k < length;
        if (valid)
            m_handler.SetHint(HintStrip::InsertBar);
        m_handler.SetCursor(valid ? CSongHandler::kInsertCursor : CSongHandler::kNotAllowedCursor);
        // Redraws only when the mark appears, disappears or moves to another boundary. A mark of
        // -1 means none, so the first test compares the new validity with whether a mark is shown.
        if (valid != (m_handler.m_insertMark >= 0) || (valid && k != m_handler.m_insertMark))
        {
            m_handler.m_insertMark = valid ? k : -1;
            m_handler.InvalidateTimeline();
        }
        break;
    }
    case Mode::DeleteBar:
    {
        const int32_t b = m_handler.BarAt(x);
        const bool valid = inTracks && b < length;
        if (valid)
            m_handler.SetHint(HintStrip::DeleteBar);
        m_handler.SetCursor(valid ? CSongHandler::kRemoveCursor : CSongHandler::kNotAllowedCursor);
        if (valid != (m_handler.m_deleteMark >= 0) || (valid && b != m_handler.m_deleteMark))
        {
            m_handler.m_deleteMark = valid ? b : -1;
            m_handler.InvalidateTimeline();
        }
        break;
    }
    case Mode::SelectArea:
    {
        const int32_t b = m_handler.BarAt(x);
        const int32_t n = m_handler.TrackAt(y);
        if (inTracks && b < length && m_handler.TrackExists(n))
        {
            // Before the press there is no anchor and the area is the single cell under the mouse.
            // Afterwards it runs from the anchor to the mouse, so barB can be smaller than barA
            // when the user drags to the left.
            const int32_t barA = m_handler.m_anchorBar >= 0 ? m_handler.m_anchorBar : b;
            const int32_t trackA = m_handler.m_anchorBar >= 0 ? m_handler.m_anchorTrack : n;
            m_handler.SetArea(Area{barA, trackA, b, n});
            m_handler.SetHint(HintStrip::SelectArea);
            m_handler.SetCursor(CSongHandler::kArrowCursor);
        }
        else
        {
            m_handler.SetCursor(CSongHandler::kNotAllowedCursor);
            // An unset area makes a release at this place copy nothing.
            m_handler.SetArea(Area());
            m_handler.SetHint(HintStrip::None);
        }
        break;
    }
    case Mode::Paste:
    {
        const CBarClipboard& clipboard = m_handler.GetSong().GetClipboard();
        const int32_t b = m_handler.BarAt(x);
        const int32_t n = m_handler.TrackAt(y);
        // Pasting may start right behind the last bar, hence b <= length, but the block must fit
        // into the existing tracks. With 4 tracks and a block 2 high, n = 2 ends at track 3 and is
        // accepted, while n = 3 would end at 4 and is refused.
        if (inTracks && b <= length && n + clipboard.GetHeight() - 1 < m_handler.GetSong().GetTrackCount())
        {
            // Both corners belong to the area, hence the -1: a block 3 bars wide at bar 5 covers
            // bars 5 to 7. Paste later takes its target from this area.
            m_handler.SetArea(Area{b, n, b + clipboard.GetWidth() - 1, n + clipboard.GetHeight() - 1});
            m_handler.SetHint(HintStrip::Paste);
            m_handler.SetCursor(CSongHandler::kAddCursor);
        }
        else
        {
            m_handler.SetCursor(CSongHandler::kNotAllowedCursor);
            m_handler.SetArea(Area());
            m_handler.SetHint(HintStrip::None);
        }
        break;
    }
    case Mode::Editing:
        MoveEditing(x, y);
        break;
    }
}

// Tells whether the mouse is on the envelope line of a track, and fills hit only in that case.
// hit.nearPoint is an index into the points, or -1 when none is close enough, and it is good only
// until points are added or removed.
bool CSongTimelineMouse::FindEnvelope(int32_t x, int32_t y, EnvelopeHit& hit) const
{
    if (!m_handler.GetCheck(CSongHandler::kEnvelope) || y < CSongHandler::kRowsY)
        return false;
    const int32_t rowOffset = (y - CSongHandler::kRowsY) % CSongHandler::kRowPitch;
    const int32_t track = m_handler.TrackAt(y);
    // The remainder of the row pitch can fall below the row itself, in the gap before the next
    // one, where there is no envelope to hit.
    if (rowOffset >= CSongHandler::kRowHeight || !m_handler.TrackExists(track))
        return false;
    const int32_t e = m_handler.ScrollX() + x - CSongHandler::kTimelineX;
    // The bar right behind the last one still counts, as it does for placing patterns.
    if (e < 0 || e / CSongHandler::kBarWidth > m_handler.Length())
        return false;
    CTrack* owner = m_handler.GetSong().GetTrack(track);
    CSynchLock lock(owner->GetLock());
    const CVariableParameter& envelope = owner->GetEnvelope();
    const int32_t bar = e / CSongHandler::kBarWidth;
    // Scales the pixel within the bar to 0 up to, but not including, kUnity. Multiplying before
    // dividing keeps the fraction that integer division would drop.
    const int32_t position = (e % CSongHandler::kBarWidth) * CSongHandler::kUnity / CSongHandler::kBarWidth;
    const int32_t value = envelope.GetValue(bar, position);
    // Row offsets grow downwards and values upwards, so the value's height is taken away from the
    // envelope height. The line is hit within 2 pixels above or below.
    if (std::abs(CSongHandler::kEnvelopeHeight - rowOffset -
                 value * CSongHandler::kEnvelopeHeight / CSongHandler::kUnity) >= 3)
        return false;
    hit.track = owner;
    hit.bar = bar;
    hit.position = position;
    hit.value = value;
    hit.nearPoint = -1;
    int32_t best = std::numeric_limits<int32_t>::max();
    // The closest point can lie on either side of the mouse, even in another bar, so both
    // neighbours are measured in kUnity units per bar. An index below 0 means that there is no
    // point on that side. On a tie the first one stays.
    for (int32_t index : {envelope.FindPoint(bar, position), envelope.FindNextPoint(bar, position)})
    {
        if (index < 0)
            continue;
        const int32_t distance = std::abs((envelope.GetPointBar(index) - bar) * CSongHandler::kUnity +
                                          envelope.GetPointPosition(index) - position);
        if (distance < best)
        {
            best = distance;
            if (distance <= CSongHandler::kNearPoint)
                hit.nearPoint = index;
        }
    }
    return true;
}

// Tests the targets in the order repeat mark, tempo row, envelope line, bar line, pattern cell.
// The button handlers follow the same precedence, and changing it in one place alone would make
// the cursor promise an action that the press does not perform.
void CSongTimelineMouse::MoveEditing(int32_t x, int32_t y)
{
    const RepeatHit repeat = m_handler.FindRepeatMark(x, y);
    if (repeat.bar >= 0)
    {
        m_handler.SetCursor(CSongHandler::kArrowCursor);
        if (repeat.count)
        {
            const CCoda* coda = m_handler.FindCoda(repeat.bar);
            const bool set = coda != nullptr && coda->GetRepeatCount(repeat.level) != 0;
            m_handler.SetHint(set ? HintStrip::RepeatCountSet : HintStrip::RepeatCount);
        }
        else
        {
            m_handler.SetHint(HintStrip::RepeatStart);
        }
        // One number carries both the level and the part of the mark: the level is added to a base
        // that differs for count and start.
        m_handler.SetRepeatHover(
            repeat.bar, repeat.level + (repeat.count ? CSongHandler::kCountPart : CSongHandler::kStartPart));
        return;
    }
    m_handler.SetRepeatHover(-1, 0);
    const int32_t tempoBar = m_handler.TempoRowBar(x, y);
    if (tempoBar >= 0)
    {
        m_handler.SetCursor(CSongHandler::kArrowCursor);
        // The first bar holds the start tempo, which a right press does not clear, so its hint
        // must not offer that.
        const bool clearable = tempoBar > 0 && m_handler.HasTempoChange(tempoBar);
        m_handler.SetHint(clearable ? HintStrip::Tempo : HintStrip::TempoSetOnly);
        m_handler.SetTempoHover(tempoBar);
        return;
    }
    m_handler.SetTempoHover(-1);
    if (!m_handler.InTracks(x, y))
    {
        m_handler.SetCursor(CSongHandler::kArrowCursor);
        m_handler.SetHint(HintStrip::None);
        return;
    }
    EnvelopeHit hit;
    if (FindEnvelope(x, y, hit))
    {
        m_handler.SetCursor(hit.nearPoint >= 0 ? CSongHandler::kMovePointCursor
                                               : CSongHandler::kAddPointCursor);
        m_handler.SetHint(HintStrip::Envelope);
        return;
    }
    const int32_t length = m_handler.Length();
    if (m_handler.NearBarLine(x))
    {
        if (m_handler.Boundary(x) > length)
        {
            m_handler.SetCursor(CSongHandler::kNotAllowedCursor);
            m_handler.SetHint(HintStrip::None);
        }
        else
        {
            m_handler.SetCursor(CSongHandler::kMarkerCursor);
            m_handler.SetHint(HintStrip::Markers);
        }
        return;
    }
    const int32_t b = m_handler.BarAt(x);
    const int32_t n = m_handler.TrackAt(y);
    // The cell right behind the last bar is allowed, because placing a pattern there is how the
    // song gets longer.
    if (b <= length && m_handler.TrackExists(n))
    {
        m_handler.SetHint(HintStrip::Pattern);
        // A plain press on a filled cell empties it, while Ctrl puts a new pattern there whether
        // it is filled or not, so the remove cursor is right only without Ctrl.
        const bool filled = m_handler.GetSong().GetTrack(n)->GetPattern(b) != nullptr;
        m_handler.SetCursor(filled && !m_handler.Ctrl() ? CSongHandler::kRemoveCursor
                                                        : CSongHandler::kAddCursor);
        return;
    }
    m_handler.SetCursor(CSongHandler::kNotAllowedCursor);
    m_handler.SetHint(HintStrip::None);
}

void CSongTimelineMouse::OnLButtonDown(int32_t x, int32_t y)
{
    CSong& song = m_handler.GetSong();
    if (m_handler.m_mode == Mode::Editing)
    {
        // Tested before the InTracks check below, which would otherwise swallow presses on marks
        // that lie outside the track rows.
        const RepeatHit repeat = m_handler.FindRepeatMark(x, y);
        if (repeat.bar >= 0)
        {
            CCoda* coda = song.GetCoda(repeat.bar);
            if (repeat.count)
                coda->SetRepeatCount(repeat.level, coda->GetRepeatCount(repeat.level) == 0 ? 1 : 0);
            else
                coda->SetRepeatStart(repeat.level, coda->GetRepeatStart(repeat.level) != 0 ? 0 : 1);
            m_handler.SetModified((repeat.count ? "Repeat count at bar " : "Repeat start at bar ") +
                                  std::to_string(repeat.bar + 1));
            m_handler.InvalidateTimeline();
            // The hint depends on whether the count is set.
            if (repeat.count)
                OnMouseMove(x, y);
            return;
        }
    }
    if (!m_handler.InTracks(x, y))
        return;
    const int32_t length = m_handler.Length();

    EnvelopeHit hit;
    if (m_handler.m_mode == Mode::Editing && FindEnvelope(x, y, hit))
    {
        // A press on the line away from any point adds one with the value the envelope already has
        // there. Its index is then looked up so that the same press can go on as a drag.
        if (hit.nearPoint < 0)
        {
            {
                CSynchLock lock(hit.track->GetLock());
                hit.track->GetEnvelope().SetPoint(hit.bar, hit.position, hit.value);
                hit.nearPoint = hit.track->GetEnvelope().FindPoint(hit.bar, hit.position);
            }
            m_handler.SetModified("Level point added at bar " + std::to_string(hit.bar + 1));
            m_handler.InvalidateTimeline();
            // Has to come before StartDrag, since in the dragging mode this call would move the
            // point instead of refreshing the cursor.
            OnMouseMove(x, y);
        }
        StartDrag(x, y, hit);
        return;
    }

    switch (m_handler.m_mode)
    {
    case Mode::Editing:
        if (m_handler.NearBarLine(x))
        {
            const int32_t k = m_handler.Boundary(x);
            // A boundary equal to the right marker would leave an empty selection, so it is
            // ignored.
            if (k > length || k == m_handler.m_rightMarker)
                return;
            // The left button keeps the right marker as one end and passes the ends in ascending
            // order. With markers 2 and 6, a press at 4 gives 4 to 6, and a press at 8 gives 6 to
            // 8.
            if (m_handler.m_rightMarker < k)
                m_handler.StoreSelection(m_handler.m_rightMarker, k);
            else
                m_handler.StoreSelection(k, m_handler.m_rightMarker);
        }
        else
        {
            PressPattern(x, y);
        }
        return;
    case Mode::InsertBar:
    {
        const int32_t k = m_handler.Boundary(x);
        m_handler.m_insertMark = -1;
        // A press on the end boundary inserts nothing but still leaves the mode below, unless Ctrl
        // is held. A press outside the tracks returned earlier and keeps the mode.
        if (k < length)
        {
            song.InsertBar(k);
            m_handler.SetModified("Bar inserted at " + std::to_string(k + 1));
            m_handler.FollowSongEnd(length);
            m_handler.UpdateScrollRanges();
        }
        break;
    }
    case Mode::DeleteBar:
    {
        const int32_t b = m_handler.BarAt(x);
        m_handler.m_deleteMark = -1;
        if (b < length)
        {
            song.DeleteBar(b);
            m_handler.SetModified("Bar " + std::to_string(b + 1) + " deleted");
            m_handler.UpdateScrollRanges();
        }
        break;
    }
    case Mode::SelectArea:
    {
        const int32_t b = m_handler.BarAt(x);
        const int32_t n = m_handler.TrackAt(y);
        if (b < length && m_handler.TrackExists(n))
        {
            // The anchor must be set before the move call, which then builds the area from it. The
            // mode goes on until the button is released, hence the return instead of the common
            // ending.
            m_handler.m_anchorBar = b;
            m_handler.m_anchorTrack = n;
        }
        OnMouseMove(x, y);
        return;
    }
    case Mode::Paste:
        // Paste works on the preview area, so it is computed afresh for the exact place of the
        // press.
        OnMouseMove(x, y);
        Paste(true);
        break;
    case Mode::DraggingPoint:
        return;
    }
    // Ctrl keeps the mode for a series of insertions, deletions or pastes.
    if (!m_handler.Ctrl())
        m_handler.EndMode();
    OnMouseMove(x, y);
    m_handler.InvalidateTimeline();
}

// Handles a press on a cell: Ctrl puts a new pattern there, otherwise a filled cell is emptied and
// an empty one gets the selected pattern. The length is read first because the edit may change it
// and FollowSongEnd gets the old one.
void CSongTimelineMouse::PressPattern(int32_t x, int32_t y)
{
    const int32_t bar = m_handler.BarAt(x);
    const int32_t track = m_handler.TrackAt(y);
    const int32_t length = m_handler.Length();
    if (bar < 0 || bar > length || !m_handler.TrackExists(track))
        return;
    if (m_handler.Ctrl())
    {
        NewPatternIn(bar, track);
        m_handler.FollowSongEnd(length);
        m_handler.TellIfOutsideSelection(bar, bar);
    }
    else
    {
        CSong& song = m_handler.GetSong();
        CTrack* owner = song.GetTrack(track);
        if (owner->GetPattern(bar) != nullptr)
        {
            owner->SetPattern(bar, nullptr);
        }
        else
        {
            const int32_t selected = m_handler.Selection().GetPattern();
            // With no pattern to place there is nothing to change.
            if (selected < 0 || selected >= song.GetPatternCount())
                return;
            owner->SetPattern(bar, song.GetPattern(selected));
            m_handler.AddTrackIfLast(track);
            m_handler.FollowSongEnd(length);
            m_handler.TellIfOutsideSelection(bar, bar);
        }
        // Reads the cell again after the change, so the text tells what was done: a pattern there
        // now means it was placed.
        m_handler.SetModified(
            (owner->GetPattern(bar) != nullptr ? "Pattern placed in bar " : "Pattern removed from bar ") +
            std::to_string(bar + 1) + ", track " + std::to_string(track + 1));
    }
    m_handler.InvalidateTimeline();
    m_handler.UpdateScrollRanges();
    OnMouseMove(x, y);
}

// Creates a pattern, names it one above the largest numeric name, places it in the cell and
// selects it. With "7", "Intro" and "12" the new name is "13".
void CSongTimelineMouse::NewPatternIn(int32_t bar, int32_t track)
{
    CSong& song = m_handler.GetSong();
    m_handler.SetModified("New pattern in bar " + std::to_string(bar + 1) + ", track " +
                          std::to_string(track + 1));
    // Starting at 1 makes "2" the first name given when no numeric name is larger. The 64-bit type
    // matters too: DigitValue can return the 32-bit maximum, and one more is added to it.
    int64_t largest = 1;
    CPattern* pattern = nullptr;
    {
        // Held from the search until the name is set, so the list of patterns is not changed in
        // between by another holder of this lock.
        CSynchLock lock(song.GetLock());
        for (const auto& existing : song.GetPatterns())
            largest = std::max(largest, DigitValue(existing->GetName()));
        pattern = song.AddPattern();
        pattern->SetName(std::to_string(largest + 1));
    }
    song.GetTrack(track)->SetPattern(bar, pattern);
    m_handler.AddTrackIfLast(track);
    m_handler.Selection().PatternsEdited(&m_handler);
    // The new pattern is taken to be the last in the song, so its index is the count less one.
    m_handler.Selection().SetPattern(song.GetPatternCount() - 1);
}

// Remembers where the mouse was pressed and the point's position and value at that moment. Drag
// works from these fixed starting values, so rounding does not add up over many small moves.
void CSongTimelineMouse::StartDrag(int32_t x, int32_t y, const EnvelopeHit& hit)
{
    if (hit.nearPoint < 0)
        return;
    CSynchLock lock(hit.track->GetLock());
    const CVariableParameter& envelope = hit.track->GetEnvelope();
    m_handler.m_mode = Mode::DraggingPoint;
    m_pressX = x;
    m_pressY = y;
    m_handler.m_dragPoint = hit.nearPoint;
    m_dragStart = envelope.GetPointBar(m_handler.m_dragPoint) * CSongHandler::kUnity +
                  envelope.GetPointPosition(m_handler.m_dragPoint);
    m_dragValue = envelope.GetPointValue(m_handler.m_dragPoint);
    m_handler.m_dragEnvelope = &hit.track->GetEnvelope();
    m_handler.CaptureMouse();
}

void CSongTimelineMouse::Drag(int32_t x, int32_t y)
{
    if (m_handler.m_dragEnvelope == nullptr || m_handler.m_dragPoint < 0)
        return;
    CSynchLock lock(m_handler.GetSong().GetLock());
    CVariableParameter& envelope = *m_handler.m_dragEnvelope;
    if (m_handler.m_dragPoint >= envelope.GetPointCount())
        return;
    const int32_t length = m_handler.Length();
    // Moving by a whole bar width changes the position by kUnity, and by half a width, half of
    // that. Bar and offset are joined in one number here and split again when the point is set.
    int32_t c = m_dragStart + ((x - m_pressX) * CSongHandler::kUnity) / CSongHandler::kBarWidth;
    if (c / CSongHandler::kUnity > length)
        c = length * CSongHandler::kUnity + 255;
    if (c <= 0)
        c = 1;
    // The point stays between its neighbours so that the order of the points never changes.
    if (m_handler.m_dragPoint > 0)
        c = std::max(c, envelope.GetPointBar(m_handler.m_dragPoint - 1) * CSongHandler::kUnity +
                            envelope.GetPointPosition(m_handler.m_dragPoint - 1) + 1);
    if (m_handler.m_dragPoint + 1 < envelope.GetPointCount())
        c = std::min(c, envelope.GetPointBar(m_handler.m_dragPoint + 1) * CSongHandler::kUnity +
                            envelope.GetPointPosition(m_handler.m_dragPoint + 1) - 1);
    // Moving up by the envelope height raises the value by kUnity; y grows downwards, hence press
    // minus current. Both ends, 0 and kUnity, can be reached.
    const int32_t value =
        std::clamp(m_dragValue + ((m_pressY - y) * CSongHandler::kUnity) / CSongHandler::kEnvelopeHeight, 0,
                   CSongHandler::kUnity);
    envelope.RemovePoint(envelope.GetPointBar(m_handler.m_dragPoint),
                         envelope.GetPointPosition(m_handler.m_dragPoint));
    envelope.SetPoint(c / CSongHandler::kUnity, c % CSongHandler::kUnity, value);
    m_handler.InvalidateTimeline();
    m_handler.SetModified("Level point moved");
}

// Uses up the preview area and pastes the clipboard with its first corner there. Returns false
// without touching the song when no area is set, as after a move over an invalid place.
bool CSongTimelineMouse::Paste(bool insert)
{
    // Copied before it is cleared, as the rest of the method still needs the corners.
    const Area preview = m_handler.m_area;
    m_handler.m_area = Area();
    m_handler.InvalidateTimeline();
    if (!preview.IsSet())
        return false;
    CSong& song = m_handler.GetSong();
    const int32_t length = m_handler.Length();
    song.GetClipboard().PasteBlock(song, preview.barA, preview.trackA, insert);
    m_handler.SetModified("Paste at bar " + std::to_string(preview.barA + 1));
    m_handler.FollowSongEnd(length);
    m_handler.TellIfOutsideSelection(std::min(preview.barA, preview.barB),
                                     std::max(preview.barA, preview.barB));
    m_handler.AddTrackIfLast(preview.trackB);
    m_handler.UpdateScrollRanges();
    return true;
}

void CSongTimelineMouse::OnRButtonDown(int32_t x, int32_t y)
{
    CSong& song = m_handler.GetSong();
    // The right button pastes with the insert flag off, the left one with it on. In the remaining
    // modes other than free editing the right button does nothing.
    if (m_handler.m_mode == Mode::Paste)
    {
        OnMouseMove(x, y);
        Paste(false);
        if (!m_handler.Ctrl())
            m_handler.EndMode();
        OnMouseMove(x, y);
        return;
    }
    if (m_handler.m_mode != Mode::Editing)
        return;

    const RepeatHit repeat = m_handler.FindRepeatMark(x, y);
    if (repeat.bar >= 0 && repeat.count)
    {
        const CCoda* found = m_handler.FindCoda(repeat.bar);
        const int32_t count = found != nullptr ? found->GetRepeatCount(repeat.level) : 0;
        // A count that is off stays off; the left button has to switch it on first.
        if (count == 0)
            return;
        CCoda* coda = song.GetCoda(repeat.bar);
        const int32_t next = m_handler.Ctrl() ? count - 1 : count + 1;
        // Ctrl lowers the count and a plain press raises it, within 1 to kMaxRepeatCount. At 1,
        // Ctrl would give 0, which is refused, so this path cannot switch the count off.
        if (next >= 1 && next <= CSongHandler::kMaxRepeatCount)
        {
            coda->SetRepeatCount(repeat.level, next);
            m_handler.SetModified("Repeat count at bar " + std::to_string(repeat.bar + 1));
        }
        m_handler.InvalidateTimeline();
        return;
    }

    const int32_t tempoBar = m_handler.TempoRowBar(x, y);
    if (tempoBar >= 0)
    {
        // The start tempo of the first bar always stays.
        if (tempoBar > 0 && m_handler.HasTempoChange(tempoBar))
        {
            song.GetTempoChange(tempoBar)->ClearChange();
            m_handler.SetModified("Tempo change at bar " + std::to_string(tempoBar + 1) + " cleared");
            OnMouseMove(x, y);
            m_handler.InvalidateTimeline();
        }
        return;
    }

    if (!m_handler.InTracks(x, y))
        return;
    EnvelopeHit hit;
    if (FindEnvelope(x, y, hit))
    {
        // On the line but away from a point nothing is removed, and the press still ends here
        // instead of selecting the pattern in the cell beneath.
        if (hit.nearPoint >= 0)
        {
            {
                CSynchLock lock(hit.track->GetLock());
                CVariableParameter& envelope = hit.track->GetEnvelope();
                envelope.RemovePoint(envelope.GetPointBar(hit.nearPoint),
                                     envelope.GetPointPosition(hit.nearPoint));
            }
            m_handler.InvalidateTimeline();
            m_handler.SetModified("Level point removed at bar " + std::to_string(hit.bar + 1));
            OnMouseMove(x, y);
        }
        return;
    }
    const int32_t length = m_handler.Length();
    if (!m_handler.NearBarLine(x))
    {
        const int32_t b = m_handler.BarAt(x);
        const int32_t n = m_handler.TrackAt(y);
        if (b > length || !m_handler.TrackExists(n))
            return;
        const CPattern* pattern = song.GetTrack(n)->GetPattern(b);
        // Picks up the pattern of the cell as the selected one, which a left press on an empty
        // cell then places. An empty cell leaves the selection as it is.
        if (pattern != nullptr)
            m_handler.Selection().SetPattern(pattern->GetIndex());
        return;
    }
    const int32_t k = m_handler.Boundary(x);
    if (k > length || k == m_handler.m_leftMarker)
        return;
    // The counterpart of the left button: the left marker stays as one end. With markers 2 and 6,
    // a press at 4 gives 2 to 4, and at 1 gives 1 to 2.
    if (k < m_handler.m_leftMarker)
        m_handler.StoreSelection(k, m_handler.m_leftMarker);
    else
        m_handler.StoreSelection(m_handler.m_leftMarker, k);
}

void CSongTimelineMouse::OnLButtonUp(int32_t x, int32_t y)
{
    switch (m_handler.m_mode)
    {
    case Mode::DraggingPoint:
        // The pointer and index are dropped with the drag, since Drag takes a null envelope or a
        // negative index as nothing to move.
        m_handler.m_dragEnvelope = nullptr;
        m_handler.m_dragPoint = -1;
        m_handler.EndMode();
        return;
    case Mode::SelectArea:
    {
        // Brings the area up to the place of release before it is copied. If that place is invalid
        // the area is unset, nothing is copied, and the mode ends all the same.
        OnMouseMove(x, y);
        const Area area = m_handler.m_area;
        if (area.IsSet())
        {
            CSong& song = m_handler.GetSong();
            song.GetClipboard().CopyBlock(song, area.barA, area.trackA, area.barB, area.trackB);
        }
        m_handler.SetArea(Area());
        m_handler.m_anchorBar = -1;
        m_handler.m_anchorTrack = -1;
        m_handler.EndMode();
        return;
    }
    default:
        break;
    }
    // The tempo dialog opens on release, for the bar whose tempo is highlighted; -1 means none. A
    // callback set in the handler takes the place of the built-in dialog.
    if (m_handler.m_tempoHoverBar < 0)
        return;
    const int32_t bar = m_handler.m_tempoHoverBar;
    if (m_handler.m_tempoDialog)
        m_handler.m_tempoDialog(bar);
    else
        CSetTempoDlg::Run(m_handler, bar);
}
