#include "SongFixture.h"
#include "song/CCoda.h"
#include "song/CTempoChange.h"

#include <gtest/gtest.h>
#include <limits>

using songtest::MakeSong;
using songtest::PlayedBars;
using songtest::PlayedPasses;

namespace
{
struct RepeatMark
{
    int32_t bar;
    int32_t level;
    int32_t start; // flag to set, or -1 to leave alone
    int32_t count; // count to set, or -1 to leave alone
};

struct RepeatCase
{
    const char* name;
    int32_t bars;
    std::vector<RepeatMark> marks;
    std::vector<int32_t> expectedBars;
    std::vector<int32_t> expectedPasses;
};

void Apply(CSong& song, const std::vector<RepeatMark>& marks)
{
    for (const RepeatMark& m : marks)
    {
        if (m.start >= 0)
            song.GetCoda(m.bar)->SetRepeatStart(m.level, m.start);
        if (m.count >= 0)
            song.GetCoda(m.bar)->SetRepeatCount(m.level, m.count);
    }
}
} // namespace

TEST(PlayOrder, NewSongPlaysOneBarAtTheStartTempo)
{
    CSong song;
    const std::vector<SongPosition> order = song.GetPlayOrder();
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], (SongPosition{0, 0, 0, 120, 4}));
    EXPECT_EQ(song.GetStartTempo(), 120);
    EXPECT_EQ(song.GetStartBeatsPerBar(), 4);
    EXPECT_EQ(song.GetTrackCount(), 2);
    EXPECT_EQ(song.GetSoundCount(), 1);
    ASSERT_EQ(song.GetPatternCount(), 1);
    EXPECT_EQ(song.GetPattern(0)->GetName(), "1");
    EXPECT_EQ(song.GetPattern(0)->GetLineCount(), 0);
    EXPECT_EQ(song.GetTrack(0)->GetPattern(0), song.GetPattern(0));
    EXPECT_EQ(song.GetUsedTrackCount(), 1);
    EXPECT_EQ(song.GetUsedSoundCount(), 0);
    EXPECT_EQ(song.GetMasterVolume(), 128);
    EXPECT_EQ(song.GetLoop(), 1);
    EXPECT_EQ(song.GetPlaying(), 0);
    EXPECT_EQ(song.GetSelectionStartBar(), 0);
    EXPECT_EQ(song.GetSelectionEndBar(), 1);
}

TEST(PlayOrder, RepeatMarksGiveTheBarSequence)
{
    const RepeatCase cases[] = {
        {"no marks", 4, {}, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"section played twice", 4, {{1, 0, 1, -1}, {2, 0, -1, 1}}, {0, 1, 2, 1, 2, 3}, {0, 0, 0, 1, 1, 0}},
        {"section played three times",
         4,
         {{1, 0, 1, -1}, {2, 0, -1, 2}},
         {0, 1, 2, 1, 2, 1, 2, 3},
         {0, 0, 0, 1, 1, 2, 2, 0}},
        {"count without any start is ignored", 4, {{2, 1, -1, 3}}, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"start only after the count is ignored",
         4,
         {{3, 0, 1, -1}, {2, 0, -1, 1}},
         {0, 1, 2, 3},
         {0, 0, 0, 0}},
        {"start and count on one bar repeat it", 3, {{1, 2, 1, 2}}, {0, 1, 1, 1, 2}, {0, 0, 1, 2, 0}},
        {"repeat of the last bar", 2, {{0, 0, 1, -1}, {1, 0, -1, 1}}, {0, 1, 0, 1}, {0, 0, 1, 1}},
        // The inner section (bars 1-2) is restarted every time the outer one (bars 0-4) enters it.
        {"nested sections",
         6,
         {{0, 0, 1, -1}, {4, 0, -1, 1}, {1, 1, 1, -1}, {2, 1, -1, 1}},
         {0, 1, 2, 1, 2, 3, 4, 0, 1, 2, 1, 2, 3, 4, 5},
         {0, 0, 0, 1, 1, 0, 0, 1, 2, 2, 3, 3, 1, 1, 0}},
        // Both levels end on bar 2: the inner one is served first, then the outer jump back to
        // bar 0 re-enters bar 1 from outside and so restarts the inner count.
        {"two levels ending on one bar",
         4,
         {{0, 0, 1, -1}, {2, 0, -1, 1}, {1, 1, 1, -1}, {2, 1, -1, 1}},
         {0, 1, 2, 1, 2, 0, 1, 2, 1, 2, 3},
         {0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 0}},
    };
    for (const RepeatCase& c : cases)
    {
        auto song = MakeSong(c.bars);
        Apply(*song, c.marks);
        EXPECT_EQ(PlayedBars(*song), c.expectedBars) << c.name;
        EXPECT_EQ(PlayedPasses(*song), c.expectedPasses) << c.name;
        const std::vector<SongPosition> order = song->GetPlayOrder();
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i].step, static_cast<int32_t>(i)) << c.name;
    }
}

