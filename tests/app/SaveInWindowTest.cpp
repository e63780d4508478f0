#include "WindowAppSandbox.h"
#include "app/CBrixPulseApp.h"
#include "app/CMainFrame.h"
#include "app/COneShotDialog.h"
#include "app/CSongSaveDialog.h"
#include "platform/CMemorySettingsStore.h"
#include "platform/qt/CQtSettingsStore.h"
#include "screens/CBrixPulseView.h"
#include "screens/CControlHandler.h"
#include "screens/CPatternHandler.h"
#include "screens/CSoundsHandler.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace
{
// The whole windowed program on a song of two patterns, with its settings and its autosave in a
// folder of the test's own and the welcome advice already dismissed.
class SaveInWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_sandbox.emplace(m_folder.path());

        m_songPath = m_folder.filePath(QStringLiteral("Groove.brixPulse2"));
        CMemorySettingsStore memory;
        CSoundLibrary library(&memory, m_folder.path().toStdString());
        CBrixPulseDoc song(library, std::filesystem::path());
        song.GetSong().AddPattern()->SetName("2");
        song.SaveAs(m_songPath.toStdString(), false);

        m_app = std::make_unique<CBrixPulseApp>(m_songPath, QString());
        m_app->InitInstance(nullptr);
        // The frame comes once the splash has been painted, with the song open in it.
        ASSERT_TRUE(QTest::qWaitFor([this]() { return Frame() != nullptr; }));
    }

    void TearDown() override
    {
        m_app.reset();
        m_sandbox.reset();
    }

    static CMainFrame* Frame() { return WindowAppSandbox::Frame(); }
    static CBrixPulseView& View() { return WindowAppSandbox::View(); }
    static CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(View().GetSection(CBrixPulseView::kPatternEditor));
    }
    static CSoundsHandler& Sounds()
    {
        return static_cast<CSoundsHandler&>(View().GetSection(CBrixPulseView::kSoundBrowser));
    }

    // Answers the song save dialog with a file name once it is up.
    static void AnswerSaveDialog(const QString& path)
    {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll,
                         [poll, path]()
                         {
                             auto* dialog = qobject_cast<CSongSaveDialog*>(QApplication::activeModalWidget());
                             if (dialog == nullptr)
                                 return;
                             poll->deleteLater();
                             dialog->selectFile(path);
                             // As the Save button does; the file dialog's own accept is not public.
                             static_cast<QDialog*>(dialog)->accept();
                         });
        poll->start(10);
    }

    QTemporaryDir m_folder;
    std::optional<WindowAppSandbox> m_sandbox;
    QString m_songPath;
    std::unique_ptr<CBrixPulseApp> m_app;
};
} // namespace

// A save stores the same song: the pattern editor stays on the pattern it shows and F6 still goes
// back to the drum the sounds screen showed. Only the caption and the recent files follow the name.
TEST_F(SaveInWindowTest, SavingKeepsEveryScreenWhereItWasAndNamesTheFile)
{
    const QString copyPath = m_folder.filePath(QStringLiteral("Copy.brixPulse2"));
    struct Case
    {
        const char* name;
        std::function<void()> save;
        QString savedAs;
    };
    const Case cases[] = {
        {"Ctrl+S", []() { View().PreTranslateKey(Qt::Key_S, Qt::ControlModifier, &View()); }, m_songPath},
        {"the Save button",
         [copyPath]()
         {
             AnswerSaveDialog(copyPath);
             View().GetSection(CBrixPulseView::kControlBar).OnCommand(CControlHandler::kSave);
         },
         copyPath},
    };
    CSong& song = View().GetDocument().GetSong();
    ASSERT_EQ(song.GetPatternCount(), 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Editor().SelectPattern(1);
        Sounds().SelectDrum(song.GetSound(0));
        View().GetDocument().SetModifiedFlag(true);

        c.save();
        ASSERT_FALSE(View().GetDocument().IsModified());
        ASSERT_EQ(QString::fromStdString(View().GetDocument().GetPathName()), c.savedAs);
        EXPECT_EQ(Editor().GetSelectedPattern(), 1);
        EXPECT_EQ(Sounds().GetDrumToReturnTo(), song.GetSound(0));
        EXPECT_EQ(Frame()->windowTitle(), CMainFrame::MakeCaption(CMainFrame::DocumentCaption(c.savedAs)));
    }

    // The recent files are written when the program ends: the copy first, the song it came from next.
    m_app.reset();
    CQtSettingsStore settings;
    EXPECT_EQ(settings.GetString(CBrixPulseApp::kRecentSection, "File1", ""), copyPath.toStdString());
    EXPECT_EQ(settings.GetString(CBrixPulseApp::kRecentSection, "File2", ""), m_songPath.toStdString());
}
