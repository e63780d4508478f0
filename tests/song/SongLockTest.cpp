#include "SongFixture.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPatternLine.h"
#include "song/CTempoChange.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

// The editor changes the start tempo and the time signature as one edit of several steps, each
// of which rebuilds the play order on its own. A reader that takes the lock, here through a
// beat deep in a pattern, must only ever see the state before or after a whole edit: the tempo
// and the beats always belonging together, and the play order agreeing with the records.
TEST(SongLock, ReaderUnderTheLockNeverSeesAHalfDoneEdit)
{
    auto song = songtest::MakeSong(2);
    CPattern* pattern = song->GetPattern(0);
    pattern->EnsureLines();
    CBeat* beat = pattern->GetLine(0)->GetRoot()->GetChild(2)->GetChild(1);
    CTempoChange* start = song->GetTempoChange(0);
    constexpr int32_t kEdits = 400;

    auto beatsFor = [](int32_t tempo) { return 2 + tempo % 5; };
    {
        CSynchLock lock(song->GetLock());
        start->SetTempo(100);
        start->SetBeatsPerBar(beatsFor(100));
    }

    std::atomic<bool> done{false};
    std::atomic<int32_t> reads{0};
    std::atomic<int32_t> torn{0};
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                std::this_thread::yield();
                CSynchLock lock(beat->GetLock());
                const int32_t tempo = start->GetTempo();
                const int32_t beats = start->GetBeatsPerBar();
                const std::vector<SongPosition> order = song->GetPlayOrder();
                const bool consistent = beats == beatsFor(tempo) && order.size() == 2 &&
                                        order[0].tempo == tempo && order[0].beatsPerBar == beats &&
                                        order[1].beatsPerBar == beats;
                if (!consistent)
                    ++torn;
                ++reads;
            }
        });

    for (int32_t edit = 0; edit < kEdits; ++edit)
    {
        CSynchLock lock(song->GetLock());
        const int32_t tempo = 100 + edit % 60;
        start->SetTempo(tempo);
        // Give the reader every chance to slip in between the two steps.
        std::this_thread::yield();
        start->SetBeatsPerBar(beatsFor(tempo));
        lock.Unlock();
        std::this_thread::yield();
    }
    // Let the reader run at least once after the last edit.
    const int32_t seen = reads.load();
    while (reads.load() < seen + 2)
        std::this_thread::yield();
    done = true;
    reader.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

// While one thread holds the lock, another blocks on any object's lock, since they all forward
// to the song's one lock.
TEST(SongLock, EveryObjectLockIsTheSongLock)
{
    auto song = songtest::MakeSong(1);
    CPattern* pattern = song->GetPattern(0);
    pattern->EnsureLines();
    CPatternLine* line = pattern->GetLine(0);
    CInternalSynchObject* locks[] = {&song->GetTrack(0)->GetLock(), &pattern->GetLock(), &line->GetLock(),
                                     &line->GetRoot()->GetChild(0)->GetLock()};
    for (CInternalSynchObject* object : locks)
    {
        std::atomic<bool> entered{false};
        CSynchLock held(song->GetLock());
        std::thread other(
            [&]
            {
                CSynchLock lock(*object);
                entered = true;
            });
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(entered.load());
        held.Unlock();
        other.join();
        EXPECT_TRUE(entered.load());
    }
}
