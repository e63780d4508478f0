#include "engine/CPlayback.h"
#include "engine/PlaybackTestSupport.h"
#include "song/CCoda.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CBuildCancel.h"
#include "sound/CVersionBudget.h"

#include <gtest/gtest.h>
#include <limits>

using namespace playbacktest;

namespace
{
class PlaybackThreadTest : public ::testing::Test
{
protected:
    std::unique_ptr<CPlayback> MakePlayback(CSong& song, FakeFaults faults = {})
    {
        CPlayback::Options options;
        // The simulated clock never really waits; a real-time thread that never waits would
        // starve the rest of the machine.
        options.raisePriority = false;
        return std::make_unique<CPlayback>(
            song, [this, faults] { return std::make_unique<CFakeOutput>(m_clock, m_log, faults); },
            &m_observer, &m_clock, options);
    }

    // Plays until at least n reports have come, then stops.
    void PlayReports(CSong& song, size_t n)
    {
        auto playback = MakePlayback(song);
        ASSERT_TRUE(playback->StartPlayback());
        ASSERT_TRUE(m_observer.WaitForReports(n));
        playback->StopPlayback();
    }

    CSimulatedClock m_clock;
    COutputLog m_log;
    CRecordingObserver m_observer;
};

// The place of a report in a cycle of bars, counted in sixteenths; -1 if its bar is not there.
int32_t PlaceInCycle(const Report& r, const std::vector<int32_t>& cycle)
{
    const auto it = std::find(cycle.begin(), cycle.end(), r.bar);
    if (it == cycle.end())
        return -1;
    return static_cast<int32_t>(it - cycle.begin()) * 16 + r.sixteenth;
}

// The bars of the reports with runs of the same bar merged.
std::vector<int32_t> BarsHeard(const std::vector<Report>& reports)
{
    std::vector<int32_t> bars;
    for (const Report& r : reports)
        if (bars.empty() || bars.back() != r.bar)
            bars.push_back(r.bar);
    return bars;
}
} // namespace

TEST(PlaybackTimingTest, LatencyTargetFollowsTheSlowestTempo)
{
    struct Case
    {
        int32_t minTempo;
        uint32_t target;
    };
    const Case cases[] = {
        {120, 250},
        {60, 250},
        {59, 354},
        {50, 400},
        {1, 15100},
        // A song without any tempo reports the largest int32 as its minimum.
        {std::numeric_limits<int32_t>::max(), 250},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPlayback::GetLatencyTarget(c.minTempo), c.target) << "minimum tempo " << c.minTempo;
}

TEST(PlaybackTimingTest, SixteenthsCoverTheBarExactly)
{
    for (int32_t barLength : {88200, 132300, 66150, 17, 5, 0})
    {
        int32_t next = 0;
        for (int32_t b = 0; b < 16; ++b)
        {
            const auto span = CPlayback::GetBlockSpan(barLength, b);
            EXPECT_EQ(span.start, next) << "bar " << barLength << " sixteenth " << b;
            EXPECT_GE(span.length, barLength / 16);
            EXPECT_LE(span.length, barLength / 16 + 1);
            next = span.start + span.length;
        }
        EXPECT_EQ(next, barLength);
    }
}

TEST_F(PlaybackThreadTest, BlocksAt120AlternateBetween5512And5513Frames)
{
    auto song = MakeSong(2);
    song->SetLoop(0);
    song->SetSelectionEndBar(2);
    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    playback->WaitUntilEnded();

    const auto lengths = m_log.BlockLengths();
    ASSERT_EQ(lengths.size(), 32u);
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], i % 2 == 0 ? 5512 : 5513) << "block " << i;
}

TEST_F(PlaybackThreadTest, QueueIsKeptJustUnderTheLatencyTarget)
{
    struct Case
    {
        int32_t tempo;
        uint32_t target;
    };
    for (const Case c : {Case{60, 250}, Case{50, 400}, Case{120, 250}})
    {
        SCOPED_TRACE(c.tempo);
        COutputLog log;
        CSimulatedClock clock;
        auto song = MakeSong(1, c.tempo);
        CPlayback playback(
            *song, [&] { return std::make_unique<CFakeOutput>(clock, log); }, nullptr, &clock,
            SimulatedOptions());
        ASSERT_TRUE(playback.StartPlayback());
        ASSERT_TRUE(log.WaitForBlocks(40));
        playback.StopPlayback();

        // Once the queue has filled, each new block is queued as soon as less than the target
        // is left, and not before.
        const auto queued = log.Of(OutputEvent::Queue);
        for (size_t i = 10; i < queued.size(); ++i)
        {
            EXPECT_LE(queued[i].leadMs, c.target) << "block " << i;
            EXPECT_GE(queued[i].leadMs + 3, c.target) << "block " << i;
        }
    }
}

