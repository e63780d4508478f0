/*
 * Exercises the drum list through the view: its painted name cells, hit tests, per-row controls,
 * drags, scrolling and growing with the window. Mouse actions enter in section coordinates and are
 * routed by the view, so hover, press and capture behave together as one path. Three orders matter
 * throughout: the row on screen, the display position in the song, and the drum's own index; first
 * visible row plus row gives the position, and the song maps that to a drum. Tests that change the
 * song directly must call RefreshRows before looking at the controls, while scrolling or resizing
 * through the view has to update the list by itself.
 */
#include "ViewFixture.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicVScroll.h"

#include <string>
#include <vector>

namespace
{
// The y in the view at which the drum list starts. The mouse helpers add it, so section y 38 is
// routed as view y 222.
constexpr int32_t kListTop = 184;

// The middle of row r's name cell, in section coordinates.
int32_t NameY(int32_t row)
{
    // Rows repeat every 17 pixels from y 31 and a cell is 15 high, so adding 7 hits its centre
    // line. Row 1 gives 55, in the middle of 48 to 62.
    return 31 + 17 * row + 7;
}

class DrumListTest : public ViewFixture
{
protected:
    DrumListTest()
    {
        CBrixPulseView& view = MakeView();
        // Every press comes long after the last screen switch, so none is taken for the second
        // half of a double-click.
        view.SetTickSource([this]() { return m_now += 10000; });
        // The layout comes before the initial update, so the controls have their places when the
        // rows are first filled from the song.
        view.Layout(780, 538);
        // As the window does once the document has its song.
        view.OnInitialUpdate();
    }

    CSong& Song() { return m_document.GetSong(); }
    CDrumsHandler& Drums()
    {
        // The cast is unchecked; it relies on the view keeping a CDrumsHandler at this index.
        return static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList));
    }
    CSoundsHandler& Sounds()
    {
        return static_cast<CSoundsHandler&>(m_view->GetSection(CBrixPulseView::kSoundBrowser));
    }

    // The new song's drum gets the first name; the others are added behind it.
    void NameDrums(const std::vector<std::string>& names)
    {
        // Every name after the first adds a drum, even when the song already has several. Calling
        // this twice with three names leaves five drums, and the second call renames drum 0 but
        // not drums 1 and 2.
        for (std::size_t i = 0; i < names.size(); ++i)
        {
            CSound* sound = i == 0 ? Song().GetSound(0) : Song().AddSound();
            sound->SetSource(names[i].empty() ? std::string() : names[i] + ".wav", std::string());
        }
        // The names went straight into the song, so the rows have to be told to read it again.
        Drums().RefreshRows();
    }

    bool Visible(int32_t id) const
    {
        const QWidget* control = m_view->GetControl(id);
        // isHidden reads the control's own state, so the answer does not depend on whether the
        // window itself is on screen. A missing control counts as not visible.
        return control != nullptr && !control->isHidden();
    }

    // Mouse actions in the drum list's own coordinates, routed the way the window routes them.
    void Move(int32_t x, int32_t y) { m_view->RouteMouseMove(x, kListTop + y); }
    void Press(int32_t x, int32_t y) { m_view->RouteButtonDown(Qt::LeftButton, x, kListTop + y, false); }
    void Release(int32_t x, int32_t y) { m_view->RouteButtonUp(Qt::LeftButton, x, kListTop + y); }
    void Click(int32_t x, int32_t y)
    {
        Move(x, y);
        Press(x, y);
        Release(x, y);
    }

    CGraphicImage Painted()
    {
        // The extra height is included so that rows added by a taller window fit on the canvas
        // too.
        CGraphicImage canvas(Drums().GetWidth(), Drums().GetHeight() + Drums().GetExtraHeight());
        Drums().Paint(canvas);
        return canvas;
    }

    // Row r's name cell.
    static bool SameCell(const CGraphicImage& a, const CGraphicImage& b, int32_t row)
    {
        // Covers x 8 to 100 and, for row 0, y 31 to 45: the same rectangle in which the hit test
        // finds a name.
        return SameIn(a, b, 8, 31 + 17 * row, 93, 15);
    }

    // Fake clock reading. It moves on by 10000 at each query, so two queries never see nearly the
    // same time.
    uint32_t m_now = 0;
};
} // namespace

