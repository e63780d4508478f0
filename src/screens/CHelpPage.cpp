/*
 * Finds the help page on disk and hands it to the desktop's browser, or tells the user why that
 * failed. Show takes the path from GetFile, checks it, and uses the callbacks from SetSeams in
 * place of the browser and the message box where they are set.
 */
#include "screens/CHelpPage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

QString CHelpPage::GetFile() const
{
    if (!m_file.isEmpty())
        return m_file;
    // With the program in /opt/app this gives /opt/app/help/index.html.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kFileName));
}

void CHelpPage::SetSeams(UrlOpener opener, MessageSink message)
{
    // Each callback is tested on its own in Show, so an empty one leaves the desktop's browser or
    // the message box in use.
    m_openUrl = std::move(opener);
    m_message = std::move(message);
}

void CHelpPage::Show(QWidget* parent) const
{
    const QString path = GetFile();
    const auto tell = [this, parent](const QString& caption, const QString& text)
    {
        if (m_message)
            m_message(caption, text);
        else
            QMessageBox::warning(parent, caption, text);
    };
    // A browser handed a missing file shows its own puzzling error page, so the path is checked
    // here, where the message can say which file was expected.
    if (!QFileInfo(path).isFile())
    {
        tell(QStringLiteral("Help not found"),
             QStringLiteral("The help page could not be found:\n\n%1\n\nIt is installed with brixPulse, in "
                            "the help folder beside the Sounds folder.")
                 .arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The path is made absolute first, because a file URL has no working folder to resolve a
    // relative one against.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    const bool opened = m_openUrl ? m_openUrl(url) : QDesktopServices::openUrl(url);
    if (!opened)
    {
        tell(QStringLiteral("Help could not be opened"),
             QStringLiteral("No web browser could be started to show the help page:\n\n%1\n\nYou can open "
                            "this file in any web browser.")
                 .arg(QDir::toNativeSeparators(path)));
    }
}
