/*
 * Drives the pattern editor by mouse, wheel, keys and commands, then checks the beat tree, the
 * painted pixels, the scroll ranges and the document's modified flag. Input mostly goes through
 * the view's routing, while commands and scroll notices are handed to the editor directly. A beat
 * at offset o of the bar is centred on x = 10 + o minus the scroll position; a whole beat is 96
 * pixels wide, a quarter of it 24, and rows follow every 17 pixels from y = 31. Tests that add
 * drums straight to the song must refresh the scroll ranges, by UpdateScrollRanges or a new
 * Layout, before they rely on them.
 */
#include "ViewFixture.h"
#include "screens/CSongHandler.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "support/WheelEvents.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicTextOption.h"
#include "toolkit/CGraphicVScroll.h"

#include <QKeyEvent>
#include <string>
#include <vector>

namespace
{
// The editor's top left corner in the view. It stays the same when the window grows, because the
// sections to the left of and above the editor keep their size, so the routed coordinates also
// hold after a wider Layout.
constexpr int32_t kSectionX = 324;
constexpr int32_t kEditorSectionY = 184;
// Inside the bar of the first row.
constexpr int32_t kRow0 = 36;

// A view at its minimum size showing a new song with one pattern and one drum. The keyboard
// modifiers and the answer to a confirmation come from fields of the fixture, so a test sets them
// before the input that depends on them.
class PatternEditorTest : public ViewFixture
{
protected:
    // Layout comes first so that the sections have rectangles to route the mouse to;
    // OnInitialUpdate then brings the song to the screen. The two callbacks capture the fixture
    // and read its fields when they are called, so a later change to m_modifiers or m_answer takes
    // effect without installing them again.
    PatternEditorTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
        Editor().SetModifierSource([this]() { return m_modifiers; });
        Editor().SetQuestion(
            [this](const std::string& caption, const std::string& text)
            {
                // Caption and text are joined with a bar, so one string comparison covers both. An
                // empty list afterwards proves that no question was asked.
                m_questions.push_back(caption + "|" + text);
                return m_answer;
            });
    }

    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }
    CDrumsHandler& Drums()
    {
        return static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList));
    }
    CSong& Song() { return m_document.GetSong(); }
    CPattern& Selected() { return *Song().GetPattern(Editor().GetSelectedPattern()); }
    // The line of a drum, by the drum's index in the song and not by its row on screen; the two
    // differ once the display order has been changed or the list scrolled. EnsureLines runs first
    // because a drum just added, or a pattern whose lines were cleared, may have no line yet.
    CPatternLine& Line(int32_t drum)
    {
        Selected().EnsureLines();
        return *Selected().GetLine(drum);
    }
    CGraphicHScroll& HScroll()
    {
        return *static_cast<CGraphicHScroll*>(m_view->GetControl(CPatternHandler::kHScroll));
    }
    CGraphicVScroll& VScroll()
    {
        return *static_cast<CGraphicVScroll*>(m_view->GetControl(CPatternHandler::kVScroll));
    }
    void SetFine(bool fine)
    {
        static_cast<CGraphicCheckbox*>(m_view->GetControl(CPatternHandler::kFine))->SetCheck(fine);
    }

    // Mouse input through the view's routing, in section coordinates.
    void Move(int32_t x, int32_t y) { m_view->RouteMouseMove(kSectionX + x, kEditorSectionY + y); }
    // A press and its release at one point. No move is sent first, so the press alone has to find
    // its target.
    void Click(Qt::MouseButton button, int32_t x, int32_t y)
    {
        m_view->RouteButtonDown(button, kSectionX + x, kEditorSectionY + y, false);
        m_view->RouteButtonUp(button, kSectionX + x, kEditorSectionY + y);
    }

    // The undivided beat of a line that starts at a pixel offset of the bar, or null.
    CBeat* BeatAt(CPatternLine& line, int32_t offset)
    {
        // ListUndividedBeats fills three parallel lists, laid out over a bar of 96 pixels per
        // beat, 384 for the usual four. The match is exact: an offset inside a beat gives null, so
        // 24 finds the beat that starts the second quarter and 25 finds nothing. The beat belongs
        // to the line's tree; look it up again after a step that rebuilds the tree.
        std::vector<CBeat*> beats;
        std::vector<int32_t> starts;
        std::vector<int32_t> levels;
        line.GetRoot()->ListUndividedBeats(beats, starts, levels, 0, 96 * Selected().GetBeatsPerBar(), 0, 1);
        for (size_t k = 0; k < beats.size(); ++k)
            if (starts[k] == offset)
                return beats[k];
        return nullptr;
    }

    // Offsets of every hit undivided beat of a line.
    std::vector<int32_t> HitOffsets(CPatternLine& line)
    {
        // Offsets come in the order in which the tree lists its beats, and the tests compare whole
        // vectors, so one stray hit elsewhere in the line fails them too. An accented hit counts
        // like a plain one.
        std::vector<CBeat*> beats;
        std::vector<int32_t> starts;
        std::vector<int32_t> levels;
        line.GetRoot()->ListUndividedBeats(beats, starts, levels, 0, 96 * Selected().GetBeatsPerBar(), 0, 1);
        std::vector<int32_t> hits;
        for (size_t k = 0; k < beats.size(); ++k)
            if (beats[k]->GetHit() != 0)
                hits.push_back(starts[k]);
        return hits;
    }

    // The canvas has the section's nominal size. Tests with a larger section make their own
    // canvas, since this one would cut off the extra rows.
    CGraphicImage Painted()
    {
        CGraphicImage canvas(456, 341);
        Editor().Paint(canvas);
        return canvas;
    }

    // Whether anything differs in the 11 x 11 mark box of the first row centred on x.
    static bool BoxChanged(const CGraphicImage& a, const CGraphicImage& b, int32_t x)
    {
        // Row 0 starts at y = 31 and its mark two pixels lower, hence rows 33 to 43. One differing
        // pixel is enough.
        for (int32_t dx = -5; dx <= 5; ++dx)
            for (int32_t y = 33; y < 44; ++y)
                if (a.GetPixel(x + dx, y) != b.GetPixel(x + dx, y))
                    return true;
        return false;
    }

    std::vector<std::string> PatternNames()
    {
        std::vector<std::string> names;
        for (const auto& pattern : Song().GetPatterns())
            names.push_back(pattern->GetName());
        return names;
    }

    // Read through the modifier source whenever the editor asks. It stays set until a test resets
    // it, so a loop over modifiers must put it back before plain input follows.
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
    std::vector<std::string> m_questions;
    bool m_answer = true;
};

uint8_t Channel(GraphicColour colour, int shift)
{
    return static_cast<uint8_t>((colour >> shift) & 0xFF);
}

// The colour a black line of this opacity leaves over the pixel.
GraphicColour Darkened(GraphicColour under, int32_t opacity)
{
    // Opacity runs from 0 to 256: 256 gives black and 0 leaves the pixel as it was. Each channel
    // is scaled on its own and rounded down, so 200 under opacity 50 becomes 200 * 206 / 256 =
    // 160. The tests compare for equality, so the painter has to round the same way.
    GraphicColour result = 0;
    for (const int shift : {0, 8, 16})
        result |= static_cast<GraphicColour>(((256 - opacity) * Channel(under, shift)) >> 8) << shift;
    return result;
}
} // namespace

