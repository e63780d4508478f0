/*
 * Paints scroll bars, value controls and buttons into an in-memory canvas through DrawInto and
 * compares the pixels with expected ones. Small skins are built byte by byte, registered as
 * resources and named when a bar or option is constructed. Each skin part has its own colour, so a
 * painted line can be read back as letters, such as maaa for the back arrow. The fixture keeps the
 * skins registered during a test and supplies a plain grey background. The last two tests use no
 * fixture and check a cursor and the default skin from the program's own resources.
 */
#include "ResourceFixtures.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicTextOption.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/CResourceException.h"
#include "toolkit/ResourceCursor.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

using fixtures::Bytes;

namespace
{
// A small skin whose parts each have their own colour: bars 3 thick, arrows 4 long, tiles 2 long.
// The back arrow and the thumb's leading tile mark their first pixel line, so that the turned and
// mirrored copies show where they ended up.
const std::map<char, GraphicColour> kPartColours = {
    {'a', MakeColour(250, 0, 0)},  {'m', MakeColour(250, 250, 0)}, {'l', MakeColour(0, 250, 250)},
    {'L', MakeColour(0, 0, 250)},  {'M', MakeColour(250, 0, 250)}, {'R', MakeColour(0, 250, 0)},
    {'o', MakeColour(120, 60, 0)}, {'p', MakeColour(0, 60, 120)},  {'.', MakeColour(128, 128, 128)},
};

// Raw alpha pixels R, G, B, transparency (0 opaque), rows top first; `firstRow` colours row 0.
Bytes RawImage(int32_t width, int32_t height, char part, char firstRow)
{
    // Each row has a single colour, so only the place of row 0 tells which way a copy faces: a 3
    // by 4 arrow of part a with first row m reads maaa downwards and aaam once mirrored. A part
    // whose two letters are equal shows no direction.
    Bytes bytes;
    for (int32_t y = 0; y < height; ++y)
    {
        const GraphicColour c = kPartColours.at(y == 0 ? firstRow : part);
        for (int32_t x = 0; x < width; ++x)
        {
            bytes.insert(bytes.end(), {ColourRed(c), ColourGreen(c), ColourBlue(c), 0});
        }
    }
    return bytes;
}

// Builds a skin descriptor of 216 bytes: three 32-bit measures at offsets 4, 8 and 12, then ten
// image names in slots of 20 bytes from offset 16, since 16 + 10 * 20 = 216. Bytes not written
// stay 0, which pads a short name and leaves the slot of an empty one all zero.
Bytes Descriptor(int32_t thickness, int32_t arrow, int32_t tile, const std::string (&names)[10])
{
    Bytes bytes(216, 0);
    fixtures::PatchU32(bytes, 4, static_cast<uint32_t>(thickness));
    fixtures::PatchU32(bytes, 8, static_cast<uint32_t>(arrow));
    fixtures::PatchU32(bytes, 12, static_cast<uint32_t>(tile));
    for (std::size_t i = 0; i < 10; ++i)
    {
        // Slot 9 starts at 196 and ends with the buffer. A name has to fit its 20 bytes, because
        // the copy takes its whole length.
        std::copy(names[i].begin(), names[i].end(), bytes.begin() + 16 + 20 * i);
    }
    return bytes;
}

// Slots 0, 1 and 2 name the back arrow in its normal, pressed and hovered looks, slot 6 the
// thumb's leading tile, slot 8 its middle and slot 9 the track. The forward arrow and the thumb's
// trailing end get no image here; the expected strings show them as mirrored copies. The caller
// holds the returned registration for as long as the skins are needed.
std::unique_ptr<CResourceStore::Registration> RegisterTestSkins(fixtures::FixtureTable& table)
{
    table.Add(
        "TestSkin", "RCDATA",
        Descriptor(3, 4, 2,
                   {"TArrow", "TArrowPressed", "TArrowOver", "", "", "", "TLead", "", "TMid", "TTrack"}));
    table.Add("TArrow", "Raw", RawImage(3, 4, 'a', 'm'));
    table.Add("TArrowPressed", "Raw", RawImage(3, 4, 'p', 'p'));
    table.Add("TArrowOver", "Raw", RawImage(3, 4, 'o', 'o'));
    table.Add("TLead", "Raw", RawImage(3, 2, 'L', 'l'));
    table.Add("TMid", "Raw", RawImage(3, 2, 'M', 'M'));
    table.Add("TTrack", "Raw", RawImage(3, 2, 'R', 'R'));
    // A skin whose images are all missing: only the background shows.
    table.Add("BareSkin", "RCDATA",
              Descriptor(15, 16, 7, {"NoSuchImage", "", "", "", "", "", "", "", "", ""}));
    // 100 bytes stop short of the 216 that Descriptor builds; the entry after it has the full size
    // but a tile length of 0.
    table.Add("ShortSkin", "RCDATA", Bytes(100, 0));
    table.Add("ZeroTileSkin", "RCDATA", Descriptor(15, 16, 0, {"", "", "", "", "", "", "", "", "", ""}));
    return table.Register();
}

// The part each pixel along a line shows, one letter per pixel; '?' for a colour of no part.
std::string PartsAlong(const CGraphicImage& image, bool vertical, int32_t across)
{
    std::string parts;
    const int32_t length = vertical ? image.Height() : image.Width();
    for (int32_t p = 0; p < length; ++p)
    {
        const GraphicColour c = vertical ? image.GetPixel(across, p) : image.GetPixel(p, across);
        char found = '?';
        for (const auto& [part, colour] : kPartColours)
        {
            // An opaque pixel still keeps 1/256 of the canvas under it.
            if (std::abs(ColourRed(c) - ColourRed(colour)) <= 1 &&
                std::abs(ColourGreen(c) - ColourGreen(colour)) <= 1 &&
                std::abs(ColourBlue(c) - ColourBlue(colour)) <= 1)
            {
                // The part colours differ by far more than the tolerance in at least one channel,
                // so no pixel can match two letters and the loop need not stop at the first match.
                found = part;
            }
        }
        parts.push_back(found);
    }
    return parts;
}

class ControlPainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_registration = RegisterTestSkins(m_table);
        m_parent = std::make_unique<QWidget>();
        m_grey.FillRect(0, 0, 500, 100, kPartColours.at('.'));
    }

    // Members are destroyed in reverse order, so the parent widget goes before the registration,
    // and the registration before the table it came from.
    fixtures::FixtureTable m_table;
    std::unique_ptr<CResourceStore::Registration> m_registration;
    std::unique_ptr<QWidget> m_parent;
    CGraphicImage m_grey{500, 100};
};
} // namespace

