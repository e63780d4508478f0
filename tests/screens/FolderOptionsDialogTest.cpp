/*
 * Drives the folder options dialog through its own buttons and list, and checks the library it
 * edits and the settings that library writes. Root folders are put in an in-memory store, a sound
 * library is built from them, and the dialog is opened on that library. Clicks then change the
 * library, and the tests compare the list, the selection, the roots and the stored keys, while
 * messages land in a recorder. The last test opens the dialog modally from a section of the view
 * instead, so it has to queue its clicks before the call that blocks.
 */
#include "ViewFixture.h"
#include "screens/CFolderOptionsDlg.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

namespace
{
struct ShownMessage
{
    std::string title;
    std::string text;
};

// A library whose roots come from the settings, as they do at start-up.
class FolderOptionsDialogTest : public ::testing::Test
{
protected:
    void StoreRoots(const std::vector<std::string>& roots)
    {
        // The count and the numbered keys belong together: {"Kits/", "Loops/"} gives a count of 2,
        // "Folder 0" as "Kits/" and "Folder 1" as "Loops/".
        m_settings.SetInt("Root folders", "Folder count", static_cast<int32_t>(roots.size()));
        for (size_t i = 0; i < roots.size(); ++i)
            m_settings.SetString("Root folders", "Folder " + std::to_string(i), roots[i]);
    }

    // A dialog from an earlier call must be destroyed before the next call, because the library it
    // was opened on is destroyed here. The tests keep to this by giving each dialog a scope of its
    // own.
    std::unique_ptr<CFolderOptionsDlg> OpenDialog(const std::vector<std::string>& roots)
    {
        // The previous library writes its roots back as it goes, so it goes before the new ones are stored.
        m_library.reset();
        StoreRoots(roots);
        m_library = std::make_unique<CSoundLibrary>(&m_settings, m_folder.path().toStdString());
        auto dialog = std::make_unique<CFolderOptionsDlg>(*m_library);
        dialog->SetMessageSink(
            [this](const QString& title, const QString& text) {
                m_messages.push_back({title.toStdString(), text.toStdString()});
            });
        return dialog;
    }

    static std::vector<std::string> Listed(const CFolderOptionsDlg& dialog)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < dialog.GetList()->count(); ++row)
            texts.push_back(dialog.GetList()->item(row)->text().toStdString());
        return texts;
    }

    static std::string Selected(const CFolderOptionsDlg& dialog)
    {
        // Reads the selection, not the current row, since a Qt list can have a current row that is
        // not selected. The empty case is caught before front(), which needs at least one item.
        const QList<QListWidgetItem*> items = dialog.GetList()->selectedItems();
        return items.isEmpty() ? std::string("(none)") : items.front()->text().toStdString();
    }

    static void Select(CFolderOptionsDlg& dialog, int row)
    {
        dialog.GetList()->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }

    QTemporaryDir m_folder;
    CMemorySettingsStore m_settings;
    // Declared after the store and the folder, so it is destroyed before the settings it holds a
    // pointer to.
    std::unique_ptr<CSoundLibrary> m_library;
    std::vector<ShownMessage> m_messages;
};

TEST_F(FolderOptionsDialogTest, ButtonsFollowTheSelectionAndTheLastRootCannotBeDeleted)
{
    {
        // The block ends this dialog's life before the second OpenDialog replaces its library.
        auto single = OpenDialog({"Sounds/"});
        EXPECT_EQ(Listed(*single), std::vector<std::string>{"Sounds/"});
        EXPECT_FALSE(single->GetSetDefaultButton()->isEnabled());
        EXPECT_FALSE(single->GetDeleteButton()->isEnabled());
        Select(*single, 0);
        EXPECT_TRUE(single->GetSetDefaultButton()->isEnabled());
        EXPECT_FALSE(single->GetDeleteButton()->isEnabled());
        // Qt ignores click() on a disabled button, so the only root survives.
        single->GetDeleteButton()->click();
        EXPECT_EQ(m_library->GetRootCount(), 1);
    }

    auto two = OpenDialog({"Kits/", "Loops/"});
    EXPECT_FALSE(two->GetDeleteButton()->isEnabled());
    Select(*two, 1);
    EXPECT_TRUE(two->GetDeleteButton()->isEnabled());
    two->GetDeleteButton()->click();
    EXPECT_EQ(m_library->GetRoots(), std::vector<std::string>{"Kits/"});
    EXPECT_EQ(Listed(*two), std::vector<std::string>{"Kits/"});
    // The deleted folder took the selection with it.
    EXPECT_EQ(Selected(*two), "(none)");
    EXPECT_FALSE(two->GetSetDefaultButton()->isEnabled());
    EXPECT_FALSE(two->GetDeleteButton()->isEnabled());
}