TEST_F(PatternEditorTest, NewSongShowsItsFirstPatternWithTheNominalScrollRange)
{
    EXPECT_EQ(Editor().GetSelectedPattern(), 0);
    EXPECT_EQ(Selected().GetBeatsPerBar(), 4);
    EXPECT_EQ(HScroll().Behaviour().Minimum(), 0);
    // Four beats are 384 pixels and the visible part is 300, with 7 pixels of margin: 384 - 300 +
    // 7 = 91. The line step is a quarter of a beat, and one drum fits the rows, so the vertical
    // maximum is 0.
    EXPECT_EQ(HScroll().Behaviour().Maximum(), 91);
    EXPECT_EQ(HScroll().Behaviour().Page(), 300);
    EXPECT_EQ(HScroll().Behaviour().LineStep(), 24);
    EXPECT_EQ(VScroll().Behaviour().Maximum(), 0);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 0);
    EXPECT_TRUE(m_view->GetControl(CPatternHandler::kNameEdit)->isHidden());
    const auto& selector = *static_cast<CGraphicTextOption*>(m_view->GetControl(CPatternHandler::kSelector));
    EXPECT_EQ(selector.GetValue(), 0);
    EXPECT_EQ(selector.ValueText(0), "1");
}

TEST_F(PatternEditorTest, GridLinesAreDrawnByLevel)
{
    // The background without a grid, for the colour under each line.
    Editor().SelectPattern(-1);
    // Pattern -1 stands for no selection, so this picture is the bare background. It has to be
    // taken before a pattern is selected again.
    const CGraphicImage plain = Painted();
    Editor().SelectPattern(0);
    const CGraphicImage coarse = Painted();
    SetFine(true);
    const CGraphicImage fine = Painted();
    // The two-pixel gap below the first bar is not whitened, so the lines lie on the artwork.
    const int32_t y = 46;
    // Opacities expected at one column. Whole beats (10, 106, 202, 298) are black in both modes,
    // quarters (34, 58 and so on) are half opaque, and the 6-pixel steps between them (16, 22, 28)
    // show just in fine mode. 11 and 33 lie beside a line, and 394 is the bar's end at 10 + 384,
    // which gets none.
    struct Case
    {
        int32_t x;
        int32_t coarseOpacity;
        int32_t fineOpacity;
    };
    const Case cases[] = {{10, 256, 256}, {106, 256, 256}, {202, 256, 256}, {298, 256, 256}, {34, 128, 128},
                          {58, 128, 128}, {82, 128, 128},  {130, 128, 128}, {370, 128, 128}, {16, 0, 50},
                          {22, 0, 50},    {28, 0, 50},     {11, 0, 0},      {33, 0, 0},      {394, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        EXPECT_EQ(coarse.GetPixel(c.x, y), Darkened(plain.GetPixel(c.x, y), c.coarseOpacity));
        EXPECT_EQ(fine.GetPixel(c.x, y), Darkened(plain.GetPixel(c.x, y), c.fineOpacity));
    }
    // Only one drum: the second row stays artwork.
    EXPECT_EQ(coarse.GetPixel(10, 31 + 17 + 16), plain.GetPixel(10, 31 + 17 + 16));
}

TEST_F(PatternEditorTest, ScrollingMovesTheGridLeft)
{
    Editor().SelectPattern(-1);
    const CGraphicImage plain = Painted();
    Editor().SelectPattern(0);
    HScroll().SetPos(24);
    const CGraphicImage scrolled = Painted();
    // The beat line of beat 1 (offset 96) now lies at 10 + 96 - 24.
    EXPECT_EQ(scrolled.GetPixel(82, 46), 0u);
    // Column 106 now shows offset 106 - 10 + 24 = 120, a quarter line. Before the scroll a whole
    // beat's black line stood there, so a grid that had not moved would fail.
    EXPECT_EQ(scrolled.GetPixel(106, 46), Darkened(plain.GetPixel(106, 46), 128));
}

TEST_F(PatternEditorTest, HitMarksAreCentredOnTheirBeat)
{
    const CGraphicImage empty = Painted();
    // The three pictures build on each other: empty, then a hit, then the same hit accented.
    // Comparing neighbours separates the effect of the hit from that of the accent.
    BeatAt(Line(0), 24)->SetHit(1);
    const CGraphicImage normal = Painted();
    BeatAt(Line(0), 24)->SetAccent(1);
    const CGraphicImage accent = Painted();
    // The mark is 11 pixels wide from x = 34 - 5, two pixels below the row's top.
    bool changed = false;
    bool differ = false;
    for (int32_t x = 29; x < 40; ++x)
        for (int32_t y = 33; y < 44; ++y)
        {
            changed |= normal.GetPixel(x, y) != empty.GetPixel(x, y);
            differ |= normal.GetPixel(x, y) != accent.GetPixel(x, y);
        }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(differ);
    // Columns 28 and 40 lie just outside the mark's 29 to 39. They must match the empty row over
    // its full height of 15 pixels, so a mark one pixel too wide or off centre is caught.
    for (const int32_t x : {28, 40})
        for (int32_t y = 31; y < 46; ++y)
            EXPECT_EQ(normal.GetPixel(x, y), empty.GetPixel(x, y)) << x << "," << y;
}

TEST_F(PatternEditorTest, HitMarksShowVelocityAndAreDrawnWhereTheHitSounds)
{
    CBeat* beat = BeatAt(Line(0), 24);
    const CGraphicImage empty = Painted();
    beat->SetHit(1);
    const CGraphicImage plain = Painted();
    HitExpression soft;
    soft.velocity = 20;
    beat->SetExpression(soft);
    const CGraphicImage ghost = Painted();
    // Three rows of eleven are filled at velocity 20: the base of the mark is as before, its top
    // paler.
    int64_t paler = 0;
    for (int32_t x = 30; x < 39; ++x)
    {
        // Row 43 is the lowest of the mark's rows 33 to 43 and lies within the three filled ones.
        // Rows 34 to 39, summed below, lie above the fill.
        EXPECT_EQ(ghost.GetPixel(x, 43), plain.GetPixel(x, 43)) << x;
        for (int32_t y = 34; y < 40; ++y)
        {
            const GraphicColour g = ghost.GetPixel(x, y);
            const GraphicColour p = plain.GetPixel(x, y);
            paler += (ColourRed(g) + ColourGreen(g) + ColourBlue(g)) -
                     (ColourRed(p) + ColourGreen(p) + ColourBlue(p));
        }
    }
    // The sum covers 9 columns by 6 rows, 54 pixels. The limit asks for more than 60 on average
    // over the three colour channels together, about 20 per channel, so a barely visible change
    // does not pass.
    EXPECT_GT(paler, 54 * 60);

    // Half its span late: the beat spans 6 pixels, so the mark moves by 3.
    HitExpression late;
    // Offsets count in 96ths of the beat's own span, so 48 of 96 on a 6-pixel beat is 3 pixels.
    // Setting this expression replaces the soft one as a whole, so the velocity is back at its
    // default and the mark can be compared with the plain picture.
    late.offset = 48;
    beat->SetExpression(late);
    const CGraphicImage moved = Painted();
    // The moved mark is centred on 37 instead of 34, so its right half must repeat the plain
    // mark's right half three pixels further on. It covers columns 32 to 42, which leaves 30 and
    // 31, checked next, to the faint mark alone.
    for (int32_t dx = 1; dx <= 4; ++dx)
        EXPECT_EQ(moved.GetPixel(37 + dx, 38), plain.GetPixel(34 + dx, 38)) << dx;
    // A faint mark stays on the grid line: changed from the empty row, paler than the hit.
    for (int32_t x : {30, 31})
    {
        const GraphicColour faint = moved.GetPixel(x, 38);
        const GraphicColour whole = plain.GetPixel(x, 38);
        EXPECT_NE(faint, empty.GetPixel(x, 38)) << x;
        EXPECT_GT(ColourRed(faint) + ColourGreen(faint) + ColourBlue(faint),
                  ColourRed(whole) + ColourGreen(whole) + ColourBlue(whole) + 60)
            << x;
    }
}

TEST_F(PatternEditorTest, TheWheelOverAHitShapesItANotchAtATimeAndScrollsElsewhere)
{
    // With 18 drums and 16 visible rows the list can scroll by two. Without that room, a wheel
    // turn that wrongly scrolled the rows would go unnoticed.
    while (Song().GetSoundCount() < 18)
        Song().AddSound();
    Editor().UpdateScrollRanges();
    CBeat* beat = BeatAt(Line(Song().GetDrumAtDisplayPosition(0)), 24);
    beat->SetHit(1);
    // Three pixels right of the mark's centre: the whole 11-pixel mark takes the wheel, not just
    // its middle column.
    const QPoint onMark(kSectionX + 34 + 3, kEditorSectionY + kRow0);
    struct Step
    {
        Qt::KeyboardModifiers held;
        int notches;
        HitExpression expected;
    };
    // Each expectation builds on the one before, since the steps run on the same beat. Two notches
    // take the velocity from 100 to 108, 4 a notch; one notch with Shift moves the offset by -4;
    // two notches down with Alt bring the chance to 90. Forty notches down would take 160 from
    // 108, so the velocity stops at its lowest value, 1.
    HitExpression louder;
    louder.velocity = 108;
    HitExpression late = louder;
    late.offset = -4;
    HitExpression unsure = late;
    unsure.chance = 90;
    HitExpression quiet = unsure;
    quiet.velocity = 1;
    const Step steps[] = {
        {Qt::NoModifier, 2, louder},
        // Shift turns the wheel sideways: up is back along the bar, so earlier.
        {Qt::ShiftModifier, 1, late},
        {Qt::AltModifier, -2, unsure},
        {Qt::NoModifier, -40, quiet},
    };
    for (const Step& step : steps)
    {
        // The modifiers are given twice, to the fixture's source and to the wheel event itself, so
        // that both agree whichever of them is read.
        m_modifiers = step.held;
        TurnNotches(*m_view, onMark, step.notches, step.held);
        EXPECT_EQ(beat->GetExpression(), step.expected) << step.notches;
    }
    m_modifiers = Qt::NoModifier;
    // Neither scrollbar has moved, even with Shift held: over a mark the wheel is used up by the
    // hit.
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 0);
    EXPECT_EQ(HScroll().GetPos(), 0);
    // Six pixels from the mark's centre is off the mark: the wheel scrolls the rows as before.
    TurnNotches(*m_view, QPoint(kSectionX + 34 + 6, kEditorSectionY + kRow0), -1);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 1);
    EXPECT_EQ(beat->GetExpression(), quiet);
}

