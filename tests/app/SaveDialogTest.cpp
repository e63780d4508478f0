/*
 * Checks the dialog that asks for a song's file name and offers to embed the audio. Each test
 * builds the dialog on a new document and reads its settings and widgets directly, without showing
 * or running it. The document is the state they share: the dialog takes its starting name from it
 * and must leave the song's embed flag alone.
 */
#include "app/CSongSaveDialog.h"
#include "platform/CMemorySettingsStore.h"
#include "song/CBrixPulseDoc.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace
{
class SaveDialogTest : public ::testing::Test
{
protected:
    SaveDialogTest()
        : m_library(&m_settings, m_folder.path().toStdString()),
          m_document(m_library, std::filesystem::path())
    {
    }

    QString PathIn(const char* name) const { return m_folder.filePath(QString::fromLatin1(name)); }

    // Declared in the order they are needed: the library takes the address of the settings and the
    // folder's path, and the document takes the library. C++ builds members in declaration order,
    // so another order would hand over members that are not built yet.
    QTemporaryDir m_folder;
    CMemorySettingsStore m_settings;
    CSoundLibrary m_library;
    CBrixPulseDoc m_document;
};
} // namespace

TEST_F(SaveDialogTest, TheDialogAsksForASongFileStartingAtTheCurrentName)
{
    m_document.SetPathName(PathIn("Groove.brixPulse2").toStdString());
    CSongSaveDialog dialog(m_document);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save As"));
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("brixPulse 2 files (*.brixPulse2)")});
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("brixPulse2"));
    EXPECT_EQ(dialog.selectedFiles(), QStringList{PathIn("Groove.brixPulse2")});
    EXPECT_EQ(dialog.GetChosenPath(), PathIn("Groove.brixPulse2"));

    // The box and its explanation are part of the dialog's own layout, below the file list.
    QCheckBox* box = dialog.GetEmbedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Embed all audio data"));
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    ASSERT_NE(grid, nullptr);
    const int boxIndex = grid->indexOf(box);
    ASSERT_GE(boxIndex, 0);
    int boxRow = -1, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(boxIndex, &boxRow, &column, &rowSpan, &columnSpan);
    // Rows count from 0, so in a grid of 6 rows the box must be in row 4, directly above the last
    // one.
    EXPECT_EQ(boxRow, grid->rowCount() - 2);
    QLabel* explanation = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>())
    {
        if (label->text() == QString::fromLatin1(CSongSaveDialog::kEmbedExplanation))
            explanation = label;
    }
    ASSERT_NE(explanation, nullptr);
    // findChildren looks at every depth, so finding the label is not enough; an index of 0 or more
    // shows that the grid itself holds it.
    EXPECT_GE(grid->indexOf(explanation), 0);
}

TEST_F(SaveDialogTest, TheBoxStartsUncheckedAndLeavesTheSongsChoiceAloneWhileOpen)
{
    CSong& song = m_document.GetSong();
    // An earlier save embedded the audio and left the flag set.
    song.SetEmbedAllAudio(1);
    CSongSaveDialog dialog(m_document);
    QCheckBox* box = dialog.GetEmbedBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(dialog.IsEmbedAllChecked());
    // A dialog that is cancelled must leave the next plain save embedding as before.
    EXPECT_EQ(song.GetEmbedAllAudio(), 1);

    box->click();
    EXPECT_TRUE(dialog.IsEmbedAllChecked());
    box->click();
    EXPECT_FALSE(dialog.IsEmbedAllChecked());
    EXPECT_EQ(song.GetEmbedAllAudio(), 1);
}