// The thumb can travel 22 - 11 = 11 pixels over 10 positions. Position 5 is half of that, 5.5, and
// the expected line has 5 track pixels before the thumb and 6 after it. The thumb is 2 leading, 7
// middle and 2 trailing pixels, so the last of the 2-long middle tiles has to be cut to one pixel.
TEST_F(ControlPainting, TrackAndThumbTilesLieWhereThePositionPutsThem)
{
    // 30 long: arrows 4, track 22; range 0 to 10 with page 10 gives a thumb of 11.
    struct Case
    {
        int32_t position;
        const char* parts;
    };
    const Case cases[] = {
        {0, "maaa"
            "lLMMMMMMMLl"
            "RRRRRRRRRRR"
            "aaam"},
        {5, "maaa"
            "RRRRR"
            "lLMMMMMMMLl"
            "RRRRRR"
            "aaam"},
        {10, "maaa"
             "RRRRRRRRRRR"
             "lLMMMMMMMLl"
             "aaam"},
    };
    // Both directions share the expected strings: the canvas is read top to bottom for the
    // vertical bar and left to right for the horizontal one, whose images are the same resources
    // turned.
    for (bool vertical : {true, false})
    {
        std::unique_ptr<CGraphicScrollbar> bar;
        if (vertical)
        {
            bar = std::make_unique<CGraphicVScroll>(m_parent.get(), 1, 0, 0, 30, m_grey, QPoint(0, 0),
                                                    "TestSkin");
        }
        else
        {
            bar = std::make_unique<CGraphicHScroll>(m_parent.get(), 1, 0, 0, 30, m_grey, QPoint(0, 0),
                                                    "TestSkin");
        }
        bar->SetRange(0, 10, 10);
        for (const Case& c : cases)
        {
            bar->SetPos(c.position);
            CGraphicImage canvas(bar->width(), bar->height());
            bar->DrawInto(canvas, 0, 0);
            EXPECT_EQ(PartsAlong(canvas, vertical, 1), c.parts)
                << (vertical ? "vertical " : "horizontal ") << c.position;
        }
    }
}

