/*
 * Adds, copies, renames, deletes and resizes patterns for the pattern editor, whose handler passes
 * itself in and supplies the song, the selection and the controls. A command that changes the song
 * reports it through SetModified with a text naming the pattern; one that finds nothing to do
 * returns before that. A rename spans several calls: StartRename keeps the pattern in m_renaming
 * and opens the name box, and CommitRename or CancelRename later clears the pointer and hides the
 * box.
 */
#include "screens/CPatternCommands.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CCustomEdit.h"
#include "screens/CPatternHandler.h"
#include "screens/CPatternNames.h"
#include "screens/CScreenSelection.h"
#include "song/CPattern.h"
#include "song/CSong.h"

#include <QMessageBox>
#include <algorithm>
#include <utility>

namespace
{
// The most beats ChangeBeats lets a bar have; the fewest is 1.
constexpr int32_t kMaxPatternBeats = 12;
} // namespace

void CPatternCommands::NewPattern(CPatternHandler& h)
{
    CSong& song = h.GetSong();
    CPattern* pattern = song.AddPattern();
    const std::string name = CPatternNames::FirstFree(song);
    pattern->SetName(name);
    // The new pattern is taken to be the last in the list, so with four patterns its index is 3.
    h.SelectPattern(song.GetPatternCount() - 1);
    h.SetModified("New " + h.PatternLabel(*pattern));
}

void CPatternCommands::DuplicatePattern(CPatternHandler& h)
{
    CPattern* source = h.SelectedPattern();
    if (source == nullptr)
        return;
    CSong& song = h.GetSong();
    {
        // Adding and replacing share one lock, so whoever waits for it never meets the blank
        // pattern in between.
        CSynchLock lock(song.GetLock());
        song.AddPattern();
        // The list holds pointers to patterns, so `source` stays valid even if adding one moved
        // the list's storage.
        song.GetPatterns().back() = std::make_unique<CPattern>(*source);
    }
    const std::string copyName = CPatternNames::CopyOf(song, source->GetName());
    song.GetPatterns().back()->SetName(copyName);
    h.SelectPattern(song.GetPatternCount() - 1);
    h.SetModified("Copy of " + h.PatternLabel(*source) + " as " + copyName);
}

void CPatternCommands::StartRename(CPatternHandler& h)
{
    CPattern* pattern = h.SelectedPattern();
    auto* edit = static_cast<CCustomEdit*>(h.GetControl(CPatternHandler::kNameEdit));
    if (pattern == nullptr || edit == nullptr)
        return;
    // The name typed is for this pattern, whatever the editor shows by the time it is entered.
    h.m_renaming = pattern;
    edit->setText(QString::fromStdString(pattern->GetName()));
    edit->raise();
    // Selecting all leaves the caret at the end, where the line edit scrolls it into view.
    edit->selectAll();
    edit->Open();
    h.SetControlVisible(CPatternHandler::kNameEdit, true);
    edit->setFocus();
}

void CPatternCommands::CommitRename(CPatternHandler& h)
{
    auto* edit = static_cast<CCustomEdit*>(h.GetControl(CPatternHandler::kNameEdit));
    h.SetControlVisible(CPatternHandler::kNameEdit, false);
    // Taking the pointer and clearing it in one step is what makes a second report of the same
    // entry find null and stop at the check below.
    CPattern* pattern = std::exchange(h.m_renaming, nullptr);
    if (edit == nullptr)
        return;
    edit->Close();
    // An entry reported again, or for a pattern that has gone since, names nothing.
    const auto& patterns = h.GetSong().GetPatterns();
    // The remembered pointer is only compared with the song's patterns, not followed, until it is
    // found among them, since the pattern may have been destroyed while the box was open.
    if (pattern == nullptr || std::none_of(patterns.begin(), patterns.end(),
                                           [pattern](const auto& p) { return p.get() == pattern; }))
        return;
    const std::string name = edit->text().toStdString();
    if (name == pattern->GetName())
        return;
    // The old label has to be read before SetName for the notice to name both.
    const std::string before = h.PatternLabel(*pattern);
    {
        CSynchLock lock(pattern->GetLock());
        pattern->SetName(name);
    }
    // The selected index stays the same, so the selector's list is refilled here by hand.
    h.FillPatternSelector();
    h.InvalidateArrangerPatterns();
    h.SetModified("Rename of " + before + " to " + name);
}

