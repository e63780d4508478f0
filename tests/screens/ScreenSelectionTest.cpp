/*
 * Checks how CScreenSelection stores the chosen drum, pattern and hits and passes changes on to
 * its observers. Recorders share one log, so the expected lists fix both who is told and in which
 * order. A call may name its source, which is then left out of the round. Patterns are announced
 * only on a change, drums every time, and an observer may be removed while a round is running.
 */
#include "screens/CScreenSelection.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Writes each notice it hears into a shared log, tagged with its name.
class SelectionRecorder : public IScreenSelectionObserver
{
public:
    SelectionRecorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log)
    {
    }

    // The pointer is only tested for null, which lets a test pass one that is no real drum.
    void OnDrumChanged(CSound* drum) override { Note(drum != nullptr ? "drum" : "no drum"); }
    void OnPatternChanged(int32_t pattern) override { Note("pattern " + std::to_string(pattern)); }
    void OnHitsChanged() override { Note("hits"); }
    void OnRowsChanged() override { Note("rows"); }
    void OnRowsWheeled(int32_t notches) override { Note("wheel " + std::to_string(notches)); }
    void OnPatternsEdited() override { Note("patterns"); }
    void OnDrumSampleChanged() override { Note("sample"); }

private:
    void Note(const std::string& what) { m_log.push_back(m_name + ": " + what); }

    std::string m_name;
    // Held by reference, so the log has to outlive the recorders that write to it.
    std::vector<std::string>& m_log;
};

using SelectionLog = std::vector<std::string>;
} // namespace

TEST(ScreenSelection, NoticesReachEveryObserverInOrderButTheSource)
{
    CScreenSelection selection;
    SelectionLog log;
    SelectionRecorder a("a", log);
    SelectionRecorder b("b", log);
    selection.AddObserver(&a);
    selection.AddObserver(&b);
    selection.AddObserver(&a); // a second registration is ignored, not told twice

    selection.RowsChanged(&a);
    // No source is named here, so both observers hear it; the calls on either side each skip the
    // one they name.
    selection.WheelRows(-2);
    selection.PatternsEdited(&b);
    selection.DrumSampleChanged();
    EXPECT_EQ(log, (SelectionLog{"b: rows", "a: wheel -2", "b: wheel -2", "a: patterns", "a: sample",
                                 "b: sample"}));

    log.clear();
    // One removal is enough to silence this observer although it was added twice, as the second
    // registration was never stored.
    selection.RemoveObserver(&a);
    selection.RowsChanged();
    EXPECT_EQ(log, (SelectionLog{"b: rows"}));
}

TEST(ScreenSelection, PatternIsToldOnlyWhenItChangesAndDropsTheHitsOfTheOldOne)
{
    CScreenSelection selection;
    SelectionLog log;
    SelectionRecorder editor("editor", log);
    selection.AddObserver(&editor);

    selection.SetPattern(2);
    selection.SetPattern(2);
    EXPECT_EQ(selection.GetPattern(), 2);
    EXPECT_EQ(log, (SelectionLog{"editor: pattern 2"}));

    // The repeated hit collapses and the order given is lost: three entries go in, two come out
    // sorted.
    selection.SetHits({{1, 4}, {0, 3}, {1, 4}});
    EXPECT_EQ(selection.GetHits(), (CScreenSelection::HitSet{{0, 3}, {1, 4}}));
    log.clear();
    // The hits belong to the old pattern, so they are cleared and announced ahead of the new
    // index. Below, with no hits left to drop, the pattern notice comes alone.
    selection.SetPattern(3);
    EXPECT_TRUE(selection.GetHits().empty());
    EXPECT_EQ(log, (SelectionLog{"editor: hits", "editor: pattern 3"}));

    // Reading a new song: the index is stored quietly, and the next choice is told even when it
    // is the index shown before.
    log.clear();
    selection.ResetPattern(-1);
    selection.SetPattern(3);
    EXPECT_EQ(log, (SelectionLog{"editor: pattern 3"}));
}

TEST(ScreenSelection, TheSameDrumIsToldAgainBecauseItMayHaveBeenEdited)
{
    CScreenSelection selection;
    SelectionLog log;
    SelectionRecorder browser("browser", log);
    SelectionRecorder settings("settings", log);
    selection.AddObserver(&browser);
    selection.AddObserver(&settings);
    auto* drum = reinterpret_cast<CSound*>(&log); // only compared, never read

    selection.SetDrum(drum);
    // The unchanged pointer is announced again, but not to the browser, which is the source. That
    // makes five notices over the three calls: two, one and two.
    selection.SetDrum(drum, &browser);
    selection.SetDrum(nullptr);
    EXPECT_EQ(selection.GetDrum(), nullptr);
    EXPECT_EQ(log, (SelectionLog{"browser: drum", "settings: drum", "settings: drum", "browser: no drum",
                                 "settings: no drum"}));
}

TEST(ScreenSelection, AnObserverRemovedWhileANoticeRunsIsNotToldAfterwards)
{
    CScreenSelection selection;
    SelectionLog log;
    SelectionRecorder later("later", log);
    // The first observer drops the second as it hears the notice, as a section destroyed by an
    // earlier one's reaction would.
    class Dropper : public IScreenSelectionObserver
    {
    public:
        Dropper(CScreenSelection& selection, IScreenSelectionObserver& other)
            : m_selection(selection), m_other(other)
        {
        }
        void OnRowsChanged() override { m_selection.RemoveObserver(&m_other); }

    private:
        CScreenSelection& m_selection;
        IScreenSelectionObserver& m_other;
    } dropper(selection, later);
    // Order matters: registered the other way round, the second observer would hear the notice
    // before it was removed.
    selection.AddObserver(&dropper);
    selection.AddObserver(&later);

    // The list shrinks during this round. Going through a plain copy of it would still reach the
    // removed observer, which may be destroyed by then.
    selection.RowsChanged();
    EXPECT_TRUE(log.empty());
}
