/*
 * Runs the pattern editor: it lays out the controls, turns mouse, wheel and key input into edits
 * of the selected pattern, and keeps grid, lane, selector and scrollbars in step. Pointer moves
 * look up a beat or triplet through CPatternGrid and keep it in m_hoveredBeat or m_highlighted for
 * the painter; clicks look their target up afresh and edit it under the song's lock. The kept
 * pointers belong to the pattern's trees, so they are dropped when the selection, the song or a
 * tree changes. Triplet mode lasts from its button until a triplet is changed, the capture is
 * cancelled or the song changes.
 */
#include "screens/CPatternHandler.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CCustomEdit.h"
#include "screens/CHitMarkPainter.h"
#include "screens/CPatternCommands.h"
#include "screens/CPatternGridPainter.h"
#include "screens/CPatternHitShaping.h"
#include "screens/CPatternLaneStrip.h"
#include "screens/CPatternNames.h"
#include "screens/CPatternPlayCursor.h"
#include "screens/CScreenSelection.h"
#include "screens/PatternGeometry.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/HitEdits.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicTextOption.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/ResourceCursor.h"

#include <QGuiApplication>
#include <algorithm>
#include <utility>

namespace
{
using namespace patterngeometry;

// Copies the hint text out of a button sheet at the same coordinates it has in the section, so
// that painting needs just this strip and not the sheet.
std::unique_ptr<CGraphicImage> CutPatternHints(const CGraphicImage& sheet)
{
    auto strip = std::make_unique<CGraphicImage>(kHintWidth, kHintHeight);
    sheet.Blit(*strip, 0, 0, kHintX, kHintY, kHintWidth, kHintHeight);
    return strip;
}

} // namespace

CPatternHandler::CPatternHandler() = default;

CPatternHandler::~CPatternHandler()
{
    // The row source set in Create captures this handler, so it must be taken back before the
    // handler goes. Without a view there is no selection to reach.
    if (GetView() != nullptr)
        Selection().SetFirstRowSource(nullptr);
}

void CPatternHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // Its artwork is the song screen's picture below the arranger, right of the drum list.
    m_background = CutBackground("SongScreenBackground", 780, 499, 324, 145);
    // The marks must be loaded before CHitMarkPainter is built from them below.
    m_normalHit = LoadAlphaImage("PatternNormalHit", kPatternMarkSize, kPatternMarkSize);
    m_accentHit = LoadAlphaImage("PatternAccentHit", kPatternMarkSize, kPatternMarkSize);
    m_mouseOver = LoadAlphaImage("PatternMouseOver", kPatternMarkSize, kPatternMarkSize);
    m_marks = std::make_unique<CHitMarkPainter>(*m_normalHit, *m_accentHit);
    // The lane has to exist before the controls are added, because its height places the lane
    // selector.
    m_lane = std::make_unique<CPatternLaneStrip>(kRowPitch, kGridX);

    const CGraphicImage normal =
        BlendOver(*m_background, "SongScreenButtons", kPatternSheetX, kPatternSheetY, 772, 479);
    const CGraphicImage alt =
        BlendOver(*m_background, "SongScreenButtonsAlt", kPatternSheetX, kPatternSheetY, 772, 479);
    const CGraphicImage over =
        BlendOver(*m_background, "SongScreenButtonsOver", kPatternSheetX, kPatternSheetY, 772, 472);
    const CGraphicImage pressed =
        BlendOver(*m_background, "SongScreenButtonsPressed", kPatternSheetX, kPatternSheetY, 772, 472);
    const CGraphicImage pressedAlt =
        BlendOver(*m_background, "SongScreenButtonsPressedAlt", kPatternSheetX, kPatternSheetY, 772, 472);
    // Both hint texts lie at the same spot on their sheets: the alternate one carries the editing
    // hints, the normal one the triplet hints.
    m_editingHints = CutPatternHints(alt);
    m_tripletHints = CutPatternHints(normal);

    AddCheckbox(kFine, 67, 7, 72, 12, alt, pressedAlt, pressed, normal);
    AddButton(kNew, 146, 7, 35, 12, normal, over, pressed);
    AddButton(kDelete, 185, 7, 49, 12, normal, over, pressed);
    AddButton(kDuplicate, 238, 7, 69, 12, normal, over, pressed);
    AddButton(kRename, 311, 7, 53, 12, normal, over, pressed);
    m_selector = AddTextOption(kSelector, 368, 5, 80, 15, *m_background);
    AddEdit(kNameEdit, 384, 5, 48, 15);
    // On the lane's header row, which moves down with the grid's foot.
    m_laneSelector = AddTextOption(kLaneSelector, kGridX, kGridY + kGridHeight - m_lane->GetHeight(), 80, 15,
                                   *m_background, CGraphicOption::Style(), false);
    // The order is fixed: OnValueChanged casts the chosen index to HitProperty, NoteLaneEdit
    // indexes its names by it, and the keys 1 to 5 count along it.
    for (const char* name : {"Velocity", "Offset", "Chance", "Ratchet", "Flam"})
        m_laneSelector->AddString(name);
    m_laneSelector->SetValue(0, false);
    m_hScroll = AddHScroll(kHScroll, 4, 303, kHScrollLength, *m_background);
    m_vScroll = AddVScroll(kVScroll, 433, 31, kVScrollLength, *m_background);
    AddButton(kRemoveBeat, 345, 304, 59, 12, normal, over, pressed);
    AddButton(kAddBeat, 408, 304, 40, 12, normal, over, pressed);
    AddButton(kTriplets, 387, 322, 61, 12, normal, over, pressed);
    m_hScroll->SetLineStep(24);
    m_hScroll->SetWheelScrollsView(true);
    // The name box lies over the selector's place and stays hidden until StartRename shows it.
    SetControlVisible(kNameEdit, false);

    // SetCursor picks these by index: 0 for adding, 1 for removing, 2 for not allowed.
    m_cursors = {CursorFromResource("106"), CursorFromResource("108"), CursorFromResource("109")};

    // The drum list takes its first row from here, which keeps both scrolled alike.
    Selection().SetFirstRowSource([this]() { return GetFirstVisibleRow(); });
    RefreshDrumList();
    FillPatternSelector();
    ChooseHintStrip(HintStrip::Editing);
}