TEST_F(PlaybackThreadTest, ReportsMoveForwardOneSixteenthAtATimeAndWrapAtTheLoop)
{
    struct Case
    {
        int32_t songBars;
        int32_t selectionStart;
        int32_t selectionEnd;
        // The bars heard, one round of the loop.
        std::vector<int32_t> cycle;
    };
    const Case cases[] = {
        {4, 1, 3, {1, 2}},
        // One bar selected: it follows itself.
        {2, 0, 1, {0}},
        // A selection past the song's end plays to the end of the play order and then goes on
        // from its first entry, not from the selection start.
        {3, 1, 9, {1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "selection " << c.selectionStart << " to " << c.selectionEnd);
        CRecordingObserver observer;
        COutputLog log;
        auto song = MakeSong(c.songBars);
        song->SetSelectionStartBar(c.selectionStart);
        song->SetSelectionEndBar(c.selectionEnd);
        song->SetLoop(1);
        CPlayback playback(
            *song, [&] { return std::make_unique<CFakeOutput>(m_clock, log); }, &observer, &m_clock,
            SimulatedOptions());
        ASSERT_TRUE(playback.StartPlayback());
        const size_t rounds = 3;
        ASSERT_TRUE(observer.WaitForReports(rounds * c.cycle.size() * 16 + 8));
        playback.StopPlayback();

        const auto reports = observer.Reports();
        const auto period = static_cast<int32_t>(c.cycle.size()) * 16;
        // Playback starts with the selection start's first sixteenth already shown, so the
        // first report is the second sixteenth.
        ASSERT_EQ(PlaceInCycle(reports[0], c.cycle), 1);
        for (size_t i = 1; i < reports.size(); ++i)
        {
            const int32_t before = PlaceInCycle(reports[i - 1], c.cycle);
            const int32_t now = PlaceInCycle(reports[i], c.cycle);
            ASSERT_NE(now, -1) << "report " << i << " is of bar " << reports[i].bar;
            ASSERT_EQ(now, (before + 1) % period) << "report " << i;
        }
        EXPECT_EQ(song->GetLastReportedBar(), reports.back().bar);
        EXPECT_EQ(song->GetLastReportedSixteenth(), reports.back().sixteenth);
    }
}

TEST_F(PlaybackThreadTest, ReportedLevelIsThePeakOfTheBlockBeingHeard)
{
    // A short loud hit at the start of bar 0 and nothing else: only the first sixteenth of bar 0
    // has a level, and only while it is the one heard.
    auto song = MakeSong(2);
    GiveDrumASample(*song, 2000);
    PlaceHits(*song, 0, {0});
    song->GetTrack(0)->SetPattern(1, nullptr);
    song->SetSelectionEndBar(2);
    PlayReports(*song, 100);

    int32_t loud = 0;
    for (const Report& r : m_observer.Reports())
    {
        if (r.bar == 0 && r.sixteenth == 0)
        {
            EXPECT_GT(r.level, 0);
            ++loud;
        }
        else
        {
            EXPECT_EQ(r.level, 0) << "bar " << r.bar << " sixteenth " << r.sixteenth;
        }
    }
    EXPECT_GE(loud, 2);
}

TEST_F(PlaybackThreadTest, WithoutLoopTheLastBlockIsDrainedAndPlaybackEnds)
{
    auto song = MakeSong(3);
    song->SetSelectionStartBar(1);
    song->SetSelectionEndBar(3);
    song->SetLoop(0);
    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    playback->WaitUntilEnded();

    const auto events = m_log.Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, OutputEvent::Open);
    EXPECT_EQ(m_log.Count(OutputEvent::Queue), 32u);
    EXPECT_EQ(events[events.size() - 2].kind, OutputEvent::Drain);
    EXPECT_EQ(events.back().kind, OutputEvent::Close);
    EXPECT_EQ(m_log.Count(OutputEvent::Stop), 0u);
    EXPECT_EQ(m_observer.StoppedCount(), 1);
    EXPECT_TRUE(m_observer.Errors().empty());
    EXPECT_EQ(song->GetPlaying(), 0);
    EXPECT_FALSE(playback->IsRunning());
}