TEST_F(PatternEditorTest, KeysShapeTheHitUnderThePointer)
{
    CBeat* beat = BeatAt(Line(0), 24);
    beat->SetHit(1);
    // The return value says whether the key was taken. The editor works on the beat under the last
    // routed move, so a Move has to come before the key.
    const auto key = [this](int k, Qt::KeyboardModifiers held = Qt::NoModifier)
    { return m_view->PreTranslateKey(k, held, nullptr); };
    // Over an empty step, or away from the grid, the keys are not the editor's.
    Move(34 + 24, kRow0);
    EXPECT_FALSE(key(Qt::Key_R));
    Move(34, kRow0);
    EXPECT_TRUE(key(Qt::Key_R));
    EXPECT_TRUE(key(Qt::Key_R));
    // A plain hit has a ratchet of 1, so two presses give 3. Five more reach 8, the highest value,
    // and the next press wraps round to 1.
    EXPECT_EQ(beat->GetExpression().ratchet, 3);
    for (int k = 0; k < 5; ++k)
        key(Qt::Key_R);
    EXPECT_EQ(beat->GetExpression().ratchet, 8);
    key(Qt::Key_R);
    EXPECT_EQ(beat->GetExpression().ratchet, 1);
    // Puts the ratchet at 2 first, so that the check after F can show that setting a flam leaves
    // the ratchet alone.
    key(Qt::Key_R);
    EXPECT_TRUE(key(Qt::Key_F));
    EXPECT_EQ(beat->GetExpression().flamMs, 20);
    EXPECT_EQ(beat->GetExpression().ratchet, 2);
    // Ctrl and Alt leave the keys to others.
    EXPECT_FALSE(key(Qt::Key_F, Qt::ControlModifier));
    EXPECT_FALSE(key(Qt::Key_0, Qt::AltModifier));
    EXPECT_EQ(beat->GetExpression().flamMs, 20);
    // The 0 key puts the expression back to its defaults but leaves the hit itself in place, as
    // the last check confirms.
    EXPECT_TRUE(key(Qt::Key_0));
    EXPECT_TRUE(beat->GetExpression().IsDefault());
    EXPECT_EQ(beat->GetHit(), 1);
}

TEST_F(PatternEditorTest, AHitsMarkTipsWhatItCarries)
{
    CBeat* beat = BeatAt(Line(0), 24);
    beat->SetHit(1);
    // A plain hit tips its velocity alone; the further lines appear once an expression departs
    // from the defaults. Six pixels from the centre is off the mark and gives no tip.
    EXPECT_EQ(Editor().GetTipAt(34, kRow0), "Velocity 100");
    EXPECT_EQ(Editor().GetTipAt(34 + 6, kRow0), "");
    HitExpression e;
    e.velocity = 64;
    e.offset = 24;
    e.chance = 50;
    e.ratchet = 3;
    e.shape = HitExpression::RatchetShape::Rising;
    e.flamMs = 20;
    e.grace = 40;
    beat->SetExpression(e);
    // The milliseconds in the tip depend on the tempo, so the test stops here if the song's
    // default is not 120. At that tempo a beat lasts 500 ms, a sixteenth of it 31.25 ms, and an
    // offset of 24 out of 96 is a quarter of that, about 7.8 ms.
    ASSERT_EQ(Song().GetStartTempo(), 120);
    // The step is a sixteenth of a beat: 1378 frames at 120 bpm, a quarter of which is 344.
    EXPECT_EQ(Editor().GetTipAt(34, kRow0), "Velocity 64\n"
                                            "25% of the beat late: 7.8 ms at 120 bpm\n"
                                            "Plays 50% of passes\n"
                                            "3 strikes, rising\n"
                                            "Flam 20 ms before, grace 40%");
}