int32_t CPatternHandler::GetFirstVisibleRow() const
{
    // Before Create has made the scrollbar the first row is 0.
    return m_vScroll != nullptr ? m_vScroll->GetPos() : 0;
}

void CPatternHandler::InvalidateGrid() const
{
    // The area takes in the lane's rows as well, since they are not subtracted from the height;
    // edits in the lane rely on that for their repaint.
    Invalidate(kGridX, kGridY, kGridWidth + GetExtraWidth(), kGridHeight + GetExtraHeight());
}

CPattern* CPatternHandler::SelectedPattern() const
{
    if (GetView() == nullptr)
        return nullptr;
    const CSong& song = GetSong();
    const int32_t selected = Selection().GetPattern();
    // An index outside the song, such as the -1 left by ResetPattern, means no pattern, so callers
    // must expect null.
    if (selected < 0 || selected >= song.GetPatternCount())
        return nullptr;
    return song.GetPattern(selected);
}

int32_t CPatternHandler::BarPixels() const
{
    const CPattern* pattern = SelectedPattern();
    // Without a pattern the width is 0, and callers carry on with an empty bar.
    return pattern != nullptr ? kPixelsPerBeat * pattern->GetBeatsPerBar() : 0;
}

bool CPatternHandler::IsFine() const
{
    return GetCheck(kFine);
}

void CPatternHandler::UpdateScrollRanges()
{
    if (m_hScroll == nullptr || m_vScroll == nullptr)
        return;
    const int32_t hLength = kHScrollLength + GetExtraWidth();
    // The bars grow where the section does, by repeating the pixel at the stretch column or row.
    m_hScroll->SetLength(hLength, GetStretchColumn() - 4);
    // The range reaches 7 pixels beyond the bar, the same margin IsClickable grants, so that the
    // bar's end can be scrolled into view. Without a pattern the old range stays.
    if (SelectedPattern() != nullptr)
        m_hScroll->SetRange(0, BarPixels() - hLength + 7, hLength);
    const int32_t eh = GetExtraHeight();
    m_vScroll->SetLength(kVScrollLength + eh, GetStretchRow() - kGridY);
    // Only whole rows count here, so the last drum can be scrolled fully into view; VisibleRows
    // also counts a row shown in part. A shown lane takes its rows from the grid.
    const int32_t rows = eh / kRowPitch + kNominalRows - m_lane->RowsTaken();
    m_vScroll->SetRange(0, GetSong().GetSoundCount() - rows, rows);
    // The lane is placed from the grid's foot, so it has to be placed again whenever the section
    // grows.
    m_lane->Place(kGridY + kGridHeight + eh, kGridWidth + GetExtraWidth());
}

