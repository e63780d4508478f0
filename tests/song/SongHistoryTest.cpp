// Undo and redo over every kind of change a user makes to a song: each is judged by the bytes the
// song file would hold before the change, after it, after undoing it and after redoing it.

#include "effects/CEffectClassList.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongHistory.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The two channels wrap at different lengths, so frames repeat only after 6000; frame 2500 is
// {2500, -500}. The remainders also keep long samples within 16 bits.
CSampleBuffer Ramp(int32_t frames)
{
    CSampleBuffer sample;
    sample.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        sample[i] = StereoFrame{static_cast<int16_t>(i % 3000), static_cast<int16_t>(-(i % 2000))};
    return sample;
}

// Splits an index into three levels of four: 12 goes to child 0, then 3, then 0, and 16 opens the
// root's second child. The beats on that path must still be divided this way, since no step checks
// for a missing child.
CBeat* Leaf(CPattern& pattern, int32_t drum, int32_t index)
{
    pattern.EnsureLines();
    return pattern.GetLine(drum)
        ->GetRoot()
        ->GetChild(index / 16)
        ->GetChild(index / 4 % 4)
        ->GetChild(index % 4);
}

// Holds a filled song and a history that starts from it. Tests edit the song directly, call Commit
// to turn the edits into a step, and compare what File returns before and after Undo and Redo.
class SongHistoryTest : public ::testing::Test
{
protected:
    // The folder is only a path and is not created here; the drums below get their audio from
    // SetSample, so no sample has to be found on disc.
    SongHistoryTest() : m_library(nullptr, std::filesystem::temp_directory_path() / "brix-history-no-library")
    {
        CSynchLock lock(m_song.GetLock());
        m_song.SetLibrary(&m_library);
        // The drum a new song starts with is dropped, so indexes 0 to 2 are exactly the three made
        // here.
        m_song.GetSounds().clear();
        for (int32_t drum = 0; drum < 3; ++drum)
        {
            CSound* sound = m_song.AddSound();
            // Lengths of 2000, 2500 and 3000 frames make each drum's audio different, so a mix-up
            // between drums would show in the bytes.
            sound->SetSample(Ramp(2000 + 500 * drum));
            sound->SetSource("drum" + std::to_string(drum) + ".wav", "Kit/");
        }
        CPattern* first = m_song.GetPattern(0);
        first->SetName("Verse");
        Leaf(*first, 0, 0)->SetHit(1);
        Leaf(*first, 1, 4)->SetHit(1);
        CPattern* second = m_song.AddPattern();
        second->SetName("Fill");
        Leaf(*second, 2, 8)->SetHit(1);
        m_song.AddTrack();
        for (int32_t bar = 0; bar < 4; ++bar)
            m_song.GetTrack(0)->SetPattern(bar, first);
        m_song.GetTrack(1)->SetPattern(3, second);
        m_song.RebuildPlayOrder();
        // Comes last because the song as it stands here becomes the state that undo cannot go
        // behind, and the one that counts as saved.
        m_history.Reset(m_song);
    }

    // What the song file would hold now, audio included.
    std::vector<std::uint8_t> File()
    {
        CArchiveWriter archive;
        // The last argument embeds all audio, so a changed sample shows up in the bytes and not
        // just its name.
        CSongWriter::Write(archive, m_song, m_library, true);
        return archive.GetData();
    }

    // The song is given this library's address, so the library is declared first and destroyed
    // last.
    CSoundLibrary m_library;
    CSong m_song;
    CSongHistory m_history;
};

// One change and the name that a failing check prints for it.
struct Edit
{
    const char* what;
    std::function<void(CSong&)> apply;
};