TEST_F(PlaybackThreadTest, StartPastTheSongsEndEndsAtOnce)
{
    auto song = MakeSong(2);
    song->SetSelectionStartBar(5);
    song->SetSelectionEndBar(6);
    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    playback->WaitUntilEnded();

    EXPECT_EQ(m_log.Count(OutputEvent::Queue), 0u);
    EXPECT_EQ(m_log.Count(OutputEvent::Drain), 1u);
    EXPECT_EQ(m_log.Count(OutputEvent::Close), 1u);
    EXPECT_TRUE(m_observer.Reports().empty());
    EXPECT_EQ(m_observer.StoppedCount(), 1);
    EXPECT_EQ(song->GetPlaying(), 0);
}

TEST_F(PlaybackThreadTest, StopRequestEndsWithinOneBlockAndOneSleepWithoutDraining)
{
    auto song = MakeSong(2);
    song->SetSelectionEndBar(2);
    std::atomic<size_t> blocksAtRequest{0};
    std::atomic<int64_t> sleepsAtRequest{0};
    CPlayback* running = nullptr;
    m_clock.OnSleep(
        [&](int64_t sleeps)
        {
            if (sleeps != 200)
                return;
            blocksAtRequest = m_log.Count(OutputEvent::Queue);
            sleepsAtRequest = sleeps;
            running->RequestStop();
        });
    auto playback = MakePlayback(*song);
    running = playback.get();
    ASSERT_TRUE(playback->StartPlayback());
    playback->WaitUntilEnded();

    ASSERT_GT(blocksAtRequest.load(), 0u);
    EXPECT_LE(m_log.Count(OutputEvent::Queue), blocksAtRequest + 1);
    EXPECT_LE(m_clock.GetSleepCount(), sleepsAtRequest + 1);
    EXPECT_EQ(m_log.Count(OutputEvent::Stop), 1u);
    EXPECT_EQ(m_log.Count(OutputEvent::Drain), 0u);
    EXPECT_EQ(m_log.Events().back().kind, OutputEvent::Close);
    EXPECT_EQ(m_observer.StoppedCount(), 1);
    EXPECT_EQ(song->GetPlaying(), 0);

    // The stop belonged to that run; the next one plays.
    ASSERT_TRUE(playback->StartPlayback());
    ASSERT_TRUE(m_log.WaitForBlocks(blocksAtRequest + 20));
    EXPECT_TRUE(playback->IsRunning());
    playback->StopPlayback();
    EXPECT_EQ(m_observer.StoppedCount(), 2);
}

TEST_F(PlaybackThreadTest, TurnComesAtTheFirstPassOfTheLastSelectedBar)
{
    // Bars 2 and 3 repeat once: the play order is 0, 1, 2, 3, 2, 3. The selection 0 to 4 ends
    // past the song, and its last selected bar is 3.
    for (int32_t loop : {0, 1})
    {
        SCOPED_TRACE(loop);
        CRecordingObserver observer;
        COutputLog log;
        auto song = MakeSong(4);
        song->GetCoda(2)->SetRepeatStart(0, 1);
        song->GetCoda(3)->SetRepeatCount(0, 1);
        ASSERT_EQ(song->GetPlayOrder().size(), 6u);
        song->SetSelectionEndBar(4);
        song->SetLoop(loop);
        CPlayback playback(
            *song, [&] { return std::make_unique<CFakeOutput>(m_clock, log); }, &observer, &m_clock,
            SimulatedOptions());
        ASSERT_TRUE(playback.StartPlayback());
        if (loop == 0)
        {
            playback.WaitUntilEnded();
            // Four bar visits, not six.
            EXPECT_EQ(log.Count(OutputEvent::Queue), 64u);
            EXPECT_EQ(log.Count(OutputEvent::Drain), 1u);
        }
        else
        {
            ASSERT_TRUE(observer.WaitForReports(3 * 64 + 8));
            playback.StopPlayback();
            const auto bars = BarsHeard(observer.Reports());
            const std::vector<int32_t> expected = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0};
            ASSERT_GE(bars.size(), expected.size());
            EXPECT_EQ(std::vector<int32_t>(bars.begin(), bars.begin() + expected.size()), expected);
        }
    }
}

