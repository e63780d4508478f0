#pragma once

#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class CBrixPulseDoc;
class QMimeData;
class CBrixPulseView;

// The program's top-level window: no menu, the view filling it, a client area of at least
// 780 x 538, and a caption that names the song without its file extension.
class CMainFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "brixPulse";
    static constexpr const char* kUntitled = "Untitled";
    static constexpr const char* kVersionSuffix = " 2.33";
    static constexpr const char* kExtension = ".brixPulse2";
    // Room left at the bottom of a small screen for a task bar.
    static constexpr int kTaskBarRoom = 30;

    // The caption shown for a caption text: the first ".brixPulse2" (matched with case) removed,
    // the version appended.
    static QString MakeCaption(const QString& text);
    // The caption text for a song: its file name, or "Untitled", then " - brixPulse".
    // "<name> - brixPulse"; with modified, the name carries a "*" while the song has unsaved
    // changes.
    static QString DocumentCaption(const QString& pathName, bool modified = false);
    // Where a window of the given frame size goes: where the system put it when it fits, centred
    // (leaving room for a task bar) when it would reach past the right edge or into the bottom
    // 30 pixels of the screen.
    static QRect PlaceOnScreen(const QRect& frame, const QSize& screen);

    // The drum-machine icon of the window and the launcher.
    static QIcon ApplicationIcon();
    // The file a drop brings that the window opens: the first local song or MIDI file among the
    // dropped ones, else empty.
    static QString DroppedFile(const QMimeData& data);
    // Whether Open imports the file rather than opening it as a song: its name ends in .mid or
    // .midi, in any case.
    static bool IsMidiPath(const QString& path);

    explicit CMainFrame(CBrixPulseDoc& document, QWidget* parent = nullptr);

    CBrixPulseView& GetView() const noexcept { return *m_view; }
    // Sets the caption from the document's current file name and whether it has unsaved changes;
    // the view's every edit, undo and redo set it again.
    void UpdateCaption(const QString& pathName);
    // While autosaving fails the caption says so after the usual text, where it is seen without a
    // box interrupting the work; an empty problem takes the note away.
    static constexpr const char* kAutosaveFailedPrefix = "  [Autosave failed: ";
    void SetAutosaveProblem(const QString& problem);
    // Sizes the window to a 780 x 538 client area and moves it onto the screen when needed.
    void PlaceInitially();

signals:
    // The user asked to close the window; the application decides whether it may.
    void CloseRequested();
    // A song or MIDI file was dropped on the window, to be opened as Open would.
    void FileDropped(const QString& path);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    CBrixPulseDoc& m_document;
    CBrixPulseView* m_view;
    QString m_pathName;
    QString m_autosaveProblem;
};