// Position 20 in a range that ends at 10 gives 20 * 11 / 10 = 22, the whole track length. All 22
// track pixels therefore show, and only four thumb pixels fit before the canvas ends at 30.
TEST_F(ControlPainting, ThumbBeyondTheRangeIsDrawnPastTheTrackEnd)
{
    CGraphicVScroll bar(m_parent.get(), 1, 0, 0, 30, m_grey, QPoint(0, 0), "TestSkin");
    bar.SetRange(0, 10, 10);
    bar.SetPos(20);
    CGraphicImage canvas(bar.width(), bar.height());
    bar.DrawInto(canvas, 0, 0);
    // The thumb starts 22 into the track, over the forward arrow and off the bar.
    EXPECT_EQ(PartsAlong(canvas, true, 1), "maaa"
                                           "RRRRRRRRRRRRRRRRRRRRRR"
                                           "lLMM");
    // Far outside the range the painting still ends.
    bar.SetPos(2000000000);
    // 2000000000 * 11 does not fit 32 bits. Only the back arrow is compared, which leaves open
    // where the thumb ends up.
    bar.DrawInto(canvas, 0, 0);
    EXPECT_EQ(PartsAlong(canvas, true, 1).substr(0, 4), "maaa");
}

// x = 27 lies on the forward arrow, which covers 26 to 29 of the bar. The hovered and pressed
// images have one colour throughout, so they read oooo and pppp even when mirrored. The back arrow
// must stay normal meanwhile, as each arrow has its own look.
TEST_F(ControlPainting, HoveredAndPressedArrowsShowTheirLooks)
{
    CGraphicHScroll bar(m_parent.get(), 1, 0, 0, 30, m_grey, QPoint(0, 0), "TestSkin");
    bar.SetRange(0, 10, 10);
    m_parent->show();
    CGraphicImage canvas(bar.width(), bar.height());

    QMouseEvent over(QEvent::MouseMove, QPointF(27, 1), QPointF(27, 1), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &over);
    bar.DrawInto(canvas, 0, 0);
    EXPECT_EQ(PartsAlong(canvas, false, 1).substr(26), "oooo");
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(27, 1), QPointF(27, 1), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    bar.DrawInto(canvas, 0, 0);
    EXPECT_EQ(PartsAlong(canvas, false, 1).substr(26), "pppp");
    EXPECT_EQ(PartsAlong(canvas, false, 1).substr(0, 4), "maaa");
    // No release is sent in this test, so the press is cancelled before the window is hidden.
    bar.CancelMode();
    m_parent->hide();
}

// Growing from 300 to 400 fills the 100 extra pixels with column 200 and shifts the old columns
// 200 to 299 behind them. Shrinking to 250 drops columns 150 to 199, the 50 in front of the lead,
// so x = 249 still shows column 299. BareSkin paints no parts, which leaves the background alone
// on the canvas.
TEST_F(ControlPainting, SetLengthRepeatsTheLineAtTheLeadAndKeepsTheEnd)
{
    CGraphicImage sheet(500, 20);
    for (int32_t x = 0; x < 500; ++x)
    {
        // Each column stores its own number, low byte in red and high byte in green: column 300
        // becomes 44 and 1, read back as 44 + 256 * 1.
        sheet.FillRect(x, 0, 1, 20, MakeColour(static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8), 7));
    }
    const auto columnSource = [](const CGraphicImage& image, int32_t x)
    {
        const GraphicColour c = image.GetPixel(x, 5);
        return ColourRed(c) + 256 * ColourGreen(c);
    };
    CGraphicHScroll bar(m_parent.get(), 1, 10, 10, 300, sheet, QPoint(0, 0), "BareSkin");
    bar.SetRange(0, 100, 10);

    struct Case
    {
        int32_t length;
        int32_t (*source)(int32_t x);
    };
    const Case cases[] = {
        {400, [](int32_t x) { return x < 200   ? x
                                     : x < 300 ? 200
                                               : x - 100; }},
        {250, [](int32_t x) { return x < 150 ? x : x + 50; }},
        {300, [](int32_t x) { return x; }},
    };
    for (const Case& c : cases)
    {
        // The lengths run 400, 250, 300 on the same bar, and the last must show the first
        // background again. Each length therefore has to start from the original 300 columns and
        // not from the previous result.
        bar.SetLength(c.length, 200);
        ASSERT_EQ(bar.width(), c.length);
        EXPECT_EQ(bar.pos(), QPoint(10, 10));
        CGraphicImage canvas(c.length, bar.height());
        bar.DrawInto(canvas, 0, 0);
        for (int32_t x = 0; x < c.length; ++x)
        {
            ASSERT_EQ(columnSource(canvas, x), c.source(x)) << "length " << c.length << " column " << x;
        }
    }
    // Longer bars keep their arrow keys at the ends.
    EXPECT_EQ(bar.Behaviour().Length(), 300);
}