// Each entry must change something the song file stores, or the test stops at Commit. Objects are
// looked up by index when the edit runs, never captured, because undo and redo may replace them.
// Entries do not build on each other: every one starts from the fixture's song.
const Edit kEdits[] = {
    {"grid hit", [](CSong& s) { Leaf(*s.GetPattern(0), 2, 12)->SetHit(1); }},
    {"accent", [](CSong& s) { Leaf(*s.GetPattern(0), 0, 0)->SetAccent(1); }},
    {"hit velocity and timing",
     [](CSong& s)
     {
         // Chance is left at its default here and gets an entry of its own below, so losing either
         // group is reported under its own name.
         HitExpression e;
         e.velocity = 57;
         e.offset = -12;
         e.ratchet = 3;
         e.shape = HitExpression::RatchetShape::Falling;
         e.flamMs = 20;
         Leaf(*s.GetPattern(0), 0, 0)->SetExpression(e);
     }},
    {"hit chance",
     [](CSong& s)
     {
         HitExpression e;
         e.chance = 40;
         Leaf(*s.GetPattern(0), 1, 4)->SetExpression(e);
     }},
    {"subdivision", [](CSong& s) { Leaf(*s.GetPattern(0), 1, 5)->Subdivide(1); }},
    {"triplet",
     [](CSong& s)
     {
         // Drum 0 has its only hit under child 0, so this beat is empty when it becomes part of
         // the triplet.
         CBeat* beat = s.GetPattern(0)->GetLine(0)->GetRoot()->GetChild(1);
         beat->MakeTriplet(beat->GetChild(0));
     }},
    {"beats added", [](CSong& s) { s.GetPattern(0)->SetBeatsPerBar(6); }},
    {"beats removed", [](CSong& s) { s.GetPattern(0)->SetBeatsPerBar(3); }},
    {"new pattern", [](CSong& s) { s.AddPattern()->SetName("Pattern 3"); }},
    {"duplicate",
     [](CSong& s)
     {
         // The copy is named before it is moved into the list, since the move leaves this pointer
         // null. The song then owns it.
         auto copy = std::make_unique<CPattern>(*s.GetPattern(0));
         copy->SetName("Verse copy");
         s.GetPatterns().push_back(std::move(copy));
     }},
    {"rename", [](CSong& s) { s.GetPattern(1)->SetName("Break"); }},
    {"delete the first pattern", [](CSong& s) { s.DeletePattern(s.GetPattern(0)); }},
    {"placement", [](CSong& s) { s.GetTrack(1)->SetPattern(6, s.GetPattern(0)); }},
    {"removal", [](CSong& s) { s.GetTrack(0)->SetPattern(1, nullptr); }},
    {"insert bar", [](CSong& s) { s.InsertBar(1); }},
    {"delete bar", [](CSong& s) { s.DeleteBar(0); }},
    {"paste",
     [](CSong& s)
     {
         // Copy and paste run within one edit, so one Commit covers both and one undo takes the
         // paste back.
         s.GetClipboard().CopyBlock(s, 0, 0, 1, 1);
         s.GetClipboard().PasteBlock(s, 5, 0, true);
     }},
    {"repeat marks",
     [](CSong& s)
     {
         s.GetCoda(0)->SetRepeatStart(0, 1);
         s.GetCoda(2)->SetRepeatCount(0, 3);
         // The play order follows from the repeat marks, so it is rebuilt before the edit counts
         // as finished.
         s.RebuildPlayOrder();
     }},
    {"tempo and time signature",
     [](CSong& s)
     {
         s.GetTempoChange(2)->SetTempo(140);
         s.GetTempoChange(2)->SetBeatsPerBar(7);
         s.RebuildPlayOrder();
     }},
    {"envelope point", [](CSong& s) { s.GetTrack(0)->GetEnvelope().SetPoint(2, 128, 40); }},
    {"track level", [](CSong& s) { s.GetTrack(1)->SetVolume(77); }},
    {"loop switch", [](CSong& s) { s.SetLoop(s.GetLoop() != 0 ? 0 : 1); }},
    {"selection",
     [](CSong& s)
     {
         // The selection is stored in the song file, so changing it makes a step like any other
         // edit.
         s.SetSelectionStartBar(1);
         s.SetSelectionEndBar(2);
     }},
    {"drum order", [](CSong& s) { s.SwapDisplayPositions(0, 2); }},
    {"mute", [](CSong& s) { s.GetSound(1)->SetMuted(true); }},
    {"drum level and pan",
     [](CSong& s)
     {
         s.GetSound(1)->SetVolume(50);
         s.GetSound(1)->SetPan(200);
     }},
    {"drum added",
     [](CSong& s)
     {
         CSound* sound = s.AddSound();
         sound->SetSample(Ramp(700));
         sound->SetSource("new.wav", "Kit/");
     }},
    {"sample loaded",
     [](CSong& s)
     {
         // Both the audio and its source change, and the length goes from 2000 to 4321 frames, so
         // undo has to bring back all three together.
         s.GetSound(0)->SetSample(Ramp(4321));
         s.GetSound(0)->SetSource("other.wav", "Kit/");
     }},
    {"reverse", [](CSong& s) { s.GetSound(2)->SetReversed(true); }},
    {"trim and fades", [](CSong& s) { s.GetSound(2)->SetTrim(100, 1500, 30, 40); }},
    {"stretch", [](CSong& s) { s.GetSound(0)->SetStretch(8, 2, 4); }},
    {"tuning", [](CSong& s) { s.GetSound(0)->SetTuning(-300); }},
    {"accent level", [](CSong& s) { s.GetSound(0)->SetAccent(500); }},
    {"effect class",
     [](CSong& s) { s.GetSound(1)->SetEffect(0, CEffectClassList::GetOfferedClasses().front()); }},
    {"master volume", [](CSong& s) { s.SetMasterVolume(200); }},
};

