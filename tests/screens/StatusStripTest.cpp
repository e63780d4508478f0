#include "ViewFixture.h"
#include "screens/CViewPlaybackObserver.h"

#include <QImage>
#include <QTest>
#include <thread>

namespace
{
constexpr int kHeight = 538;

// The window's bottom strip as drawn, left of the program's name at its right.
QImage StatusArea(CBrixPulseView& view)
{
    return view.grab().toImage().copy(0, kHeight - CBrixPulseView::kStripHeight, 540,
                                      CBrixPulseView::kStripHeight);
}

// Pixels the accent colour of the status line would make: red well above green and blue.
int AccentPixels(const QImage& area)
{
    int count = 0;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
        {
            const QRgb pixel = area.pixel(x, y);
            count += qRed(pixel) > 150 && qRed(pixel) > qGreen(pixel) + 60 && qRed(pixel) > qBlue(pixel) + 60;
        }
    return count;
}
} // namespace

using StatusStripTest = ViewFixture;

TEST_F(StatusStripTest, LateBlocksAndNoticesFromThePlaybackThreadStayInTheStripUntilTheNextPlay)
{
    CBrixPulseView& view = MakeView();
    view.resize(780, kHeight);
    view.show();
    int starts = 0;
    view.SetPlaybackHooks(
        [&view, &starts]()
        {
            // What the start itself says survives the clearing.
            ++starts;
            view.ShowNotice(QStringLiteral("driver fell back"));
            return false;
        },
        []() {});
    CViewPlaybackObserver observer(view);
    QCoreApplication::processEvents();
    const QImage quiet = StatusArea(view);
    EXPECT_EQ(AccentPixels(quiet), 0);

    // The playback thread only posts: nothing reaches the window before its event loop runs.
    std::thread playback(
        [&observer]()
        {
            observer.OnPlaybackNotice("The chosen device could not be opened; the default device plays.");
            observer.OnLateBlocks(1);
            observer.OnLateBlocks(3);
        });
    playback.join();
    EXPECT_TRUE(view.GetStatusText().isEmpty());
    ASSERT_TRUE(
        QTest::qWaitFor([&view]() { return view.GetStatusText().contains(QStringLiteral("3 times")); }));
    EXPECT_TRUE(view.GetStatusText().startsWith(QStringLiteral("The chosen device could not be opened")));
    EXPECT_TRUE(view.GetStatusText().endsWith(CBrixPulseView::LateBlocksText(3)));
    EXPECT_TRUE(CBrixPulseView::LateBlocksText(3).contains(QStringLiteral("Audio output")));
    QCoreApplication::processEvents();
    EXPECT_GT(AccentPixels(StatusArea(view)), 20);

    // The same notice twice is told once.
    view.ShowNotice(QStringLiteral("The chosen device could not be opened; the default device plays."));
    EXPECT_EQ(view.GetStatusText().count(QStringLiteral("could not be opened")), 1);

    EXPECT_FALSE(view.StartPlayback());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(view.GetStatusText(), QStringLiteral("driver fell back"));
    view.ShowNotice(QString());
    view.SetPlaybackHooks([]() { return false; }, []() {});
    view.StartPlayback();
    EXPECT_TRUE(view.GetStatusText().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusArea(view), quiet);
}