void CPatternCommands::CancelRename(CPatternHandler& h)
{
    h.m_renaming = nullptr;
    if (auto* edit = static_cast<CCustomEdit*>(h.GetControl(CPatternHandler::kNameEdit)))
        edit->Close();
    h.SetControlVisible(CPatternHandler::kNameEdit, false);
}

void CPatternCommands::FinishRename(CPatternHandler& h)
{
    auto* edit = static_cast<CCustomEdit*>(h.GetControl(CPatternHandler::kNameEdit));
    // Without an entry to take there is nothing to commit, and the box is left as it is.
    if (edit == nullptr || !edit->TakeEntry())
        return;
    CommitRename(h);
    h.GetView()->CommitEditNow();
}

void CPatternCommands::DeletePattern(CPatternHandler& h)
{
    CSong& song = h.GetSong();
    CPattern* pattern = h.SelectedPattern();
    // A song keeps at least one pattern: with a count of 1 the command ends before the question is
    // asked.
    if (pattern == nullptr || song.GetPatternCount() < 2)
        return;
    const std::string caption = "Confirm pattern delete";
    const std::string text =
        "Are you sure you want to delete this pattern? Once it's deleted, it is gone for good.";
    // A question function, when one is set, answers in place of the message box.
    const bool yes = h.m_question
                         ? h.m_question(caption, text)
                         : QMessageBox::question(h.GetView()->window(), QString::fromStdString(caption),
                                                 QString::fromStdString(text),
                                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    if (!yes)
        return;
    // Index and label are read while the pattern still exists; `pattern` must not be used after
    // DeletePattern.
    const int32_t old = h.Selection().GetPattern();
    const std::string label = h.PatternLabel(*pattern);
    song.DeletePattern(pattern);
    // Clearing the selection first makes choosing the same index again count as a change, although
    // another pattern now stands there.
    h.Selection().ResetPattern(-1);
    // The pattern that followed moves into the place: of four, deleting index 1 selects 1 again,
    // and deleting index 3 selects min(3, 2) = 2.
    h.SelectPattern(std::min(old, song.GetPatternCount() - 1));
    h.SetModified("Deletion of " + label);
    // The song is shorter when the pattern ended it: the arranger's timeline follows the notice.
    h.InvalidateArrangerPatterns();
}

void CPatternCommands::ChangeBeats(CPatternHandler& h, int32_t delta)
{
    CPattern* pattern = h.SelectedPattern();
    if (pattern == nullptr)
        return;
    const int32_t beats = pattern->GetBeatsPerBar() + delta;
    // At 12 beats a delta of 1 gives 13, and at 1 beat a delta of -1 gives 0; both are refused
    // without a notice.
    if (beats < 1 || beats > kMaxPatternBeats)
        return;
    {
        // The painter holds this lock too while it compares beats with the hovered and highlighted
        // ones, so it sees the bar and those pointers change together.
        CSynchLock lock(h.GetSong().GetLock());
        pattern->SetBeatsPerBar(beats);
        // Removing a beat destroys the beats the mouse last pointed at.
        h.m_hoveredBeat = nullptr;
        h.m_highlighted = {};
    }
    h.SetModified((delta > 0 ? "Beat added to " : "Beat removed from ") + h.PatternLabel(*pattern));
    h.InvalidateArrangerPatterns();
    // The bar's pixel width follows its beats, so the horizontal range is worked out again.
    h.UpdateScrollRanges();
    h.InvalidateGrid();
}
