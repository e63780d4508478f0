// Undo and redo while the song plays: each takes the song lock like an edit, rewrites patterns,
// tracks, tempo changes and drums under it, and the playback thread keeps mixing throughout.
// Run under the sanitizers (ThreadSanitizer included) this is where a race would show.

#include "engine/CPlayback.h"
#include "engine/PlaybackTestSupport.h"
#include "platform/CSynchLock.h"
#include "song/CCoda.h"
#include "song/CSongHistory.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"

#include <gtest/gtest.h>

using namespace playbacktest;

TEST(PlaybackUndoTest, StepsUndoneAndRedoneWhilePlayingNeverStopPlaybackAndEndWhereTheyBegan)
{
    std::unique_ptr<CSong> song = MakeSong(4);
    GiveDrumASample(*song, 3000);
    PlaceHits(*song, 1, {0, 2});
    song->SetLoop(1);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(3);
    song->RebuildPlayOrder();
    const std::vector<StereoFrame> before = [&]
    {
        CSampleBuffer out;
        out.Allocate(2000);
        CSynchLock lock(song->GetLock());
        song->MixBlock(out, 0, song->GetPlayOrder()[1], 0, 2000, {});
        return std::vector<StereoFrame>(out.Data(), out.Data() + 2000);
    }();

    CSongHistory history;
    history.Reset(*song);
    CSimulatedClock clock;
    COutputLog log;
    CRecordingObserver observer;
    CPlayback::Options options;
    options.raisePriority = false;
    CPlayback playback(
        *song, [&] { return std::make_unique<CFakeOutput>(clock, log, FakeFaults{}); }, &observer, &clock,
        options);
    ASSERT_TRUE(playback.StartPlayback());

    // Edits of every part the history restores: a hit, a track placement, a tempo, a drum's
    // sample and level, a new pattern.
    for (int32_t round = 0; round < 20; ++round)
    {
        {
            CSynchLock lock(song->GetLock());
            FirstLeaf(*song->GetPattern(1)->GetLine(0), 1)->SetHit(round % 2);
            song->GetTrack(0)->SetPattern(2, round % 2 ? song->GetPattern(1) : song->GetPattern(0));
            song->GetTempoChange(2)->SetTempo(100 + round);
            song->GetTempoChange(2)->SetBeatsPerBar(3 + round % 2);
            song->RebuildPlayOrder();
        }
        history.Commit(*song);
        GiveDrumASample(*song, 1000 + round);
        song->GetSound(0)->SetVolume(64 + round);
        history.Commit(*song);
        {
            CSynchLock lock(song->GetLock());
            song->AddPattern();
        }
        history.Commit(*song);
    }
    const size_t blocksBefore = log.Count(OutputEvent::Queue);
    while (history.CanUndo())
        history.Undo(*song);
    while (history.CanRedo())
        history.Redo(*song);
    while (history.CanUndo())
        history.Undo(*song);
    // Playback went on through all of it.
    EXPECT_TRUE(log.WaitForBlocks(blocksBefore + 8));
    EXPECT_TRUE(playback.IsRunning());
    playback.StopPlayback();
    EXPECT_TRUE(observer.Errors().empty());

    // Back at the start, the bar sounds exactly as it did.
    CSampleBuffer out;
    out.Allocate(2000);
    {
        CSynchLock lock(song->GetLock());
        song->RebuildPlayOrder();
        song->MixBlock(out, 0, song->GetPlayOrder()[1], 0, 2000, {});
    }
    for (int32_t i = 0; i < 2000; ++i)
    {
        ASSERT_EQ(out[i].left, before[static_cast<size_t>(i)].left) << i;
        ASSERT_EQ(out[i].right, before[static_cast<size_t>(i)].right) << i;
    }
}
