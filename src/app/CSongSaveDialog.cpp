#include "app/CSongSaveDialog.h"

#include "song/CBrixPulseDoc.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

CSongSaveDialog::CSongSaveDialog(const CBrixPulseDoc& document, QWidget* parent) : QFileDialog(parent)
{
    // The system's own dialog cannot take the extra box, so Qt's is used.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowTitle(QString::fromLatin1(kTitle));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QString::fromLatin1(CBrixPulseDoc::kFilter));
    setDefaultSuffix(QString::fromLatin1(CBrixPulseDoc::kDefaultExtension));
    setOption(QFileDialog::DontConfirmOverwrite, false);
    const QString path = QString::fromStdString(document.GetPathName());
    if (!path.isEmpty())
    {
        const QFileInfo current(path);
        setDirectory(current.absolutePath());
        selectFile(current.fileName());
    }

    m_embedBox = new QCheckBox(QString::fromLatin1(CBrixPulseDoc::kEmbedAllText), this);
    auto* explanation = new QLabel(QString::fromLatin1(kEmbedExplanation), this);
    explanation->setWordWrap(true);
    explanation->setContentsMargins(22, 0, 0, 0);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (grid != nullptr)
    {
        const int row = grid->rowCount();
        grid->addWidget(m_embedBox, row, 0, 1, grid->columnCount());
        grid->addWidget(explanation, row + 1, 0, 1, grid->columnCount());
    }
    else
    {
        // Qt's dialog has always been laid out on a grid; should that change, the box must still
        // be there rather than silently missing.
        auto* box = layout();
        box->addWidget(m_embedBox);
        box->addWidget(explanation);
    }

    // Each save decides afresh whether audio goes into the file: a box left ticked from an earlier
    // save would quietly make every later file large.
    m_embedBox->setChecked(false);
}

bool CSongSaveDialog::IsEmbedAllChecked() const
{
    return m_embedBox->isChecked();
}

QString CSongSaveDialog::GetChosenPath() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}