TEST_F(DrumListTest, ANewSongShowsItsOneDrumWithControlsAndNoOtherRow)
{
    for (const int32_t base : {CDrumsHandler::kMuteBase, CDrumsHandler::kLevelBase, CDrumsHandler::kPanBase})
    {
        EXPECT_TRUE(Visible(base)) << base;
        for (int32_t row = 1; row < CDrumsHandler::kNominalRows; ++row)
        {
            // Rows without a drum still own their controls; these must exist but be hidden, which
            // is why both are checked.
            ASSERT_NE(m_view->GetControl(base + row), nullptr) << base + row;
            EXPECT_FALSE(Visible(base + row)) << base + row;
        }
    }
    // HitName answers with a drum index, or -1 where there is no name to click. Row 1 is drawn
    // space without a drum here, so it gives -1.
    EXPECT_EQ(Drums().HitName(kNameX, NameY(0)), 0);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(1)), -1);
}

TEST_F(DrumListTest, ADrumWithoutASampleIsShownAsClickToSet)
{
    const CGraphicImage unset = Painted();
    // A drum whose own name is the placeholder must look exactly the same.
    NameDrums({"(Click to set...)"});
    // NameDrums appends ".wav" to the source, so the images can match only if the extension is
    // left out of the painted name.
    EXPECT_TRUE(SameCell(Painted(), unset, 0));
    NameDrums({"Kick"});
    EXPECT_FALSE(SameCell(Painted(), unset, 0));
    // The empty row below is plain background either way.
    EXPECT_TRUE(SameCell(Painted(), unset, 1));
}

TEST_F(DrumListTest, ALongNameIsCutAtTheEdgeOfItsCell)
{
    NameDrums({"Kick"});
    const CGraphicImage shortName = Painted();
    NameDrums({"Extremely long sample name of a snare drum recorded in a cathedral"});
    const CGraphicImage longName = Painted();
    EXPECT_FALSE(SameCell(shortName, longName, 0));
    // The strip starts at x 101, the first pixel past the name cell, and runs to x 323 over y 29
    // to 47. Any letter that spilled out of the cell would change it.
    EXPECT_TRUE(SameIn(shortName, longName, 101, 29, 223, 19));
}

TEST_F(DrumListTest, TheNameCellShowsHoverAndPressOnlyWhileTheMouseIsOnIt)
{
    NameDrums({"Kick", "Snare"});
    const CGraphicImage normal = Painted();
    Move(kNameX, NameY(0));
    const CGraphicImage hovered = Painted();
    Press(kNameX, NameY(0));
    const CGraphicImage pressed = Painted();
    EXPECT_FALSE(SameCell(hovered, normal, 0));
    EXPECT_FALSE(SameCell(pressed, normal, 0));
    EXPECT_FALSE(SameCell(pressed, hovered, 0));
    // The press belongs to row 0 alone, so the cell below keeps its normal look.
    EXPECT_TRUE(SameCell(pressed, normal, 1));

    // Still pressed, but the mouse is off the name: it looks as if nothing were happening.
    Move(200, NameY(0));
    // Leaving the cell changes the look but not the state: the drum stays pressed, so that coming
    // back and releasing can still count as a click.
    EXPECT_EQ(Drums().GetPressedDrum(), 0);
    EXPECT_TRUE(SameCell(Painted(), normal, 0));
    Release(200, NameY(0));
    EXPECT_TRUE(m_view->IsSongScreen());
}

TEST_F(DrumListTest, TheNameHitTestLeavesOutTheEdgesAndTheGapBetweenRows)
{
    NameDrums({"Kick", "Snare"});
    struct Case
    {
        int32_t x;
        int32_t y;
        int32_t drum;
    };
    const Case cases[] = {
        {7, 36, -1},
        {8, 36, 0},
        {100, 36, 0},
        {101, 36, -1},
        {50, 30, -1},
        {50, 31, 0},
        {50, 45, 0},
        {50, 46, -1},
        {50, 47, -1},
        {50, 48, 1},
        {50, 62, 1},
        {50, 65, -1},
        // A row without a drum.
        {50, 82, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Drums().HitName(c.x, c.y), c.drum) << c.x << "," << c.y;

    // A press in the gap below row 0 takes nothing and holds no capture.
    Press(kNameX, 46);
    EXPECT_EQ(Drums().GetPressedDrum(), -1);
    EXPECT_EQ(m_view->GetCaptureSection(), nullptr);
}

TEST_F(DrumListTest, TheRowControlsEditTheDrumTheRowShows)
{
    NameDrums({"Kick", "Snare"});
    // Row 0 now shows drum 1.
    Song().SwapDisplayPositions(0, 1);
    Drums().RefreshRows();
    m_document.SetModifiedFlag(false);

    // Control identifiers count rows, not drums. After the swap, row 0 edits drum 1 and row 1
    // edits drum 0, so level 200 lands on drum 1 and pan 7 on drum 0.
    m_view->OnControlHScroll(CDrumsHandler::kLevelBase, 200, m_view->GetControl(CDrumsHandler::kLevelBase));
    m_view->OnControlHScroll(CDrumsHandler::kPanBase + 1, 7, m_view->GetControl(CDrumsHandler::kPanBase + 1));
    auto* mute = static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase));
    // The command carries no checked value, so the box must hold its new state before the command
    // is sent.
    mute->SetCheck(true);
    m_view->OnControlCommand(CDrumsHandler::kMuteBase, mute);

    EXPECT_EQ(Song().GetSound(1)->GetVolume(), 200);
    EXPECT_TRUE(Song().GetSound(1)->IsMuted());
    EXPECT_EQ(Song().GetSound(1)->GetPan(), CSound::kDefaultPan);
    EXPECT_EQ(Song().GetSound(0)->GetPan(), 7);
    EXPECT_EQ(Song().GetSound(0)->GetVolume(), CSound::kDefaultVolume);
    EXPECT_FALSE(Song().GetSound(0)->IsMuted());
    EXPECT_TRUE(m_document.IsModified());
}

