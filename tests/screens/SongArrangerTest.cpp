#include "ViewFixture.h"
#include "platform/CSynchLock.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicVScroll.h"

#include <QScreen>
#include <QTest>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int32_t kSectionY = 39;

class SongArrangerTest : public ViewFixture
{
protected:
    SongArrangerTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
        Arranger().SetModifierSource([this]() { return m_modifiers; });
        Arranger().SetTempoDialog([this](int32_t bar) { m_tempoBars.push_back(bar); });
    }

    CSongHandler& Arranger()
    {
        return static_cast<CSongHandler&>(m_view->GetSection(CBrixPulseView::kSongArranger));
    }
    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }
    CSong& Song() { return m_document.GetSong(); }
    CPattern* Cell(int32_t track, int32_t bar) { return Song().GetTrack(track)->GetPattern(bar); }
    CGraphicHScroll& Timeline()
    {
        return *static_cast<CGraphicHScroll*>(m_view->GetControl(CSongHandler::kHScroll));
    }
    CGraphicVScroll& Tracks()
    {
        return *static_cast<CGraphicVScroll*>(m_view->GetControl(CSongHandler::kVScroll));
    }
    void SetEnvelopes(bool shown)
    {
        static_cast<CGraphicCheckbox*>(m_view->GetControl(CSongHandler::kEnvelope))->SetCheck(shown);
    }

    // Fills bars [0, bars) of track 0 with the first pattern, so the song is that long.
    void Lengthen(int32_t bars)
    {
        for (int32_t b = 0; b < bars; ++b)
            Song().GetTrack(0)->SetPattern(b, Song().GetPattern(0));
        Arranger().UpdateScrollRanges();
    }

    void Move(int32_t x, int32_t y) { m_view->RouteMouseMove(x, kSectionY + y); }
    void Down(Qt::MouseButton button, int32_t x, int32_t y)
    {
        m_view->RouteButtonDown(button, x, kSectionY + y, false);
    }
    void Up(Qt::MouseButton button, int32_t x, int32_t y) { m_view->RouteButtonUp(button, x, kSectionY + y); }
    void Click(Qt::MouseButton button, int32_t x, int32_t y)
    {
        Move(x, y);
        Down(button, x, y);
        Up(button, x, y);
    }

    CGraphicImage Painted()
    {
        CGraphicImage canvas(780, 145);
        Arranger().Paint(canvas);
        return canvas;
    }

    // The section's artwork with one cell image drawn at a cell, as the arranger should draw it.
    static CGraphicImage Reference(const char* cellImage, int32_t bar, int32_t row)
    {
        CGraphicImage screen(780, 499);
        screen.FillRect(0, 0, 780, 499, 0xFFFFFF);
        screen.Load("SongScreenBackground");
        CGraphicAlphaImage cell(49, 15);
        cell.Fill(0, 0);
        cell.Load(cellImage);
        cell.Draw(screen, 128 + 49 * bar, 31 + 17 * row, 0, 0, 49, 15);
        return screen;
    }

    // The left edge of a cell, away from the bar line and the centred name.
    static bool SameCellEdge(const CGraphicImage& a, const CGraphicImage& b, int32_t bar, int32_t row)
    {
        for (int32_t x = 2; x < 7; ++x)
            for (int32_t y = 1; y < 14; ++y)
                if (a.GetPixel(128 + 49 * bar + x, 31 + 17 * row + y) !=
                    b.GetPixel(128 + 49 * bar + x, 31 + 17 * row + y))
                    return false;
        return true;
    }

    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    std::vector<int32_t> m_tempoBars;
};

TEST_F(SongArrangerTest, NewSongShowsOnePatternAnEmptyColumnBeyondTheEndAndTheSelection)
{
    ASSERT_EQ(Song().GetTrackCount(), 2);
    EXPECT_EQ(Song().GetLengthInBars(), 1);
    EXPECT_EQ(Arranger().GetLeftMarker(), 0);
    EXPECT_EQ(Arranger().GetRightMarker(), 1);
    EXPECT_FALSE(m_view->GetControl(CSongHandler::kFirstLevel)->isHidden());
    EXPECT_FALSE(m_view->GetControl(CSongHandler::kFirstLevel + 1)->isHidden());
    EXPECT_TRUE(m_view->GetControl(CSongHandler::kFirstLevel + 2)->isHidden());
    EXPECT_TRUE(m_view->GetControl(CSongHandler::kFirstLevel + 3)->isHidden());
    EXPECT_EQ(Timeline().Behaviour().Maximum(), 0);
    EXPECT_EQ(Timeline().Behaviour().Page(), 627);
    EXPECT_EQ(Timeline().Behaviour().LineStep(), 49);

    const CGraphicImage canvas = Painted();
    ASSERT_FALSE(SameCellEdge(Reference("SongPattern", 0, 0), Reference("SongBlank", 0, 0), 0, 0));
    EXPECT_TRUE(SameCellEdge(canvas, Reference("SongPattern", 0, 0), 0, 0));
    EXPECT_TRUE(SameCellEdge(canvas, Reference("SongBlank", 1, 0), 1, 0));
    EXPECT_TRUE(SameCellEdge(canvas, Reference("SongBlank", 0, 1), 0, 1));
    EXPECT_TRUE(SameCellEdge(canvas, Reference("SongBlank", 1, 1), 1, 1));
    // Bar index 2 lies beyond the one empty column shown after the end.
    EXPECT_FALSE(SameCellEdge(canvas, Reference("SongBlank", 2, 0), 2, 0));
}