void CPatternHandler::SelectPattern(int32_t index)
{
    // Only the shared selection is set here; the scroll position, the selector and the grid are
    // brought in line in OnPatternChanged.
    Selection().SetPattern(index);
}

int32_t CPatternHandler::GetSelectedPattern() const
{
    return GetView() != nullptr ? Selection().GetPattern() : -1;
}

void CPatternHandler::OnPatternChanged(int32_t pattern)
{
    (void)pattern;
    // The beats the mouse pointed at belong to the pattern shown before.
    m_hoveredBeat = nullptr;
    m_highlighted = {};
    // The new pattern is shown from the start of its bar. OnSongEdited, which may select the same
    // pattern again, puts the old position back afterwards.
    m_hScroll->SetPos(0);
    UpdateScrollRanges();
    FillPatternSelector();
    InvalidateGrid();
}

void CPatternHandler::FillPatternSelector()
{
    if (m_selector == nullptr)
        return;
    m_selector->ClearStrings();
    for (const auto& pattern : GetSong().GetPatterns())
        m_selector->AddString(pattern->GetName());
    // Passing false sets the value without treating it as the user's choice of a pattern.
    m_selector->SetValue(Selection().GetPattern(), false);
    m_selector->update();
}

void CPatternHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
    CPatternGridPainter::Paint(*this, canvas);
}

CPatternGrid CPatternHandler::Grid() const
{
    // Built anew for each use, since the bar width and the scroll position it holds go stale with
    // the next edit or scroll.
    return CPatternGrid(BarPixels(), m_hScroll->GetPos());
}

bool CPatternHandler::InGrid(int32_t x, int32_t y) const
{
    // The lane's rows are taken off the bottom, so a point in the lane does not count as the grid.
    return x > 3 && x < 431 + GetExtraWidth() && y > 30 &&
           y < 301 + GetExtraHeight() - m_lane->RowsTaken() * kRowPitch;
}

bool CPatternHandler::IsClickable(int32_t x, int32_t y) const
{
    if (!InGrid(x, y) || SelectedPattern() == nullptr)
        return false;
    // Scrolled or short bars leave free space on the right: the point's position in the content,
    // not on the screen, decides whether it is past the bar.
    if (m_hScroll->GetPos() + x - 4 > BarPixels() + 7)
        return false;
    // Rows below the last drum are not clickable: with 10 drums and first row 4, the row at index
    // 6 gives 10, and 10 < 10 fails.
    return GetFirstVisibleRow() + (y - kGridY) / kRowPitch < GetSong().GetSoundCount();
}

CPatternLine* CPatternHandler::LineAt(int32_t y) const
{
    CPattern* pattern = SelectedPattern();
    if (pattern == nullptr)
        return nullptr;
    // The mouse methods call this with the song's lock held and keep holding it while they use the
    // line.
    pattern->EnsureLines();
    const int32_t drum = GetSong().GetDrumAtDisplayPosition(GetFirstVisibleRow() + (y - kGridY) / kRowPitch);
    // A display order read from a damaged file may name a drum the song does not have.
    if (drum < 0 || drum >= pattern->GetLineCount())
        return nullptr;
    return pattern->GetLine(drum);
}

std::string CPatternHandler::LineLabel(int32_t y) const
{
    // The row shown is a display position, not a drum number; the song's display order turns one
    // into the other.
    const int32_t drum = GetSong().GetDrumAtDisplayPosition(GetFirstVisibleRow() + (y - kGridY) / kRowPitch);
    const CPattern* pattern = SelectedPattern();
    return DrumLabel(GetSong(), drum) +
           (pattern != nullptr ? " in " + PatternLabel(*pattern) : std::string());
}

int32_t CPatternHandler::ModifierLevel() const
{
    // A modifier function, when one is set, answers instead of the keyboard. The query asks for
    // the keys held at this moment, not those of the last event handled.
    const Qt::KeyboardModifiers held =
        m_modifiers ? m_modifiers() : QGuiApplication::queryKeyboardModifiers();
    // Ctrl is tested first, so it wins when Shift is held too. It gives the finest level, 3; Shift
    // gives the coarsest, 1.
    if (held & Qt::ControlModifier)
        return 3;
    if (held & Qt::ShiftModifier)
        return 1;
    return 2;
}

