#include "ViewFixture.h"
#include "song/CSong.h"
#include "toolkit/CGraphicButton.h"

#include <QTest>
#include <functional>

namespace
{
// The view in a window, clicked with real mouse events so that the buttons see the pointer the
// way they do on screen.
class ModeButtonTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        CBrixPulseView& view = MakeView();
        view.OnInitialUpdate();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QWindow* Window() { return m_view->windowHandle(); }
    void Click(QPoint at)
    {
        QTest::mouseMove(Window(), at);
        QTest::mousePress(Window(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(Window(), Qt::LeftButton, {}, at);
    }
    CGraphicButton& Button(int32_t id) { return *static_cast<CGraphicButton*>(m_view->GetControl(id)); }
    QPoint Centre(int32_t id) { return Button(id).geometry().center(); }
};
} // namespace

// A one-shot mode holds the mouse from the click on its button until the click that uses it.
// The button lights up under the pointer and never sees the pointer leave; once the mode has
// been used it must go dark, not stay lit as though the mode were still on.
TEST_F(ModeButtonTest, AToolButtonGoesDarkWhenItsModeHasBeenUsed)
{
    struct Case
    {
        const char* name;
        int32_t button;
        std::function<bool()> modeOn;
        // A click where the mode does its one thing: a triplet made on the grid's first row, an
        // area chosen or a copy pasted on the arranger's first track.
        QPoint use;
    };
    const auto arrangerMode = [this]()
    {
        const auto& arranger = static_cast<CSongHandler&>(m_view->GetSection(CBrixPulseView::kSongArranger));
        return arranger.GetMode() != CSongHandler::Mode::Editing;
    };
    const Case cases[] = {
        {"triplets", CPatternHandler::kTriplets,
         [this]() {
             return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor))
                 .IsTripletMode();
         },
         QPoint(324 + 34, 184 + 36)},
        {"select", CSongHandler::kSelect, arrangerMode, QPoint(128 + 24, 39 + 38)},
        {"paste", CSongHandler::kPaste, arrangerMode, QPoint(128 + 49 + 24, 39 + 38)},
    };
    // Paste has nothing to do until something was copied.
    CSong& song = m_document.GetSong();
    song.GetClipboard().CopyBlock(song, 0, 0, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Click(Centre(c.button));
        ASSERT_TRUE(c.modeOn());
        EXPECT_EQ(Button(c.button).CurrentLook(), CButtonBehaviour::Look::Over);

        Click(c.use);
        ASSERT_FALSE(c.modeOn());
        EXPECT_EQ(Button(c.button).CurrentLook(), CButtonBehaviour::Look::Normal);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    }
}