TEST_F(SongArrangerTest, PatternWhoseBeatsDifferFromItsBarIsDrawnAsMisfit)
{
    ASSERT_FALSE(SameCellEdge(Reference("SongPattern", 0, 0), Reference("SongPatternMisfit", 0, 0), 0, 0));
    Song().GetPattern(0)->SetBeatsPerBar(3);
    EXPECT_TRUE(SameCellEdge(Painted(), Reference("SongPatternMisfit", 0, 0), 0, 0));
    Song().GetTempoChange(0)->SetBeatsPerBar(3);
    EXPECT_TRUE(SameCellEdge(Painted(), Reference("SongPattern", 0, 0), 0, 0));
}

TEST_F(SongArrangerTest, ClickingTheColumnBeyondTheEndPlacesTheSelectedPatternAndAgainEmptiesIt)
{
    CPattern* second = Song().AddPattern();
    Editor().SelectPattern(1);
    Click(Qt::LeftButton, CellX(1), RowY(0));
    EXPECT_EQ(Cell(0, 1), second);
    EXPECT_EQ(Song().GetLengthInBars(), 2);
    EXPECT_TRUE(m_document.IsModified());
    // The timeline can now show one more empty column.
    EXPECT_EQ(Song().GetTrackCount(), 2);
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kRemoveCursor);

    Click(Qt::LeftButton, CellX(1), RowY(0));
    EXPECT_EQ(Cell(0, 1), nullptr);
    EXPECT_EQ(Song().GetLengthInBars(), 1);
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kAddCursor);

    // Two bars beyond the end is outside the song.
    Click(Qt::LeftButton, CellX(2) + 1, RowY(0));
    EXPECT_EQ(Cell(0, 2), nullptr);
    EXPECT_EQ(Song().GetLengthInBars(), 1);
}

TEST_F(SongArrangerTest, PlacingOnTheLastTrackAddsAnEmptyTrackWithItsSlider)
{
    Click(Qt::LeftButton, CellX(0), RowY(1));
    EXPECT_EQ(Cell(1, 0), Song().GetPattern(0));
    ASSERT_EQ(Song().GetTrackCount(), 3);
    EXPECT_FALSE(Song().GetTrack(2)->HasPatterns());
    EXPECT_FALSE(m_view->GetControl(CSongHandler::kFirstLevel + 2)->isHidden());
    EXPECT_TRUE(m_view->GetControl(CSongHandler::kFirstLevel + 3)->isHidden());

    // A row without a track is ignored.
    Click(Qt::LeftButton, CellX(0), RowY(3));
    EXPECT_EQ(Song().GetTrackCount(), 3);
}

TEST_F(SongArrangerTest, CtrlClickMakesANumberedPatternThatTheEditorSelects)
{
    struct Case
    {
        const char* existing;
        const char* made;
    };
    const Case cases[] = {{"Intro", "2"}, {"41", "42"}, {"4a", "2"}, {"99999999999", "2147483648"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.existing);
        Song().AddPattern()->SetName(c.existing);
        const int32_t before = Song().GetPatternCount();
        m_modifiers = Qt::ControlModifier;
        // Ctrl makes a new pattern even where the cell already holds one.
        Click(Qt::LeftButton, CellX(0), RowY(0));
        m_modifiers = Qt::NoModifier;
        ASSERT_EQ(Song().GetPatternCount(), before + 1);
        CPattern* made = Song().GetPattern(before);
        EXPECT_EQ(made->GetName(), c.made);
        EXPECT_EQ(Cell(0, 0), made);
        EXPECT_EQ(Editor().GetSelectedPattern(), before);
        // Start the next case with only the first pattern named by digits.
        Song().DeletePattern(made);
        Song().GetPattern(before - 1)->SetName("x");
        Song().GetTrack(0)->SetPattern(0, Song().GetPattern(0));
    }
}

TEST_F(SongArrangerTest, RightClickOnAPatternShowsItInTheEditorOnly)
{
    CPattern* second = Song().AddPattern();
    Song().GetTrack(0)->SetPattern(1, second);
    Click(Qt::RightButton, CellX(1), RowY(0));
    EXPECT_EQ(Editor().GetSelectedPattern(), 1);
    EXPECT_EQ(Cell(0, 1), second);
    EXPECT_FALSE(m_document.IsModified());
    // An empty cell changes nothing.
    Click(Qt::RightButton, CellX(2), RowY(0));
    EXPECT_EQ(Editor().GetSelectedPattern(), 1);
}

TEST_F(SongArrangerTest, ClicksNearBarLinesMoveTheSelectionMarkers)
{
    struct Case
    {
        const char* name;
        int32_t left;
        int32_t right;
        Qt::MouseButton button;
        int32_t x;
        int32_t newLeft;
        int32_t newRight;
    };
    const Case cases[] = {
        {"left inside", 0, 5, Qt::LeftButton, LineX(3) + 2, 3, 5},
        {"left past the right swaps", 0, 2, Qt::LeftButton, LineX(3) - 2, 2, 3},
        {"left on the right marker", 0, 3, Qt::LeftButton, LineX(3), 0, 3},
        {"left one past the end", 0, 1, Qt::LeftButton, LineX(4) + 1, 1, 4},
        {"left beyond the end", 0, 1, Qt::LeftButton, LineX(5), 0, 1},
        {"right inside", 1, 5, Qt::RightButton, LineX(3) + 1, 1, 3},
        {"right before the left swaps", 2, 5, Qt::RightButton, LineX(1) - 1, 1, 2},
        {"right on the left marker", 2, 5, Qt::RightButton, LineX(2), 2, 5},
        {"not near a line", 0, 5, Qt::LeftButton, LineX(3) + 3, 0, 5},
    };
    Lengthen(4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Song().SetSelectionStartBar(c.left);
        Song().SetSelectionEndBar(c.right);
        Arranger().OnSongChanged();
        Lengthen(4);
        Click(c.button, c.x, RowY(1));
        EXPECT_EQ(Arranger().GetLeftMarker(), c.newLeft);
        EXPECT_EQ(Arranger().GetRightMarker(), c.newRight);
        EXPECT_EQ(Song().GetSelectionStartBar(), c.newLeft);
        EXPECT_EQ(Song().GetSelectionEndBar(), c.newRight);
    }
}