// Runs each edit through commit, undo, redo, undo, redo and a last undo, comparing whole files at
// each stop. The last undo gives the next edit the same starting song.
TEST_F(SongHistoryTest, UndoAndRedoOfEveryKindOfEditGiveTheFilesBeforeAndAfter)
{
    const std::vector<std::uint8_t> start = File();
    for (const Edit& edit : kEdits)
    {
        SCOPED_TRACE(edit.what);
        const std::vector<std::uint8_t> before = File();
        {
            // The lock covers just the edit; the inner scope releases it before the history is
            // called.
            CSynchLock lock(m_song.GetLock());
            edit.apply(m_song);
        }
        // These are ASSERTs because with no new step, or an edit that leaves the bytes alone, the
        // undo checks below would prove nothing.
        ASSERT_TRUE(m_history.Commit(m_song));
        const std::vector<std::uint8_t> after = File();
        ASSERT_NE(before, after);
        ASSERT_TRUE(m_history.CanUndo());
        m_history.Undo(m_song);
        EXPECT_EQ(File(), before);
        ASSERT_TRUE(m_history.CanRedo());
        m_history.Redo(m_song);
        EXPECT_EQ(File(), after);
        // And once more, from a song that undo and redo themselves made.
        m_history.Undo(m_song);
        EXPECT_EQ(File(), before);
        m_history.Redo(m_song);
        EXPECT_EQ(File(), after);
        // The next edit starts from the same song, and a new step is made from a song that undo
        // last rewrote.
        m_history.Undo(m_song);
    }
    // Each round compares only with its own start, so this catches anything that crept in between
    // rounds.
    EXPECT_EQ(File(), start);
}

TEST_F(SongHistoryTest, EffectParameterChangeIsOneStep)
{
    {
        CSynchLock lock(m_song.GetLock());
        m_song.GetSound(1)->SetEffect(0, CEffectClassList::GetOfferedClasses().front());
    }
    // Adding the effect becomes a step of its own, so the next one holds nothing but the parameter
    // change.
    m_history.Commit(m_song);
    const std::vector<std::uint8_t> before = File();
    CSound* sound = m_song.GetSound(1);
    const int32_t old = sound->GetEffect(0)->GetValue(0);
    // A drag passes through many values before the user lets go.
    for (int32_t value = 1; value <= 5; ++value)
        sound->SetEffectValue(0, 0, old + value);
    // Effects are applied once after the last value, not at every value on the way.
    sound->ReapplyEffects();
    // Five values were set but Commit ran once, so a single undo must return to old and not to old
    // + 4.
    EXPECT_TRUE(m_history.Commit(m_song));
    m_history.Undo(m_song);
    EXPECT_EQ(File(), before);
    // The drum is fetched again because undo may have replaced a drum that changed, leaving the
    // earlier pointer stale.
    EXPECT_EQ(m_song.GetSound(1)->GetEffect(0)->GetValue(0), old);
}

TEST_F(SongHistoryTest, NothingChangedMakesNoStepAndANewEditDropsTheRedoSteps)
{
    // Commit compares the song with the last step and returns false when nothing differs, so
    // callers may call it freely.
    EXPECT_FALSE(m_history.Commit(m_song));
    EXPECT_FALSE(m_history.CanUndo());
    m_song.SetMasterVolume(10);
    m_history.Commit(m_song);
    m_song.SetMasterVolume(20);
    m_history.Commit(m_song);
    m_history.Undo(m_song);
    EXPECT_EQ(m_song.GetMasterVolume(), 10);
    ASSERT_TRUE(m_history.CanRedo());
    // Loop starts at 1, so this is a real change. It is made from volume 10, which cuts off the
    // step to 20.
    m_song.SetLoop(0);
    m_history.Commit(m_song);
    EXPECT_FALSE(m_history.CanRedo());
    m_history.Undo(m_song);
    // Undo takes back the loop alone: volume stays at 10 because the new step was built on that
    // state, not on 20.
    EXPECT_EQ(m_song.GetMasterVolume(), 10);
    EXPECT_EQ(m_song.GetLoop(), 1);
}