TEST_F(PatternEditorTest, ClickGoesToTheNearestAllowedBeat)
{
    struct Case
    {
        bool fine;
        int32_t x;
        int32_t offset;
    };
    // A tie goes to the earlier beat. In coarse mode x = 22 is 12 pixels in, halfway between 0 and
    // 24, and gives 0, while 23 gives 24. In fine mode, with steps of 6, x = 19 is 9 pixels in,
    // halfway between 6 and 12, and gives 6. Left of the first line x = 4 still counts as offset
    // 0, and x = 395 goes back to 360, the last quarter of the bar.
    const Case cases[] = {{false, 21, 0},    {false, 22, 0},   {false, 23, 24}, {true, 22, 12},
                          {true, 21, 12},    {true, 20, 12},   {true, 19, 6},   {true, 18, 6},
                          {false, 3 + 1, 0}, {false, 395, 360}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.fine ? "fine" : "coarse") + " x = " + std::to_string(c.x));
        SetFine(c.fine);
        // The second click at the same place must find the same beat and clear it, which also
        // leaves the line empty for the next case.
        Click(Qt::LeftButton, c.x, kRow0);
        EXPECT_EQ(HitOffsets(Line(0)), std::vector<int32_t>{c.offset});
        Click(Qt::LeftButton, c.x, kRow0);
        EXPECT_TRUE(HitOffsets(Line(0)).empty());
    }
}

TEST_F(PatternEditorTest, ClicksOutsideTheBarDoNothing)
{
    // Past the bar's end (s + x - 4 > 391), above the grid, on the scrollbar, below the last drum.
    const std::pair<int32_t, int32_t> points[] = {{396, kRow0}, {20, 30}, {3, kRow0}, {20, 31 + 17}};
    for (const auto& [x, y] : points)
    {
        Click(Qt::LeftButton, x, y);
        Click(Qt::RightButton, x, y);
    }
    EXPECT_TRUE(HitOffsets(Line(0)).empty());
    EXPECT_FALSE(m_document.IsModified());
    // The song's one drum is also its last, and a hit on the last drum adds another. An unchanged
    // count confirms that none of the clicks got as far as the grid.
    EXPECT_EQ(Song().GetSoundCount(), 1);
}

TEST_F(PatternEditorTest, LeftAndRightButtonsSetHitsAndAccents)
{
    // Row 1 so that the last-drum rule stays out of the way.
    Song().AddSound();
    Editor().UpdateScrollRanges();
    struct Case
    {
        std::vector<Qt::MouseButton> presses;
        int32_t hit;
        int32_t accent;
    };
    // The left button switches the hit on or off, and clearing a hit clears its accent too. The
    // right button makes an accented hit out of an empty beat, and on an existing hit it toggles
    // the accent while the hit stays.
    const Case cases[] = {{{Qt::LeftButton}, 1, 0},
                          {{Qt::LeftButton, Qt::LeftButton}, 0, 0},
                          {{Qt::RightButton}, 1, 1},
                          {{Qt::RightButton, Qt::RightButton}, 1, 0},
                          {{Qt::LeftButton, Qt::RightButton}, 1, 1},
                          {{Qt::RightButton, Qt::LeftButton}, 0, 0},
                          {{Qt::RightButton, Qt::RightButton, Qt::RightButton}, 1, 1}};
    int32_t column = 0;
    for (const Case& c : cases)
    {
        // Each case gets its own quarter of the bar, from offset 0 to 144 for the seven cases, so
        // no case starts from the state another has left.
        const int32_t offset = 24 * column++;
        SCOPED_TRACE("offset " + std::to_string(offset));
        for (const Qt::MouseButton button : c.presses)
            Click(button, 10 + offset, kRow0);
        const CBeat* beat = BeatAt(Line(0), offset);
        EXPECT_EQ(beat->GetHit(), c.hit);
        EXPECT_EQ(beat->GetAccent(), c.accent);
    }
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_EQ(Song().GetSoundCount(), 2);
    EXPECT_TRUE(HitOffsets(Line(1)).empty());
}

TEST_F(PatternEditorTest, HitOnTheLastDrumAddsAnotherDrum)
{
    // One drum more than the 16 visible rows, so the list scrolls by exactly one.
    while (Song().GetSoundCount() < 17)
        Song().AddSound();
    Editor().UpdateScrollRanges();
    ASSERT_EQ(VScroll().Behaviour().Maximum(), 1);
    VScroll().SetPos(1);
    // The test calls the scroll handler itself after placing the bar, and the next check makes
    // sure that the editor has taken the new first row before a click relies on it.
    Editor().OnVScroll(CPatternHandler::kVScroll, 1);
    ASSERT_EQ(Editor().GetFirstVisibleRow(), 1);

    // Row 15 shows drum 16, the last one.
    const int32_t lastRow = 31 + 17 * 15 + 3;
    Click(Qt::RightButton, 10, lastRow);
    EXPECT_EQ(Song().GetSoundCount(), 18);
    EXPECT_EQ(VScroll().Behaviour().Maximum(), 2);
    EXPECT_EQ(BeatAt(Line(16), 0)->GetAccent(), 1);
    // Clearing it again and hitting a drum above adds nothing.
    Click(Qt::LeftButton, 10, lastRow);
    Click(Qt::LeftButton, 10, lastRow);
    Click(Qt::LeftButton, 34, kRow0);
    EXPECT_EQ(Song().GetSoundCount(), 18);
    EXPECT_EQ(HitOffsets(Line(1)), std::vector<int32_t>{24});
}

TEST_F(PatternEditorTest, HoverPicksCursorHintAndRing)
{
    BeatAt(Line(0), 48)->SetHit(1);
    Move(10, kRow0);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kAddCursor);
    EXPECT_EQ(Editor().GetHoveredBeat(), BeatAt(Line(0), 0));
    // y = 46 lies in the two-pixel gap below the row's bar. The gap still belongs to the row above
    // it, so the pointer finds a beat without a break between rows.
    Move(58, kRow0 + 10);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kRemoveCursor);
    EXPECT_EQ(Editor().GetHoveredBeat(), BeatAt(Line(0), 48));
    Move(420, kRow0);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kNotAllowedCursor);
    EXPECT_EQ(Editor().GetHoveredBeat(), nullptr);
    // Goes back onto a hit before leaving upwards. Coming straight from the empty area the hovered
    // beat would already be null, and the check would prove nothing.
    Move(58, kRow0);
    Move(200, 5);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kArrowCursor);
    EXPECT_EQ(Editor().GetHoveredBeat(), nullptr);
    EXPECT_EQ(Editor().GetHintStrip(), CPatternHandler::HintStrip::Editing);

    // The ring is drawn over the hovered beat only.
    const CGraphicImage without = Painted();
    Move(82, kRow0);
    const CGraphicImage with = Painted();
    EXPECT_TRUE(BoxChanged(with, without, 82));
    // The neighbouring box, one quarter to the left and holding a hit, must look the same in both
    // pictures.
    EXPECT_FALSE(BoxChanged(with, without, 58));
    // Leaving for the drum list clears it.
    m_view->RouteMouseMove(100, kEditorSectionY + kRow0);
    EXPECT_EQ(Editor().GetHoveredBeat(), nullptr);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kArrowCursor);
}