TEST_F(SongArrangerTest, RepeatMarksToggleAndCountWithinOneTo98)
{
    // The marks of bar 0: start flags at offsets 1..18 (levels from the left), counts from the right.
    const int32_t y = 25;
    Click(Qt::LeftButton, 128 + 8, y);
    EXPECT_EQ(Song().GetCoda(0)->GetRepeatStart(1), 1);
    EXPECT_EQ(Song().GetCoda(0)->GetRepeatStart(0), 0);
    Click(Qt::LeftButton, 128 + 8, y);
    EXPECT_EQ(Song().GetCoda(0)->GetRepeatStart(1), 0);

    const int32_t countX = 128 + 45;
    // A right click on a count of 0 does nothing.
    Click(Qt::RightButton, countX, y);
    EXPECT_EQ(Song().GetCoda(0)->GetRepeatCount(0), 0);
    Click(Qt::LeftButton, countX, y);
    EXPECT_EQ(Song().GetCoda(0)->GetRepeatCount(0), 1);
    EXPECT_EQ(Arranger().GetRepeatHoverPart(), CSongHandler::kCountPart);
    EXPECT_EQ(Arranger().GetHintStrip(), CSongHandler::HintStrip::RepeatCountSet);

    struct Case
    {
        int32_t count;
        bool ctrl;
        int32_t expected;
    };
    const Case cases[] = {{1, false, 2}, {1, true, 1}, {2, true, 1}, {97, false, 98}, {98, false, 98}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + (c.ctrl ? " ctrl" : ""));
        Song().GetCoda(0)->SetRepeatCount(0, c.count);
        m_modifiers = c.ctrl ? Qt::ControlModifier : Qt::NoModifier;
        Click(Qt::RightButton, countX, y);
        EXPECT_EQ(Song().GetCoda(0)->GetRepeatCount(0), c.expected);
    }
    m_modifiers = Qt::NoModifier;

    // Level 2's count mark is the third 8 pixels from the right.
    Click(Qt::LeftButton, 128 + 28, y);
    EXPECT_EQ(Song().GetCoda(0)->GetRepeatCount(2), 1);
    // No marks on a bar beyond the end.
    Click(Qt::LeftButton, 128 + 49 + 45, y);
    EXPECT_EQ(Song().GetCodaCount() > 1 ? Song().GetCoda(1)->GetRepeatCount(0) : 0, 0);
}

// Whether a pixel leans towards a colour's strongest channel: anti-aliased text in a level's
// colour on the light ruler, or the black of a bar number, which leans nowhere.
bool LeansTo(uint32_t pixel, uint32_t colour)
{
    const auto channel = [](uint32_t value, int shift)
    { return static_cast<int32_t>((value >> shift) & 0xFF); };
    int strongest = 0;
    for (int shift : {8, 16})
        if (channel(colour, shift) > channel(colour, strongest))
            strongest = shift;
    for (int shift : {0, 8, 16})
        if (shift != strongest && channel(pixel, strongest) - channel(pixel, shift) < 40)
            return false;
    return true;
}

bool IsDarkGrey(uint32_t pixel)
{
    const int32_t r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
    return std::max({r, g, b}) < 110 && std::max({r, g, b}) - std::min({r, g, b}) < 30;
}

TEST_F(SongArrangerTest, RepeatCountsStandBesideTheirEndMarksAndTheBarNumbersStay)
{
    Lengthen(3);
    const CGraphicImage plain = Painted();
    // Bar 2 (index 1) starts a level 0 section (its mark takes offsets 1 to 6) and ends a section
    // of some level, whose count mark starts at offset 40 - 8 level.
    struct Case
    {
        int32_t level;
        int32_t count;
        bool numberInTheMiddle;
    };
    const Case cases[] = {{0, 2, true}, {0, 97, false}, {1, 1, false}, {2, 4, false}};
    const int32_t x0 = 128 + 49;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " " + std::to_string(c.count));
        CCoda* coda = Song().GetCoda(1);
        coda->SetRepeatStart(0, 1);
        coda->SetRepeatCount(c.level, c.count);
        const CGraphicImage marked = Painted();
        const int32_t mark = x0 + 40 - 8 * c.level;
        // The other bars' numbers keep their place and look.
        for (int32_t bar : {0, 2})
            EXPECT_TRUE(SameIn(plain, marked, 128 + 49 * bar + 14, 23, 21, 8)) << "bar " << bar + 1;
        if (c.numberInTheMiddle)
        {
            // The same digits, at most two pixels left of the middle to leave a gap before the count.
            bool nearTheMiddle = false;
            for (int32_t shift = 0; shift <= 2 && !nearTheMiddle; ++shift)
            {
                nearTheMiddle = true;
                for (int32_t x = x0 + 18; x < x0 + 28; ++x)
                    for (int32_t y = 23; y < 31; ++y)
                        nearTheMiddle &= plain.GetPixel(x, y) == marked.GetPixel(x - shift, y);
            }
            EXPECT_TRUE(nearTheMiddle) << "the number moved";
        }
        // The number in black and the count in the level's colour, in columns of their own, the
        // count within a few pixels of its mark.
        int32_t numberPixels = 0;
        int32_t countPixels = 0;
        for (int32_t x = x0 + 7; x < x0 + 49; ++x)
        {
            if (x >= mark && x < mark + 8)
                continue;
            bool number = false;
            bool count = false;
            for (int32_t y = 23; y < 31; ++y)
            {
                number |= IsDarkGrey(marked.GetPixel(x, y));
                count |= LeansTo(marked.GetPixel(x, y), CSongHandler::kLevelColours[c.level]);
            }
            EXPECT_FALSE(number && count) << "column " << x - x0;
            numberPixels += number ? 1 : 0;
            countPixels += count ? 1 : 0;
            if (count)
            {
                EXPECT_TRUE(x > mark - 20 && x < mark + 8 + 20) << "column " << x - x0;
            }
        }
        EXPECT_GE(numberPixels, 2);
        EXPECT_GE(countPixels, 4);
        // A count one higher reads differently.
        coda->SetRepeatCount(c.level, c.count + 1);
        EXPECT_FALSE(SameIn(marked, Painted(), x0 + 1, 23, 47, 8));
        coda->SetRepeatCount(c.level, 0);
    }

    // Hovering a count mark still shows the label box under it, in level 0's colour, RGB (21, 26, 103).
    Song().GetCoda(0)->SetRepeatCount(0, 2);
    Move(128 + 45, 25);
    const CGraphicImage hovered = Painted();
    EXPECT_EQ(hovered.GetPixel(128 + 27, 40), 0x671A15u);
    EXPECT_EQ(hovered.GetPixel(128 + 28, 40), 0xFFFFFFu);
}