TEST_F(DrumListTest, ControlsOfRowsWithoutADrumChangeNothing)
{
    m_document.SetModifiedFlag(false);
    // The song has one drum, so rows 2, 3 and 15 have controls but nothing to edit. Calling the
    // section directly skips the view, which leaves the row check to the section itself.
    Drums().OnHScroll(CDrumsHandler::kLevelBase + 3, 10);
    Drums().OnHScroll(CDrumsHandler::kPanBase + 15, 10);
    Drums().OnCommand(CDrumsHandler::kMuteBase + 2);
    // Identifiers past the rows that exist.
    Drums().OnHScroll(CDrumsHandler::kLevelBase + 40, 10);
    Drums().OnCommand(CDrumsHandler::kMuteBase + 40);
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_EQ(Song().GetSound(0)->GetVolume(), CSound::kDefaultVolume);
}

TEST_F(DrumListTest, TheControlsShowTheSettingsOfTheDrumsAfterANewSong)
{
    m_document.OnNewDocument();
    Song().AddSound();
    Song().GetSound(0)->SetVolume(33);
    Song().GetSound(1)->SetPan(250);
    Song().GetSound(1)->SetMuted(true);
    Song().SwapDisplayPositions(0, 1);
    // The song was changed behind the controls' back; this update is what fills them. With the
    // swap, row 0 shows drum 1 (pan 250, muted) and row 1 shows drum 0 (volume 33).
    m_view->OnInitialUpdate();

    const auto* level0 = static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kLevelBase));
    const auto* level1 = static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kLevelBase + 1));
    const auto* pan0 = static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kPanBase));
    const auto* mute0 = static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase));
    const auto* mute1 = static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase + 1));
    EXPECT_EQ(level0->GetPos(), CSound::kDefaultVolume);
    EXPECT_EQ(level1->GetPos(), 33);
    EXPECT_EQ(pan0->GetPos(), 250);
    EXPECT_TRUE(mute0->GetCheck());
    EXPECT_FALSE(mute1->GetCheck());
    EXPECT_TRUE(Visible(CDrumsHandler::kPanBase + 1));
    EXPECT_FALSE(Visible(CDrumsHandler::kPanBase + 2));
}

TEST_F(DrumListTest, ClickingANameOpensTheSoundsScreenForThatDrum)
{
    Click(kNameX, NameY(0));
    EXPECT_FALSE(m_view->IsSongScreen());
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(0));
    EXPECT_EQ(Drums().GetPressedDrum(), -1);
    EXPECT_EQ(m_view->GetCaptureSection(), nullptr);

    m_view->ShowSongScreen();
    NameDrums({"Kick", "Snare", "Hat"});
    // Row 1 now shows drum 2, so the click below tells a lookup through the display order from one
    // that takes the row for the drum.
    Song().SwapDisplayPositions(1, 2);
    Drums().RefreshRows();
    Click(kNameX, NameY(1));
    EXPECT_FALSE(m_view->IsSongScreen());
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(2));
}

TEST_F(DrumListTest, DraggingANameDownCarriesItsDrumRowByRowAndOpensNothing)
{
    NameDrums({"Kick", "Snare", "Hat", "Clap"});
    // Kept to prove at the end that a drag does not change which drum the sounds screen has
    // selected.
    const CSound* selected = Sounds().GetSelectedDrum();
    m_document.SetModifiedFlag(false);
    Move(kNameX, NameY(0));
    Press(kNameX, NameY(0));
    // Each name cell the drag enters swaps the dragged drum with the one shown there. The order
    // goes from 0 1 2 3 to 1 0 2 3 here, and to 1 2 0 3 after the move to row 2.
    Move(kNameX, NameY(1));
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(0), 1);
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(1), 0);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(1)), 0);
    // Moving within the row that now holds the dragged drum swaps nothing more.
    Move(kNameX + 10, NameY(1));
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(1), 0);
    Move(kNameX, NameY(2));
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(0), 1);
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(1), 2);
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(2), 0);
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(3), 3);
    EXPECT_TRUE(m_document.IsModified());

    Release(kNameX, NameY(2));
    EXPECT_TRUE(m_view->IsSongScreen());
    EXPECT_EQ(Sounds().GetSelectedDrum(), selected);
    EXPECT_EQ(Drums().GetPressedDrum(), -1);
    EXPECT_EQ(m_view->GetCaptureSection(), nullptr);
}

