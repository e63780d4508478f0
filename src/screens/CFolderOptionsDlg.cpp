/*
 * Shows a sound library's root folders in a list and lets the user add one, delete one or make one
 * the default. The handlers for those three change the library first and then call Refresh, which
 * rebuilds the list from the library and ends in UpdateButtons. Rows are filled in the library's
 * order, so a row number doubles as a root index, and a change to the library made elsewhere needs
 * a Refresh before a row is used again. Messages and the folder question go through callbacks when
 * these are set.
 */
#include "screens/CFolderOptionsDlg.h"

#include "screens/CBrixPulseView.h"
#include "screens/CSectionHandler.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"

#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cassert>

CFolderOptionsDlg::CFolderOptionsDlg(CSoundLibrary& library, QWidget* parent)
    : QDialog(parent), m_library(library)
{
    setWindowTitle(QString::fromUtf8(kTitle));

    // Widgets are children of the dialog or the group, and a layout added to another is taken over
    // by it, so nothing here is deleted by hand.
    auto* group = new QGroupBox(QString::fromUtf8(kGroupText), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* explanation = new QLabel(QString::fromUtf8(kExplanation), group);
    explanation->setWordWrap(true);
    groupLayout->addWidget(explanation);

    auto* listRow = new QHBoxLayout();
    m_list = new QListWidget(group);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The stretch of 1 gives spare width to the list, while the buttons beside it keep their own
    // size.
    listRow->addWidget(m_list, 1);
    auto* listButtons = new QVBoxLayout();
    m_deleteButton = new QPushButton(QStringLiteral("Delete"), group);
    m_setDefaultButton = new QPushButton(QStringLiteral("Set default"), group);
    listButtons->addWidget(m_deleteButton);
    listButtons->addWidget(m_setDefaultButton);
    listButtons->addStretch();
    listRow->addLayout(listButtons);
    groupLayout->addLayout(listRow);

    auto* addRow = new QHBoxLayout();
    m_edit = new QLineEdit(group);
    m_browseButton = new QPushButton(QStringLiteral("Browse..."), group);
    m_addButton = new QPushButton(QStringLiteral("Add"), group);
    addRow->addWidget(m_edit, 1);
    addRow->addWidget(m_browseButton);
    addRow->addWidget(m_addButton);
    groupLayout->addLayout(addRow);

    auto* note = new QLabel(QString::fromUtf8(kDefaultNote), group);
    note->setWordWrap(true);
    groupLayout->addWidget(note);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    bottom->addWidget(m_okButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    // The width follows the font: at 7 pixels for an average character it is at least 448 pixels.
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);

    // Only OK is the default: the other buttons must not take Enter over when they get the focus.
    for (QPushButton* button : {m_deleteButton, m_setDefaultButton, m_browseButton, m_addButton})
        button->setAutoDefault(false);
    connect(m_addButton, &QPushButton::clicked, this, &CFolderOptionsDlg::OnAdd);
    connect(m_deleteButton, &QPushButton::clicked, this, &CFolderOptionsDlg::OnDelete);
    connect(m_setDefaultButton, &QPushButton::clicked, this, &CFolderOptionsDlg::OnSetDefault);
    connect(m_browseButton, &QPushButton::clicked, this, &CFolderOptionsDlg::OnBrowse);
    connect(m_okButton, &QPushButton::clicked, this, &CFolderOptionsDlg::accept);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CFolderOptionsDlg::UpdateButtons);

    // Comes last, because it uses the list and both buttons that depend on the selection.
    Refresh();
}

// Blocks until the dialog is closed and returns its result. A section without a view gets a dialog
// without a parent.
int CFolderOptionsDlg::Run(CSectionHandler& section)
{
    CSoundLibrary* library = section.GetSong().GetLibrary();
    assert(library != nullptr && "the document gives its song the application's library");
    // An assert is compiled out when NDEBUG is defined, so null is also turned away here before it
    // is dereferenced below.
    if (library == nullptr)
        return QDialog::Rejected;
    QWidget* owner = section.GetView() != nullptr ? section.GetView()->window() : nullptr;
    CFolderOptionsDlg dialog(*library, owner);
    return dialog.exec();
}