TEST_F(SongArrangerTest, ABarWithoutRoomForItsCountsStillShowsItsNumber)
{
    // Starts of levels 0 and 1 and counts of levels 1 and 2 on one bar leave room between them for
    // the number alone.
    Lengthen(12);
    CCoda* coda = Song().GetCoda(9);
    for (int32_t level = 0; level < 3; ++level)
    {
        coda->SetRepeatStart(level, level == 2 ? 0 : 1);
        coda->SetRepeatCount(level, level == 0 ? 0 : 5);
    }
    const CGraphicImage marked = Painted();
    // Bar 10's two digits sit between the level 1 start mark (ending at offset 13) and the level 2
    // count mark (from offset 24), where no count fits beside them.
    const int32_t x0 = 128 + 49 * 9;
    int32_t numberPixels = 0;
    for (int32_t x = x0 + 14; x < x0 + 24; ++x)
        for (int32_t y = 23; y < 31; ++y)
            numberPixels += IsDarkGrey(marked.GetPixel(x, y)) ? 1 : 0;
    EXPECT_GE(numberPixels, 4);
    for (int32_t x = x0 + 14; x < x0 + 24; ++x)
        for (int32_t y = 23; y < 31; ++y)
            for (uint32_t colour : {CSongHandler::kLevelColours[1], CSongHandler::kLevelColours[2]})
                EXPECT_FALSE(LeansTo(marked.GetPixel(x, y), colour)) << x - x0 << "," << y;
}

TEST_F(SongArrangerTest, HoveringTheTempoOfABarWhosePassesDifferListsEachPass)
{
    // Bars 2 to 3 play twice and bar 3 changes to 100 bpm in 3:4, so bar 2 plays its first pass at
    // the start tempo and its second at the tempo of the bar the jump came from.
    Lengthen(4);
    Song().GetTempoChange(2)->SetTempo(100);
    Song().GetTempoChange(2)->SetBeatsPerBar(3);
    Song().GetCoda(1)->SetRepeatStart(0, 1);
    Song().GetCoda(2)->SetRepeatCount(0, 1);

    EXPECT_EQ(Arranger().GetTipAt(CellX(1), 101),
              "Bar 2 has no tempo of its own: each pass plays at the tempo it is reached with.\n"
              "Pass 1: 120 bpm, 4:4\nPass 2: 100 bpm, 3:4");
    // Bars whose passes agree, or that are played once, have nothing to list; nor has a place
    // beside the tempo row.
    for (int32_t bar : {0, 2, 3})
        EXPECT_EQ(Arranger().GetTipAt(CellX(bar), 101), "") << bar;
    EXPECT_EQ(Arranger().GetTipAt(CellX(1), 96), "");
}

TEST_F(SongArrangerTest, TempoRowOpensTheDialogAndRightClickClearsLaterChanges)
{
    Lengthen(3);
    Click(Qt::LeftButton, CellX(0), 101);
    ASSERT_EQ(m_tempoBars.size(), 1u);
    EXPECT_EQ(m_tempoBars[0], 0);
    EXPECT_EQ(Arranger().GetHintStrip(), CSongHandler::HintStrip::TempoSetOnly);

    const int32_t startTempo = Song().GetStartTempo();
    Click(Qt::RightButton, CellX(0), 101);
    EXPECT_EQ(Song().GetTempoChange(0)->GetTempo(), startTempo);
    EXPECT_FALSE(m_document.IsModified());

    Song().GetTempoChange(2)->SetTempo(140);
    Song().GetTempoChange(2)->SetBeatsPerBar(3);
    Move(CellX(2), 101);
    EXPECT_EQ(Arranger().GetHintStrip(), CSongHandler::HintStrip::Tempo);
    Down(Qt::RightButton, CellX(2), 101);
    EXPECT_FALSE(Song().GetTempoChange(2)->HasChange());
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_EQ(m_tempoBars.size(), 1u);

    // Beyond the song's bars the row is not active.
    Click(Qt::LeftButton, CellX(3), 101);
    EXPECT_EQ(m_tempoBars.size(), 1u);
}