TEST_F(DrumListTest, TheRowControlsFollowTheDraggedDrum)
{
    NameDrums({"Kick", "Snare"});
    Song().GetSound(0)->SetVolume(10);
    Song().GetSound(1)->SetVolume(250);
    Drums().RefreshRows();
    Move(kNameX, NameY(0));
    Press(kNameX, NameY(0));
    Move(kNameX, NameY(1));
    Release(kNameX, NameY(1));
    // The sliders stay in their rows and only their values change places: drum 1 with 250 moved up
    // to row 0, drum 0 with 10 went down to row 1.
    EXPECT_EQ(static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kLevelBase))->GetPos(), 250);
    EXPECT_EQ(static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kLevelBase + 1))->GetPos(), 10);
}

// Mouse paths that start with a press on row 0's name; a path opens the sounds screen only when it
// is a click: released on the pressed drum's name without having moved it.
TEST_F(DrumListTest, OnlyAReleaseOnTheUnmovedPressedNameOpensTheSoundsScreen)
{
    struct Step
    {
        char action; // 'm' move, 'r' release
        int32_t x;
        int32_t y;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool opens;
    };
    // The first two paths never swap anything, so they stay clicks even after leaving the cell.
    // Once a swap has happened the press is a drag for good, even if the mouse is released on the
    // dragged drum itself.
    const Case cases[] = {
        {"plain click", {{'r', kNameX, NameY(0)}}, true},
        {"off and back", {{'m', 200, NameY(0)}, {'m', kNameX, NameY(0)}, {'r', kNameX, NameY(0)}}, true},
        {"released off the name", {{'m', 200, NameY(0)}, {'r', 200, NameY(0)}}, false},
        {"released in the gap", {{'m', kNameX, 46}, {'r', kNameX, 46}}, false},
        {"left the section", {{'m', 500, NameY(0)}, {'r', 500, NameY(0)}}, false},
        {"swapped, left and released over another name",
         {{'m', kNameX, NameY(1)}, {'m', 200, NameY(1)}, {'r', kNameX, NameY(2)}},
         false},
        {"swapped and released on the dragged drum",
         {{'m', kNameX, NameY(1)}, {'r', kNameX, NameY(1)}},
         false},
        {"swapped, left and came back to the dragged drum",
         {{'m', kNameX, NameY(1)}, {'m', 200, NameY(1)}, {'m', kNameX, NameY(1)}, {'r', kNameX, NameY(1)}},
         false},
    };
    for (const Case& c : cases)
    {
        // An opening case leaves the sounds screen up and a dragging case leaves drums swapped, so
        // both are put back first. NameDrums adds two more drums per case; rows 0 to 2 are still
        // drums 0 to 2.
        m_view->ShowSongScreen();
        Song().SetDrumDisplayOrder({});
        NameDrums({"Kick", "Snare", "Hat"});
        Move(kNameX, NameY(0));
        Press(kNameX, NameY(0));
        for (const Step& step : c.steps)
        {
            if (step.action == 'm')
                Move(step.x, step.y);
            else
                Release(step.x, step.y);
        }
        // The press and the capture must be gone whether the path opened the screen or not,
        // otherwise the next case would start in the middle of a drag.
        EXPECT_EQ(!m_view->IsSongScreen(), c.opens) << c.name;
        EXPECT_EQ(Drums().GetPressedDrum(), -1) << c.name;
        EXPECT_EQ(m_view->GetCaptureSection(), nullptr) << c.name;
    }
}

TEST_F(DrumListTest, EscWhileDraggingDropsThePress)
{
    NameDrums({"Kick", "Snare"});
    Move(kNameX, NameY(0));
    Press(kNameX, NameY(0));
    // Makes sure the press really took the capture; without this the checks after Esc would pass
    // even if nothing had been pressed.
    ASSERT_EQ(m_view->GetCaptureSection(), &Drums());
    m_view->PreTranslateKey(Qt::Key_Escape, Qt::NoModifier, nullptr);
    EXPECT_EQ(m_view->GetCaptureSection(), nullptr);
    EXPECT_EQ(Drums().GetPressedDrum(), -1);
    // Without the press a move over another name swaps nothing, and the release opens nothing.
    Move(kNameX, NameY(1));
    Release(kNameX, NameY(1));
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(0), 0);
    EXPECT_TRUE(m_view->IsSongScreen());
}

