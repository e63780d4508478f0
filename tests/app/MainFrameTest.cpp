/*
 * Checks the main frame's caption, placement and size, and the application's start-up helpers. The
 * caption, placement, directory and recent-file tests call static functions with plain values and
 * need no window. The frame tests build a document over a temporary folder and in-memory settings,
 * show a real frame on it and let Qt process events before they measure.
 */
#include "app/CBrixPulseApp.h"
#include "app/CMainFrame.h"
#include "platform/CMemorySettingsStore.h"
#include "screens/CBrixPulseView.h"
#include "screens/CSectionHandler.h"
#include "sound/CSoundLibrary.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(CaptionTest, TheSongExtensionIsRemovedOnceWithCaseAndTheVersionAppended)
{
    struct Case
    {
        const char* text;
        const char* caption;
    };
    // The extension is cut out once and only in its exact case, so a doubled one leaves one behind
    // and a capitalised one stays. An empty text still gets the version with its leading space.
    const Case cases[] = {
        {"Untitled - brixPulse", "Untitled - brixPulse 2.33"},
        {"Groove.brixPulse2 - brixPulse", "Groove - brixPulse 2.33"},
        {"Groove.BRIXPULSE2 - brixPulse", "Groove.BRIXPULSE2 - brixPulse 2.33"},
        {"a.brixPulse2.brixPulse2 - brixPulse", "a.brixPulse2 - brixPulse 2.33"},
        {"", " 2.33"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMainFrame::MakeCaption(QString::fromUtf8(c.text)).toStdString(), c.caption) << c.text;
}

// The two steps are chained as for a real song: the path is first reduced to a document caption,
// then the extension is dropped and the version added.
TEST(CaptionTest, ASongIsNamedByItsFileName)
{
    EXPECT_EQ(CMainFrame::MakeCaption(CMainFrame::DocumentCaption(QString())),
              QStringLiteral("Untitled - brixPulse 2.33"));
    EXPECT_EQ(CMainFrame::MakeCaption(
                  CMainFrame::DocumentCaption(QStringLiteral("/home/u/songs/Groove.brixPulse2"))),
              QStringLiteral("Groove - brixPulse 2.33"));
}

TEST(PlacementTest, AWindowThatFitsStaysWhereTheSystemPutIt)
{
    // The right edge is at 890 of 1024 and the bottom at 620, above the 738 left over the task
    // bar.
    const QRect frame(100, 50, 790, 570);
    EXPECT_EQ(CMainFrame::PlaceOnScreen(frame, QSize(1024, 768)), frame);
}

TEST(PlacementTest, AWindowTooLargeForTheScreenIsCentredAboveTheTaskBar)
{
    struct Case
    {
        QRect frame;
        QSize screen;
        QPoint expected;
    };
    // In the first case 300 + 790 = 1090 passes 1024; in the second 200 + 570 = 770 passes 768 -
    // 30 = 738. Crossing one limit centres the window in both directions, here at (117, 84). The
    // result may be negative: a 640 x 480 screen gives (640 - 790) / 2 = -75 and (480 - 570 - 30)
    // / 2 = -60.
    const Case cases[] = {
        // Past the right edge.
        {QRect(300, 0, 790, 570), QSize(1024, 768), QPoint((1024 - 790) / 2, (768 - 570 - 30) / 2)},
        // Into the 30 pixels kept for the task bar.
        {QRect(0, 200, 790, 570), QSize(1024, 768), QPoint(117, 84)},
        // A screen smaller than the window: centred, partly off screen.
        {QRect(0, 0, 790, 570), QSize(780, 600), QPoint(-5, 0)},
        // Exactly touching both limits still fits.
        {QRect(10, 0, 790, 570), QSize(800, 600), QPoint(10, 0)},
        {QRect(0, 0, 790, 570), QSize(640, 480), QPoint(-75, -60)},
    };
    for (const Case& c : cases)
    {
        const QRect placed = CMainFrame::PlaceOnScreen(c.frame, c.screen);
        EXPECT_EQ(placed.topLeft(), c.expected);
        // The window is only moved, even when the screen is too small for it.
        EXPECT_EQ(placed.size(), c.frame.size());
    }
}

TEST(StartUpTest, TheInstallationDirectoryIsThePathUpToTheLastSlash)
{
    EXPECT_EQ(CBrixPulseApp::InstallationDirectory("/usr/local/bin/brixpulse"),
              QStringLiteral("/usr/local/bin"));
    // Nothing stands before a slash at the very start, so the result is empty, as it is without a
    // slash.
    EXPECT_EQ(CBrixPulseApp::InstallationDirectory("/brixpulse"), QString());
    EXPECT_EQ(CBrixPulseApp::InstallationDirectory("brixpulse"), QString());
}

TEST(StartUpTest, TheRecentFileListKeepsFourWithoutRepeatsNewestFirst)
{
    QStringList files;
    for (const char* name : {"/a", "/b", "/c", "/d", "/e"})
        files = CBrixPulseApp::UpdateRecentFiles(files, QString::fromLatin1(name));
    // The fifth name pushed out /a, the oldest.
    EXPECT_EQ(files, (QStringList{"/e", "/d", "/c", "/b"}));
    // A name already in the list moves to the front and costs no other entry; an empty name
    // changes nothing.
    files = CBrixPulseApp::UpdateRecentFiles(files, QStringLiteral("/c"));
    EXPECT_EQ(files, (QStringList{"/c", "/e", "/d", "/b"}));
    EXPECT_EQ(CBrixPulseApp::UpdateRecentFiles(files, QString()), files);
}

namespace
{
class FrameTest : public ::testing::Test
{
protected:
    FrameTest()
        : m_library(&m_settings, m_folder.path().toStdString()),
          m_document(m_library, std::filesystem::path())
    {
    }

    // The order of these members matters: the library is built from the settings and the folder's
    // path, the document from the library, and they are destroyed in reverse.
    QTemporaryDir m_folder;
    CMemorySettingsStore m_settings;
    CSoundLibrary m_library;
    CBrixPulseDoc m_document;
};
} // namespace

TEST_F(FrameTest, TheFrameOpensWithA780By538ClientAreaAndTheUntitledCaption)
{
    CMainFrame frame(m_document);
    frame.PlaceInitially();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    EXPECT_EQ(frame.size(), QSize(780, 538));
    EXPECT_EQ(frame.GetView().size(), QSize(780, 538));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Untitled - brixPulse 2.33"));
    EXPECT_EQ(frame.minimumSize(), QSize(780, 538));
    frame.UpdateCaption(QStringLiteral("/tmp/Beat.brixPulse2"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("Beat - brixPulse 2.33"));
}

TEST_F(FrameTest, TheFrameCannotBeMadeSmallerThanTheMinimum)
{
    CMainFrame frame(m_document);
    frame.show();
    frame.resize(600, 400);
    // Lets pending resize events reach the frame and its view before they are measured.
    QCoreApplication::processEvents();
    EXPECT_GE(frame.width(), 780);
    EXPECT_GE(frame.height(), 538);
    // At the minimum width the pattern editor has no extra room to take up.
    EXPECT_EQ(frame.GetView().GetSection(CBrixPulseView::kPatternEditor).GetExtraWidth(), 0);
}
