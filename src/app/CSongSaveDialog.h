#pragma once

#include <QFileDialog>

class CBrixPulseDoc;
class QCheckBox;

// The save dialog for songs, with the "Embed all audio data" box under the file list. The box
// starts unchecked every time; the song learns the choice only when the dialog is accepted, so
// nothing that runs while the dialog is open (the autosave, a cancelled dialog) changes it.
class CSongSaveDialog : public QFileDialog
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Save As";
    static constexpr const char* kEmbedExplanation =
        "If you select this option, all audio data for the song will be saved with the file, rather than "
        "relying on the separate WAV files from your computer.";

    explicit CSongSaveDialog(const CBrixPulseDoc& document, QWidget* parent = nullptr);

    QCheckBox* GetEmbedBox() const noexcept { return m_embedBox; }
    // The chosen file, or empty when nothing was chosen.
    QString GetChosenPath() const;
    bool IsEmbedAllChecked() const;

private:
    QCheckBox* m_embedBox;
};
