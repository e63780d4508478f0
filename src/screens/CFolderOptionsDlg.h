#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class CSectionHandler;
class CSoundLibrary;
class QLineEdit;
class QListWidget;
class QPushButton;

// Edits the library's root folders in place: every button changes the library at once, and the
// library writes the list to the settings when it is destroyed, as it always does. So there is
// nothing to cancel, and the dialog has only OK.
class CFolderOptionsDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Folder options";
    static constexpr const char* kGroupText = "Root folders";
    static constexpr const char* kExplanation =
        "brixPulse looks in these folders, and any subfolders they may have, for .wav, .ogg, .flac and "
        ".aiff files to use as drum sounds. You don't need to change this list unless you want to store your sounds in a different "
        "place.";
    static constexpr const char* kDefaultNote =
        "(The default folder is the one that's opened when you click 'Open'.)";
    static constexpr const char* kNoNameTitle = "Folder name not specified";
    static constexpr const char* kNoNameText =
        "To add a folder, type the precise folder name in the blank box "
        "by the side of Add, before you click the Add button.";
    static constexpr const char* kBrowseTitle = "Choose a sound folder";

    // Receives the information message; the dialog shows an information box unless another sink is
    // set.
    using MessageSink = std::function<void(const QString& title, const QString& text)>;
    // Asks the user for a folder, starting at the given one; empty when the user gave up.
    using FolderChooser = std::function<QString(const QString& start)>;

    explicit CFolderOptionsDlg(CSoundLibrary& library, QWidget* parent = nullptr);

    // What a section calls: edits the library of its song, modally over its window.
    static int Run(CSectionHandler& section);

    QListWidget* GetList() const noexcept { return m_list; }
    QLineEdit* GetEdit() const noexcept { return m_edit; }
    QPushButton* GetAddButton() const noexcept { return m_addButton; }
    QPushButton* GetDeleteButton() const noexcept { return m_deleteButton; }
    QPushButton* GetSetDefaultButton() const noexcept { return m_setDefaultButton; }
    QPushButton* GetBrowseButton() const noexcept { return m_browseButton; }
    QPushButton* GetOkButton() const noexcept { return m_okButton; }

    void SetMessageSink(MessageSink sink);
    void SetFolderChooser(FolderChooser chooser);

    // Refills the list from the library, keeping the selected folder selected when it is still
    // there.
    void Refresh();

private:
    void UpdateButtons();
    void OnAdd();
    void OnDelete();
    void OnSetDefault();
    void OnBrowse();
    void ShowMessage(const QString& title, const QString& text);

    CSoundLibrary& m_library;
    MessageSink m_messageSink;
    FolderChooser m_folderChooser;
    QListWidget* m_list = nullptr;
    QLineEdit* m_edit = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_setDefaultButton = nullptr;
    QPushButton* m_browseButton = nullptr;
    QPushButton* m_okButton = nullptr;
};
