/*
 * Checks how a song keeps its pattern references, drum order and drum count consistent while they
 * are edited. The clipboard is reached through the song and holds pattern pointers, as the tracks'
 * bar lists do, so a paste repeats the same pattern and deleting one has to empty cells in both.
 * The clipboard tests start from one arrangement; the last two start from a new song.
 */
#include "SongFixture.h"
#include "song/CBarClipboard.h"
#include "sound/CSound.h"

#include <gtest/gtest.h>

namespace
{
// Four tracks: track 2 holds A, -, B and track 3 holds C; tracks 0 and 1 are empty.
struct ArrangedSong
{
    CSong song;
    CPattern* a;
    CPattern* b;
    CPattern* c;

    ArrangedSong()
    {
        // A new song already has two tracks and one pattern. Clearing this bar makes sure track 0
        // is empty; the pattern itself still counts in GetPatternCount.
        song.GetTrack(0)->SetPattern(0, nullptr);
        song.AddTrack();
        song.AddTrack();
        a = song.AddPattern();
        b = song.AddPattern();
        c = song.AddPattern();
        song.GetTrack(2)->SetPattern(0, a);
        song.GetTrack(2)->SetPattern(2, b);
        song.GetTrack(3)->SetPattern(0, c);
    }

    std::vector<CPattern*> Bars(int32_t track) { return song.GetTrack(track)->GetBars(); }
};
} // namespace

TEST(Clipboard, CopiedRowsPasteIntoTracksCountedFromTheTarget)
{
    ArrangedSong s;
    // Corners given the wrong way round still describe the same rectangle.
    s.song.GetClipboard().CopyBlock(s.song, 2, 3, 0, 2);
    const CBarClipboard& clipboard = s.song.GetClipboard();
    ASSERT_EQ(clipboard.GetWidth(), 3);
    ASSERT_EQ(clipboard.GetHeight(), 2);
    EXPECT_EQ(clipboard.GetCell(0, 0), s.a);
    EXPECT_EQ(clipboard.GetCell(0, 1), nullptr);
    EXPECT_EQ(clipboard.GetCell(0, 2), s.b);
    EXPECT_EQ(clipboard.GetCell(1, 0), s.c);
    EXPECT_EQ(clipboard.GetCell(1, 2), nullptr); // track 3's bar list is shorter

    // Rows 0 and 1 go to tracks 0 and 1 at bars 4 to 6. The bars before are filled with nulls, and
    // the empty cells ending C's row are written too, so both lists have 7 entries.
    s.song.GetClipboard().PasteBlock(s.song, 4, 0, false);
    EXPECT_EQ(s.Bars(0), (std::vector<CPattern*>{nullptr, nullptr, nullptr, nullptr, s.a, nullptr, s.b}));
    EXPECT_EQ(s.Bars(1), (std::vector<CPattern*>{nullptr, nullptr, nullptr, nullptr, s.c, nullptr, nullptr}));
    EXPECT_EQ(s.song.GetLengthInBars(), 7);
    EXPECT_EQ(s.song.GetPlayOrder().size(), 7u);
}

TEST(Clipboard, PasteWithInsertMakesRoomFirst)
{
    ArrangedSong s;
    s.song.GetClipboard().CopyBlock(s.song, 0, 2, 1, 2); // A, -
    s.song.GetClipboard().PasteBlock(s.song, 0, 2, true);
    EXPECT_EQ(s.Bars(2), (std::vector<CPattern*>{s.a, nullptr, s.a, nullptr, s.b}));
    // The block has one row, yet C moves two bars as well: room is made on track 3 too, which
    // keeps the two tracks in step.
    EXPECT_EQ(s.Bars(3), (std::vector<CPattern*>{nullptr, nullptr, s.c}));
}

TEST(Clipboard, RowsBelowTheLastTrackAreDropped)
{
    ArrangedSong s;
    s.song.GetClipboard().CopyBlock(s.song, 0, 2, 0, 3); // A over C
    // Row 1 would need track 4, which does not exist, so C is dropped and no track is added.
    s.song.GetClipboard().PasteBlock(s.song, 5, 3, false);
    EXPECT_EQ(s.song.GetTrack(3)->GetPattern(5), s.a);
    EXPECT_EQ(s.song.GetTrackCount(), 4);
}

TEST(Clipboard, DeletingAPatternClearsEveryReference)
{
    ArrangedSong s;
    s.song.GetClipboard().CopyBlock(s.song, 0, 2, 2, 3);
    const int32_t bIndex = s.b->GetIndex();

    s.song.DeletePattern(s.a);
    // The cell is emptied and not removed, so B stays at bar 2.
    EXPECT_EQ(s.Bars(2), (std::vector<CPattern*>{nullptr, nullptr, s.b}));
    EXPECT_EQ(s.song.GetClipboard().GetCell(0, 0), nullptr);
    EXPECT_EQ(s.song.GetClipboard().GetCell(0, 2), s.b);
    EXPECT_EQ(s.b->GetIndex(), bIndex - 1); // later patterns move down
    EXPECT_EQ(s.song.GetPatternCount(), 3);

    // The emptied cell pastes as an empty bar over what was there.
    s.song.GetTrack(0)->SetPattern(0, s.c);
    s.song.GetClipboard().PasteBlock(s.song, 0, 0, false);
    EXPECT_EQ(s.song.GetTrack(0)->GetPattern(0), nullptr);
    EXPECT_EQ(s.song.GetTrack(0)->GetPattern(2), s.b);
}

TEST(Clipboard, DeletingThePatternOfTheLastBarsShortensThePlayOrder)
{
    ArrangedSong s;
    // C now sits here and at bar 0 of track 3. With both gone the last pattern is B at bar 2, so
    // the length falls from 6 to 3.
    s.song.GetTrack(1)->SetPattern(5, s.c);
    ASSERT_EQ(s.song.GetPlayOrder().size(), 6u);
    s.song.DeletePattern(s.c);
    EXPECT_EQ(s.song.GetLengthInBars(), 3);
    EXPECT_EQ(songtest::PlayedBars(s.song), (std::vector<int32_t>{0, 1, 2}));
}

TEST(DisplayOrder, SwapExtendsWithIdentityThenExchangesValues)
{
    CSong song;
    EXPECT_EQ(song.GetDrumAtDisplayPosition(3), 3);
    song.SwapDisplayPositions(0, 5);
    EXPECT_EQ(song.GetDrumDisplayOrder(), (std::vector<int32_t>{5, 1, 2, 3, 4, 0}));
    EXPECT_EQ(song.GetDrumAtDisplayPosition(0), 5);
    EXPECT_EQ(song.GetDrumAtDisplayPosition(5), 0);
    EXPECT_EQ(song.GetDrumAtDisplayPosition(9), 9);

    // The arguments are drum values, found wherever they now sit.
    song.SwapDisplayPositions(1, 5);
    EXPECT_EQ(song.GetDrumDisplayOrder(), (std::vector<int32_t>{1, 5, 2, 3, 4, 0}));
}

TEST(Kit, UsedSoundCountEndsAtTheLastDrumWithASample)
{
    CSong song;
    song.AddSound();
    song.AddSound();
    EXPECT_EQ(song.GetUsedSoundCount(), 0);
    CSampleBuffer sample;
    sample.Allocate(4);
    song.GetSound(1)->SetSample(sample);
    // The empty drum 0 before the last sample counts, the empty drum 2 after it does not.
    EXPECT_EQ(song.GetUsedSoundCount(), 2);
    EXPECT_EQ(song.GetSoundCount(), 3);
}