TEST_F(SongArrangerTest, ASelectionEndingAtTheSongsEndGrowsWithTheSong)
{
    CPattern* first = Song().GetPattern(0);
    struct Case
    {
        const char* name;
        std::function<void()> lengthen;
    };
    const Case cases[] = {
        {"a pattern placed after the end",
         [&]() { Click(Qt::LeftButton, CellX(Song().GetLengthInBars()), RowY(0)); }},
        {"a new pattern made after the end",
         [&]()
         {
             m_modifiers = Qt::ControlModifier;
             Click(Qt::LeftButton, CellX(Song().GetLengthInBars()), RowY(1));
             m_modifiers = Qt::NoModifier;
         }},
        {"a bar inserted",
         [&]()
         {
             Arranger().OnCommand(CSongHandler::kInsert);
             Click(Qt::LeftButton, LineX(0) + 10, RowY(0));
         }},
        {"a block pasted after the end",
         [&]()
         {
             // Bar 2 holds the first pattern since the bar inserted before it.
             Song().GetClipboard().CopyBlock(Song(), 1, 0, 1, 0);
             Arranger().OnCommand(CSongHandler::kPaste);
             const int32_t end = Song().GetLengthInBars();
             Move(CellX(end), RowY(0));
             Down(Qt::RightButton, CellX(end), RowY(0));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t before = Song().GetLengthInBars();
        ASSERT_EQ(Song().GetSelectionEndBar(), before);
        c.lengthen();
        ASSERT_EQ(Song().GetLengthInBars(), before + 1);
        EXPECT_EQ(Song().GetSelectionStartBar(), 0);
        EXPECT_EQ(Song().GetSelectionEndBar(), before + 1);
        EXPECT_EQ(Arranger().GetRightMarker(), before + 1);
        // Play and Write take in every bar, so nothing needs saying.
        EXPECT_TRUE(m_view->GetStatusText().isEmpty()) << m_view->GetStatusText().toStdString();
    }
    EXPECT_EQ(Cell(0, 4), first);
}

TEST_F(SongArrangerTest, PatternsPlacedOutsideTheSelectionAreToldToStaySilent)
{
    Lengthen(4);
    // The selection covers bars 2 and 3 (indices 1 and 2).
    Click(Qt::RightButton, LineX(3), RowY(1));
    Click(Qt::LeftButton, LineX(1), RowY(1));
    ASSERT_EQ(Arranger().GetLeftMarker(), 1);
    ASSERT_EQ(Arranger().GetRightMarker(), 3);

    // Inside the selection: no word.
    Click(Qt::LeftButton, CellX(1), RowY(1));
    EXPECT_TRUE(m_view->GetStatusText().isEmpty());

    // After the end of a selection that did not reach the song's end, the selection stays.
    Click(Qt::LeftButton, CellX(4), RowY(0));
    ASSERT_EQ(Song().GetLengthInBars(), 5);
    EXPECT_EQ(Song().GetSelectionEndBar(), 3);
    EXPECT_EQ(
        m_view->GetStatusText().toStdString(),
        "The selection covers bars 2 to 3, so Play and Write leave out bar 5. Move the markers to take it "
        "in.");

    // Taking a pattern out says nothing.
    m_view->StartPlayback();
    m_view->StopPlayback();
    ASSERT_TRUE(m_view->GetStatusText().isEmpty());
    Click(Qt::LeftButton, CellX(0), RowY(0));
    EXPECT_TRUE(m_view->GetStatusText().isEmpty());
}

TEST(SongArrangerWords, BarsOutsideTheSelectionAreNamedOnEachSide)
{
    struct Case
    {
        int32_t left, right, first, last;
        const char* expected;
    };
    const Case cases[] = {
        {0, 4, 1, 3, ""},
        {0, 4, 4, 4,
         "The selection covers bars 1 to 4, so Play and Write leave out bar 5. Move the markers to take it "
         "in."},
        {2, 3, 0, 5,
         "The selection covers bar 3, so Play and Write leave out bars 1 to 2 and bars 4 to 6. Move the "
         "markers to "
         "take them in."},
        {2, 4, 0, 2,
         "The selection covers bars 3 to 4, so Play and Write leave out bars 1 to 2. Move the markers to "
         "take them in."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSongHandler::OutsideSelectionText(c.left, c.right, c.first, c.last), c.expected);
}

TEST_F(SongArrangerTest, InsertModeEndsAfterOneBarUnlessCtrlIsHeld)
{
    CPattern* first = Song().GetPattern(0);
    Arranger().OnCommand(CSongHandler::kInsert);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::InsertBar);
    EXPECT_TRUE(Arranger().HasCapture());
    Move(LineX(0) + 10, RowY(0));
    EXPECT_EQ(Arranger().GetInsertMark(), 0);
    EXPECT_EQ(Arranger().GetHintStrip(), CSongHandler::HintStrip::InsertBar);
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kInsertCursor);

    m_modifiers = Qt::ControlModifier;
    for (int i = 0; i < 3; ++i)
        Click(Qt::LeftButton, LineX(0) + 10, RowY(0));
    EXPECT_EQ(Song().GetLengthInBars(), 4);
    EXPECT_EQ(Cell(0, 3), first);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::InsertBar);

    m_modifiers = Qt::NoModifier;
    Click(Qt::LeftButton, LineX(3) + 10, RowY(0));
    EXPECT_EQ(Song().GetLengthInBars(), 5);
    EXPECT_EQ(Cell(0, 4), first);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);
    EXPECT_FALSE(Arranger().HasCapture());
    EXPECT_EQ(Arranger().GetInsertMark(), -1);
}

TEST_F(SongArrangerTest, DeleteModeRemovesTheBarUnderTheMouseAndRefusesTheColumnBeyond)
{
    CPattern* second = Song().AddPattern();
    Song().GetTrack(0)->SetPattern(1, second);
    Arranger().OnCommand(CSongHandler::kDelete);
    Move(CellX(2), RowY(0));
    EXPECT_EQ(Arranger().GetDeleteMark(), -1);
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kNotAllowedCursor);
    Down(Qt::LeftButton, CellX(2), RowY(0));
    EXPECT_EQ(Song().GetLengthInBars(), 2);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);

    Arranger().OnCommand(CSongHandler::kDelete);
    Move(CellX(0), RowY(0));
    EXPECT_EQ(Arranger().GetDeleteMark(), 0);
    Down(Qt::LeftButton, CellX(0), RowY(0));
    EXPECT_EQ(Cell(0, 0), second);
    EXPECT_EQ(Song().GetLengthInBars(), 1);
}