void CFolderOptionsDlg::SetMessageSink(MessageSink sink)
{
    // An empty sink brings the information box back, since ShowMessage tests it at each call.
    m_messageSink = std::move(sink);
}

void CFolderOptionsDlg::SetFolderChooser(FolderChooser chooser)
{
    // An empty chooser brings back Qt's own folder dialog in OnBrowse.
    m_folderChooser = std::move(chooser);
}

// The selection is remembered by its text, not its row, because rows shift when a root goes. With
// A, B and C listed and B deleted, the text B is not found again, so nothing is selected and both
// buttons are disabled. If two rows had the same text, the first would be selected.
void CFolderOptionsDlg::Refresh()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    const bool hadSelection = !selected.isEmpty();
    // Copied out now, because clear deletes the items that the selected pointers refer to.
    const QString remembered = hadSelection ? selected.front()->text() : QString();
    {
        // Refilling would report a selection change per step; the buttons are set once below.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        int keep = -1;
        for (int32_t i = 0; i < m_library.GetRootCount(); ++i)
        {
            const QString root = QString::fromStdString(m_library.GetRoot(i));
            m_list->addItem(root);
            if (keep < 0 && hadSelection && root == remembered)
                keep = i;
        }
        if (keep >= 0)
            m_list->setCurrentRow(keep, QItemSelectionModel::ClearAndSelect);
    }
    // Needed even when the selection is the same as before, since the number of roots may have
    // changed and the blocker held back the list's own signal.
    UpdateButtons();
}

void CFolderOptionsDlg::UpdateButtons()
{
    // With a single root selected, Set default is enabled and Delete is not; with nothing selected
    // both are disabled.
    const bool hasSelection = !m_list->selectedItems().isEmpty();
    m_setDefaultButton->setEnabled(hasSelection);
    // The library always keeps one root to search.
    m_deleteButton->setEnabled(hasSelection && m_library.GetRootCount() >= 2);
}

void CFolderOptionsDlg::OnAdd()
{
    // The library refuses a blank name, which would stand for the top of the disc.
    if (!m_library.AddRoot(m_edit->text().toStdString()))
    {
        ShowMessage(QString::fromUtf8(kNoNameTitle), QString::fromUtf8(kNoNameText));
        // The refused text stays in the box, ready to be corrected; it is cleared only after a
        // root was added.
        m_edit->setFocus();
        return;
    }
    m_edit->clear();
    Refresh();
}

void CFolderOptionsDlg::OnDelete()
{
    // Qt keeps the current row apart from the selection, so a row can be current with nothing
    // selected. Both are tested before the row is used as a root index.
    const int row = m_list->currentRow();
    if (m_list->selectedItems().isEmpty() || row < 0)
        return;
    m_library.DeleteRoot(row);
    Refresh();
}

void CFolderOptionsDlg::OnSetDefault()
{
    const int row = m_list->currentRow();
    if (m_list->selectedItems().isEmpty() || row < 0)
        return;
    m_library.SetDefaultRoot(row);
    Refresh();
}

void CFolderOptionsDlg::OnBrowse()
{
    // Browsing starts at the default folder, whatever is typed in the box.
    const QString start = QString::fromStdString(m_library.GetDefaultFolder());
    const QString chosen =
        m_folderChooser ? m_folderChooser(start)
                        : QFileDialog::getExistingDirectory(this, QString::fromUtf8(kBrowseTitle), start);
    // Browsing only fills the box: the folder becomes a root through Add like a typed one.
    if (chosen.isEmpty())
        return;
    // Qt gives paths with forward slashes; on Windows C:/Drums is shown as C:\Drums.
    m_edit->setText(QDir::toNativeSeparators(chosen));
    m_edit->setFocus();
}

void CFolderOptionsDlg::ShowMessage(const QString& title, const QString& text)
{
    if (m_messageSink)
    {
        m_messageSink(title, text);
        return;
    }
    // The box is modal, so OnAdd moves the focus to the edit box only after the user has dismissed
    // it.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.exec();
}