TEST_F(PlaybackThreadTest, SecondPlaybackOfAPlayingSongDoesNothing)
{
    auto song = MakeSong(1);
    auto first = MakePlayback(*song);
    auto second = MakePlayback(*song);
    ASSERT_TRUE(first->StartPlayback());
    EXPECT_FALSE(first->StartPlayback());
    EXPECT_FALSE(second->StartPlayback());
    EXPECT_FALSE(second->IsRunning());
    ASSERT_TRUE(m_log.WaitForBlocks(5));
    first->StopPlayback();
    EXPECT_EQ(m_log.Count(OutputEvent::Open), 1u);
    EXPECT_EQ(song->GetPlaying(), 0);
}

// The window plays again as soon as it hears that a run has ended, however long the notice took
// to hand on; by then the playback must take the new start.
TEST_F(PlaybackThreadTest, AStartMadeOnHearingOfTheEndIsTaken)
{
    class CSlowNewsObserver final : public IPlaybackObserver
    {
    public:
        void OnPlayPosition(int32_t, int32_t, int32_t) override {}
        void OnPlaybackError(const std::string&, const std::string&) override {}
        void OnPlaybackStopped() override
        {
            {
                std::lock_guard<std::mutex> guard(m_mutex);
                ++m_ends;
            }
            m_changed.notify_all();
            // A busy machine may leave the playback thread here for a while.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        bool WaitForEnds(int32_t n)
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_ends >= n; });
        }

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        int32_t m_ends = 0;
    };

    auto song = MakeSong(1);
    song->SetLoop(0);
    CSlowNewsObserver observer;
    CPlayback::Options options;
    options.raisePriority = false;
    CPlayback playback(
        *song, [this] { return std::make_unique<CFakeOutput>(m_clock, m_log); }, &observer, &m_clock,
        options);
    ASSERT_TRUE(playback.StartPlayback());
    ASSERT_TRUE(observer.WaitForEnds(1));
    EXPECT_TRUE(playback.StartPlayback());
    playback.StopPlayback();
    EXPECT_TRUE(observer.WaitForEnds(2));
    EXPECT_EQ(m_log.Count(OutputEvent::Open), 2u);
}

TEST_F(PlaybackThreadTest, FailuresEndPlaybackWithTheirMessageAndCaption)
{
    struct Case
    {
        const char* name;
        FakeFaults faults;
        std::string message;
        std::string caption;
    };
    const Case cases[] = {
        {"open", {"The card is gone.", 0, nullptr, 0}, "The card is gone.", "Sound device open failure"},
        {"queue", {nullptr, 3, "disk on fire", 0}, "disk on fire", "Sound device error"},
        {"clock", {nullptr, 0, nullptr, 10500}, "Error, wait too high.", "Sound device open failure"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CRecordingObserver observer;
        COutputLog log;
        auto song = MakeSong(2);
        CPlayback playback(
            *song, [&] { return std::make_unique<CFakeOutput>(m_clock, log, c.faults); }, &observer, &m_clock,
            SimulatedOptions());
        ASSERT_TRUE(playback.StartPlayback());
        playback.WaitUntilEnded();

        const auto errors = observer.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, c.message);
        EXPECT_EQ(errors[0].second, c.caption);
        EXPECT_EQ(observer.StoppedCount(), 1);
        EXPECT_EQ(log.Events().back().kind, OutputEvent::Close) << "the output is released";
        EXPECT_EQ(song->GetPlaying(), 0);
    }
}

TEST_F(PlaybackThreadTest, PlaybackFollowsTempoChangeAndBarDeletionMadeWhilePlaying)
{
    auto song = MakeSong(4);
    song->SetSelectionEndBar(4);
    song->SetLoop(1);
    std::atomic<bool> edited{false};
    std::atomic<size_t> blocksAtEdit{0};
    // The edit is made between blocks on the playback thread's sleep, outside the song lock,
    // while bar 1 is being heard: exactly where an editor's edit would land.
    m_clock.OnSleep(
        [&](int64_t)
        {
            if (edited || song->GetLastReportedBar() != 1)
                return;
            blocksAtEdit = m_log.Count(OutputEvent::Queue);
            song->GetTempoChange(0)->SetTempo(60);
            song->DeleteBar(3);
            edited = true;
        });
    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    ASSERT_TRUE(m_log.WaitForBlocks(200));
    ASSERT_TRUE(edited);
    playback->StopPlayback();
    EXPECT_TRUE(m_observer.Errors().empty());

    // The bar being rendered finishes at its old tempo; from the next bar on every block is a
    // sixteenth of a bar at 60.
    const auto lengths = m_log.BlockLengths();
    const size_t settled = blocksAtEdit + 32;
    ASSERT_LT(settled, lengths.size());
    for (size_t i = settled; i < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], 11025) << "block " << i;

    // The deleted bar is never heard again, and the loop goes round the three bars left.
    const auto reports = m_observer.Reports();
    std::vector<Report> after;
    bool seenEditBar = false;
    for (const Report& r : reports)
    {
        seenEditBar = seenEditBar || r.bar == 1;
        if (seenEditBar)
            after.push_back(r);
    }
    const auto bars = BarsHeard(after);
    ASSERT_GE(bars.size(), 6u);
    for (size_t i = 1; i < bars.size(); ++i)
        EXPECT_EQ(bars[i], (bars[i - 1] + 1) % 3) << "bar visit " << i;
}

