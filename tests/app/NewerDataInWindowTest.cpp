// The whole windowed program on a song that a newer brixPulse wrote: it says so once when the song
// opens, and a save asks before it drops the data this version cannot keep.

#include "WindowAppSandbox.h"
#include "app/CBrixPulseApp.h"
#include "app/CMainFrame.h"
#include "app/CSongSaveDialog.h"
#include "platform/CMemorySettingsStore.h"
#include "screens/CBrixPulseView.h"
#include "screens/CControlHandler.h"
#include "song/CBeat.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongExtension.h"
#include "sound/CSoundLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using FileBytes = std::vector<char>;

FileBytes FileContents(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PutFile(const QString& path, const FileBytes& bytes)
{
    std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void AppendWord(FileBytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(value >> shift & 0xFF));
}

class NewerDataInWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_sandbox.emplace(m_folder.path());
        m_songPath = m_folder.filePath(QStringLiteral("Newer.brixPulse2"));

        // A plain version 4 song with one hit, as this version writes it; then the same file with
        // a section whose only chunk is one this version does not know.
        {
            CMemorySettingsStore memory;
            CSoundLibrary library(&memory, m_folder.path().toStdString());
            CBrixPulseDoc song(library, std::filesystem::path());
            song.GetSong().GetPattern(0)->EnsureLines();
            song.GetSong().GetPattern(0)->GetLine(0)->GetRoot()->GetChild(1)->SetHit(1);
            ASSERT_TRUE(song.OnSaveDocument(m_songPath.toStdString()));
        }
        m_plainBytes = FileContents(m_songPath);
        m_newerBytes = m_plainBytes;
        for (const char c : CSongExtension::kMagic)
            m_newerBytes.push_back(c);
        AppendWord(m_newerBytes, CSongExtension::kSectionVersion);
        for (const char c : std::string("NEW1"))
            m_newerBytes.push_back(c);
        AppendWord(m_newerBytes, 2);
        m_newerBytes.push_back('a');
        m_newerBytes.push_back('b');
        PutFile(m_songPath, m_newerBytes);
    }

    void TearDown() override
    {
        m_app.reset();
        m_sandbox.reset();
    }

    void Start()
    {
        m_app = std::make_unique<CBrixPulseApp>(m_songPath, QString());
        m_app->InitInstance(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([]() { return WindowAppSandbox::Frame() != nullptr; }));
    }

    // Presses the button of every message box that comes up, keeping its text, until stopped.
    void AnswerBoxes(QMessageBox::StandardButton button)
    {
        StopAnswering();
        m_answer = button;
        m_poll = new QTimer(qApp);
        QObject::connect(m_poll, &QTimer::timeout, m_poll,
                         [this]()
                         {
                             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (box == nullptr || !box->isVisible())
                                 return;
                             m_boxTexts.push_back(box->text().toStdString());
                             box->button(m_answer)->click();
                         });
        m_poll->start(10);
    }

    void StopAnswering()
    {
        delete m_poll;
        m_poll = nullptr;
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
                             static_cast<QDialog*>(dialog)->accept();
                         });
        poll->start(10);
    }

    // Ctrl+S, and the boxes it brought up.
    std::vector<std::string> SaveWithCtrlS()
    {
        m_boxTexts.clear();
        View().GetDocument().SetModifiedFlag(true);
        View().PreTranslateKey(Qt::Key_S, Qt::ControlModifier, &View());
        return m_boxTexts;
    }

    static CBrixPulseView& View() { return WindowAppSandbox::View(); }

    QTemporaryDir m_folder;
    std::optional<WindowAppSandbox> m_sandbox;
    QString m_songPath;
    FileBytes m_plainBytes;
    FileBytes m_newerBytes;
    std::unique_ptr<CBrixPulseApp> m_app;
    QTimer* m_poll = nullptr;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    std::vector<std::string> m_boxTexts;
};
} // namespace

TEST_F(NewerDataInWindowTest, OpeningTellsOnceAndSavingDropsTheDataOnlyAfterAYes)
{
    AnswerBoxes(QMessageBox::Ok);
    Start();
    EXPECT_EQ(m_boxTexts, std::vector<std::string>{CSongExtension::kNewerDataNotice});
    ASSERT_TRUE(View().GetDocument().HoldsNewerData());
    const std::vector<std::string> asked{CSongExtension::kDropQuestion};

    // No: the file stays as the newer version wrote it, and the next save asks again.
    AnswerBoxes(QMessageBox::No);
    EXPECT_EQ(SaveWithCtrlS(), asked);
    EXPECT_TRUE(FileContents(m_songPath) == m_newerBytes) << "a No must leave the file alone";
    EXPECT_TRUE(View().GetDocument().IsModified());

    // The Save button's dialog names another file: a No writes nothing there either, and the song
    // keeps its own name.
    const QString copyPath = m_folder.filePath(QStringLiteral("Copy.brixPulse2"));
    m_boxTexts.clear();
    AnswerSaveDialog(copyPath);
    View().GetSection(CBrixPulseView::kControlBar).OnCommand(CControlHandler::kSave);
    EXPECT_EQ(m_boxTexts, asked);
    EXPECT_FALSE(std::filesystem::exists(copyPath.toStdString()));
    EXPECT_EQ(QString::fromStdString(View().GetDocument().GetPathName()), m_songPath);

    // Yes: the song is written as this version has it, without the chunk it did not know.
    AnswerBoxes(QMessageBox::Yes);
    EXPECT_EQ(SaveWithCtrlS(), asked);
    EXPECT_TRUE(FileContents(m_songPath) == m_plainBytes) << "a Yes must write the song without the chunk";
    EXPECT_FALSE(View().GetDocument().IsModified());
    EXPECT_FALSE(View().GetDocument().HoldsNewerData());

    // The data is gone, so later saves ask nothing, and the notice is not told again.
    EXPECT_EQ(SaveWithCtrlS(), std::vector<std::string>{});
    EXPECT_TRUE(FileContents(m_songPath) == m_plainBytes);
    StopAnswering();
}