TEST_F(FolderOptionsDialogTest, SetDefaultMovesTheThirdRootToTheFrontAndKeepsItSelected)
{
    auto dialog = OpenDialog({"Kits/", "Loops/", "/data/Samples/"});
    Select(*dialog, 2);
    dialog->GetSetDefaultButton()->click();
    // The chosen root moves to the front and the others keep their order. Swapping the first and
    // third would give "Loops/" before "Kits/" and fail here.
    const std::vector<std::string> expected{"/data/Samples/", "Kits/", "Loops/"};
    EXPECT_EQ(m_library->GetRoots(), expected);
    EXPECT_EQ(Listed(*dialog), expected);
    EXPECT_EQ(Selected(*dialog), "/data/Samples/");
    EXPECT_EQ(dialog->GetList()->currentRow(), 0);
}

TEST_F(FolderOptionsDialogTest, AddWithoutANameExplainsAndChangesNothing)
{
    // Blanks alone count as no name: three spaces bring the same message and leave the roots as
    // they were.
    for (const char* typed : {"", "   "})
    {
        // The recorder outlives each pass, so it is emptied to let the check for exactly one
        // message hold again.
        m_messages.clear();
        auto dialog = OpenDialog({"Kits/", "Loops/"});
        dialog->show();
        // QApplication reports a focus widget only for an active window, so the focus check below
        // needs the dialog shown and activated first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        Select(*dialog, 1);
        dialog->GetEdit()->setText(QString::fromUtf8(typed));
        // Focus starts away from the box, so finding it there afterwards shows that the refused
        // Add moved it. Calling click() from code does not shift focus by itself.
        dialog->GetOkButton()->setFocus();
        dialog->GetAddButton()->click();

        ASSERT_EQ(m_messages.size(), 1u) << "typed '" << typed << "'";
        EXPECT_EQ(m_messages[0].title, "Folder name not specified");
        EXPECT_EQ(m_messages[0].text,
                  "To add a folder, type the precise folder name in the blank box by the side "
                  "of Add, before you click the Add button.");
        EXPECT_EQ(QApplication::focusWidget(), dialog->GetEdit());
        EXPECT_EQ(m_library->GetRoots(), (std::vector<std::string>{"Kits/", "Loops/"}));
        EXPECT_EQ(Listed(*dialog), (std::vector<std::string>{"Kits/", "Loops/"}));
        EXPECT_EQ(Selected(*dialog), "Loops/");
    }
}

TEST_F(FolderOptionsDialogTest, AddAppendsAsTypedEmptiesTheBoxAndKeepsTheSelection)
{
    auto dialog = OpenDialog({"Kits/", "Loops/"});
    Select(*dialog, 0);
    // The name has no trailing slash, unlike the stored roots, which shows that none is appended
    // on the way into the library.
    dialog->GetEdit()->setText(QStringLiteral("My Drums"));
    dialog->GetAddButton()->click();

    EXPECT_TRUE(m_messages.empty());
    const std::vector<std::string> expected{"Kits/", "Loops/", "My Drums"};
    EXPECT_EQ(m_library->GetRoots(), expected);
    EXPECT_EQ(Listed(*dialog), expected);
    EXPECT_TRUE(dialog->GetEdit()->text().isEmpty());
    EXPECT_EQ(Selected(*dialog), "Kits/");
    EXPECT_TRUE(dialog->GetDeleteButton()->isEnabled());
}