void CPatternHandler::SetCursor(int32_t resource)
{
    m_cursor = resource;
    switch (resource)
    {
    case kAddCursor:
        GetView()->setCursor(m_cursors[0]);
        break;
    case kRemoveCursor:
        GetView()->setCursor(m_cursors[1]);
        break;
    case kNotAllowedCursor:
        GetView()->setCursor(m_cursors[2]);
        break;
    default:
        GetView()->setCursor(Qt::ArrowCursor);
        break;
    }
}

void CPatternHandler::ChooseHintStrip(HintStrip strip)
{
    if (strip == m_hintStrip)
        return;
    m_hintStrip = strip;
    Invalidate(kHintX, kHintY + GetExtraHeight(), kHintWidth, kHintHeight);
}

bool CPatternHandler::ClearHover()
{
    // The result tells the caller whether a mark was lit, so that the grid is repainted only when
    // something disappears.
    const bool had = m_hoveredBeat != nullptr;
    m_hoveredBeat = nullptr;
    return had;
}

bool CPatternHandler::ClearHighlights()
{
    const bool had =
        std::any_of(m_highlighted.begin(), m_highlighted.end(), [](const CBeat* b) { return b; });
    m_highlighted = {};
    return had;
}

void CPatternHandler::OnMouseMove(int32_t x, int32_t y)
{
    // While a stroke is under way the moves go to the lane wherever the pointer is, and hover and
    // cursor stay as they are.
    if (m_lane->IsStroking())
    {
        CSynchLock lock(GetSong().GetLock());
        if (m_lane->Move(x, y))
            NoteLaneEdit();
        return;
    }
    if (!IsClickable(x, y))
    {
        const bool cleared = m_tripletMode ? ClearHighlights() : ClearHover();
        // In triplet mode the not-allowed cursor also shows outside the grid, because the mode
        // holds the mouse there too.
        SetCursor(InGrid(x, y) || m_tripletMode ? kNotAllowedCursor : kArrowCursor);
        if (cleared)
            InvalidateGrid();
        ChooseHintStrip(ModeStrip());
        return;
    }
    ChooseHintStrip(ModeStrip());
    // Held to the end of the method, since the line and the beats found below are parts of a tree
    // that must not change meanwhile.
    CSynchLock lock(GetSong().GetLock());
    CPatternLine* line = LineAt(y);
    if (m_tripletMode)
    {
        const TripletTarget target =
            line != nullptr ? Grid().FindTripletTarget(*line, x, ModifierLevel()) : TripletTarget();
        // This comes before the comparison below: with no target and nothing lit both sets are
        // empty, and the method would return with the old cursor.
        if (target.action == TripletAction::None)
            SetCursor(kNotAllowedCursor);
        if (target.highlighted == m_highlighted)
            return;
        m_highlighted = target.highlighted;
        InvalidateGrid();
        if (target.action != TripletAction::None)
            SetCursor(target.action == TripletAction::Undo ? kRemoveCursor : kAddCursor);
        return;
    }
    CBeat* beat = line != nullptr ? Grid().FindNearestBeat(*line, x, IsFine()) : nullptr;
    // Staying on the same beat changes nothing, not even the cursor. The click methods therefore
    // clear m_hoveredBeat before they call this one.
    if (beat == m_hoveredBeat)
        return;
    m_hoveredBeat = beat;
    InvalidateGrid();
    SetCursor(beat != nullptr && beat->GetHit() != 0 ? kRemoveCursor : kAddCursor);
}

void CPatternHandler::OnMouseLeave()
{
    if (ClearHover())
        InvalidateGrid();
    SetCursor(kArrowCursor);
    ChooseHintStrip(ModeStrip());
}

void CPatternHandler::SetHitAndMaybeGrow(CBeat& beat, const CPatternLine& line, int32_t accent)
{
    beat.SetHit(1);
    beat.SetAccent(accent);
    CSong& song = GetSong();
    const CPattern* pattern = line.GetPattern();
    // The drum list always ends with an unused drum, so a hit in its row brings in the next one.
    const int32_t lastDrum = song.GetSoundCount() - 1;
    // The line is compared with that of the last drum by number, whatever row it is displayed in.
    // With 8 drums, a hit on drum 7 makes the song grow to 9. The callers got their line from
    // LineAt, so the pattern's lines are already in place.
    if (lastDrum >= 0 && pattern->GetLine(lastDrum) == &line)
    {
        song.AddSound();
        UpdateScrollRanges();
        RefreshDrumList();
    }
}

int32_t CPatternHandler::VisibleRows() const
{
    // The 16 pixels added before dividing let a row that is only partly visible count, so the
    // painter fills the grid to its foot.
    return (GetExtraHeight() + 16) / kRowPitch + kNominalRows - m_lane->RowsTaken();
}