TEST_F(PatternEditorTest, TripletOnTheSecondQuarterAndBack)
{
    CPatternLine& line = Line(0);
    // Three values other than -1, so that the checks after the click can tell that changing the
    // tree has reset them.
    line.SetLastEnd(500);
    line.SetCachedTempo(120);
    line.SetCachedSoundLength(400);
    CBeat* beat0 = line.GetRoot()->GetChild(0);

    Editor().OnCommand(CPatternHandler::kTriplets);
    EXPECT_TRUE(Editor().IsTripletMode());
    // The mode holds the mouse from the command until it has been used or cancelled, which is why
    // capture is checked together with the mode throughout.
    EXPECT_TRUE(Editor().HasCapture());
    Move(34, kRow0);
    EXPECT_EQ(Editor().GetHintStrip(), CPatternHandler::HintStrip::Triplet);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kAddCursor);
    // The third entry is null because two plain quarters are about to become three triplets. Over
    // an existing group all three entries are filled.
    const std::array<CBeat*, 3> pair{BeatAt(line, 24), BeatAt(line, 48), nullptr};
    EXPECT_EQ(Editor().GetHighlightedBeats(), pair);

    Click(Qt::LeftButton, 34, kRow0);
    // Two quarters gave way to three triplets in the same 48 pixels, 16 each, so four children
    // become five. The flags show the first and the last quarter untouched.
    ASSERT_EQ(beat0->GetChildCount(), 5);
    const std::vector<int32_t> triplets = {0, 1, 1, 1, 0};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(beat0->GetChild(i)->GetTriplet(), triplets[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(beat0->GetChild(3)->GetDepth(), 1);
    EXPECT_EQ(line.GetLastEnd(), -1);
    EXPECT_EQ(line.GetCachedTempo(), -1);
    EXPECT_EQ(line.GetCachedSoundLength(), -1);
    EXPECT_FALSE(Editor().IsTripletMode());
    EXPECT_FALSE(Editor().HasCapture());
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_TRUE(HitOffsets(line).empty());

    // The three quarters now start at 24, 40 and 56; any of them finds the whole group.
    Editor().OnCommand(CPatternHandler::kTriplets);
    Move(66, kRow0);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kRemoveCursor);
    const std::array<CBeat*, 3> group{BeatAt(line, 24), BeatAt(line, 40), BeatAt(line, 56)};
    EXPECT_EQ(Editor().GetHighlightedBeats(), group);
    Move(50, kRow0);
    EXPECT_EQ(Editor().GetHighlightedBeats(), group);
    Click(Qt::LeftButton, 50, kRow0);
    // The group is again two plain quarters, so a beat starts at offset 48 once more, where there
    // was none while the triplets stood at 24, 40 and 56.
    ASSERT_EQ(beat0->GetChildCount(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(beat0->GetChild(i)->GetTriplet(), 0);
    EXPECT_NE(BeatAt(line, 48), nullptr);
}

TEST_F(PatternEditorTest, TripletTargetsFollowTheModifiers)
{
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        int32_t x;
        // The beat whose children change: path of child indices from the root.
        std::vector<int32_t> parentPath;
        int32_t childCount;
    };
    // The modifiers choose the level: quarters without any, whole beats with Shift, the smallest
    // beats with Ctrl. A target pairs with its right neighbour, or with its left one if it is the
    // last under its parent. At x = 28, 18 pixels in, the last 6-pixel beat of the first quarter
    // pairs backwards. An empty path means the root, whose children are the whole beats.
    const Case cases[] = {
        {Qt::NoModifier, 82, {0}, 5},                             // last quarter pairs with the one before it
        {Qt::NoModifier, 106, {1}, 5},                            // first quarter of beat 1 with the second
        {Qt::ShiftModifier, 10, {}, 5},                           // whole beats 0 and 1
        {Qt::ShiftModifier, 298, {}, 5},                          // the last beat pairs backwards
        {Qt::ControlModifier, 10, {0, 0}, 5},                     // undivided beats of the first quarter
        {Qt::ControlModifier | Qt::ShiftModifier, 28, {0, 0}, 5}, // Ctrl wins
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("x = " + std::to_string(c.x));
        // This comes before the lines are cleared because the editor's hovered and highlighted
        // beats are pointers into them. The call to Line below then builds fresh lines for the
        // case.
        Editor().OnSongChanged();
        m_document.GetSong().GetPattern(0)->GetLines().clear();
        CBeat* parent = Line(0).GetRoot();
        for (const int32_t index : c.parentPath)
            parent = parent->GetChild(index);
        m_modifiers = c.modifiers;
        Editor().OnCommand(CPatternHandler::kTriplets);
        Click(Qt::LeftButton, c.x, kRow0);
        EXPECT_EQ(parent->GetChildCount(), c.childCount);
        EXPECT_FALSE(Editor().IsTripletMode());
    }
    // The last-quarter case made quarters 2 and 3 of beat 0 into the triplet, not beat 1's first.
    m_modifiers = Qt::NoModifier;
    Editor().OnSongChanged();
    m_document.GetSong().GetPattern(0)->GetLines().clear();
    Editor().OnCommand(CPatternHandler::kTriplets);
    Click(Qt::LeftButton, 82, kRow0);
    CBeat* beat0 = Line(0).GetRoot()->GetChild(0);
    // x = 82 is offset 72, the last quarter of beat 0. Child 1 stays plain and the triplets begin
    // at child 2, so the pair reached backwards; beat 1 still has its four quarters.
    EXPECT_EQ(beat0->GetChild(1)->GetTriplet(), 0);
    EXPECT_EQ(beat0->GetChild(2)->GetTriplet(), 1);
    EXPECT_EQ(Line(0).GetRoot()->GetChild(1)->GetChildCount(), 4);
}

TEST_F(PatternEditorTest, TripletWithoutANeighbourInTheSameBeatIsRefused)
{
    // Beat 1 becomes q0, three triplet quarters, q3; its first quarter then has no plain
    // neighbour inside the beat, and pairing it with beat 0's last quarter would reach across.
    Editor().OnCommand(CPatternHandler::kTriplets);
    // x = 130 is offset 120, the second quarter of beat 1, which pairs with the third. That leaves
    // the first quarter with a triplet on its right.
    Click(Qt::LeftButton, 130, kRow0);
    CBeat* root = Line(0).GetRoot();
    ASSERT_EQ(root->GetChild(1)->GetChildCount(), 5);

    Editor().OnCommand(CPatternHandler::kTriplets);
    Move(106, kRow0);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kNotAllowedCursor);
    EXPECT_EQ(Editor().GetHighlightedBeats(), (std::array<CBeat*, 3>{}));
    Click(Qt::LeftButton, 106, kRow0);
    // A refused click leaves the mode on, so the user can pick another place. The child counts on
    // both sides of the beat border show that nothing was changed.
    EXPECT_TRUE(Editor().IsTripletMode());
    EXPECT_EQ(root->GetChild(0)->GetChildCount(), 4);
    EXPECT_EQ(root->GetChild(1)->GetChildCount(), 5);
}

TEST_F(PatternEditorTest, EscapeLeavesTripletModeUnchanged)
{
    Editor().OnCommand(CPatternHandler::kTriplets);
    Move(34, kRow0);
    // A press outside the grid is ignored while the mode holds the mouse.
    Click(Qt::LeftButton, 200, 5);
    EXPECT_TRUE(Editor().IsTripletMode());
    // Escape takes the view's key path, as a real key press would, and must end the mode, the
    // capture and the highlight together without marking the document as modified.
    m_view->PreTranslateKey(Qt::Key_Escape, Qt::NoModifier, m_view.get());
    EXPECT_FALSE(Editor().IsTripletMode());
    EXPECT_FALSE(Editor().HasCapture());
    EXPECT_EQ(Editor().GetHighlightedBeats(), (std::array<CBeat*, 3>{}));
    EXPECT_EQ(Line(0).GetRoot()->GetChild(0)->GetChildCount(), 4);
    EXPECT_FALSE(m_document.IsModified());
    // Back in editing mode a click sets a hit again.
    Click(Qt::LeftButton, 34, kRow0);
    EXPECT_EQ(HitOffsets(Line(0)), std::vector<int32_t>{24});
}

