/*
 * Shapes single hits of the pattern editor: wheel notches, keys and a popup menu change a hit's
 * expression, and a tip describes it. The wheel, the tip and the menu find their hit by pointer
 * position through HitUnderMark, while the keys use the beat the handler holds as hovered. Key and
 * menu edits are made on a copy of the expression and handed to Apply, which stores it, labels the
 * edit and repaints; the wheel goes through HitEdits::Nudge and does its own labelling. The
 * editing paths hold the song's lock while they touch the hit.
 */
#include "screens/CPatternHitShaping.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CPatternHandler.h"
#include "screens/CValueText.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/HitEdits.h"
#include "toolkit/CGraphicHScroll.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <algorithm>
#include <cstdlib>
#include <map>

namespace
{
// The editor's grid: where it starts in the section, half a mark's width, a beat's pixels.
constexpr int32_t kShapingGridX = 4;
constexpr int32_t kShapingMarkHalf = 5;
// Tip divides pixel widths by this to get beats, so it must agree with the scale of the grid's
// start positions.
constexpr int32_t kShapingPixelsPerBeat = 96;
// A flam switched on by key: a clear grace strike that still sits close to the hit.
constexpr int32_t kShapingKeyFlamMs = 20;

// One menu choice: its text is both the menu path, split at the slash, and the start of the edit's
// label; apply changes a copy of the hit's expression.
struct HitMenuEntry
{
    std::string text;
    std::function<void(HitExpression&)> apply;
};

// The values a musician reaches for; the lane and the wheel reach the rest.
std::vector<HitMenuEntry> HitMenuEntries()
{
    std::vector<HitMenuEntry> entries;
    // The lambdas run after the loops have ended, so they capture their value by copy.
    for (const int32_t strikes : {1, 2, 3, 4, 6, 8})
        entries.push_back(
            {"Ratchet/" + (strikes == 1 ? std::string("None") : std::to_string(strikes) + " strikes"),
             [strikes](HitExpression& e) { e.ratchet = strikes; }});
    using Shape = HitExpression::RatchetShape;
    for (const auto& [name, shape] : {std::pair{"Flat", Shape::Flat}, std::pair{"Rising", Shape::Rising},
                                      std::pair{"Falling", Shape::Falling}})
        entries.push_back(
            {std::string("Ratchet shape/") + name, [shape](HitExpression& e) { e.shape = shape; }});
    for (const int32_t ms : {0, 10, 20, 30, 50})
        entries.push_back({"Flam/" + (ms == 0 ? std::string("Off") : std::to_string(ms) + " ms"),
                           [ms](HitExpression& e) { e.flamMs = ms; }});
    for (const int32_t chance : {100, 75, 50, 25})
        entries.push_back(
            {"Chance/" + std::to_string(chance) + " %", [chance](HitExpression& e) { e.chance = chance; }});
    // Replaces the whole expression, velocity and offset included, where the other entries set one
    // field. Having no slash, it lands in the top menu below a separator.
    entries.push_back({"Reset hit", [](HitExpression& e) { e = HitExpression{}; }});
    return entries;
}

// A real menu at the pointer, one submenu per group ("Ratchet/3 strikes" goes under "Ratchet").
int32_t ChooseFromHitMenu(const std::vector<std::string>& entries)
{
    QMenu menu;
    std::map<std::string, QMenu*> groups;
    // Maps an action back to its position in entries, since the caller needs an index and exec
    // returns a pointer.
    std::map<QAction*, int32_t> indices;
    for (size_t k = 0; k < entries.size(); ++k)
    {
        const std::string& text = entries[k];
        const size_t slash = text.find('/');
        QMenu* into = &menu;
        if (slash != std::string::npos)
        {
            const std::string group = text.substr(0, slash);
            // The reference into the map creates a null slot for a new group, and the addMenu
            // below fills it, so later entries of that group reuse one submenu.
            QMenu*& sub = groups[group];
            if (sub == nullptr)
                sub = menu.addMenu(QString::fromStdString(group));
            into = sub;
        }
        if (slash == std::string::npos)
            menu.addSeparator();
        QAction* action = into->addAction(
            QString::fromStdString(slash == std::string::npos ? text : text.substr(slash + 1)));
        indices[action] = static_cast<int32_t>(k);
    }
    // Blocks until the user picks or dismisses the menu; a dismissal gives null, returned as -1.
    QAction* chosen = menu.exec(QCursor::pos());
    return chosen != nullptr ? indices[chosen] : -1;
}
} // namespace