void CPatternHandler::ShowLane(bool shown)
{
    if (shown == m_lane->IsShown())
        return;
    // A stroke still under way is dropped before the lane appears or disappears beneath it.
    m_lane->Cancel();
    m_lane->SetShown(shown);
    SetControlVisible(kLaneSelector, shown);
    // Showing the lane changes how many rows it takes, so the vertical range, the drum list and
    // the lane's own contents are worked out again in turn.
    UpdateScrollRanges();
    RefreshDrumList();
    RefreshLane();
    InvalidateGrid();
}

bool CPatternHandler::IsLaneShown() const
{
    return m_lane->IsShown();
}

void CPatternHandler::RefreshLane()
{
    // A hidden lane is refreshed on every paint too: it lets go of its row without listing it.
    if (!m_lane->IsShown())
    {
        m_lane->Refresh(nullptr, -1, {}, BarPixels(), 0);
        return;
    }
    CPattern* pattern = SelectedPattern();
    const CSound* drum = GetView() != nullptr ? Selection().GetDrum() : nullptr;
    int32_t index = -1;
    CSynchLock lock(GetSong().GetLock());
    if (pattern != nullptr && drum != nullptr)
    {
        pattern->EnsureLines();
        // The selection holds the drum as an object, while lines go by number. The number stays -1
        // when the drum is not in this song or has no line, and the lane then gets no line.
        for (int32_t k = 0; k < pattern->GetLineCount() && k < GetSong().GetSoundCount(); ++k)
            index = GetSong().GetSound(k) == drum ? k : index;
    }
    m_lane->Refresh(index >= 0 ? pattern->GetLine(index) : nullptr, index, Selection().GetHits(), BarPixels(),
                    kListStart - m_hScroll->GetPos());
}

void CPatternHandler::NoteLaneEdit()
{
    const CPattern* pattern = SelectedPattern();
    const CSound* drum = Selection().GetDrum();
    // Indexed by the lane's property, so the order must match the lane selector's list.
    const char* names[] = {"Velocities on ", "Offsets on ", "Chances on ", "Ratchets on ", "Flams on "};
    SetModified(names[static_cast<size_t>(m_lane->GetProperty())] +
                (drum != nullptr ? DrumLabelOf(*drum) : std::string("the drum")) +
                (pattern != nullptr ? " in " + PatternLabel(*pattern) : std::string()));
    InvalidateGrid();
}

void CPatternHandler::OnLButtonUp(int32_t x, int32_t y)
{
    CSynchLock lock(GetSong().GetLock());
    // Letting go can itself complete a change, so the result is noted just as for a move.
    if (m_lane->Release(x, y))
        NoteLaneEdit();
}

void CPatternHandler::OnLButtonDown(int32_t x, int32_t y)
{
    // The lane is asked first; a press it contains never reaches the grid, even when nothing
    // changes.
    if (m_lane->Contains(x, y))
    {
        const Qt::KeyboardModifiers held =
            m_modifiers ? m_modifiers() : QGuiApplication::queryKeyboardModifiers();
        const CLaneBehaviour::Modifiers modifiers{(held & Qt::ControlModifier) != 0,
                                                  (held & Qt::ShiftModifier) != 0};
        // The lane must show the current row and scroll position before the press is matched
        // against it.
        RefreshLane();
        CSynchLock lock(GetSong().GetLock());
        const bool changed =
            IsDoubleClick() ? m_lane->DoubleClick(x, modifiers) : m_lane->Press(x, y, modifiers);
        if (changed)
            NoteLaneEdit();
        return;
    }
    if (!IsClickable(x, y))
        return;
    {
        CSynchLock lock(GetSong().GetLock());
        CPatternLine* line = LineAt(y);
        if (line == nullptr)
            return;
        if (m_tripletMode)
        {
            // The target is searched again instead of being taken from m_highlighted, so the click
            // acts on the tree and the modifier keys as they are now.
            const TripletTarget target = Grid().FindTripletTarget(*line, x, ModifierLevel());
            // Without a target the click is ignored and the mode stays on for another try.
            if (target.action == TripletAction::None)
                return;
            // The parent is found here for certain: FindTripletTarget names a beat only after
            // finding its parent, and the lock has been held since.
            CBeat* parent = CBeat::FindParent(line->GetRoot(), target.beat);
            if (target.action == TripletAction::Undo)
                parent->UndoTriplet(target.beat);
            else
                parent->MakeTriplet(target.beat);
            // The tree's shape changed, so the renderer must lay it out again.
            line->SetLastEnd(-1);
            line->SetCachedTempo(-1);
            line->SetCachedSoundLength(-1);
            SetModified((target.action == TripletAction::Undo ? "Triplet undone on " : "Triplet on ") +
                        LineLabel(y));
            // The lit beats may have been replaced by the new shape, so the pointers go before
            // anything can paint them.
            m_highlighted = {};
            EndTripletMode();
            m_hoveredBeat = nullptr;
        }
        else
        {
            CBeat* beat = Grid().FindNearestBeat(*line, x, IsFine());
            if (beat == nullptr)
                return;
            // The notice is worded before the edit, because it depends on whether the beat still
            // has its hit.
            SetModified((beat->GetHit() != 0 ? "Hit removed on " : "Hit on ") + LineLabel(y));
            if (beat->GetHit() != 0)
            {
                beat->SetHit(0);
                beat->SetAccent(0);
            }
            else
            {
                SetHitAndMaybeGrow(*beat, *line, 0);
            }
            // Forgetting the beat makes OnMouseMove below see a change and set the cursor afresh:
            // after placing a hit it turns from adding to removing.
            m_hoveredBeat = nullptr;
        }
    }
    // The pointer has not moved, but what lies under it has changed, so hover, hint and cursor are
    // worked out again.
    OnMouseMove(x, y);
    InvalidateGrid();
}