TEST_F(SongHistoryTest, AnEditNotYetCommittedIsWhatUndoTakesBack)
{
    m_song.SetMasterVolume(10);
    m_history.Commit(m_song);
    m_song.SetMasterVolume(99);
    // The change to 99 was never committed. Undo first records it as a step and then takes it
    // back, which is why volume returns to 10 and redo can still reach 99.
    m_history.Undo(m_song);
    EXPECT_EQ(m_song.GetMasterVolume(), 10);
    m_history.Redo(m_song);
    EXPECT_EQ(m_song.GetMasterVolume(), 99);
}

TEST_F(SongHistoryTest, TheSavedStepIsKnownWhereverUndoAndRedoLead)
{
    // Reset counts the starting song as saved.
    EXPECT_TRUE(m_history.IsAtSaved());
    m_song.SetMasterVolume(10);
    m_history.Commit(m_song);
    EXPECT_FALSE(m_history.IsAtSaved());
    m_history.Undo(m_song);
    EXPECT_TRUE(m_history.IsAtSaved());
    m_history.Redo(m_song);
    // Moves the saved mark to the current step, so the starting song no longer counts as saved.
    m_history.MarkSaved();
    EXPECT_TRUE(m_history.IsAtSaved());
    m_history.Undo(m_song);
    EXPECT_FALSE(m_history.IsAtSaved());
    // A new edit from an earlier step never gets back to the saved one.
    m_song.SetLoop(0);
    m_history.Commit(m_song);
    EXPECT_FALSE(m_history.IsAtSaved());
    m_history.Reset(m_song);
    EXPECT_TRUE(m_history.IsAtSaved());
    EXPECT_FALSE(m_history.CanUndo());
}

TEST_F(SongHistoryTest, PatternsAndUnchangedDrumsKeepTheirObjects)
{
    CPattern* verse = m_song.GetPattern(0);
    // Fill moves to index 0 while Verse is deleted and must be back at 1 after the undo, still at
    // this address.
    CPattern* fill = m_song.GetPattern(1);
    CSound* untouched = m_song.GetSound(2);
    const auto audio = untouched->GetSharedSample();
    // The verse pointer is dead from here on, so the restored pattern is found by index below.
    m_song.DeletePattern(verse);
    m_song.GetSound(0)->SetVolume(3);
    m_history.Commit(m_song);
    // One step holds both changes. The result tells the caller where to look: pattern 0 was put
    // back, drum 0 had its volume changed, and bar 0 is where Verse first stood.
    const CSongHistory::Change change = m_history.Undo(m_song);
    EXPECT_EQ(change.pattern, 0);
    EXPECT_EQ(change.drum, 0);
    EXPECT_EQ(change.bar, 0);
    // The deleted pattern is back in its place; the other is the very object it was.
    EXPECT_EQ(m_song.GetPattern(1), fill);
    EXPECT_EQ(m_song.GetPattern(0)->GetName(), "Verse");
    // The bars must point to the restored pattern object, not to the deleted one.
    EXPECT_EQ(m_song.GetTrack(0)->GetPattern(2), m_song.GetPattern(0));
    EXPECT_EQ(m_song.GetSound(2), untouched);
    // Comparing the shared pointers shows that the audio was neither copied nor loaded again.
    EXPECT_EQ(m_song.GetSound(2)->GetSharedSample(), audio);
}