TEST_F(SongArrangerTest, EscapeLeavesAModeAndClearsItsMark)
{
    Arranger().OnCommand(CSongHandler::kInsert);
    Move(LineX(0) + 10, RowY(0));
    ASSERT_EQ(Arranger().GetInsertMark(), 0);
    m_view->PreTranslateKey(Qt::Key_Escape, Qt::NoModifier, nullptr);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);
    EXPECT_EQ(Arranger().GetInsertMark(), -1);
    EXPECT_FALSE(Arranger().HasCapture());
    Click(Qt::LeftButton, LineX(0) + 10, RowY(0));
    EXPECT_EQ(Song().GetLengthInBars(), 1);
}

TEST_F(SongArrangerTest, SelectedAreaIsCopiedAndPastedInsertingOrOver)
{
    CPattern* first = Song().GetPattern(0);
    CPattern* second = Song().AddPattern();
    Song().GetTrack(0)->SetPattern(1, second);
    Song().GetTrack(1)->SetPattern(1, first);
    Song().AddTrack();
    Arranger().UpdateScrollRanges();

    // The paste mode needs something to paste.
    Arranger().OnCommand(CSongHandler::kPaste);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);

    Arranger().OnCommand(CSongHandler::kSelect);
    Move(CellX(0), RowY(0));
    Down(Qt::LeftButton, CellX(0), RowY(0));
    Move(CellX(1), RowY(1));
    EXPECT_EQ(Arranger().GetArea().barB, 1);
    EXPECT_EQ(Arranger().GetArea().trackB, 1);
    Up(Qt::LeftButton, CellX(1), RowY(1));
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);
    ASSERT_EQ(Song().GetClipboard().GetWidth(), 2);
    ASSERT_EQ(Song().GetClipboard().GetHeight(), 2);

    // Inserting at bar 1 pushes the old bar 1 to bar 3.
    Arranger().OnCommand(CSongHandler::kPaste);
    ASSERT_EQ(Arranger().GetMode(), CSongHandler::Mode::Paste);
    Move(CellX(1), RowY(0));
    EXPECT_EQ(Arranger().GetArea().barB, 2);
    Down(Qt::LeftButton, CellX(1), RowY(0));
    EXPECT_EQ(Song().GetLengthInBars(), 4);
    EXPECT_EQ(Cell(0, 1), first);
    EXPECT_EQ(Cell(0, 2), second);
    EXPECT_EQ(Cell(1, 2), first);
    EXPECT_EQ(Cell(0, 3), second);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);

    // The block would run past the last track from row 2: no preview, nothing pasted.
    Arranger().OnCommand(CSongHandler::kPaste);
    Move(CellX(0), RowY(2));
    EXPECT_FALSE(Arranger().GetArea().IsSet());
    Down(Qt::RightButton, CellX(0), RowY(2));
    EXPECT_EQ(Cell(2, 0), nullptr);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);

    // Pasting over on the rows 1 and 2 reaches the last track, which brings a new empty one.
    Arranger().OnCommand(CSongHandler::kPaste);
    Move(CellX(4), RowY(1));
    Down(Qt::RightButton, CellX(4), RowY(1));
    EXPECT_EQ(Song().GetLengthInBars(), 6);
    EXPECT_EQ(Cell(1, 4), first);
    EXPECT_EQ(Cell(1, 5), second);
    EXPECT_EQ(Cell(2, 5), first);
    EXPECT_EQ(Cell(0, 3), second);
    EXPECT_EQ(Song().GetTrackCount(), 4);
}

TEST_F(SongArrangerTest, DraggingAnEnvelopePointStopsShortOfItsNeighbourAndClampsItsValue)
{
    SetEnvelopes(true);
    Lengthen(3);
    CVariableParameter& envelope = Song().GetTrack(0)->GetEnvelope();
    envelope.SetPoint(0, 128, 256);
    envelope.SetPoint(1, 0, 256);
    // The flat envelope at 256 runs along the top of the row.
    const int32_t x = 128 + 24;
    Move(x, 31);
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kMovePointCursor);
    EXPECT_EQ(Arranger().GetHintStrip(), CSongHandler::HintStrip::Envelope);
    Down(Qt::LeftButton, x, 31);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::DraggingPoint);

    Move(x + 100, 31 + 7);
    ASSERT_EQ(envelope.GetPointCount(), 2);
    EXPECT_EQ(envelope.GetPointBar(0), 0);
    EXPECT_EQ(envelope.GetPointPosition(0), 255);
    EXPECT_EQ(envelope.GetPointValue(0), 128);
    Move(x - 200, 0);
    EXPECT_EQ(envelope.GetPointBar(0), 0);
    EXPECT_EQ(envelope.GetPointPosition(0), 1);
    EXPECT_EQ(envelope.GetPointValue(0), 256);
    Up(Qt::LeftButton, x - 200, 0);
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);
    EXPECT_TRUE(m_document.IsModified());

    // The second point dragged beyond the end lands in the last bar's last unit.
    Down(Qt::LeftButton, 128 + 49, 31);
    Move(128 + 49 + 49 * 10, 31);
    Up(Qt::LeftButton, 128 + 49 + 49 * 10, 31);
    EXPECT_EQ(envelope.GetPointBar(1), 3);
    EXPECT_EQ(envelope.GetPointPosition(1), 255);
}

