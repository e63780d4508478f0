#include "app/CMainFrame.h"

#include "platform/CResourceStore.h"
#include "screens/CBrixPulseView.h"
#include "song/CBrixPulseDoc.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

// The drum-machine icon from the skin's PNGs, which are also installed for the desktop, so the
// window and its launcher look alike. X11 sends every size of a window icon in one request, and a
// 256-pixel image alone is more than a server without big requests takes (the icon then silently
// disappears), so the window gets the large one reduced to 128 pixels beside the 48-pixel one.
QIcon CMainFrame::ApplicationIcon()
{
    constexpr int kLargestWindowIcon = 128;
    QIcon icon;
    for (const char* name : {"AppIcon256", "AppIcon48"})
    {
        const ResourceEntry* entry = CResourceStore::Program().Find(name, ResourceType::Raw);
        QPixmap pixmap;
        if (entry == nullptr || !pixmap.loadFromData(entry->data, static_cast<uint>(entry->size), "PNG"))
            continue;
        if (pixmap.width() > kLargestWindowIcon)
            pixmap = pixmap.scaled(kLargestWindowIcon, kLargestWindowIcon, Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString CMainFrame::MakeCaption(const QString& text)
{
    QString caption = text;
    const int found = caption.indexOf(QLatin1String(kExtension), 0, Qt::CaseSensitive);
    if (found >= 0)
        caption.remove(found, static_cast<int>(qstrlen(kExtension)));
    return caption + QLatin1String(kVersionSuffix);
}

QString CMainFrame::DocumentCaption(const QString& pathName, bool modified)
{
    const QString name = pathName.isEmpty() ? QString::fromLatin1(kUntitled) : QFileInfo(pathName).fileName();
    return name + (modified ? QStringLiteral("*") : QString()) + QStringLiteral(" - ") +
           QLatin1String(kTitle);
}

QRect CMainFrame::PlaceOnScreen(const QRect& frame, const QSize& screen)
{
    if (frame.right() + 1 <= screen.width() && frame.bottom() + 1 <= screen.height() - kTaskBarRoom)
        return frame;
    QRect placed = frame;
    placed.moveTopLeft(
        QPoint((screen.width() - frame.width()) / 2, (screen.height() - frame.height() - kTaskBarRoom) / 2));
    return placed;
}

CMainFrame::CMainFrame(CBrixPulseDoc& document, QWidget* parent) : QWidget(parent), m_document(document)
{
    setObjectName(QStringLiteral("MainFrame"));
    // The program's start-up has already made this the application's icon; a frame made on its own
    // (as in tests) sets it here so that its dialogs and message boxes carry it too.
    const QIcon icon = ApplicationIcon();
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    if (QGuiApplication::desktopFileName().isEmpty())
        QGuiApplication::setDesktopFileName(QStringLiteral("brixpulse"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_view = new CBrixPulseView(document, this);
    layout->addWidget(m_view);
    connect(m_view, &CBrixPulseView::AutosaveProblemChanged, this, &CMainFrame::SetAutosaveProblem);
    // An undo may cross an import, which gives the song back its file name.
    connect(m_view, &CBrixPulseView::UndoStateChanged, this,
            [this]() { UpdateCaption(QString::fromStdString(m_document.GetPathName())); });
    // The view does not take drops, so they come up to the frame wherever they land.
    setAcceptDrops(true);
    // The sections are never squeezed: the client area can grow but not shrink below this.
    setMinimumSize(CBrixPulseView::kMinimumWidth, CBrixPulseView::kMinimumHeight);
    UpdateCaption(QString());
}

void CMainFrame::UpdateCaption(const QString& pathName)
{
    m_pathName = pathName;
    QString caption = MakeCaption(DocumentCaption(pathName, m_document.IsModified()));
    if (!m_autosaveProblem.isEmpty())
        caption += QString::fromLatin1(kAutosaveFailedPrefix) + m_autosaveProblem + QLatin1Char(']');
    setWindowTitle(caption);
}

void CMainFrame::SetAutosaveProblem(const QString& problem)
{
    m_autosaveProblem = problem;
    // A caption holds one line.
    m_autosaveProblem.replace(QLatin1Char('\n'), QLatin1Char(' '));
    UpdateCaption(m_pathName);
}

void CMainFrame::PlaceInitially()
{
    resize(CBrixPulseView::kMinimumWidth, CBrixPulseView::kMinimumHeight);
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect frame = frameGeometry();
    const QRect placed = PlaceOnScreen(frame, screen->geometry().size());
    if (placed != frame)
        move(placed.topLeft());
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The application asks about unsaved work and closes the window itself when the user agrees.
    event->ignore();
    emit CloseRequested();
}

bool CMainFrame::IsMidiPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".mid"), Qt::CaseInsensitive) ||
           path.endsWith(QStringLiteral(".midi"), Qt::CaseInsensitive);
}

QString CMainFrame::DroppedFile(const QMimeData& data)
{
    for (const QUrl& url : data.urls())
    {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (CBrixPulseDoc::IsSongPath(path.toStdString()) || IsMidiPath(path))
            return path;
    }
    return {};
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() != nullptr && !DroppedFile(*event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QString path = event->mimeData() != nullptr ? DroppedFile(*event->mimeData()) : QString();
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // The drag's source waits for the drop to end: the save question and the import come after it.
    QMetaObject::invokeMethod(
        this, [this, path]() { emit FileDropped(path); }, Qt::QueuedConnection);
}
