#include "ViewFixture.h"
#include "screens/CTipAdapter.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicFont.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
constexpr int32_t kDrumListTop = 184;
constexpr int32_t kBrowserTop = 39;
constexpr const char* kLongName = "Groove for the second chorus";

class NameElisionTest : public ViewFixture
{
protected:
    NameElisionTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
    }

    CSong& Song() { return m_document.GetSong(); }
    CSectionHandler& Section(CBrixPulseView::SectionIndex index) { return m_view->GetSection(index); }
    std::string Tip() { return m_view->GetTips().Shown().toStdString(); }

    CGraphicImage Painted(CBrixPulseView::SectionIndex index)
    {
        CSectionHandler& section = Section(index);
        CGraphicImage canvas(section.GetWidth() + section.GetExtraWidth(),
                             section.GetHeight() + section.GetExtraHeight());
        section.Paint(canvas);
        return canvas;
    }
};
} // namespace

TEST_F(NameElisionTest, APatternNameStaysInsideItsCellAndHoverShowsItWhole)
{
    CPattern* pattern = Song().GetPattern(0);
    ASSERT_EQ(Song().GetTrack(0)->GetPattern(0), pattern);
    pattern->SetName("A");
    const CGraphicImage shortName = Painted(CBrixPulseView::kSongArranger);
    pattern->SetName(kLongName);
    const CGraphicImage longName = Painted(CBrixPulseView::kSongArranger);

    // Bar 1 of track 0 is empty: the name of bar 0 must leave it exactly as it was.
    EXPECT_TRUE(SameIn(shortName, longName, 128 + 49 + 1, 31, 48, 15));
    // The name is drawn, cut, in its own cell.
    EXPECT_FALSE(SameIn(shortName, longName, 128, 31, 49, 15));

    m_view->RouteMouseMove(128 + 24, kArrangerTop + 31 + 7);
    EXPECT_EQ(Tip(), kLongName);
    // A name that fits needs no tip; leaving the cell takes the tip away.
    m_view->RouteMouseMove(128 + 49 + 24, kArrangerTop + 31 + 7);
    EXPECT_EQ(Tip(), "");
    pattern->SetName("Fill");
    m_view->RouteMouseMove(128 + 24, kArrangerTop + 31 + 7);
    EXPECT_EQ(Tip(), "");
}

TEST_F(NameElisionTest, ADrumNameEndsBeforeItsCellDoesAndHoverShowsItWhole)
{
    CSound* drum = Song().GetSound(0);
    drum->SetSource("K.wav", "");
    auto& drums = static_cast<CDrumsHandler&>(Section(CBrixPulseView::kDrumList));
    drums.RefreshRows();
    const CGraphicImage shortName = Painted(CBrixPulseView::kDrumList);
    // Wide letters, so that a name merely sliced by the cell's edge would ink its last column.
    const std::string longName = "MMMMMMMMMMMMMMMMMMMM";
    drum->SetSource(longName + ".wav", "");
    const CGraphicImage cut = Painted(CBrixPulseView::kDrumList);

    // The cell shows the start of the name and an ellipsis, not the name sliced at the cell's edge.
    const CGraphicFont font("Verdana", 11);
    bool ellipsis = false;
    for (int32_t width = 93 / 2; width <= 93 && !ellipsis; ++width)
    {
        const std::string elided = font.Elide(longName, width);
        drum->SetSource(elided + ".wav", "");
        ellipsis = elided != longName && SameIn(Painted(CBrixPulseView::kDrumList), cut, 0, 31, 8 + 93, 15);
    }
    EXPECT_TRUE(ellipsis);
    drum->SetSource(longName + ".wav", "");

    m_view->RouteMouseMove(50, kDrumListTop + 31 + 7);
    EXPECT_EQ(Tip(), longName);
    // A soloed drum's name makes room for the solo mark and is still told whole.
    Song().SetSoloDrums({0});
    m_view->RouteMouseMove(51, kDrumListTop + 31 + 7);
    EXPECT_EQ(Tip(), longName);
    m_view->RouteMouseMove(50, kDrumListTop + 31 + 17 + 7);
    EXPECT_EQ(Tip(), "");
}

TEST_F(NameElisionTest, ThePatternSelectorCutsALongNameAndItsTipShowsItWhole)
{
    // The selector takes the names when the song comes to the screen.
    Song().GetPattern(0)->SetName(kLongName);
    m_view->OnInitialUpdate();
    EXPECT_EQ(m_view->GetControlTip(CPatternHandler::kSelector), kLongName);
    Song().GetPattern(0)->SetName("Intro");
    m_view->OnInitialUpdate();
    EXPECT_EQ(m_view->GetControlTip(CPatternHandler::kSelector), "");
}

TEST_F(NameElisionTest, ALongSampleNameIsCutInTheBrowserAndHoverShowsItWhole)
{
    const std::filesystem::path sounds = std::filesystem::path(m_folder.path().toStdString()) / "Sounds";
    std::filesystem::create_directories(sounds);
    std::ofstream(sounds / "Snare recorded in the big hall.wav") << "";
    std::ofstream(sounds / "Clap.wav") << "";
    m_view->ShowSoundsScreen();
    Section(CBrixPulseView::kSoundBrowser).OnCommand(CSoundsHandler::kRefresh);
    Painted(CBrixPulseView::kSoundBrowser);

    // Rows: (No sound), Clap, the snare.
    const auto rowY = [](int32_t row) { return kBrowserTop + 31 + 17 * row + 7; };
    m_view->RouteMouseMove(40, rowY(2));
    EXPECT_EQ(Tip(), "Snare recorded in the big hall");
    m_view->RouteMouseMove(40, rowY(1));
    EXPECT_EQ(Tip(), "");
}