TEST_F(SongArrangerTest, EnvelopeClicksAddPointsAndRightClicksRemoveThem)
{
    CVariableParameter& envelope = Song().GetTrack(1)->GetEnvelope();
    // Hidden envelopes are not edited: the click toggles a pattern instead.
    Click(Qt::LeftButton, CellX(0) + 5, 31 + 17);
    EXPECT_EQ(envelope.GetPointCount(), 0);
    EXPECT_EQ(Cell(1, 0), Song().GetPattern(0));
    Song().GetTrack(1)->SetPattern(0, nullptr);

    SetEnvelopes(true);
    Move(CellX(0) + 5, 31 + 17 + 1);
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kAddPointCursor);
    Click(Qt::LeftButton, CellX(0) + 5, 31 + 17 + 1);
    ASSERT_EQ(envelope.GetPointCount(), 1);
    EXPECT_EQ(envelope.GetPointBar(0), 0);
    EXPECT_EQ(envelope.GetPointPosition(0), 29 * 256 / 49);
    EXPECT_EQ(envelope.GetPointValue(0), 256);
    EXPECT_EQ(Cell(1, 0), nullptr);

    // Far from the point along the envelope, a right click removes nothing.
    Click(Qt::RightButton, CellX(0) - 20, 31 + 17);
    EXPECT_EQ(envelope.GetPointCount(), 1);
    Click(Qt::RightButton, CellX(0) + 7, 31 + 17);
    EXPECT_EQ(envelope.GetPointCount(), 0);
}

TEST_F(SongArrangerTest, PlayCursorPullsTheTimelineAlongWhenItRunsOffTheRight)
{
    Lengthen(30);
    Song().SetPlaying(1);
    Song().SetLastReportedBar(11);
    Song().SetLastReportedSixteenth(4);
    Arranger().OnPlayPosition();
    EXPECT_EQ(Timeline().GetPos(), 0);
    EXPECT_EQ(Arranger().GetPlayCursorBar(), 11);
    // x = 128 + 49 * 12 + 3 * 13 = 755 is just past the visible timeline.
    Song().SetLastReportedBar(12);
    Song().SetLastReportedSixteenth(13);
    Arranger().OnPlayPosition();
    EXPECT_EQ(Timeline().GetPos(), 49 * 12 + 39 - 49);

    const CGraphicImage canvas = Painted();
    EXPECT_EQ(canvas.GetPixel(128 + 49, 50), 0x1E61FFu);
}

TEST_F(SongArrangerTest, PlayCursorNearTheEndKeepsTheTimelineInItsRange)
{
    Lengthen(14);
    Song().SetPlaying(1);
    Song().SetLastReportedBar(11);
    Song().SetLastReportedSixteenth(0);
    Arranger().OnPlayPosition();
    Song().SetLastReportedBar(13);
    Arranger().OnPlayPosition();
    EXPECT_EQ(Timeline().GetPos(), 49 * 14 - 578);
}

namespace
{
// What the window shows at a point of the view, read back from the screen rather than repainted.
QRgb OnScreen(QWidget& view, QPoint at)
{
    return view.screen()->grabWindow(view.winId(), at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}
} // namespace

TEST_F(SongArrangerTest, StoppingTakesThePlayCursorOffTheScreen)
{
    Lengthen(4);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));

    // Bar 2, sixteenth 4: three pixels a sixteenth into the bar.
    const QPoint cursor(LineX(1) + 3 * 4, kSectionY + RowY(0));
    const QRgb background = OnScreen(*m_view, cursor);
    Song().SetPlaying(1);
    Song().SetLastReportedBar(1);
    Song().SetLastReportedSixteenth(4);
    m_view->PostPlayPosition();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return OnScreen(*m_view, cursor) != background; }));

    Song().SetPlaying(0);
    m_view->PostPlayStopped();
    // The window repaints what was invalidated at its next update; nothing else happens meanwhile.
    EXPECT_TRUE(QTest::qWaitFor([&]() { return OnScreen(*m_view, cursor) == background; }));
}

// The playback thread reads the selection under the song lock between its blocks. Moving the left
// marker past the right one goes from bars 0-1 to bars 1-2; set one bar at a time, the selection
// would be 1-1 in between, an empty selection that ends playback.
TEST_F(SongArrangerTest, PlaybackNeverSeesTheSelectionHalfMoved)
{
    Lengthen(2);
    CSong& song = Song();
    std::atomic<bool> done{false};
    std::atomic<int32_t> reads{0};
    std::atomic<int32_t> empty{0};
    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                std::this_thread::yield();
                CSynchLock lock(song.GetLock());
                if (song.GetSelectionStartBar() >= song.GetSelectionEndBar())
                    ++empty;
                ++reads;
            }
        });
    for (int32_t move = 0; move < 3000; ++move)
    {
        Click(Qt::LeftButton, LineX(2), RowY(0));
        Click(Qt::RightButton, LineX(0), RowY(0));
    }
    // Let the reader look at least once after the last move.
    const int32_t seen = reads.load();
    while (reads.load() < seen + 2)
        std::this_thread::yield();
    done = true;
    reader.join();

    EXPECT_EQ(empty.load(), 0);
    EXPECT_EQ(song.GetSelectionStartBar(), 0);
    EXPECT_EQ(song.GetSelectionEndBar(), 1);
}

TEST_F(SongArrangerTest, LevelSlidersFollowTheFirstVisibleTrack)
{
    for (int i = 0; i < 4; ++i)
        Song().AddTrack();
    Song().GetTrack(2)->SetVolume(40);
    Arranger().UpdateScrollRanges();
    EXPECT_EQ(Tracks().Behaviour().Maximum(), 2);
    Tracks().SetPos(2);
    Arranger().OnVScroll(CSongHandler::kVScroll, 2);
    auto& slider = *static_cast<CGraphicHScroll*>(m_view->GetControl(CSongHandler::kFirstLevel));
    EXPECT_EQ(slider.GetPos(), 40);
    Arranger().OnHScroll(CSongHandler::kFirstLevel + 1, 200);
    EXPECT_EQ(Song().GetTrack(3)->GetVolume(), 200);
    EXPECT_TRUE(m_document.IsModified());
    // Rows now show tracks 2 to 5: a click on the first row edits track 2.
    Click(Qt::LeftButton, CellX(0), RowY(0));
    EXPECT_EQ(Cell(2, 0), Song().GetPattern(0));
}