// Edits from another thread, as the editor makes them, while the song plays; run under
// ThreadSanitizer as well. Playback must keep following the song or end cleanly when the bar
// it was on disappears, and never crash or report a bar that the song does not have.
TEST_F(PlaybackThreadTest, EditingFromAnotherThreadWhilePlayingIsSafe)
{
    auto song = MakeSong(6);
    GiveDrumASample(*song, 3000);
    PlaceHits(*song, 1, {0, 2});
    PlaceHits(*song, 4, {1, 3});
    song->SetSelectionEndBar(6);
    song->SetLoop(1);
    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());

    const int32_t tempos[] = {120, 90, 140, 75, 160};
    for (int32_t i = 0; i < 60 && playback->IsRunning(); ++i)
    {
        song->GetTempoChange(i % 3)->SetTempo(tempos[i % 5]);
        song->GetTempoChange(i % 3)->SetBeatsPerBar(3 + i % 3);
        if (i % 7 == 3)
        {
            song->InsertBar(2);
            song->GetTrack(0)->SetPattern(2, song->GetPattern(0));
        }
        if (i % 7 == 5)
            song->DeleteBar(i % 4);
        song->GetCoda(3)->SetRepeatStart(0, i % 2);
        song->GetCoda(4)->SetRepeatCount(0, i % 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    playback->StopPlayback();

    EXPECT_FALSE(playback->IsRunning());
    EXPECT_EQ(song->GetPlaying(), 0);
    EXPECT_EQ(m_observer.StoppedCount(), 1);
    EXPECT_TRUE(m_observer.Errors().empty());
    EXPECT_EQ(m_log.Events().back().kind, OutputEvent::Close);
    for (const Report& r : m_observer.Reports())
    {
        EXPECT_GE(r.bar, 0);
        EXPECT_LT(r.bar, 8);
        EXPECT_GE(r.sixteenth, 0);
        EXPECT_LT(r.sixteenth, 16);
    }
}

TEST_F(PlaybackThreadTest, AStopReachesAVersionBuildAtItsNextChunk)
{
    // A drum stretched over 64 sixteenths in a one-beat bar at tempo 1: its version is 16 minutes
    // of audio, hundreds of chunks. With room in the budget it is built before the first block;
    // with none, inside the first block. Either way the stop must not wait for the whole build.
    struct Case
    {
        const char* name;
        int64_t budget;
    };
    const Case cases[] = {{"built ahead", CVersionBudget::kDefaultLimitBytes}, {"built in a block", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto song = MakeSong(1, 1, 1);
        song->GetPattern(0)->SetBeatsPerBar(1);
        GiveDrumASample(*song, 500);
        song->GetSound(0)->SetStretch(64, 0, 64);
        PlaceHits(*song, 0, {0});
        song->GetVersionBudget().SetLimit(c.budget);
        CRecordingObserver observer;
        COutputLog log;
        CPlayback playback(
            *song, [&] { return std::make_unique<CFakeOutput>(m_clock, log); }, &observer, &m_clock,
            SimulatedOptions());
        int chunks = 0;
        CBuildCancel::SetChunkHook(
            [&]
            {
                if (++chunks == 3)
                    playback.RequestStop();
            });
        ASSERT_TRUE(playback.StartPlayback());
        playback.WaitUntilEnded();
        CBuildCancel::SetChunkHook({});

        EXPECT_EQ(chunks, 3);
        EXPECT_TRUE(observer.Errors().empty()) << observer.Errors().front().first;
        EXPECT_EQ(observer.StoppedCount(), 1);
        EXPECT_EQ(log.Count(OutputEvent::Queue), 0u);
        EXPECT_EQ(log.Events().back().kind, OutputEvent::Close);
        EXPECT_EQ(song->GetPlaying(), 0);
    }
}