void CPatternHandler::OnRButtonDown(int32_t x, int32_t y)
{
    if (!IsClickable(x, y))
        return;
    const Qt::KeyboardModifiers held =
        m_modifiers ? m_modifiers() : QGuiApplication::queryKeyboardModifiers();
    if ((held & Qt::ControlModifier) != 0)
    {
        // Ctrl+right-click is the hit's menu; on an empty step it does nothing, not an accent.
        CPatternHitShaping::Menu(*this, x, y, m_menuChooser);
        return;
    }
    {
        CSynchLock lock(GetSong().GetLock());
        CPatternLine* line = LineAt(y);
        CBeat* beat = line != nullptr ? Grid().FindNearestBeat(*line, x, IsFine()) : nullptr;
        if (beat == nullptr)
            return;
        // The text is chosen from the state before the edit: an accented hit loses its accent, a
        // plain one gains it, and an empty beat gets both at once.
        SetModified((beat->GetHit() != 0 ? (beat->GetAccent() != 0 ? "No accent on " : "Accent on ")
                                         : "Hit and accent on ") +
                    LineLabel(y));
        if (beat->GetHit() != 0)
            beat->SetAccent(beat->GetAccent() != 0 ? 0 : 1);
        else
            SetHitAndMaybeGrow(*beat, *line, 1);
        m_hoveredBeat = nullptr;
    }
    OnMouseMove(x, y);
    InvalidateGrid();
}

void CPatternHandler::CancelCapture()
{
    // A stroke in the lane and triplet mode are ended separately; the grid is repainted only where
    // something was undone or lit.
    if (m_lane->IsStroking())
    {
        CSynchLock lock(GetSong().GetLock());
        if (m_lane->Cancel())
            InvalidateGrid();
    }
    if (!m_tripletMode)
        return;
    // The highlights go before the mode does, because RefreshHover afterwards works by the normal
    // mode's rules.
    if (ClearHighlights())
        InvalidateGrid();
    EndTripletMode();
    RefreshHover();
}

void CPatternHandler::EndTripletMode()
{
    // The flag is off before the mouse is released, so a CancelCapture reached from the release
    // would find no mode left to end.
    m_tripletMode = false;
    ReleaseMouse();
    // The mode took the mouse from the Triplets button, which still shows the pointer on it.
    RestControl(kTriplets);
}

void CPatternHandler::OnHScroll(int32_t id, int32_t position)
{
    (void)position;
    if (id == kHScroll)
        InvalidateGrid();
}

void CPatternHandler::OnVScroll(int32_t id, int32_t position)
{
    (void)position;
    if (id != kVScroll)
        return;
    // The drum list reads its first row from this scrollbar, so it is told to follow before the
    // grid is repainted.
    RefreshDrumList();
    RefreshLane();
    InvalidateGrid();
}

void CPatternHandler::WheelRows(int32_t notches)
{
    if (m_vScroll != nullptr)
        m_vScroll->Wheel(-notches);
}