TEST_F(PatternEditorTest, NewTakesTheSmallestFreeNumber)
{
    struct Case
    {
        std::vector<std::string> names;
        std::string expected;
    };
    // A name takes up a number only if it is exactly that number's text: "2 " with a space and
    // "02" both leave 2 free, and "x" is ignored. Gaps are filled first, so 1, 2, 4 gives 3.
    const Case cases[] = {{{"1"}, "2"},
                          {{"1", "2", "4"}, "3"},
                          {{"2", "x"}, "1"},
                          {{"1", "2 ", "02"}, "2"},
                          {{"1", "2", "3"}, "4"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        auto& patterns = Song().GetPatterns();
        // Drops the patterns of the case before and keeps the first, which is then renamed.
        // OnSongChanged follows so that the editor does not keep a selection that no longer
        // exists, and clearing the flag makes sure that it is the command that sets it.
        patterns.resize(1);
        patterns[0]->SetName(c.names[0]);
        for (size_t i = 1; i < c.names.size(); ++i)
            Song().AddPattern()->SetName(c.names[i]);
        Editor().OnSongChanged();
        m_document.SetModifiedFlag(false);
        Editor().OnCommand(CPatternHandler::kNew);
        ASSERT_EQ(Song().GetPatternCount(), static_cast<int32_t>(c.names.size()) + 1);
        EXPECT_EQ(Song().GetPatterns().back()->GetName(), c.expected);
        EXPECT_EQ(Editor().GetSelectedPattern(), Song().GetPatternCount() - 1);
        EXPECT_TRUE(m_document.IsModified());
    }
}

TEST_F(PatternEditorTest, DuplicateNumbersTheCopy)
{
    struct Case
    {
        std::string name;
        std::vector<std::string> others;
        std::string expected;
    };
    // The number at the start of the name is raised until the whole name is free, so 7 becomes 10
    // when 8 and 9 are taken. A name without a number gets 2 put in front, and an empty one
    // becomes "2". Leading zeros are lost: "007x" gives "8x".
    const Case cases[] = {{"7 groove", {}, "8 groove"},
                          {"7 groove", {"8 groove", "9 groove"}, "10 groove"},
                          {"Intro", {}, "2Intro"},
                          {"Intro", {"2Intro"}, "3Intro"},
                          {"12", {}, "13"},
                          {"007x", {}, "8x"},
                          {"", {}, "2"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& patterns = Song().GetPatterns();
        patterns.resize(1);
        patterns[0]->SetName(c.name);
        for (const std::string& other : c.others)
            Song().AddPattern()->SetName(other);
        Editor().OnSongChanged();
        Editor().OnCommand(CPatternHandler::kDuplicate);
        EXPECT_EQ(Song().GetPatterns().back()->GetName(), c.expected);
        EXPECT_EQ(Editor().GetSelectedPattern(), Song().GetPatternCount() - 1);
    }
}

TEST_F(PatternEditorTest, DuplicateCopiesBeatsAndHitsIndependently)
{
    Click(Qt::RightButton, 34, kRow0);
    // A fifth beat sets the pattern apart from a new one, so the copy's beat count shows that the
    // length was copied and not taken from a default.
    Editor().OnCommand(CPatternHandler::kAddBeat);
    CPattern* original = Song().GetPattern(0);
    Editor().OnCommand(CPatternHandler::kDuplicate);
    ASSERT_EQ(Editor().GetSelectedPattern(), 1);
    CPattern& copy = Selected();
    EXPECT_NE(&copy, original);
    EXPECT_EQ(copy.GetBeatsPerBar(), 5);
    EXPECT_EQ(HitOffsets(Line(0)), std::vector<int32_t>{24});
    EXPECT_EQ(HScroll().Behaviour().Maximum(), 480 - 300 + 7);
    // Clearing the copy's hit leaves the original's.
    Click(Qt::LeftButton, 34, kRow0);
    EXPECT_TRUE(HitOffsets(Line(0)).empty());
    // The path leads through beat 0 and its second quarter to the first undivided beat, offset 24.
    // It reads the original directly because Line now refers to the selected copy.
    EXPECT_EQ(original->GetLine(0)->GetRoot()->GetChild(0)->GetChild(1)->GetChild(0)->GetHit(), 1);
}

TEST_F(PatternEditorTest, RenameCommitsOnceAndToleratesTheRepeat)
{
    auto* edit = static_cast<CCustomEdit*>(m_view->GetControl(CPatternHandler::kNameEdit));
    Editor().OnCommand(CPatternHandler::kRename);
    EXPECT_FALSE(edit->isHidden());
    EXPECT_EQ(edit->text().toStdString(), "1");
    // The whole name is selected on opening, so typing replaces it.
    EXPECT_EQ(edit->selectedText().toStdString(), "1");
    edit->setText(QStringLiteral("Verse"));
    Editor().OnCommand(CPatternHandler::kNameEdit);
    // The commit command may arrive a second time when the edit is already hidden. The repeat must
    // change neither the name nor the edit's state.
    Editor().OnCommand(CPatternHandler::kNameEdit);
    EXPECT_TRUE(edit->isHidden());
    EXPECT_EQ(Selected().GetName(), "Verse");
    const auto& selector = *static_cast<CGraphicTextOption*>(m_view->GetControl(CPatternHandler::kSelector));
    EXPECT_EQ(selector.ValueText(0), "Verse");
    EXPECT_TRUE(m_document.IsModified());
    // Hiding the section keeps the edit hidden when it is shown again.
    m_view->ShowSoundsScreen();
    m_view->ShowSongScreen();
    EXPECT_TRUE(edit->isHidden());
}

TEST_F(PatternEditorTest, DeleteAsksAndSelectsTheNewLast)
{
    Song().AddPattern()->SetName("2");
    Song().AddPattern()->SetName("3");
    Editor().OnValueChanged(CPatternHandler::kSelector, 2);
    ASSERT_EQ(Editor().GetSelectedPattern(), 2);

    // Answering no must still have asked once, and must leave all three patterns in place.
    m_answer = false;
    Editor().OnCommand(CPatternHandler::kDelete);
    ASSERT_EQ(m_questions.size(), 1u);
    EXPECT_EQ(m_questions[0],
              "Confirm pattern delete|Are you sure you want to delete this pattern? Once it's "
              "deleted, it is gone for good.");
    EXPECT_EQ(PatternNames(), (std::vector<std::string>{"1", "2", "3"}));

    m_answer = true;
    Editor().OnCommand(CPatternHandler::kDelete);
    EXPECT_EQ(PatternNames(), (std::vector<std::string>{"1", "2"}));
    // The selection was index 2, which no longer exists, so it moves to the new last pattern. The
    // selector's highest value is the pattern count less one and has to shrink with it.
    EXPECT_EQ(Editor().GetSelectedPattern(), 1);
    const auto& selector = *static_cast<CGraphicTextOption*>(m_view->GetControl(CPatternHandler::kSelector));
    EXPECT_EQ(selector.GetValue(), 1);
    EXPECT_EQ(selector.MaxValue(), 1);
    EXPECT_TRUE(m_document.IsModified());

    // A middle pattern gives its place to the next one.
    Song().AddPattern()->SetName("3");
    Editor().OnValueChanged(CPatternHandler::kSelector, 0);
    Editor().OnCommand(CPatternHandler::kDelete);
    EXPECT_EQ(PatternNames(), (std::vector<std::string>{"2", "3"}));
    // The index stays 0 while the pattern behind it changes from "1" to "2".
    EXPECT_EQ(Editor().GetSelectedPattern(), 0);
}

TEST_F(PatternEditorTest, DeletingThePatternThatEndsTheSongShortensTheArrangersTimeline)
{
    CPattern* tail = Song().AddPattern();
    tail->SetName("2");
    // Bars 1 to 39 play the second pattern and bar 0 keeps the first. Once the second is deleted
    // the song is a single bar long.
    for (int32_t bar = 1; bar < 40; ++bar)
        Song().GetTrack(0)->SetPattern(bar, tail);
    auto& arranger = static_cast<CSongHandler&>(m_view->GetSection(CBrixPulseView::kSongArranger));
    arranger.UpdateScrollRanges();
    auto& timeline = *static_cast<CGraphicHScroll*>(m_view->GetControl(CSongHandler::kHScroll));
    // Far beyond any range here, so the timeline stops at its own maximum. The next check makes
    // sure it has really scrolled, or the final one would pass without proving anything.
    timeline.SetPos(1 << 20);
    ASSERT_GT(timeline.GetPos(), 0);

    Editor().OnValueChanged(CPatternHandler::kSelector, 1);
    m_answer = true;
    Editor().OnCommand(CPatternHandler::kDelete);
    ASSERT_EQ(Song().GetLengthInBars(), 1);
    // The test does not refresh the arranger after the delete: the command itself has to bring the
    // timeline's position back into the shorter range.
    EXPECT_EQ(timeline.GetPos(), 0);
}

TEST_F(PatternEditorTest, DeleteRefusesTheOnlyPattern)
{
    Editor().OnCommand(CPatternHandler::kDelete);
    // The refusal comes before the confirmation, so nobody is asked about a delete that cannot
    // happen.
    EXPECT_TRUE(m_questions.empty());
    EXPECT_EQ(Song().GetPatternCount(), 1);
    EXPECT_EQ(Editor().GetSelectedPattern(), 0);
    EXPECT_FALSE(m_document.IsModified());
}

TEST_F(PatternEditorTest, AddAndRemoveBeatsStayWithinOneToTwelve)
{
    struct Case
    {
        int32_t beats;
        int32_t command;
        int32_t expected;
        bool modified;
    };
    // At the limits of 12 and 1 the command does nothing and must not mark the document as
    // modified. One step inside them it still works.
    const Case cases[] = {{12, CPatternHandler::kAddBeat, 12, false},
                          {1, CPatternHandler::kRemoveBeat, 1, false},
                          {11, CPatternHandler::kAddBeat, 12, true},
                          {2, CPatternHandler::kRemoveBeat, 1, true},
                          {4, CPatternHandler::kAddBeat, 5, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.beats) + " " + std::to_string(c.command));
        Selected().SetBeatsPerBar(c.beats);
        // SetBeatsPerBar changes the pattern behind the editor's back, so the ranges are refreshed
        // by hand before the command.
        Editor().UpdateScrollRanges();
        m_document.SetModifiedFlag(false);
        Editor().OnCommand(c.command);
        EXPECT_EQ(Selected().GetBeatsPerBar(), c.expected);
        EXPECT_EQ(m_document.IsModified(), c.modified);
        // A short bar fits the view and the range stops at 0: one beat gives 96 - 300 + 7, below
        // zero. Five beats give 187 and twelve 859.
        EXPECT_EQ(HScroll().Behaviour().Maximum(), std::max(0, 96 * c.expected - 300 + 7));
    }
}

TEST_F(PatternEditorTest, RemovingABeatDropsItsHits)
{
    Click(Qt::LeftButton, 298, kRow0);
    Click(Qt::LeftButton, 10, kRow0);
    // Hovers the last beat on purpose. That beat is about to be removed, and the editor must drop
    // its pointer to it, as the check for null below confirms.
    Move(298, kRow0);
    Editor().OnCommand(CPatternHandler::kRemoveBeat);
    EXPECT_EQ(HitOffsets(Line(0)), std::vector<int32_t>{0});
    EXPECT_EQ(Editor().GetHoveredBeat(), nullptr);
    // The bar now ends at 10 + 288, so the old last beat's place is no longer clickable.
    Click(Qt::LeftButton, 300, kRow0);
    EXPECT_EQ(HitOffsets(Line(0)), std::vector<int32_t>{0});
}

TEST_F(PatternEditorTest, WiderWindowWidensTheScrollbars)
{
    // Twelve beats, 1152 pixels, are longer than the widened grid, so the range stays above zero
    // and offset 432 lies inside the bar.
    Selected().SetBeatsPerBar(12);
    m_view->Layout(900, 600);
    EXPECT_EQ(HScroll().Behaviour().Length(), 420);
    EXPECT_EQ(HScroll().Behaviour().Maximum(), 1152 - 420 + 7);
    EXPECT_EQ(HScroll().Behaviour().Page(), 420);
    EXPECT_EQ(VScroll().Behaviour().Length(), 332);
    // The 62 extra pixels hold three whole rows of 17, added to the usual 16. The bar's own length
    // grows by all 62, from 270 to 332.
    EXPECT_EQ(VScroll().Behaviour().Page(), 62 / 17 + 16);
    // The grid's clickable area grows with the section.
    Click(Qt::LeftButton, 440, kRow0);
    // x = 440 is 430 pixels in, and the nearest multiple of 24 is 432.
    EXPECT_EQ(HitOffsets(Line(0)), std::vector<int32_t>{432});
}

TEST_F(PatternEditorTest, SelectorAndNewSongChooseThePattern)
{
    Song().AddPattern()->SetName("B");
    Editor().FillPatternSelector();
    // Scrolled away from the start so that the reset to 0 on choosing another pattern can be seen.
    HScroll().SetPos(50);
    Editor().OnValueChanged(CPatternHandler::kSelector, 1);
    EXPECT_EQ(Editor().GetSelectedPattern(), 1);
    EXPECT_EQ(HScroll().GetPos(), 0);
    Editor().OnCommand(CPatternHandler::kTriplets);
    // A change of song in the middle of triplet mode has to end the mode and let go of the mouse,
    // besides going back to the first pattern.
    Editor().OnSongChanged();
    EXPECT_EQ(Editor().GetSelectedPattern(), 0);
    EXPECT_FALSE(Editor().IsTripletMode());
    EXPECT_FALSE(Editor().HasCapture());
}

TEST_F(PatternEditorTest, RowsFollowTheDrumListOrderAndScroll)
{
    while (Song().GetSoundCount() < 20)
        Song().AddSound();
    Song().SwapDisplayPositions(0, 1);
    Editor().UpdateScrollRanges();
    ASSERT_EQ(VScroll().Behaviour().Maximum(), 4);
    // Row 0 shows the drum at display position 0, which is now drum 1.
    Click(Qt::LeftButton, 10, kRow0);
    EXPECT_EQ(HitOffsets(Line(1)), std::vector<int32_t>{0});
    EXPECT_TRUE(HitOffsets(Line(0)).empty());
    // Scrolled by three rows, row 1 shows display position 4.
    VScroll().SetPos(3);
    Editor().OnVScroll(CPatternHandler::kVScroll, 3);
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 3);
    // The drum list has no scroll call of its own here; it follows the editor, so names and grid
    // rows stay side by side.
    EXPECT_EQ(Drums().GetFirstRow(), 3);
    Click(Qt::LeftButton, 34, kRow0 + 17);
    EXPECT_EQ(HitOffsets(Line(4)), std::vector<int32_t>{24});
    // The mark is painted in the row that shows the drum.
    const CGraphicImage marked = Painted();
    BeatAt(Line(4), 24)->SetHit(0);
    const CGraphicImage cleared = Painted();
    bool changed = false;
    // The same mark box as in BoxChanged, moved down by one row of 17 pixels. Row 0 must look
    // alike in both pictures, which the last check covers.
    for (int32_t dx = -5; dx <= 5; ++dx)
        for (int32_t y = 33 + 17; y < 44 + 17; ++y)
            changed |= marked.GetPixel(34 + dx, y) != cleared.GetPixel(34 + dx, y);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(BoxChanged(marked, cleared, 34));
}