TEST_F(SongHistoryTest, AudioIsSharedBetweenStepsAndOldStepsGo)
{
    // Ten megabytes of audio; a hundred steps that do not touch it must not copy it.
    {
        CSynchLock lock(m_song.GetLock());
        // A frame takes four bytes, so ten megabytes are 2,621,440 frames.
        m_song.GetSound(0)->SetSample(Ramp(10 * 1024 * 1024 / 4));
    }
    m_history.Commit(m_song);
    const int64_t afterLoad = m_history.GetBytes();
    for (int32_t step = 0; step < 100; ++step)
    {
        m_song.GetSound(0)->SetVolume(step);
        m_history.Commit(m_song);
    }
    // A hundred steps may cost 102,400 bytes together, about a kilobyte each; a single copy of the
    // audio would be a hundred times over that limit.
    EXPECT_LT(m_history.GetBytes() - afterLoad, 100 * 1024);
    // One step for the loaded sample and a hundred for the volumes.
    EXPECT_EQ(m_history.GetUndoCount(), 101);

    for (int32_t step = 0; step < CSongHistory::kMaxSteps + 20; ++step)
    {
        // Neighbouring values always differ, also from 199 back to 0, so no Commit is skipped for
        // lack of a change.
        m_song.SetMasterVolume(step % 200);
        m_history.Commit(m_song);
    }
    EXPECT_EQ(m_history.GetUndoCount(), CSongHistory::kMaxSteps);
}

TEST_F(SongHistoryTest, StepsPastTheMemoryLimitGoOldestFirstButTheLastStaysUndoable)
{
    for (int32_t step = 0; step < 4; ++step)
    {
        // Each step loads twenty megabytes of new audio into the drum.
        m_song.GetSound(0)->SetSample(Ramp(20 * 1024 * 1024 / 4 + step));
        m_history.Commit(m_song);
    }
    EXPECT_LE(m_history.GetBytes(), CSongHistory::kMaxBytes);
    EXPECT_LT(m_history.GetUndoCount(), 4);
    // Even when audio fills the limit, the latest step is kept so the user can take back the last
    // change.
    EXPECT_GE(m_history.GetUndoCount(), 1);
    const int32_t frames = m_song.GetSound(0)->GetSample().GetFrameCount();
    m_history.Undo(m_song);
    // The fourth load has 5,242,883 frames; undoing it must give the third, with 5,242,882.
    EXPECT_EQ(m_song.GetSound(0)->GetSample().GetFrameCount(), frames - 1);
}
} // namespace

// Each step's description is the one it was made with, whichever way undo and redo lead, and the
// oldest steps take theirs along when they go.
TEST_F(SongHistoryTest, EachStepKeepsItsOwnDescription)
{
    m_song.SetMasterVolume(10);
    m_history.Commit(m_song, "Master volume");
    m_song.SetLoop(0);
    m_history.Commit(m_song, "Loop off");
    // Undo names the step it would take back, and with nothing undone the redo name is an empty
    // string.
    EXPECT_EQ(m_history.GetUndoDescription(), "Loop off");
    EXPECT_EQ(m_history.GetRedoDescription(), "");

    m_history.Undo(m_song);
    // One undo moves a single description across: "Loop off" now belongs to redo and the step
    // below it to undo.
    EXPECT_EQ(m_history.GetUndoDescription(), "Master volume");
    EXPECT_EQ(m_history.GetRedoDescription(), "Loop off");
    m_history.Undo(m_song);
    EXPECT_EQ(m_history.GetUndoDescription(), "");
    EXPECT_EQ(m_history.GetRedoDescription(), "Master volume");
    m_history.Redo(m_song);
    m_song.SetMasterVolume(20);
    // Made after redoing only the first step, so "Loop off" was still waiting and is dropped
    // together with its description.
    m_history.Commit(m_song, "Master volume again");
    EXPECT_EQ(m_history.GetUndoDescription(), "Master volume again");
    EXPECT_EQ(m_history.GetRedoDescription(), "");

    // Two steps exist already, so five more than the limit pushes out seven: those two and "Volume
    // 1" to "Volume 5".
    for (int32_t step = 1; step <= CSongHistory::kMaxSteps + 5; ++step)
    {
        m_song.SetMasterVolume(step % 200);
        m_history.Commit(m_song, "Volume " + std::to_string(step));
    }
    // Walks back until nothing is left, expecting one number lower each time and ending at "Volume
    // 6". A description dropped without its step, or the other way round, would shift the numbers
    // and stop the loop.
    for (int32_t step = CSongHistory::kMaxSteps + 5; m_history.CanUndo(); --step)
    {
        ASSERT_EQ(m_history.GetUndoDescription(), "Volume " + std::to_string(step));
        m_history.Undo(m_song);
    }
}