TEST_F(SongArrangerTest, SongChangeRereadsTheSelectionAndLoopAndLeavesAnyMode)
{
    Arranger().OnCommand(CSongHandler::kInsert);
    Song().SetSelectionStartBar(2);
    Song().SetSelectionEndBar(4);
    Song().SetLoop(0);
    Timeline().SetPos(30);
    Arranger().OnSongChanged();
    EXPECT_EQ(Arranger().GetMode(), CSongHandler::Mode::Editing);
    EXPECT_FALSE(Arranger().HasCapture());
    EXPECT_EQ(Arranger().GetLeftMarker(), 2);
    EXPECT_EQ(Arranger().GetRightMarker(), 4);
    EXPECT_FALSE(Arranger().GetCheck(CSongHandler::kLoop));
    EXPECT_EQ(Timeline().GetPos(), 0);

    static_cast<CGraphicCheckbox*>(m_view->GetControl(CSongHandler::kLoop))->SetCheck(true);
    Arranger().OnCommand(CSongHandler::kLoop);
    EXPECT_EQ(Song().GetLoop(), 1);
    EXPECT_TRUE(m_document.IsModified());
}

TEST_F(SongArrangerTest, HintAndCursorSayWhatTheButtonsDoAtEachPlace)
{
    using Hint = CSongHandler::HintStrip;
    struct Case
    {
        const char* place;
        int32_t x;
        int32_t y;
        Hint hint;
        int32_t cursor;
    };
    const Case cases[] = {
        {"repeat start mark", 128 + 2, 25, Hint::RepeatStart, CSongHandler::kArrowCursor},
        {"empty count mark", 128 + 45, 25, Hint::RepeatCount, CSongHandler::kArrowCursor},
        {"bar line", LineX(1) + 1, RowY(0), Hint::Markers, CSongHandler::kMarkerCursor},
        {"cell with a pattern", CellX(0), RowY(0), Hint::Pattern, CSongHandler::kRemoveCursor},
        {"empty cell", CellX(1), RowY(1), Hint::Pattern, CSongHandler::kAddCursor},
        {"bar line beyond the end", LineX(3), RowY(0), Hint::None, CSongHandler::kNotAllowedCursor},
        {"cell beyond the end", CellX(3), RowY(0), Hint::None, CSongHandler::kNotAllowedCursor},
        {"tempo of bar 0", CellX(0), 101, Hint::TempoSetOnly, CSongHandler::kArrowCursor},
        {"outside the tracks", 60, 60, Hint::None, CSongHandler::kArrowCursor},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.place);
        Move(c.x, c.y);
        EXPECT_EQ(Arranger().GetHintStrip(), c.hint);
        EXPECT_EQ(Arranger().GetCursorResource(), c.cursor);
    }
    // Ctrl turns the removing cursor into the adding one at once.
    Move(CellX(0), RowY(0));
    m_modifiers = Qt::ControlModifier;
    Arranger().OnModifierKeys(CellX(0), RowY(0));
    EXPECT_EQ(Arranger().GetCursorResource(), CSongHandler::kAddCursor);
}
} // namespace

namespace
{
TEST_F(SongArrangerTest, LeavingTheSectionClearsTheHoversSoALaterReleaseOpensNoDialog)
{
    Move(CellX(0), 101);
    ASSERT_EQ(Arranger().GetTempoHoverBar(), 0);
    Arranger().OnMouseLeave();
    EXPECT_EQ(Arranger().GetTempoHoverBar(), -1);
    EXPECT_EQ(Arranger().GetHintStrip(), CSongHandler::HintStrip::None);
    Arranger().OnLButtonUp(CellX(0), 101);
    EXPECT_TRUE(m_tempoBars.empty());
}
} // namespace

namespace
{
TEST_F(SongArrangerTest, EnvelopesAreDrawnOnlyWhenShownWithTheirPointsAndLevelLines)
{
    Song().GetTrack(0)->GetEnvelope().SetPoint(0, 128, 128);
    // The point sits half-way along bar 0 at half height: x 128 + 24, y 31 + 14 - 7.
    const CGraphicImage hidden = Painted();
    EXPECT_NE(hidden.GetPixel(152, 38), 0x000000u);
    SetEnvelopes(true);
    Arranger().OnCommand(CSongHandler::kEnvelope);
    const CGraphicImage shown = Painted();
    EXPECT_EQ(shown.GetPixel(152, 38), 0x000000u);
    EXPECT_EQ(shown.GetPixel(150, 36), 0xFFFFFFu);
    // Flat at the point's height after it, to the end of the last shown column.
    EXPECT_EQ(shown.GetPixel(170, 38), 0x1E61FFu);
    EXPECT_EQ(shown.GetPixel(128 + 49 + 40, 38), 0x1E61FFu);
    // Track 1 has no points: its envelope runs at full level along the top of its row.
    EXPECT_EQ(shown.GetPixel(170, 31 + 17), 0x1E61FFu);
}

TEST_F(SongArrangerTest, AWiderWindowShowsMoreOfTheTimeline)
{
    Lengthen(20);
    m_view->Layout(900, 538);
    EXPECT_EQ(Arranger().GetExtraWidth(), 120);
    EXPECT_EQ(Timeline().Behaviour().Maximum(), 49 * 20 - 120 - 578);
    EXPECT_EQ(Timeline().Behaviour().Page(), 747);
    EXPECT_EQ(Tracks().geometry().x(), 757 + 120);
    EXPECT_EQ(m_view->GetControl(CSongHandler::kInsert)->geometry().x(), 646 + 120);
    EXPECT_EQ(m_view->GetControl(CSongHandler::kFirstLevel)->geometry().x(), 8);
    // A cell beyond the nominal width is now in the tracks region.
    Click(Qt::LeftButton, CellX(13), RowY(1));
    EXPECT_EQ(Cell(1, 13), Song().GetPattern(0));
}
} // namespace