TEST_F(PatternEditorTest, TallerSectionDrawsMoreRowsAndMovesTheHints)
{
    // More drums than the 20 rows that fit, so the rows drawn are limited by the section's height
    // and not by the song.
    while (Song().GetSoundCount() < 30)
        Song().AddSound();
    m_view->Layout(780, 538 + 68);
    Editor().SelectPattern(-1);
    CGraphicImage plain(456, 341 + 68);
    Editor().Paint(plain);
    Editor().SelectPattern(0);
    CGraphicImage grid(456, 341 + 68);
    Editor().Paint(grid);
    // (68 + 16) / 17 + 16 = 20 rows, the last one cut by the grid's bottom edge at 31 + 270 + 68.
    EXPECT_EQ(grid.GetPixel(10, 31 + 17 * 19 + 5), 0u);
    EXPECT_EQ(grid.GetPixel(10, 369), plain.GetPixel(10, 369));

    // The triplet hints replace the editing hints in the strip at (4, 323 + 68).
    Editor().OnCommand(CPatternHandler::kTriplets);
    EXPECT_EQ(Editor().GetHintStrip(), CPatternHandler::HintStrip::Triplet);
    CGraphicImage triplet(456, 341 + 68);
    Editor().Paint(triplet);
    bool inStrip = false;
    bool outside = false;
    for (int32_t y = 300; y < 341 + 68; ++y)
        for (int32_t x = 0; x < 456; ++x)
        {
            // Each differing pixel is counted either for the strip, 370 x 18 pixels at its lowered
            // place, or for the rest. The hints must have changed, and nothing around them may
            // have.
            const bool differs = triplet.GetPixel(x, y) != grid.GetPixel(x, y);
            const bool strip = x >= 4 && x < 374 && y >= 323 + 68 && y < 341 + 68;
            (strip ? inStrip : outside) |= differs;
        }
    EXPECT_TRUE(inStrip);
    EXPECT_FALSE(outside);
}

