#include "ViewFixture.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kDrumListY = 184;
constexpr int32_t kGridLeft = 324;

// Where the drum list's name cell of a row is, and a beat of the grid's first row, in view
// coordinates.
int32_t NameViewY(int32_t row)
{
    return kDrumListY + 31 + 17 * row + 7;
}
constexpr int32_t kTripletX = kGridLeft + 34;
constexpr int32_t kGridRow0ViewY = kDrumListY + 36;

class ScreenSwitchTest : public ViewFixture
{
protected:
    ScreenSwitchTest()
    {
        CBrixPulseView& view = MakeView();
        // Every press comes long after the last screen switch, so none is dropped as the second
        // half of a double-click.
        view.SetTickSource([this]() { return m_now += 10000; });
        view.Layout(780, 538);
        view.OnInitialUpdate();
        Song().AddSound();
        Song().AddSound();
        Drums().RefreshRows();
        // The sounds screen has shown the first drum, so F6 goes back to it.
        Sounds().SelectDrum(Song().GetSound(0));
        m_document.SetModifiedFlag(false);
    }

    CSong& Song() { return m_document.GetSong(); }
    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }
    CDrumsHandler& Drums()
    {
        return static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList));
    }
    CSongHandler& Arranger()
    {
        return static_cast<CSongHandler&>(m_view->GetSection(CBrixPulseView::kSongArranger));
    }
    CSoundsHandler& Sounds()
    {
        return static_cast<CSoundsHandler&>(m_view->GetSection(CBrixPulseView::kSoundBrowser));
    }

    std::vector<int32_t> DisplayOrder()
    {
        std::vector<int32_t> order;
        for (int32_t position = 0; position < Song().GetSoundCount(); ++position)
            order.push_back(Song().GetDrumAtDisplayPosition(position));
        return order;
    }

    // The first beat of the first pattern's first line: a triplet made there gives it five children.
    int32_t FirstBeatChildren()
    {
        CPattern* pattern = Song().GetPattern(0);
        pattern->EnsureLines();
        return pattern->GetLine(0)->GetRoot()->GetChild(0)->GetChildCount();
    }

    uint32_t m_now = 0;
};
} // namespace

// F6 in the middle of a gesture on the song screen: the hidden section gives up the mouse and the
// gesture, and what the mouse then does on the sounds screen edits nothing of the song screen.
TEST_F(ScreenSwitchTest, SwitchingScreensEndsTheGestureUnderWay)
{
    struct Case
    {
        const char* name;
        std::function<void()> begin;
        std::function<bool()> stillUnderWay;
    };
    const Case cases[] = {
        {"triplet mode", [this]() { Editor().OnCommand(CPatternHandler::kTriplets); },
         [this]() { return Editor().IsTripletMode(); }},
        {"dragging a drum's name",
         [this]()
         {
             m_view->RouteMouseMove(kNameX, NameViewY(0));
             m_view->RouteButtonDown(Qt::LeftButton, kNameX, NameViewY(0), false);
         },
         [this]() { return Drums().GetPressedDrum() >= 0; }},
        {"choosing an area to copy", [this]() { Arranger().OnCommand(CSongHandler::kSelect); },
         [this]() { return Arranger().GetMode() != CSongHandler::Mode::Editing; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_view->ShowSongScreen();
        const std::vector<int32_t> order = DisplayOrder();
        const int32_t children = FirstBeatChildren();
        c.begin();
        ASSERT_NE(m_view->GetCaptureSection(), nullptr);

        ASSERT_TRUE(m_view->PreTranslateKey(Qt::Key_F6, Qt::NoModifier, nullptr));
        ASSERT_FALSE(m_view->IsSongScreen());
        EXPECT_EQ(m_view->GetCaptureSection(), nullptr);
        EXPECT_FALSE(c.stillUnderWay());

        // Where the grid and the names were: a press that would make a triplet, a drag down the
        // names that would reorder the drums.
        m_view->RouteMouseMove(kTripletX, kGridRow0ViewY);
        m_view->RouteButtonDown(Qt::LeftButton, kTripletX, kGridRow0ViewY, false);
        m_view->RouteButtonUp(Qt::LeftButton, kTripletX, kGridRow0ViewY);
        m_view->RouteButtonDown(Qt::LeftButton, kNameX, NameViewY(0), false);
        for (int32_t row = 1; row < 3; ++row)
            m_view->RouteMouseMove(kNameX, NameViewY(row));
        m_view->RouteButtonUp(Qt::LeftButton, kNameX, NameViewY(2));

        EXPECT_EQ(FirstBeatChildren(), children);
        EXPECT_EQ(DisplayOrder(), order);
        EXPECT_FALSE(m_document.IsModified());
        EXPECT_EQ(m_view->GetCaptureSection(), nullptr);
    }
}

// The same going the other way: F5 while the sounds screen holds the mouse for a press.
TEST_F(ScreenSwitchTest, GoingBackToTheSongScreenLetsTheMouseGo)
{
    m_view->ShowSoundsScreen();
    Sounds().CaptureMouse();
    ASSERT_EQ(m_view->GetCaptureSection(), &Sounds());
    ASSERT_TRUE(m_view->PreTranslateKey(Qt::Key_F5, Qt::NoModifier, nullptr));
    ASSERT_TRUE(m_view->IsSongScreen());
    EXPECT_EQ(m_view->GetCaptureSection(), nullptr);

    // The grid is the pattern editor's again.
    m_view->RouteButtonDown(Qt::LeftButton, kTripletX, kGridRow0ViewY, false);
    m_view->RouteButtonUp(Qt::LeftButton, kTripletX, kGridRow0ViewY);
    EXPECT_TRUE(m_document.IsModified());
}