TEST_F(DrumListTest, LeavingTheListClearsTheHover)
{
    NameDrums({"Kick"});
    const CGraphicImage normal = Painted();
    Move(kNameX, NameY(0));
    EXPECT_EQ(Drums().GetHoveredDrum(), 0);
    // Into the pattern editor.
    m_view->RouteMouseMove(400, kListTop + NameY(0));
    EXPECT_EQ(Drums().GetHoveredDrum(), -1);
    EXPECT_TRUE(SameCell(Painted(), normal, 0));
}

TEST_F(DrumListTest, TheRowsStartAtThePatternEditorsFirstVisibleRow)
{
    // Drums 1 to 19 get their own index as volume, so a slider's position tells which drum its row
    // shows.
    for (int32_t i = 1; i < 20; ++i)
        Song().AddSound()->SetVolume(i);
    auto& pattern = static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    // The scroll range has to know the 20 drums before the position is set: with 16 rows visible,
    // 20 - 16 = 4 is the last position.
    pattern.UpdateScrollRanges();
    static_cast<CGraphicVScroll*>(m_view->GetControl(CPatternHandler::kVScroll))->SetPos(4);
    // SetPos moves the scroll bar without going through the view's scroll event here, so the list
    // is refreshed by hand.
    Drums().RefreshRows();

    EXPECT_EQ(Drums().GetFirstRow(), 4);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(0)), 4);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(15)), 19);
    EXPECT_EQ(static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kLevelBase))->GetPos(), 4);
    EXPECT_TRUE(Visible(CDrumsHandler::kMuteBase + 15));
    m_view->OnControlHScroll(CDrumsHandler::kLevelBase + 1, 200,
                             m_view->GetControl(CDrumsHandler::kLevelBase + 1));
    // Row 1 with first row 4 is display position 5, which still holds drum 5.
    EXPECT_EQ(Song().GetSound(5)->GetVolume(), 200);

    // A drag in the scrolled list swaps the drums shown, not the ones at the top of the song.
    Move(kNameX, NameY(0));
    Press(kNameX, NameY(0));
    Move(kNameX, NameY(1));
    Release(kNameX, NameY(1));
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(4), 5);
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(5), 4);
    EXPECT_EQ(Song().GetDrumAtDisplayPosition(0), 0);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(1)), 4);
}

TEST_F(DrumListTest, TheRowsFollowThePatternEditorsScrollingAndNewDrums)
{
    // A hit in the last drum's row of the grid adds the next unused drum, which gets its row.
    m_view->RouteButtonDown(Qt::LeftButton, 324 + 10, kListTop + NameY(0), false);
    m_view->RouteButtonUp(Qt::LeftButton, 324 + 10, kListTop + NameY(0));
    // The list was not refreshed by the test, so the new row must have come from the grid's own
    // edit.
    ASSERT_EQ(Song().GetSoundCount(), 2);
    EXPECT_TRUE(Visible(CDrumsHandler::kLevelBase + 1));
    EXPECT_EQ(Drums().HitName(kNameX, NameY(1)), 1);

    for (int32_t i = 0; i < 18; ++i)
        Song().AddSound();
    auto& pattern = static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    pattern.UpdateScrollRanges();
    auto* scroll = static_cast<CGraphicVScroll*>(m_view->GetControl(CPatternHandler::kVScroll));
    scroll->SetPos(3);
    // Unlike a bare SetPos, this sends the scroll event through the view, and the list must follow
    // without a call to RefreshRows.
    m_view->OnControlVScroll(CPatternHandler::kVScroll, 3, scroll);
    EXPECT_EQ(Drums().GetFirstRow(), 3);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(0)), 3);
}

TEST_F(DrumListTest, F6GoesBackToTheDrumLastShownUntilANewSongComes)
{
    NameDrums({"Kick", "Snare"});
    // Nothing has been shown yet.
    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F6, Qt::NoModifier, nullptr));
    EXPECT_TRUE(m_view->IsSongScreen());

    Click(kNameX, NameY(1));
    ASSERT_FALSE(m_view->IsSongScreen());
    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F5, Qt::NoModifier, nullptr));
    ASSERT_TRUE(m_view->IsSongScreen());
    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F6, Qt::NoModifier, nullptr));
    EXPECT_FALSE(m_view->IsSongScreen());
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(1));

    m_view->ShowSongScreen();
    m_document.OnNewDocument();
    m_view->OnInitialUpdate();
    // The remembered drum belonged to the old song, so it must not be offered once the new one is
    // in place.
    EXPECT_FALSE(Sounds().GetDrumToReturnTo());
    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_F6, Qt::NoModifier, nullptr));
    EXPECT_TRUE(m_view->IsSongScreen());
}