TEST_F(ControlPainting, ValueControlShowsItsTextOnlyWhenItsRangeIsNotEmpty)
{
    const QRect rect(0, 0, 120, 15);
    CGraphicTextOption option(m_parent.get(), 1, rect, m_grey, QPoint(0, 0), {.skinName = "BareSkin"});
    CGraphicImage canvas(rect.width(), rect.height());
    option.DrawInto(canvas, 0, 0);
    EXPECT_EQ(PartsAlong(canvas, false, 7), std::string(120, '.'));

    // One string is enough to make the range count as not empty.
    option.AddString("Kick");
    option.DrawInto(canvas, 0, 0);
    const std::string withText = PartsAlong(canvas, false, 7);
    EXPECT_NE(withText, std::string(120, '.'));
    // Centred: the ink lies around the middle, away from the arrows.
    EXPECT_EQ(withText.substr(0, 40), std::string(40, '.'));
    EXPECT_EQ(withText.substr(80), std::string(40, '.'));
}

// A new option holds 0 although its range is 1 to 16, and it is DrawInto that raises it to 1 and
// later brings 40 down to 16. Until the control has been painted, GetValue can give a value
// outside the range.
TEST_F(ControlPainting, PaintingMovesTheValueIntoRange)
{
    CGraphicNumberOption option(m_parent.get(), 1, QRect(0, 0, 80, 15), 1, 16, m_grey, QPoint(0, 0),
                                {.skinName = "BareSkin"});
    EXPECT_EQ(option.GetValue(), 0);
    CGraphicImage canvas(80, 15);
    option.DrawInto(canvas, 0, 0);
    EXPECT_EQ(option.GetValue(), 1);
    option.SetValue(40, false);
    option.DrawInto(canvas, 0, 0);
    EXPECT_EQ(option.GetValue(), 16);
}

// Each pixel's colour is its own coordinate, so the corners tell which rectangle was cut. The
// source point (30, 40) is independent of the button's place at (10, 5): the last pixel of a 20 by
// 8 button comes from (30 + 19, 40 + 7).
TEST_F(ControlPainting, ButtonCutsItsRectangleFromEachSheet)
{
    CGraphicImage sheet(100, 100);
    for (int32_t y = 0; y < 100; ++y)
    {
        for (int32_t x = 0; x < 100; ++x)
        {
            sheet.FillRect(x, y, 1, 1, MakeColour(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0));
        }
    }
    CGraphicButton button(m_parent.get(), 7, QRect(10, 5, 20, 8), sheet, QPoint(30, 40), sheet, QPoint(0, 0),
                          sheet, QPoint(0, 0));
    CGraphicImage canvas(20, 8);
    button.DrawInto(canvas, 0, 0);
    EXPECT_EQ(canvas.GetPixel(0, 0), MakeColour(30, 40, 0));
    EXPECT_EQ(canvas.GetPixel(19, 7), MakeColour(49, 47, 0));
}

// The three names stand for an unknown skin, a descriptor that is too short and a tile length of
// 0, which could never fill a track. A missing image is no such failure: BareSkin names one that
// does not exist, and its bars still construct.
TEST_F(ControlPainting, MissingOrDamagedSchemeDescriptorIsRefused)
{
    for (const char* skin : {"NoSuchSkin", "ShortSkin", "ZeroTileSkin"})
    {
        EXPECT_THROW(CGraphicVScroll(m_parent.get(), 1, 0, 0, 100, m_grey, QPoint(0, 0), skin),
                     CResourceException)
            << skin;
    }
}

TEST(ControlCursor, ProgramCursorKeepsItsHotSpotAndMissingOneFallsBack)
{
    const QCursor cursor = CursorFromResource("106");
    EXPECT_EQ(cursor.hotSpot(), QPoint(12, 1));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    // The second argument gives the shape to use when the resource is not found.
    EXPECT_EQ(CursorFromResource("999", Qt::CrossCursor).shape(), Qt::CrossCursor);
}

TEST(ControlSkin, ProgramSkinHasTheBarMeasures)
{
    CGraphicImage sheet(400, 40);
    QWidget parent;
    CGraphicHScroll bar(&parent, 1, 0, 0, 200, sheet, QPoint(0, 0));
    EXPECT_EQ(bar.height(), 15);
    EXPECT_EQ(bar.Skin().ArrowLength(), 16);
    EXPECT_EQ(bar.Skin().TileLength(), 7);
    // Turned for the horizontal bar: the arrows are 16 wide and 15 high.
    EXPECT_EQ(bar.Skin().BackNormal().Width(), 16);
    EXPECT_EQ(bar.Skin().ForwardOver().Height(), 15);
}