void CPatternHandler::OnRowsWheeled(int32_t notches)
{
    WheelRows(notches);
}

void CPatternHandler::OnRowsChanged()
{
    InvalidateGrid();
}

void CPatternHandler::OnPatternsEdited()
{
    FillPatternSelector();
}

void CPatternHandler::OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across)
{
    // Shaping a hit has first call on the wheel; the grid scrolls when that reports the turn as
    // not used.
    if (CPatternHitShaping::Wheel(*this, x, y, notches, across))
        return;
    // The grid's scrollbars do the scrolling, so that the grid and the drum list follow as they
    // do for the arrows.
    if (across)
        m_hScroll->Wheel(-notches);
    else
        WheelRows(notches);
    // The beat under the pointer is another one now.
    OnMouseMove(x, y);
}

std::string CPatternHandler::GetTipAt(int32_t x, int32_t y) const
{
    // The tip is made from beats and lane values, so it is read under the lock.
    CSynchLock lock(GetSong().GetLock());
    if (m_lane->Contains(x, y))
        return m_lane->TipAt(x, y, GetSong().GetStartTempo());
    return CPatternHitShaping::Tip(*this, x, y);
}

bool CPatternHandler::OnKeyDown(int key)
{
    if (key == Qt::Key_L)
    {
        ShowLane(!IsLaneShown());
        return true;
    }
    // The digits choose a property only while the lane is shown: 3 gives index 2, Chance.
    // Otherwise they go on to the hit shaping below.
    if (IsLaneShown() && key >= Qt::Key_1 && key <= Qt::Key_5)
    {
        // The selector is set without a report, and OnValueChanged is then called by hand, so that
        // key and menu take the same path.
        m_laneSelector->SetValue(key - Qt::Key_1, false);
        OnValueChanged(kLaneSelector, key - Qt::Key_1);
        return true;
    }
    return CPatternHitShaping::Key(*this, key);
}

void CPatternHandler::OnValueChanged(int32_t id, int32_t value)
{
    if (id == kLaneSelector)
    {
        // A stroke belongs to the property it began on and is dropped before another takes its
        // place.
        m_lane->Cancel();
        m_lane->SetProperty(static_cast<HitProperty>(value));
        InvalidateGrid();
        return;
    }
    // Choosing the pattern already shown does nothing, so a name being typed is not entered by it
    // either.
    if (id != kSelector || value == Selection().GetPattern())
        return;
    // A name still being typed belongs to the pattern it was started on: it is entered before
    // another pattern takes the editor.
    CPatternCommands::FinishRename(*this);
    SelectPattern(value);
}

void CPatternHandler::OnSongChanged()
{
    // The pattern being renamed belonged to the old song, so the entry is dropped, not committed.
    CPatternCommands::CancelRename(*this);
    // Without this, choosing pattern 0 when 0 was selected before would not count as a change, and
    // the old song's names and grid would stay.
    Selection().ResetPattern(-1);
    // A triplet choice made on the old song has nothing left to act on.
    if (m_tripletMode)
        EndTripletMode();
    m_hoveredBeat = nullptr;
    m_highlighted = {};
    SelectPattern(0);
    UpdateScrollRanges();
    // The drums start again from the top, once the range fits the new song.
    m_vScroll->SetPos(0);
    RefreshDrumList();
}

void CPatternHandler::OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight)
{
    (void)oldExtraWidth, (void)oldExtraHeight;
    UpdateScrollRanges();
    // A taller grid may have pulled its first row back up to keep the last drum at the bottom.
    // The drum list is laid out before this section and read the old first row, so its rows
    // are put in step again now that the grid's has settled.
    RefreshDrumList();
}

void CPatternHandler::RefreshDrumList()
{
    Selection().RowsChanged(this);
}

void CPatternHandler::InvalidateArrangerPatterns()
{
    Selection().PatternsEdited(this);
}