// Returns the hit whose mark lies under the point, or null in triplet mode, off the clickable
// area, on an empty beat or beside the mark. The nearest beat alone is not enough, as it may lie
// well away from the pointer.
CBeat* CPatternHitShaping::HitUnderMark(const CPatternHandler& h, int32_t x, int32_t y)
{
    if (h.m_tripletMode || !h.IsClickable(x, y))
        return nullptr;
    CPatternLine* line = h.LineAt(y);
    CBeat* beat = line != nullptr ? h.Grid().FindNearestBeat(*line, x, h.IsFine()) : nullptr;
    if (beat == nullptr || beat->GetHit() == 0)
        return nullptr;
    // Only over the mark itself: elsewhere the wheel keeps scrolling the grid.
    const CPatternGrid::BeatList list =
        h.Grid().ListBeats(*line, CPatternGrid::kListStart - h.m_hScroll->GetPos());
    const auto k =
        static_cast<size_t>(std::find(list.beats.begin(), list.beats.end(), beat) - list.beats.begin());
    // A beat missing from the list gives k equal to the list's size and fails the first test. With
    // a start of 100 the mark's centre is at 104, so x from 99 to 109 counts.
    return k < list.starts.size() && std::abs(kShapingGridX + list.starts[k] - x) <= kShapingMarkHalf
               ? beat
               : nullptr;
}

// Returns true when a hit took the wheel, even if the nudge changed nothing, and false when the
// wheel is free for scrolling.
bool CPatternHitShaping::Wheel(CPatternHandler& h, int32_t x, int32_t y, int32_t notches, bool across)
{
    CSynchLock lock(h.GetSong().GetLock());
    CBeat* hit = HitUnderMark(h, x, y);
    if (hit == nullptr)
        return false;
    // Over a hit the wheel shapes it a notch at a time: velocity, with Shift its offset (Shift
    // turns the wheel sideways), with Alt its chance.
    const Qt::KeyboardModifiers held =
        h.m_modifiers ? h.m_modifiers() : QGuiApplication::queryKeyboardModifiers();
    // Alt is tested first, so it wins over a sideways turn.
    const HitProperty property = (held & Qt::AltModifier) ? HitProperty::Chance
                                 : across                 ? HitProperty::Offset
                                                          : HitProperty::Velocity;
    CBeat* const hits[] = {hit};
    // Sideways, a notch up goes back along the bar as the scrollbar does: earlier.
    const int32_t by = property == HitProperty::Offset ? -notches : notches;
    if (HitEdits::Nudge(hits, property, by) > 0)
    {
        // Indexed by the property's numeric value, so the order here must follow HitProperty's.
        const char* names[] = {"Velocity on ", "Offset on ", "Chance on ", "Ratchet on ", "Flam on "};
        h.SetModified(names[static_cast<size_t>(property)] + h.LineLabel(y));
        h.InvalidateGrid();
    }
    return true;
}

// Velocity is given for any hit; the other lines appear only where the value differs from a plain
// hit's.
std::string CPatternHitShaping::Tip(const CPatternHandler& h, int32_t x, int32_t y)
{
    const CBeat* hit = HitUnderMark(h, x, y);
    CPatternLine* line = hit != nullptr ? h.LineAt(y) : nullptr;
    if (line == nullptr)
        return {};
    const HitExpression& e = hit->GetExpression();
    std::string text = CValueText::HitVelocity(e.velocity);
    if (e.offset != 0)
    {
        // The beat's span in frames at the song's starting tempo, from its span on the grid: a
        // beat of the bar is kShapingPixelsPerBeat pixels.
        const CPatternGrid::BeatList list = h.Grid().ListBeats(*line, 0);
        const auto k =
            static_cast<size_t>(std::find(list.beats.begin(), list.beats.end(), hit) - list.beats.begin());
        // The last beat has no successor and ends with the bar. Starts are listed from 0 here, so
        // BarPixels() is that end.
        const int32_t end = k + 1 < list.starts.size() ? list.starts[k + 1] : h.BarPixels();
        const int32_t tempo = h.GetSong().GetStartTempo();
        // A span of 24 pixels is a quarter of a beat, so it gives a quarter of kFramesPerMinute /
        // tempo. Multiplying in 64 bits before dividing keeps the precision without overflowing 32
        // bits.
        const auto frames = static_cast<int32_t>(int64_t{end - list.starts[k]} * CSong::kFramesPerMinute /
                                                 (int64_t{kShapingPixelsPerBeat} * tempo));
        text += "\n" + CValueText::HitOffset(e.offset, frames, tempo);
    }
    if (e.chance < HitExpression::kMaxChance)
        text += "\n" + CValueText::HitChance(e.chance);
    if (e.ratchet > 1)
        text += "\n" + CValueText::HitRatchet(e.ratchet, e.shape);
    if (e.flamMs > 0)
        text += "\n" + CValueText::HitFlam(e.flamMs, e.grace);
    return text;
}