TEST_F(PatternEditorTest, TheDrumListShowsTheDrumAHitAdded)
{
    // With one drum the second row has no mute button to show. The hit below adds a drum, and the
    // list must bring up its button without being told by the test.
    ASSERT_TRUE(m_view->GetControl(CDrumsHandler::kMuteBase + 1)->isHidden());
    Click(Qt::LeftButton, 10, kRow0);
    ASSERT_EQ(Song().GetSoundCount(), 2);
    EXPECT_FALSE(m_view->GetControl(CDrumsHandler::kMuteBase + 1)->isHidden());
    // A new song puts both lists back at the top.
    while (Song().GetSoundCount() < 20)
        Song().AddSound();
    Editor().UpdateScrollRanges();
    // Scrolls both lists away from the top, so that their return to row 0 is the work of
    // OnInitialUpdate.
    VScroll().SetPos(2);
    Editor().OnVScroll(CPatternHandler::kVScroll, 2);
    m_view->OnInitialUpdate();
    EXPECT_EQ(Editor().GetFirstVisibleRow(), 0);
    EXPECT_EQ(Drums().GetFirstRow(), 0);
}

TEST_F(PatternEditorTest, TwoNeighbouringTripletGroupsAreUndoneOneAtATime)
{
    CBeat* beat0 = Line(0).GetRoot()->GetChild(0);
    Editor().OnCommand(CPatternHandler::kTriplets);
    // Turns the first two quarters into triplets at 0, 16 and 32. The other two keep their places
    // and make the second group, which gives six children in a row that all carry the flag.
    Click(Qt::LeftButton, 10, kRow0);
    // Quarters 2 and 3 now start at 48 and 72.
    Editor().OnCommand(CPatternHandler::kTriplets);
    Click(Qt::LeftButton, 58, kRow0);
    ASSERT_EQ(beat0->GetChildCount(), 6);

    // Six triplets of 16 pixels: the fourth belongs to the second group.
    Editor().OnCommand(CPatternHandler::kTriplets);
    // The flags alone do not show where one group ends, so the run has to be counted off in threes
    // from its start. Offset 48 is the fourth triplet and therefore opens the second group.
    Move(58, kRow0);
    const std::array<CBeat*, 3> second{BeatAt(Line(0), 48), BeatAt(Line(0), 64), BeatAt(Line(0), 80)};
    EXPECT_EQ(Editor().GetHighlightedBeats(), second);
    Click(Qt::LeftButton, 58, kRow0);
    ASSERT_EQ(beat0->GetChildCount(), 5);
    // The first group keeps its flags while the second is two plain quarters again.
    const std::vector<int32_t> triplets = {1, 1, 1, 0, 0};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(beat0->GetChild(i)->GetTriplet(), triplets[static_cast<size_t>(i)]) << i;
}

TEST_F(PatternEditorTest, ARunOfTripletsThatIsNotAWholeGroupIsLeftAlone)
{
    // Two flagged quarters without their third, as a damaged file could hold them.
    CBeat* beat0 = Line(0).GetRoot()->GetChild(0);
    // The flags are set directly on the beats, because the triplet command makes whole groups of
    // three and could not leave such a run.
    beat0->GetChild(1)->SetTriplet(1);
    beat0->GetChild(2)->SetTriplet(1);
    Editor().OnCommand(CPatternHandler::kTriplets);
    Move(58, kRow0);
    EXPECT_EQ(Editor().GetCursorResource(), CPatternHandler::kNotAllowedCursor);
    Click(Qt::LeftButton, 58, kRow0);
    EXPECT_TRUE(Editor().IsTripletMode());
    // The count is asserted before child 3 is read. Four children and an unflagged last one show
    // that the broken run was neither undone nor completed.
    ASSERT_EQ(beat0->GetChildCount(), 4);
    EXPECT_EQ(beat0->GetChild(3)->GetTriplet(), 0);
}

TEST_F(PatternEditorTest, EnterInTheNameEditorRenamesThroughThePostedCommand)
{
    Song().AddPattern()->SetName("2");
    Editor().OnValueChanged(CPatternHandler::kSelector, 1);
    auto* edit = static_cast<CCustomEdit*>(m_view->GetControl(CPatternHandler::kNameEdit));
    Editor().OnCommand(CPatternHandler::kRename);
    edit->setText(QStringLiteral("Chorus"));
    // The edit reacts to the release of Return. sendEvent delivers it at once, but the rename
    // command is posted, so it does not run until processEvents; without that call the edit would
    // still be open.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &release);
    QCoreApplication::processEvents();
    EXPECT_TRUE(edit->isHidden());
    // The selected second pattern is renamed and the first keeps its name.
    EXPECT_EQ(PatternNames(), (std::vector<std::string>{"1", "Chorus"}));
    EXPECT_TRUE(m_document.IsModified());
}