TEST_F(DrumListTest, ANewSongWhileTheSoundsScreenIsUpShowsItsFirstDrum)
{
    Click(kNameX, NameY(0));
    ASSERT_FALSE(m_view->IsSongScreen());
    m_document.OnNewDocument();
    m_view->OnInitialUpdate();
    // The selection moves to a drum of the new song at once, because the screen on display would
    // otherwise keep showing one that is no longer in it. That also gives F6 a drum to return to.
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(0));
    EXPECT_TRUE(Sounds().IsSelectedDrumInSong());

    m_view->ShowSongScreen();
    m_view->PreTranslateKey(Qt::Key_F6, Qt::NoModifier, nullptr);
    EXPECT_FALSE(m_view->IsSongScreen());
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(0));
}

TEST_F(DrumListTest, ASelectedDrumFromAnotherSongIsNotInTheSong)
{
    CSong other;
    CSound* stranger = other.GetSound(0);
    Sounds().SelectDrum(stranger);
    EXPECT_FALSE(Sounds().IsSelectedDrumInSong());
    EXPECT_EQ(Sounds().GetDrumToReturnTo(), nullptr);
    // Selecting a drum of the document again also leaves the section without a pointer into the
    // local song when that is destroyed at the end of the test.
    Sounds().SelectDrum(Song().GetSound(0));
    EXPECT_TRUE(Sounds().IsSelectedDrumInSong());
    EXPECT_EQ(Sounds().GetDrumToReturnTo(), Song().GetSound(0));
}

namespace
{
// The drum list in a window that can be made taller than the nominal one.
class DrumListResizeTest : public DrumListTest
{
protected:
    void Resize(int32_t height)
    {
        // Both calls are made so that the widget's size and the layout of its sections agree on
        // the new height.
        m_view->resize(780, height);
        m_view->Layout(780, height);
    }

    int32_t ControlCount() { return static_cast<int32_t>(Drums().GetControls().size()); }

    // The count is added to the drum a new song already has, so AddDrums(20) makes 21.
    void AddDrums(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Song().AddSound();
        Drums().RefreshRows();
    }
};
} // namespace

TEST_F(DrumListResizeTest, GrowingAddsOneRowPerSeventeenPixels)
{
    AddDrums(20);
    struct Case
    {
        int32_t extra;
        int32_t rows;
    };
    // The row count is 16 plus the whole seventeens in the extra height: 50 still gives 18, 51
    // gives 19. The last case goes back to the nominal height and must take the added rows away
    // again.
    const Case cases[] = {{16, 16}, {17, 17}, {34, 18}, {50, 18}, {51, 19}, {0, 16}};
    for (const Case& c : cases)
    {
        Resize(538 + c.extra);
        EXPECT_EQ(Drums().GetRowCount(), c.rows) << c.extra;
        EXPECT_EQ(ControlCount(), 3 * c.rows) << c.extra;
        // Checks both ends of the identifiers: the last row has its control and the one after it
        // has none.
        EXPECT_NE(m_view->GetControl(CDrumsHandler::kPanBase + c.rows - 1), nullptr) << c.extra;
        EXPECT_EQ(m_view->GetControl(CDrumsHandler::kMuteBase + c.rows), nullptr) << c.extra;
    }
}

TEST_F(DrumListResizeTest, RowsAddedByGrowingSitInTheirPlacesAndWorkForDrumsThatExist)
{
    // Seventeen drums: row 16 has one, row 17 does not.
    AddDrums(16);
    Resize(538 + 34);
    for (const int32_t base : {CDrumsHandler::kMuteBase, CDrumsHandler::kLevelBase, CDrumsHandler::kPanBase})
    {
        EXPECT_TRUE(Visible(base + 16)) << base;
        ASSERT_NE(m_view->GetControl(base + 17), nullptr) << base;
        EXPECT_FALSE(Visible(base + 17)) << base;
    }
    // Row 16 starts 16 * 17 = 272 pixels below row 0. Sliders start at y 31, so its pan slider is
    // at 303; the mute switch sits 3 lower, at 306.
    EXPECT_EQ(m_view->GetControl(CDrumsHandler::kMuteBase + 16)->geometry(),
              QRect(104, kListTop + 306, 12, 12));
    EXPECT_EQ(m_view->GetControl(CDrumsHandler::kLevelBase + 17)->pos(), QPoint(120, kListTop + 320));
    EXPECT_EQ(m_view->GetControl(CDrumsHandler::kPanBase + 16)->pos(), QPoint(220, kListTop + 303));

    m_view->OnControlHScroll(CDrumsHandler::kLevelBase + 16, 99,
                             m_view->GetControl(CDrumsHandler::kLevelBase + 16));
    EXPECT_EQ(Song().GetSound(16)->GetVolume(), 99);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(16)), 16);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(17)), -1);

    // Another drum appears in row 17 at the next refresh.
    AddDrums(1);
    EXPECT_TRUE(Visible(CDrumsHandler::kPanBase + 17));
}

