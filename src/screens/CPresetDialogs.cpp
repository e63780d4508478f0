/*
 * Answers each question through a replacement function when one is set, and through a Qt dialog
 * otherwise. The dialogs block until the user closes them, and cancelling comes back as an empty
 * path or an empty optional, which callers must check before using the answer. The choice of
 * groups is read from check boxes added to the open dialog itself.
 */
#include "screens/CPresetDialogs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QMessageBox>
#include <QVBoxLayout>

namespace
{
// The open dialog with the choice of groups below it; the groups start all checked, and the
// envelope cannot be taken without the sample it was set for.
std::optional<CPresetDialogs::ApplyRequest> AskApply(QWidget* parent)
{
    QFileDialog dialog(parent);
    // Only Qt's own dialog has a layout that the group box can be added to; a native one would
    // show without it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromLatin1(CDrumPreset::kFilter));
    dialog.setDefaultSuffix(QStringLiteral("brixPulse2Preset"));
    auto* box = new QGroupBox(QStringLiteral("Apply from preset"), &dialog);
    auto* column = new QVBoxLayout(box);
    auto* soundFile = new QCheckBox(QStringLiteral("Sound file"), box);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    auto* envelope = new QCheckBox(QStringLiteral("Envelope && trim"), box);
    auto* tuning = new QCheckBox(QStringLiteral("Tuning"), box);
    auto* stretch = new QCheckBox(QStringLiteral("Stretch to fit"), box);
    auto* accent = new QCheckBox(QStringLiteral("Accent and pan"), box);
    auto* effects = new QCheckBox(QStringLiteral("Effects"), box);
    for (QCheckBox* check : {soundFile, envelope, tuning, stretch, accent, effects})
    {
        check->setChecked(true);
        column->addWidget(check);
    }
    // Either change of the sound file clears the envelope. Switching it off also disables the
    // envelope; switching it on again enables it but leaves it unchecked, so the user has to ask
    // for it anew.
    QObject::connect(soundFile, &QCheckBox::toggled,
                     [envelope](bool on)
                     {
                         envelope->setChecked(false);
                         envelope->setEnabled(on);
                     });
    // The row count is the index of the first row below the existing ones, and a column span of -1
    // reaches to the right edge.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(box, grid->rowCount(), 0, 1, -1);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    CPresetDialogs::ApplyRequest request;
    request.path = dialog.selectedFiles().front().toStdString();
    request.choices.soundFile = soundFile->isChecked();
    request.choices.envelopeAndTrim = envelope->isChecked();
    request.choices.tuning = tuning->isChecked();
    request.choices.stretchToFit = stretch->isChecked();
    request.choices.accentAndPan = accent->isChecked();
    request.choices.effects = effects->isChecked();
    return request;
}

std::string AskSave(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Any name is accepted, as the file to save need not exist yet. The suffix below is added to a
    // name typed without one.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromLatin1(CDrumPreset::kFilter));
    dialog.setDefaultSuffix(QStringLiteral("brixPulse2Preset"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    return dialog.selectedFiles().front().toStdString();
}
} // namespace

// Each function stands on its own: an empty one leaves the real dialog in use for that question.
void CPresetDialogs::SetSeams(SaveChooser save, ApplyChooser apply, MessageSink message)
{
    m_chooseSave = std::move(save);
    m_chooseApply = std::move(apply);
    m_message = std::move(message);
}

std::string CPresetDialogs::ChooseSave(QWidget* parent) const
{
    return m_chooseSave ? m_chooseSave() : AskSave(parent);
}

std::optional<CPresetDialogs::ApplyRequest> CPresetDialogs::ChooseApply(QWidget* parent) const
{
    return m_chooseApply ? m_chooseApply() : AskApply(parent);
}

void CPresetDialogs::ShowMessage(QWidget* parent, const std::string& caption, const std::string& text) const
{
    if (m_message)
        m_message(caption, text);
    else
        QMessageBox::warning(parent, QString::fromStdString(caption), QString::fromStdString(text));
}
