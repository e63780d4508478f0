// The whole windowed program where recovered work and handed-over songs meet the user: the recovery
// question, the caption and the save of recovered work, and the save question when a song waits.

#include "WindowAppSandbox.h"
#include "app/CBrixPulseApp.h"
#include "app/CMainFrame.h"
#include "platform/CMemorySettingsStore.h"
#include "screens/CBrixPulseView.h"
#include "song/CAutosaveStore.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace
{
class RecoveryAndHandOverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_sandbox.emplace(m_folder.path());
        m_songPath = m_folder.filePath(QStringLiteral("Groove.brixPulse2"));
        m_otherPath = m_folder.filePath(QStringLiteral("Other.brixPulse2"));
        WriteSong(m_songPath.toStdString(), nullptr);
        WriteSong(m_otherPath.toStdString(), nullptr);
    }

    void TearDown() override
    {
        m_app.reset();
        m_sandbox.reset();
    }

    // A song file of the default song, with a pattern of the given name added when there is one.
    void WriteSong(const std::string& path, const char* patternName)
    {
        CMemorySettingsStore memory;
        CSoundLibrary library(&memory, m_folder.path().toStdString());
        CBrixPulseDoc song(library, std::filesystem::path());
        if (patternName != nullptr)
            song.GetSong().AddPattern()->SetName(patternName);
        song.OnSaveDocument(path);
    }

    void Start(const QString& song)
    {
        m_app = std::make_unique<CBrixPulseApp>(song, QString());
        m_app->InitInstance(nullptr);
        // The frame comes once the splash has been painted.
        ASSERT_TRUE(QTest::qWaitFor([]() { return WindowAppSandbox::Frame() != nullptr; }));
    }

    // Presses a button of the next message box once it is up, and keeps its text.
    void AnswerNextBox(QMessageBox::StandardButton button)
    {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll,
                         [this, poll, button]()
                         {
                             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (box == nullptr)
                                 return;
                             poll->deleteLater();
                             m_boxTexts.push_back(box->text().toStdString());
                             box->button(button)->click();
                         });
        poll->start(10);
    }

    static CBrixPulseView& View() { return WindowAppSandbox::View(); }
    static CBrixPulseDoc& Document() { return View().GetDocument(); }

    QTemporaryDir m_folder;
    std::optional<WindowAppSandbox> m_sandbox;
    QString m_songPath;
    QString m_otherPath;
    std::unique_ptr<CBrixPulseApp> m_app;
    std::vector<std::string> m_boxTexts;
};
} // namespace

// Work on a song file that a crash interrupted comes back under the song's own name, unsaved, and
// Ctrl+S writes it into that file.
TEST_F(RecoveryAndHandOverTest, RecoveredWorkOpensUnderItsSongsNameAndCtrlSSavesItThere)
{
    const QString copies = m_folder.filePath(QStringLiteral("run/brixpulse"));
    ASSERT_TRUE(QDir().mkpath(copies));
    const std::filesystem::path copy = (copies + QStringLiteral("/autosave-dead.brixPulse2")).toStdString();
    WriteSong(copy.string(), "Verse");
    std::ofstream(CAutosaveStore::SongPathOf(copy)) << m_songPath.toStdString() << "\n";

    AnswerNextBox(QMessageBox::Yes);
    Start(QString());
    ASSERT_EQ(m_boxTexts.size(), 1u);
    EXPECT_NE(
        m_boxTexts[0].find("unsaved changes in Groove.brixPulse2 (in " + m_folder.path().toStdString() + ")"),
        std::string::npos)
        << m_boxTexts[0];
    EXPECT_NE(m_boxTexts[0].find("The autosaved copy of that work was made on "), std::string::npos)
        << m_boxTexts[0];

    EXPECT_EQ(WindowAppSandbox::Frame()->windowTitle().toStdString(),
              CMainFrame::MakeCaption(CMainFrame::DocumentCaption(m_songPath, true)).toStdString());
    EXPECT_TRUE(Document().IsModified());
    // Without the name, Ctrl+S would open the Save dialog and wait for an answer.
    ASSERT_EQ(Document().GetPathName(), m_songPath.toStdString());

    View().PreTranslateKey(Qt::Key_S, Qt::ControlModifier, &View());
    EXPECT_FALSE(Document().IsModified());
    EXPECT_FALSE(std::filesystem::exists(copy));
    CMemorySettingsStore memory;
    CSoundLibrary library(&memory, m_folder.path().toStdString());
    CBrixPulseDoc saved(library, std::filesystem::path());
    ASSERT_FALSE(saved.OnOpenDocument(m_songPath.toStdString()).has_value());
    ASSERT_EQ(saved.GetSong().GetPatternCount(), 2);
    EXPECT_EQ(saved.GetSong().GetPattern(1)->GetName(), "Verse");
}

// A song handed over (or chosen with Open) while the open one has unsaved changes: the question
// names both, and a Cancel says in the bottom strip that the other song was not opened.
TEST_F(RecoveryAndHandOverTest, TheSaveQuestionNamesTheWaitingSongAndCancelSaysItWasNotOpened)
{
    Start(m_songPath);
    const auto handOver = [this](QMessageBox::StandardButton answer)
    {
        m_boxTexts.clear();
        Document().SetModifiedFlag(true);
        AnswerNextBox(answer);
        m_app->OpenSongFile(m_otherPath);
        ASSERT_EQ(m_boxTexts.size(), 1u);
        EXPECT_EQ(m_boxTexts[0], "Save changes to Groove.brixPulse2 before opening Other.brixPulse2?");
    };

    handOver(QMessageBox::No);
    EXPECT_EQ(Document().GetPathName(), m_otherPath.toStdString());
    EXPECT_TRUE(View().GetStatusText().isEmpty()) << View().GetStatusText().toStdString();

    m_app->OpenSongFile(m_songPath);
    ASSERT_EQ(Document().GetPathName(), m_songPath.toStdString());
    handOver(QMessageBox::Cancel);
    EXPECT_EQ(Document().GetPathName(), m_songPath.toStdString());
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(View().GetStatusText().toStdString(),
              "Other.brixPulse2 was not opened: Groove.brixPulse2 still has unsaved changes.");
}
