/*
 * Drives the view's save keys and its autosave, and judges them by the files found in the
 * fixture's folder. Key tests call PreTranslateKey, whose true result means the view took the key,
 * while a counting lambda takes the place of the save-as question. Autosave tests call RunAutosave
 * themselves instead of waiting for a timer, and collect what AutosaveProblemChanged reports.
 */
#include "ViewFixture.h"

#include <QApplication>
#include <QFile>
#include <vector>

using DocumentKeysTest = ViewFixture;

TEST_F(DocumentKeysTest, CtrlSStoresASongThatHasANameWithoutAsking)
{
    CBrixPulseView& view = MakeView();
    int asked = 0;
    view.SetSaveAsHandler([&asked]() { ++asked; });
    const std::string path = m_folder.filePath("Groove.brixPulse2").toStdString();
    m_document.SetPathName(path);
    m_document.SetModifiedFlag(true);

    EXPECT_TRUE(view.PreTranslateKey(Qt::Key_S, Qt::ControlModifier, nullptr));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path)));
    EXPECT_FALSE(m_document.IsModified());
}

TEST_F(DocumentKeysTest, SavingANewSongAsksForAName)
{
    CBrixPulseView& view = MakeView();
    int asked = 0;
    view.SetSaveAsHandler([&asked]() { ++asked; });
    EXPECT_TRUE(view.PreTranslateKey(Qt::Key_F4, Qt::ControlModifier, nullptr));
    EXPECT_EQ(asked, 1);
    // F4 alone and S alone are ordinary keys.
    EXPECT_FALSE(view.PreTranslateKey(Qt::Key_F4, Qt::NoModifier, nullptr));
    EXPECT_FALSE(view.PreTranslateKey(Qt::Key_S, Qt::NoModifier, nullptr));
    EXPECT_EQ(asked, 1);
}

namespace
{
// A document that autosaves into the fixture's folder.
class AutosaveTest : public ViewFixture
{
protected:
    // The base class is built first, so m_folder already exists when the autosave path is taken
    // from it.
    AutosaveTest() : m_autosaving(m_library, m_folder.filePath("autosave").toStdString())
    {
        std::filesystem::create_directories(m_folder.filePath("autosave").toStdString());
    }

    CBrixPulseDoc m_autosaving;
};
} // namespace

TEST_F(AutosaveTest, TheTimerWritesACopyOnlyOfUnsavedWork)
{
    CBrixPulseView view(m_autosaving);
    const QString copy = QString::fromStdString(m_autosaving.GetAutosavePath().string());
    // Nothing is modified yet, so this run must leave no file; the second one follows the modified
    // flag.
    view.RunAutosave();
    EXPECT_FALSE(QFile::exists(copy));
    m_autosaving.SetModifiedFlag(true);
    view.RunAutosave();
    EXPECT_TRUE(QFile::exists(copy));
}

TEST_F(AutosaveTest, AFailureIsToldOnceWithoutABoxAndSoIsItsEnd)
{
    CBrixPulseView view(m_autosaving);
    std::vector<QString> told;
    QObject::connect(&view, &CBrixPulseView::AutosaveProblemChanged,
                     [&told](const QString& problem) { told.push_back(problem); });
    m_autosaving.SetModifiedFlag(true);
    view.RunAutosave();
    EXPECT_TRUE(told.empty());

    // The folder goes away under the running window; each tick tries again, but tells only once.
    std::filesystem::remove_all(m_folder.filePath("autosave").toStdString());
    view.RunAutosave();
    view.RunAutosave();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_FALSE(told[0].isEmpty());
    // The getter keeps the same text as the signal, so a window can ask for it later.
    EXPECT_EQ(view.GetAutosaveProblem(), told[0]);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // With the folder back, the next run succeeds and reports an empty text, which is how the end
    // of a problem is told.
    std::filesystem::create_directories(m_folder.filePath("autosave").toStdString());
    view.RunAutosave();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].isEmpty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(m_autosaving.GetAutosavePath().string())));
}