// Level 2 spans bars 0-1 and holds a level-1 section on bar 0 alone; every level-1 jump lands
// on bar 0, which restarts the level-2 count, so the marks would repeat forever. The walk ends
// where it would come back to a bar with the same counters.
TEST(PlayOrder, MarksThatDoNotNestStopInsteadOfRepeatingForever)
{
    auto song = MakeSong(2);
    Apply(*song, {{0, 1, 1, 3}, {0, 2, 1, -1}, {1, 0, 1, -1}, {1, 1, 1, -1}, {1, 2, -1, 2}});
    EXPECT_EQ(PlayedBars(*song), (std::vector<int32_t>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(PlayedPasses(*song), (std::vector<int32_t>{0, 1, 2, 3, 0, 4}));
}

TEST(PlayOrder, BarReachedByAJumpBackInheritsTheTempoItCameFrom)
{
    auto song = MakeSong(4);
    song->GetTempoChange(2)->SetTempo(100);
    song->GetTempoChange(2)->SetBeatsPerBar(3);
    song->GetCoda(1)->SetRepeatStart(0, 1);
    song->GetCoda(2)->SetRepeatCount(0, 1);

    const std::vector<SongPosition> expected = {
        {0, 0, 0, 120, 4}, {1, 1, 0, 120, 4}, {2, 2, 0, 100, 3},
        {3, 1, 1, 100, 3}, {4, 2, 1, 100, 3}, {5, 3, 0, 100, 3},
    };
    EXPECT_EQ(song->GetPlayOrder(), expected);
    EXPECT_EQ(song->GetBarBeatsPerBar(0), 4);
    EXPECT_EQ(song->GetBarBeatsPerBar(1), -1); // its passes play at 4 and then 3 beats
    EXPECT_EQ(song->GetBarBeatsPerBar(2), 3);
    EXPECT_EQ(song->GetBarBeatsPerBar(4), -1); // not in the song
    EXPECT_EQ(song->GetMinTempo(), 100);

    // Once bar 1 brings its own change, every pass agrees again.
    song->GetTempoChange(1)->SetTempo(120);
    song->GetTempoChange(1)->SetBeatsPerBar(4);
    EXPECT_EQ(song->GetBarBeatsPerBar(1), 4);
}

TEST(PlayOrder, ABarsVisitsListEachPassWithTheTempoItPlaysAt)
{
    // Bars 1 to 3 play twice; bar 2 changes to 100 bpm in 3:4, so bar 1 is reached at 120 the first
    // time and at 100 the second, while bar 3, reached from bar 2 both times, plays at 100 twice.
    auto song = MakeSong(5);
    song->GetTempoChange(2)->SetTempo(100);
    song->GetTempoChange(2)->SetBeatsPerBar(3);
    song->GetCoda(1)->SetRepeatStart(0, 1);
    song->GetCoda(3)->SetRepeatCount(0, 1);

    const std::vector<SongPosition> bar1 = {{1, 1, 0, 120, 4}, {4, 1, 1, 100, 3}};
    EXPECT_EQ(song->GetBarVisits(1), bar1);
    const std::vector<SongPosition> bar3 = {{3, 3, 0, 100, 3}, {6, 3, 1, 100, 3}};
    EXPECT_EQ(song->GetBarVisits(3), bar3);
    EXPECT_EQ(song->GetBarVisits(4).size(), 1u);
    EXPECT_TRUE(song->GetBarVisits(5).empty()); // beyond the song
}

TEST(PlayOrder, MinTempoLooksOnlyAtBarsOfTheSong)
{
    auto song = MakeSong(3);
    song->GetTempoChange(2)->SetTempo(150);
    song->GetTempoChange(2)->SetBeatsPerBar(4);
    song->GetTempoChange(6)->SetTempo(60); // past the end: never played
    song->GetTempoChange(6)->SetBeatsPerBar(4);
    EXPECT_EQ(song->GetMinTempo(), 120);

    CSong empty;
    empty.GetTrack(0)->SetPattern(0, nullptr);
    empty.DeleteBar(0);
    EXPECT_EQ(empty.GetLengthInBars(), 0);
    EXPECT_EQ(empty.GetMinTempo(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(empty.GetPlayOrder().empty());
}

TEST(PlayOrder, ClearingAChangeMakesTheBarInheritAgain)
{
    auto song = MakeSong(2);
    CTempoChange* change = song->GetTempoChange(1);
    change->SetTempo(90);
    change->SetBeatsPerBar(7);
    EXPECT_EQ(song->GetPlayOrder()[1], (SongPosition{1, 1, 0, 90, 7}));
    change->ClearChange();
    EXPECT_EQ(change->GetTempo(), 0);
    EXPECT_EQ(change->GetBeatsPerBar(), 0);
    EXPECT_EQ(song->GetPlayOrder()[1], (SongPosition{1, 1, 0, 120, 4}));
}

TEST(PlayOrder, FindPositionAfterARebuild)
{
    auto song = MakeSong(4);
    song->GetCoda(1)->SetRepeatStart(0, 1);
    song->GetCoda(2)->SetRepeatCount(0, 1); // 0, 1, 2, 1, 2, 3

    EXPECT_EQ(song->FindPosition({3, 1, 1, 0, 0}), 3);
    // The step is only a hint: a mismatching one falls back to the bar's passes, and the scan
    // stops at the first pass above the key's.
    EXPECT_EQ(song->FindPosition({5, 1, 0, 0, 0}), 1);
    EXPECT_EQ(song->FindPosition({-1, 2, 7, 0, 0}), 4);
    EXPECT_EQ(song->FindPosition({0, 9, 0, 0, 0}), -1);

    // The player sat on the second pass of bar 2 (step 4) when the repeat was removed.
    song->GetCoda(2)->SetRepeatCount(0, 0); // 0, 1, 2, 3
    EXPECT_EQ(song->FindPosition({4, 2, 1, 0, 0}), 2);
    EXPECT_EQ(song->GetNextPosition({4, 2, 1, 0, 0}, false), (SongPosition{3, 3, 0, 120, 4}));

    // After the play order has been emptied (as loading does) the first lookup rebuilds it.
    song->ClearPlayOrder();
    EXPECT_EQ(song->FindPosition({2, 2, 0, 0, 0}), 2);
    EXPECT_EQ(song->GetPlayOrder().size(), 4u);
}

TEST(PlayOrder, NeighbourPositionsWrapOnlyWithLoopSet)
{
    auto song = MakeSong(3);
    const SongPosition first = song->GetPlayOrder().front();
    const SongPosition last = song->GetPlayOrder().back();

    EXPECT_EQ(song->GetNextPosition(first, false), song->GetPlayOrder()[1]);
    EXPECT_EQ(song->GetPreviousPosition(last, false), song->GetPlayOrder()[1]);
    EXPECT_TRUE(song->GetNextPosition(last, false).IsEmpty());
    EXPECT_TRUE(song->GetPreviousPosition(first, false).IsEmpty());
    EXPECT_EQ(song->GetNextPosition(last, true), first);
    EXPECT_EQ(song->GetPreviousPosition(first, true), last);

    song->SetLoop(0);
    EXPECT_TRUE(song->GetNextPosition(last, true).IsEmpty());
    EXPECT_TRUE(song->GetPreviousPosition(first, true).IsEmpty());

    // A position whose bar is gone cannot be found, so playback from it ends.
    const SongPosition gone{7, 7, 0, 120, 4};
    EXPECT_TRUE(song->GetNextPosition(gone, true).IsEmpty());
    EXPECT_TRUE(song->GetPreviousPosition(gone, true).IsEmpty());
}

TEST(PlayOrder, SelectionLookupsAndLength)
{
    auto song = MakeSong(4);
    song->GetTempoChange(2)->SetTempo(100);
    song->GetTempoChange(2)->SetBeatsPerBar(3);
    song->GetCoda(1)->SetRepeatStart(0, 1);
    song->GetCoda(2)->SetRepeatCount(0, 1);
    // Steps: 0 bar 0 (120, 4), 1 bar 1 (120, 4), 2 bar 2 (100, 3), 3 bar 1 (100, 3),
    // 4 bar 2 (100, 3), 5 bar 3 (100, 3).
    const int64_t bar120x4 = 4 * 2646000 / 120; // 88200
    const int64_t bar100x3 = 3 * 2646000 / 100; // 79380

    song->SetSelectionStartBar(1);
    song->SetSelectionEndBar(3);
    EXPECT_EQ(song->GetSelectionStart().step, 1);
    EXPECT_EQ(song->GetSelectionEnd().step, 5);
    EXPECT_EQ(song->GetLastSelectedPosition(), (SongPosition{2, 2, 0, 100, 3}));
    // The walk follows the play order, so the repeat inside the selection counts twice.
    EXPECT_EQ(song->GetSelectionLengthInSamples(), bar120x4 + 3 * bar100x3);

    // An end past the song gives the empty position and the walk runs to the last bar.
    song->SetSelectionStartBar(2);
    song->SetSelectionEndBar(10);
    EXPECT_TRUE(song->GetSelectionEnd().IsEmpty());
    EXPECT_EQ(song->GetSelectionLengthInSamples(), 4 * bar100x3);

    CSong fresh;
    EXPECT_EQ(fresh.GetSelectionStart(), (SongPosition{0, 0, 0, 120, 4}));
    EXPECT_TRUE(fresh.GetSelectionEnd().IsEmpty());
    EXPECT_EQ(fresh.GetSelectionLengthInSamples(), bar120x4);
}

TEST(PlayOrder, InsertBarKeepsTheStartTempoInBarZero)
{
    auto song = MakeSong(3);
    song->GetTempoChange(2)->SetTempo(100);
    song->GetTempoChange(2)->SetBeatsPerBar(3);

    song->InsertBar(0);
    EXPECT_EQ(song->GetTrack(0)->GetPattern(0), nullptr);
    EXPECT_EQ(song->GetTrack(0)->GetPattern(1), song->GetPattern(0));
    EXPECT_EQ(song->GetLengthInBars(), 4);
    EXPECT_EQ(song->GetStartTempo(), 120);
    EXPECT_EQ(song->GetTempoChange(1)->GetTempo(), 0);
    EXPECT_EQ(song->GetTempoChange(3)->GetTempo(), 100); // the change moved with its bar
    const std::vector<SongPosition> order = song->GetPlayOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].tempo, 120);
    EXPECT_EQ(order[2].tempo, 120);
    EXPECT_EQ(order[3].tempo, 100);
}

TEST(PlayOrder, InsertBarMovesRepeatMarksWithTheirBars)
{
    auto song = MakeSong(4);
    song->GetCoda(1)->SetRepeatStart(0, 1);
    song->GetCoda(2)->SetRepeatCount(0, 1);
    song->InsertBar(1);
    EXPECT_EQ(PlayedBars(*song), (std::vector<int32_t>{0, 1, 2, 3, 2, 3, 4}));
    song->DeleteBar(1);
    EXPECT_EQ(PlayedBars(*song), (std::vector<int32_t>{0, 1, 2, 1, 2, 3}));
}

TEST(PlayOrder, DeleteBarZeroKeepsOrPromotesTheStartTempo)
{
    {
        // Bar 1 has no change of its own: bar 0 keeps the start tempo.
        auto song = MakeSong(3);
        song->GetTempoChange(2)->SetTempo(100);
        song->GetTempoChange(2)->SetBeatsPerBar(3);
        song->DeleteBar(0);
        EXPECT_EQ(song->GetStartTempo(), 120);
        EXPECT_EQ(song->GetStartBeatsPerBar(), 4);
        EXPECT_EQ(song->GetTempoChange(1)->GetTempo(), 100);
        EXPECT_EQ(song->GetPlayOrder().back(), (SongPosition{1, 1, 0, 100, 3}));
    }
    {
        // Bar 1's change becomes the start tempo.
        auto song = MakeSong(3);
        song->GetTempoChange(1)->SetTempo(140);
        song->GetTempoChange(1)->SetBeatsPerBar(5);
        song->DeleteBar(0);
        EXPECT_EQ(song->GetStartTempo(), 140);
        EXPECT_EQ(song->GetStartBeatsPerBar(), 5);
        EXPECT_EQ(song->GetPlayOrder().front(), (SongPosition{0, 0, 0, 140, 5}));
    }
    {
        // The only record is never removed.
        CSong song;
        ASSERT_EQ(song.GetTempoChangeCount(), 1);
        song.DeleteBar(0);
        EXPECT_EQ(song.GetTempoChangeCount(), 1);
        EXPECT_EQ(song.GetStartTempo(), 120);
    }
}

TEST(PlayOrder, RecordsAreCreatedOnDemandAsEmpty)
{
    CSong song;
    CCoda* coda = song.GetCoda(3);
    EXPECT_EQ(song.GetCodaCount(), 4);
    EXPECT_TRUE(coda->IsEmpty());
    EXPECT_TRUE(song.GetCoda(0)->IsEmpty());
    CTempoChange* change = song.GetTempoChange(2);
    EXPECT_EQ(song.GetTempoChangeCount(), 3);
    EXPECT_EQ(change->GetTempo(), 0);
    EXPECT_EQ(change->GetBeatsPerBar(), 0);
    coda->SetRepeatCount(1, 4);
    EXPECT_FALSE(coda->IsEmpty());
}

TEST(PlayOrder, NestedRepeatsMadeInTheWindowArePlayedUpToTwentyFourHours)
{
    // 99 x 99 x 99 passes of a two-second bar would be 22 days; the walk stops after 24 hours.
    auto song = MakeSong(1);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        song->GetCoda(0)->SetRepeatStart(level, 1);
        song->GetCoda(0)->SetRepeatCount(level, 98);
    }
    EXPECT_TRUE(song->IsPlayOrderCut());
    const std::vector<SongPosition> order = song->GetPlayOrder();
    ASSERT_EQ(order.size(), 43200u);
    EXPECT_EQ(order.back(), (SongPosition{43199, 0, 43199, 120, 4}));

    song->GetCoda(0)->SetRepeatCount(0, 0);
    EXPECT_FALSE(song->IsPlayOrderCut());
    EXPECT_EQ(song->GetPlayOrder().size(), 99u * 99u);
}

TEST(PlayOrder, TheCutNoticeNamesWhatMadeTheSongTooLong)
{
    // Bars of two seconds: 43200 of them make 24 hours.
    struct Case
    {
        const char* name;
        int32_t bars;
        std::vector<RepeatMark> marks;
        std::string message;
    };
    const Case cases[] = {
        {"a short song", 8, {}, ""},
        {"nested repeats over one bar",
         1,
         {{0, 0, 1, 98}, {0, 1, 1, 98}, {0, 2, 1, 98}},
         CSong::kTooLongMessage},
        {"more bars than 24 hours", 43300, {}, CSong::kTooManyBarsMessage},
        {"a repeat, then more bars than 24 hours", 43300, {{0, 0, 1, 5}}, CSong::kTooManyBarsMessage},
        // 39000 bars and then ten more passes of the last thousand.
        {"repeats that pass 24 hours",
         40000,
         {{39000, 0, 1, -1}, {39999, 0, -1, 10}},
         CSong::kTooLongMessage},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Only the last bar holds a pattern: the bars before it play empty, and the song is built
        // without a rebuild per bar.
        auto song = std::make_unique<CSong>();
        song->GetTrack(0)->SetPattern(c.bars - 1, song->GetPattern(0));
        Apply(*song, c.marks);
        EXPECT_EQ(song->IsPlayOrderCut(), !c.message.empty());
        EXPECT_EQ(song->GetPlayOrderCutMessage(), c.message);
    }
}
