/*
 * Checks the mark that a soloed drum or track carries in its row, and that undo keeps the solo
 * lists in step with the rows that exist. The first test paints a section into an image with and
 * without a solo and compares single pixels. The second makes a track and a drum, solos them and
 * undoes both.
 */
#include "ViewFixture.h"
#include "song/CSong.h"
#include "song/CTrack.h"

#include <vector>

namespace
{
// Red is in the lowest byte: 0xFF red, 0x61 green and 0x1E blue, an orange.
constexpr GraphicColour kMarkColour = 0x1E61FF;

class SoloMarkTest : public ViewFixture
{
protected:
    SoloMarkTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
    }

    CSong& Song() { return m_document.GetSong(); }
    // The canvas has the section's own size, so pixels are read in section coordinates and no
    // window has to be shown.
    CGraphicImage Painted(CBrixPulseView::SectionIndex index)
    {
        CSectionHandler& section = m_view->GetSection(index);
        CGraphicImage canvas(section.GetWidth(), section.GetHeight());
        section.Paint(canvas);
        return canvas;
    }
};
} // namespace

TEST_F(SoloMarkTest, ASoloedRowCarriesTheMarkAndNoOtherRowDoes)
{
    Song().AddSound();
    struct Case
    {
        const char* what;
        CBrixPulseView::SectionIndex section;
        // The middle of the mark of row 0 and of row 1, section coordinates.
        int32_t x, y0, y1;
    };
    const Case cases[] = {
        {"drum", CBrixPulseView::kDrumList, 97, 31 + 7, 31 + 17 + 7},
        {"track", CBrixPulseView::kSongArranger, 123, 31 + 7, 31 + 17 + 7},
    };
    for (const Case& c : cases)
    {
        const bool drums = c.section == CBrixPulseView::kDrumList;
        // Picks the list that belongs to the section under test, so the same checks serve both
        // cases.
        const auto solo = [&](std::vector<int32_t> list)
        {
            if (drums)
                Song().SetSoloDrums(std::move(list));
            else
                Song().SetSoloTracks(std::move(list));
        };
        solo({});
        const CGraphicImage plain = Painted(c.section);
        // Makes sure the place isn't in the mark's colour anyway, which would let the next check
        // pass without a mark.
        EXPECT_NE(plain.GetPixel(c.x, c.y1), kMarkColour) << c.what;
        solo({1});
        const CGraphicImage marked = Painted(c.section);
        EXPECT_EQ(marked.GetPixel(c.x, c.y1), kMarkColour) << c.what;
        EXPECT_EQ(marked.GetPixel(c.x, c.y0), plain.GetPixel(c.x, c.y0)) << c.what;
    }
}

TEST_F(SoloMarkTest, UndoingATrackOrADrumTakesItsSoloAlong)
{
    // Placing a pattern on the last track adds a track; undoing the placement takes it away.
    const int32_t tracks = Song().GetTrackCount();
    const int32_t drums = Song().GetSoundCount();
    // The middle of bar 0 on the last track: with two tracks the row offset is 31 + 17 + 7 = 55.
    m_view->RouteMouseMove(128 + 24, kArrangerTop + 31 + 17 * (tracks - 1) + 7);
    m_view->RouteButtonDown(Qt::LeftButton, 128 + 24, kArrangerTop + 31 + 17 * (tracks - 1) + 7, false);
    m_view->RouteButtonUp(Qt::LeftButton, 128 + 24, kArrangerTop + 31 + 17 * (tracks - 1) + 7);
    Song().AddSound();
    m_view->NoteEdit("Drum added");
    // The single UndoStep below takes back both the placed pattern and the drum, so both have to
    // be in the step closed here.
    ASSERT_TRUE(m_view->CommitEdit());
    ASSERT_EQ(Song().GetTrackCount(), tracks + 1);
    ASSERT_EQ(Song().GetSoundCount(), drums + 1);

    Song().SetSoloTracks({0, tracks});
    // The new drum comes first in the list, so its removal can't pass by merely cutting off the
    // end.
    Song().SetSoloDrums({drums, 0});
    m_view->UndoStep();
    ASSERT_EQ(Song().GetTrackCount(), tracks);
    ASSERT_EQ(Song().GetSoundCount(), drums);
    // With only the missing ones gone, the others still play alone.
    EXPECT_EQ(Song().GetSoloTracks(), std::vector<int32_t>{0});
    EXPECT_EQ(Song().GetSoloDrums(), std::vector<int32_t>{0});
}