void CPatternHandler::OnCommand(int32_t id)
{
    switch (id)
    {
    case kFine:
        // The checkbox affects which lines are drawn and offered to the pointer, not the song, so
        // a repaint is enough.
        InvalidateGrid();
        break;
    case kTriplets:
        // The mouse stays captured until EndTripletMode, so the next click comes here. The hovered
        // beat is cleared because the mode lights m_highlighted instead.
        m_tripletMode = true;
        if (ClearHover())
            InvalidateGrid();
        CaptureMouse();
        RefreshHover();
        break;
    case kNew:
        CPatternCommands::NewPattern(*this);
        break;
    case kDuplicate:
        CPatternCommands::DuplicatePattern(*this);
        break;
    case kRename:
        CPatternCommands::StartRename(*this);
        break;
    case kNameEdit:
        // The name box reports its entry under its own id, like a button.
        CPatternCommands::CommitRename(*this);
        break;
    case kDelete:
        CPatternCommands::DeletePattern(*this);
        break;
    case kAddBeat:
        CPatternCommands::ChangeBeats(*this, 1);
        break;
    case kRemoveBeat:
        CPatternCommands::ChangeBeats(*this, -1);
        break;
    default:
        break;
    }
}

void CPatternHandler::OnSongEdited(const CSongHistory::Change& change)
{
    // The pattern being renamed may be gone; the entry is dropped with the box.
    CPatternCommands::CancelRename(*this);
    // Beats may have been rebuilt; nothing may point at the old ones.
    if (m_tripletMode)
        EndTripletMode();
    m_hoveredBeat = nullptr;
    m_highlighted = {};
    const int32_t count = GetSong().GetPatternCount();
    const int32_t selected = Selection().GetPattern();
    // A step that names a pattern brings it into view. Otherwise the selection stays, cut to the
    // list: with index 3 selected and three patterns left, min(3, 2) = 2 is shown.
    const int32_t shown = change.pattern >= 0 ? change.pattern : std::min(selected, count - 1);
    // Selecting resets the horizontal scroll, so the position is kept to be put back when the same
    // index stays.
    const int32_t across = m_hScroll->GetPos();
    const bool samePattern = shown == selected;
    // The selector's names and the grid are read again even when the same pattern stays.
    Selection().ResetPattern(-1);
    // A selection of -1 with no pattern named by the step falls back to the first pattern.
    SelectPattern(std::max(shown, 0));
    if (samePattern)
        m_hScroll->SetPos(across);
    UpdateScrollRanges();
    // The drum the step changed comes into view, its row and the drum list's together.
    if (change.drum >= 0)
    {
        const std::vector<int32_t>& order = GetSong().GetDrumDisplayOrder();
        const auto found = std::find(order.begin(), order.end(), change.drum);
        // The row is the drum's place in the display order; a drum missing from that order uses
        // its own number.
        const int32_t row = found != order.end() ? static_cast<int32_t>(found - order.begin()) : change.drum;
        const int32_t first = m_vScroll->GetPos();
        const int32_t rows = kNominalRows + GetExtraHeight() / kRowPitch - m_lane->RowsTaken();
        // The grid scrolls only when the row is out of view: with first row 4 and 12 rows, rows 4
        // to 15 stay put, while row 20 becomes the top one.
        if (row < first || row >= first + rows)
            m_vScroll->SetPos(row);
    }
    RefreshDrumList();
    RefreshLane();
    InvalidateGrid();
}

int32_t CPatternHandler::GetPlayCursorX() const
{
    // -1 stands for no cursor. While one is shown the result can still lie outside the grid, as
    // the scroll is taken off without a check.
    return m_playOffset < 0 ? -1 : kGridX + kListStart - m_hScroll->GetPos() + m_playOffset;
}

void CPatternHandler::InvalidatePlayColumn(int32_t offset) const
{
    const int32_t x = kGridX + kListStart - m_hScroll->GetPos() + offset;
    // A single pixel column is repainted, and none when there is no cursor or it is scrolled out
    // of view.
    if (offset >= 0 && x >= kGridX && x < kGridX + kGridWidth + GetExtraWidth())
        Invalidate(x, kGridY, 1, kGridHeight + GetExtraHeight());
}

void CPatternHandler::OnPlayPosition()
{
    const int32_t offset = CPatternPlayCursor::HeardOffset(GetSong(), SelectedPattern(), BarPixels());
    // Positions arriving within the same pixel cause no repaint.
    if (offset == m_playOffset)
        return;
    // The old column is repainted to wipe the cursor and the new one to draw it; the offset
    // changes between the two.
    InvalidatePlayColumn(m_playOffset);
    m_playOffset = offset;
    InvalidatePlayColumn(m_playOffset);
}

void CPatternHandler::OnPlayStopped()
{
    // A notice from a run that ended just before the next began leaves that run's cursor alone.
    if (GetSong().GetPlaying() != 0)
        return;
    // The column is worked out from the old offset, so it is marked for repainting before the
    // offset is reset.
    InvalidatePlayColumn(m_playOffset);
    m_playOffset = -1;
}