// Returns true once a shaping key meets a hovered hit, even if Apply finds nothing to change, such
// as 0 on a plain hit.
bool CPatternHitShaping::Key(CPatternHandler& h, int key)
{
    if (key != Qt::Key_R && key != Qt::Key_F && key != Qt::Key_0)
        return false;
    CSynchLock lock(h.GetSong().GetLock());
    CBeat* hit = h.m_tripletMode ? nullptr : h.m_hoveredBeat;
    if (h.SelectedPattern() == nullptr || hit == nullptr || hit->GetHit() == 0)
        return false;
    HitExpression e = hit->GetExpression();
    std::string what;
    if (key == Qt::Key_R)
    {
        // The remainder wraps the count: with a maximum of 8, 3 becomes 4 and 8 becomes 1.
        e.ratchet = e.ratchet % HitExpression::kMaxRatchet + 1;
        what = e.ratchet > 1 ? "Ratchet of " + std::to_string(e.ratchet) + " on " : "No ratchet on ";
    }
    else if (key == Qt::Key_F)
    {
        e.flamMs = e.flamMs == 0 ? kShapingKeyFlamMs : 0;
        what = e.flamMs != 0 ? "Flam on " : "No flam on ";
    }
    else
    {
        e = HitExpression{};
        what = "Plain hit on ";
    }
    Apply(h, *hit, e, what);
    return true;
}

bool CPatternHitShaping::Menu(CPatternHandler& h, int32_t x, int32_t y, const MenuChooser& chooser)
{
    // The lock covers only this look-up and is released before the menu opens; otherwise the song
    // would stay locked while the user decides.
    CBeat* hit = nullptr;
    {
        CSynchLock lock(h.GetSong().GetLock());
        hit = HitUnderMark(h, x, y);
    }
    if (hit == nullptr)
        return false;
    const std::vector<HitMenuEntry> entries = HitMenuEntries();
    std::vector<std::string> texts;
    for (const HitMenuEntry& entry : entries)
        texts.push_back(entry.text);
    // The menu runs its own event loop; the song may have changed under it, so the hit is found
    // again rather than trusted.
    const int32_t chosen = chooser ? chooser(texts) : ChooseFromHitMenu(texts);
    // A dismissed menu still counts as handled, because it was opened on a hit.
    if (chosen < 0 || chosen >= static_cast<int32_t>(entries.size()))
        return true;
    CSynchLock lock(h.GetSong().GetLock());
    hit = HitUnderMark(h, x, y);
    if (hit == nullptr)
        return true;
    HitExpression e = hit->GetExpression();
    const HitMenuEntry& entry = entries[static_cast<size_t>(chosen)];
    entry.apply(e);
    // "Ratchet/3 strikes" becomes "Ratchet 3 strikes" for the edit's label.
    std::string what = entry.text;
    std::replace(what.begin(), what.end(), '/', ' ');
    Apply(h, *hit, e, what + " on ");
    return true;
}

// Both callers hold the song's lock. An unchanged expression returns early, so no edit is recorded
// for it.
void CPatternHitShaping::Apply(CPatternHandler& h, CBeat& hit, const HitExpression& e,
                               const std::string& what)
{
    CPattern* pattern = h.SelectedPattern();
    if (pattern == nullptr || e == hit.GetExpression())
        return;
    hit.SetExpression(e);
    const auto& lines = pattern->GetLines();
    // The drum's number is the position of the hit's line in the pattern. It is taken from the hit
    // because a key press brings no y for LineLabel.
    const auto drum =
        static_cast<int32_t>(std::find_if(lines.begin(), lines.end(),
                                          [&](const auto& line) { return line.get() == hit.GetLine(); }) -
                             lines.begin());
    h.SetModified(what + CPatternHandler::DrumLabel(h.GetSong(), drum) + " in " +
                  CPatternHandler::PatternLabel(*pattern));
    h.InvalidateGrid();
}