TEST_F(DrumListResizeTest, MuteSwitchesOfAddedRowsLookLikeThoseOfTheFirstRow)
{
    AddDrums(20);
    Resize(538 + 68);
    const auto face = [this](int32_t row, bool checked)
    {
        auto* mute = static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase + row));
        mute->SetCheck(checked);
        CGraphicImage image(12, 12);
        mute->DrawInto(image, 0, 0);
        return image;
    };
    // Shows first that the two states look different; if they did not, the comparisons below would
    // prove nothing.
    EXPECT_FALSE(SameIn(face(0, false), face(0, true), 0, 0, 12, 12));
    for (const int32_t row : {16, 19})
        for (const bool checked : {false, true})
            EXPECT_TRUE(SameIn(face(row, checked), face(0, checked), 0, 0, 12, 12)) << row << checked;
}

TEST_F(DrumListResizeTest, ShrinkingRemovesTheAddedRowsAndGrowingAgainBringsThemBack)
{
    AddDrums(20);
    const int32_t nominal = ControlCount();
    Resize(538 + 34);
    Resize(538);
    EXPECT_EQ(ControlCount(), nominal);
    for (const int32_t base : {CDrumsHandler::kMuteBase, CDrumsHandler::kLevelBase, CDrumsHandler::kPanBase})
    {
        EXPECT_EQ(m_view->GetControl(base + 16), nullptr) << base;
        EXPECT_EQ(m_view->GetControl(base + 17), nullptr) << base;
        EXPECT_TRUE(Visible(base + 15)) << base;
    }
    // Events for the rows that are gone change nothing.
    m_document.SetModifiedFlag(false);
    // The identifier of a removed row must be ignored although drum 16 still exists in the song.
    Drums().OnHScroll(CDrumsHandler::kLevelBase + 16, 3);
    EXPECT_FALSE(m_document.IsModified());

    Resize(538 + 34);
    EXPECT_TRUE(Visible(CDrumsHandler::kMuteBase + 17));
    // Row 17's controls were created anew by growing, so the refresh has to fill them from the
    // song like those of the nominal rows.
    Song().GetSound(17)->SetMuted(true);
    Drums().RefreshRows();
    EXPECT_TRUE(
        static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase + 17))->GetCheck());
}

TEST_F(DrumListResizeTest, RowsAddedWhileTheSoundsScreenIsUpStayHiddenUntilTheSongScreenReturns)
{
    // Eighteen drums: rows 16 and 17 have one, row 18 does not.
    AddDrums(17);
    m_view->ShowSoundsScreen();
    Resize(538 + 51);
    // Rows 16 and 17 have a drum and would be shown on the song screen, so it is the screen that
    // keeps them hidden here.
    for (const int32_t row : {16, 17, 18})
        EXPECT_FALSE(Visible(CDrumsHandler::kLevelBase + row)) << row;
    m_view->ShowSongScreen();
    EXPECT_TRUE(Visible(CDrumsHandler::kLevelBase + 16));
    EXPECT_TRUE(Visible(CDrumsHandler::kMuteBase + 17));
    EXPECT_FALSE(Visible(CDrumsHandler::kLevelBase + 18));
}

TEST_F(DrumListResizeTest, AVeryTallWindowStopsAddingRowsBeforeTheIdentifiersMeet)
{
    AddDrums(150);
    // Asks for 120 rows more, 136 in all, and there are 151 drums, so neither the height nor the
    // song is what stops the rows at kMaxRows.
    Resize(538 + 17 * 120);
    EXPECT_EQ(Drums().GetRowCount(), CDrumsHandler::kMaxRows);
    // An x of 120 is the level column, so the last level identifier still names a level slider and
    // has not run into the pan sliders.
    EXPECT_EQ(m_view->GetControl(CDrumsHandler::kLevelBase + CDrumsHandler::kMaxRows - 1)->pos().x(), 120);
    // The pan slider of row 0 keeps its own identifier.
    EXPECT_EQ(m_view->GetControl(CDrumsHandler::kPanBase)->pos(), QPoint(220, kListTop + 31));
    m_view->OnControlHScroll(CDrumsHandler::kPanBase, 5, m_view->GetControl(CDrumsHandler::kPanBase));
    EXPECT_EQ(Song().GetSound(0)->GetPan(), 5);
    EXPECT_EQ(Drums().HitName(kNameX, NameY(CDrumsHandler::kMaxRows)), -1);
}