TEST_F(FolderOptionsDialogTest, TheSettingsFollowEveryChangeAtOnce)
{
    auto dialog = OpenDialog({"Kits/", "Loops/"});
    dialog->GetEdit()->setText(QStringLiteral("/srv/samples"));
    dialog->GetAddButton()->click();
    // Checked before OK is clicked: the store already holds the third root, so saving does not
    // wait for the dialog to close.
    EXPECT_EQ(m_settings.GetInt("Root folders", "Folder count", 0), 3);
    EXPECT_EQ(m_settings.GetString("Root folders", "Folder 2", ""), "/srv/samples");
    Select(*dialog, 0);
    dialog->GetDeleteButton()->click();
    dialog->GetOkButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // Deleting the first of three roots renumbers the rest: "Loops/" goes from key 1 to 0 and
    // "/srv/samples" from 2 to 1, with the count down from 3 to 2.
    EXPECT_EQ(m_settings.GetInt("Root folders", "Folder count", 0), 2);
    EXPECT_EQ(m_settings.GetString("Root folders", "Folder 0", ""), "Loops/");
    EXPECT_EQ(m_settings.GetString("Root folders", "Folder 1", ""), "/srv/samples");
}

TEST_F(FolderOptionsDialogTest, BrowseFillsTheBoxFromTheDefaultFolderButDoesNotAdd)
{
    auto dialog = OpenDialog({"Kits/", "Loops/"});
    std::vector<std::string> starts;
    // The chooser captures this by reference, so changing it later changes what the next Browse
    // click receives.
    QString answer = QStringLiteral("/media/usb/Breaks");
    dialog->SetFolderChooser(
        [&](const QString& start)
        {
            starts.push_back(start.toStdString());
            return answer;
        });
    dialog->GetBrowseButton()->click();
    EXPECT_EQ(dialog->GetEdit()->text().toStdString(), "/media/usb/Breaks");
    EXPECT_EQ(m_library->GetRootCount(), 2);

    // Giving up in the folder chooser leaves the box as it was.
    answer.clear();
    dialog->GetBrowseButton()->click();
    EXPECT_EQ(dialog->GetEdit()->text().toStdString(), "/media/usb/Breaks");

    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0], m_library->GetDefaultFolder());
    // The path in the box becomes a root only now, through the same Add button as a typed name.
    dialog->GetAddButton()->click();
    EXPECT_EQ(m_library->GetRoots().back(), "/media/usb/Breaks");
}

class FolderOptionsRunTest : public ViewFixture
{
};

TEST_F(FolderOptionsRunTest, RunEditsTheLibraryOfTheSectionsSong)
{
    CBrixPulseView& view = MakeView();
    ASSERT_EQ(m_library.GetRootCount(), 1);
    QWidget* owner = nullptr;
    // Run blocks until the dialog closes, so the clicks are queued first and fire from the event
    // loop that runs inside it. The captured locals stay valid because Run returns before they go
    // out of scope.
    QTimer::singleShot(0, &view,
                       [&]()
                       {
                           QWidget* modal = QApplication::activeModalWidget();
                           auto* dialog = qobject_cast<CFolderOptionsDlg*>(modal);
                           if (dialog == nullptr)
                           {
                               ADD_FAILURE() << "the folder options dialog is not the modal window";
                               // Some other modal window would keep the test waiting for ever, so
                               // it is closed after the failure is recorded.
                               if (modal != nullptr)
                                   modal->close();
                               return;
                           }
                           owner = dialog->parentWidget();
                           EXPECT_EQ(dialog->windowTitle().toStdString(), "Folder options");
                           dialog->GetEdit()->setText(QStringLiteral("Extra"));
                           dialog->GetAddButton()->click();
                           dialog->GetOkButton()->click();
                       });
    EXPECT_EQ(CFolderOptionsDlg::Run(view.GetSection(CBrixPulseView::kSoundBrowser)), QDialog::Accepted);
    // Run is given a section, yet the dialog's parent is the view that holds that section.
    EXPECT_EQ(owner, &view);
    EXPECT_EQ(m_library.GetRoots(), (std::vector<std::string>{"Sounds/", "Extra"}));
}
} // namespace