TEST_F(DrumListResizeTest, GrowingWhileScrolledToTheLastDrumKeepsTheListBesideTheGridsRows)
{
    // Thirty drums with the grid scrolled to its end: drums 14 to 29 are shown.
    AddDrums(29);
    for (int32_t drum = 0; drum < 30; ++drum)
        Song().GetSound(drum)->SetVolume(drum);
    auto& editor = static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    editor.UpdateScrollRanges();
    auto* scroll = static_cast<CGraphicVScroll*>(m_view->GetControl(CPatternHandler::kVScroll));
    // With 30 drums and 16 rows the last scroll position is 30 - 16 = 14.
    scroll->SetPos(14);
    m_view->OnControlVScroll(CPatternHandler::kVScroll, 14, scroll);
    ASSERT_EQ(Drums().GetFirstRow(), 14);

    // Ten rows taller, the grid shows 26 rows and starts at drum 4 so that it still ends at the last.
    Resize(538 + 10 * 17);
    // With 26 rows the last start is 30 - 26 = 4. The grid moves its start during the layout, so
    // the list must take the new value and not keep 14.
    const int32_t first = editor.GetFirstVisibleRow();
    ASSERT_EQ(first, 4);
    EXPECT_EQ(Drums().GetFirstRow(), first);
    // The slider, the mute switch and the name beside the grid's first row belong to its drum.
    EXPECT_EQ(static_cast<CGraphicHScroll*>(m_view->GetControl(CDrumsHandler::kLevelBase))->GetPos(), first);
    auto* mute = static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase + 2));
    mute->SetCheck(true);
    m_view->OnControlCommand(CDrumsHandler::kMuteBase + 2, mute);
    // Row 2 is drum 6 here; a list still starting at 14 would have muted drum 16.
    EXPECT_TRUE(Song().GetSound(first + 2)->IsMuted());
    Click(kNameX, NameY(0));
    ASSERT_FALSE(m_view->IsSongScreen());
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(first));
}

namespace
{
// A drum list that lets the test take a control away itself.
class RemovingDrums : public CDrumsHandler
{
public:
    using CSectionHandler::RemoveControl;
};

// Builds the view with its own section factory instead of MakeView, so that the drum list is a
// type whose RemoveControl the test may call.
class RemoveControlTest : public ViewFixture
{
protected:
    RemoveControlTest()
    {
        m_view = std::make_unique<CBrixPulseView>(
            m_document,
            [](CBrixPulseView::SectionIndex index) -> std::unique_ptr<CSectionHandler>
            {
                if (index == CBrixPulseView::kDrumList)
                    return std::make_unique<RemovingDrums>();
                // Every other index gets its standard section, so the view around the list is
                // complete and the play control used below exists.
                return CBrixPulseView::MakeStandardSection(index);
            });
        m_view->Layout(780, 538);
        m_view->OnInitialUpdate();
    }

    RemovingDrums& Drums()
    {
        return static_cast<RemovingDrums&>(m_view->GetSection(CBrixPulseView::kDrumList));
    }

    bool Visible(int32_t id) const
    {
        const QWidget* control = m_view->GetControl(id);
        return control != nullptr && !control->isHidden();
    }
};
} // namespace

TEST_F(RemoveControlTest, ARemovedControlLeavesTheSectionAndTheView)
{
    // Row 5 has no drum, so its controls are switched off as well as owned.
    const int32_t id = CDrumsHandler::kLevelBase + 5;
    // The pointer is fetched before the removal, since the view can no longer look it up by
    // identifier afterwards.
    QWidget* control = m_view->GetControl(id);
    ASSERT_NE(control, nullptr);
    const std::size_t before = Drums().GetControls().size();

    EXPECT_TRUE(Drums().RemoveControl(id));
    EXPECT_EQ(m_view->GetControl(id), nullptr);
    EXPECT_FALSE(Drums().OwnsControl(control));
    EXPECT_EQ(Drums().GetControls().size(), before - 1);
    // A second removal finds nothing and reports that with false.
    EXPECT_FALSE(Drums().RemoveControl(id));
    // Another section's control is not this section's to remove.
    EXPECT_FALSE(Drums().RemoveControl(CControlHandler::kPlay));
    EXPECT_NE(m_view->GetControl(CControlHandler::kPlay), nullptr);

    // Hiding and showing still treat the controls that are left as before.
    Drums().Hide();
    // Show must not bring back everything the section owns: row 0 has a drum and returns, while
    // row 6 has none and stays hidden.
    Drums().Show();
    EXPECT_TRUE(Visible(CDrumsHandler::kLevelBase));
    EXPECT_FALSE(Visible(CDrumsHandler::kLevelBase + 6));
}
