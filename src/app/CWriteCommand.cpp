#include "app/CWriteCommand.h"

#include "app/CWriteDlg.h"
#include "engine/COutputCheck.h"
#include "engine/CWriteAudioError.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/CSong.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>
#include <algorithm>
#include <exception>
#include <limits>
#include <thread>

namespace
{
constexpr const char* kSongEnding = ".brixPulse2";

// The override cursor must come back however the write ends.
class CBusyCursor
{
public:
    CBusyCursor() { QApplication::setOverrideCursor(Qt::BusyCursor); }
    ~CBusyCursor() { QApplication::restoreOverrideCursor(); }
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;
};

int ProgressValue(int64_t bars)
{
    return static_cast<int>(std::min<int64_t>(bars, std::numeric_limits<int>::max()));
}
} // namespace

QString CWriteCommand::ProposeName(const QString& documentPath, int32_t format, const QString& fallbackFolder)
{
    const QString extension = QString::fromLatin1(CSongAudioWriter::Extension(format));
    if (documentPath.isEmpty())
        return QDir(fallbackFolder).filePath(QString::fromLatin1(kUntitledName) + extension);
    const QString ending = QString::fromLatin1(kSongEnding);
    if (documentPath.endsWith(ending, Qt::CaseSensitive))
        return documentPath.left(documentPath.size() - ending.size()) + extension;
    return documentPath;
}

QString CWriteCommand::DefaultFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

CWriteCommand::SaveOptions CWriteCommand::MakeSaveOptions(int32_t mode, int32_t format,
                                                          const QString& proposedName)
{
    SaveOptions options;
    const bool single = mode == WriteRequest::kSingleFile;
    options.title = QString::fromLatin1(single ? kSaveTitle : kBaseNameTitle);
    switch (format)
    {
    case WriteRequest::kOggHigh:
    case WriteRequest::kOggWeb:
        options.filter = QString::fromLatin1(kOggFilter);
        break;
    case WriteRequest::kFlac:
        options.filter = QString::fromLatin1(kFlacFilter);
        break;
    case WriteRequest::kMidi:
        options.filter = QString::fromLatin1(kMidiFilter);
        break;
    default:
        options.filter = QString::fromLatin1(kWavFilter);
        break;
    }
    // The suffix is the written files' ending without its dot.
    options.defaultSuffix = QString::fromLatin1(CSongAudioWriter::Extension(format) + 1);
    options.confirmOverwrite = single;
    options.proposedName = proposedName;
    return options;
}

void CWriteCommand::ConfigureSaveDialog(QFileDialog& dialog, const SaveOptions& options)
{
    dialog.setWindowTitle(options.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(options.filter);
    dialog.setDefaultSuffix(options.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    const QFileInfo proposed(options.proposedName);
    if (!options.proposedName.isEmpty())
    {
        dialog.setDirectory(proposed.absolutePath());
        dialog.selectFile(proposed.fileName());
    }
}

CWriteCommand::Outcome CWriteCommand::Write(CSong& song, const WriteRequest& request,
                                            const CSongAudioWriter::Progress& progress)
{
    // Planning and writing under one hold of the lock, so that the plan is the writer's plan.
    CSynchLock lock(song.GetLock());
    const std::vector<CSongAudioWriter::OutputFile> plan = CSongAudioWriter::PlanFiles(song, request);
    const CSongAudioWriter::Result result = CSongAudioWriter::WriteAudioFile(song, request, progress);
    Outcome outcome;
    outcome.files = result.files;
    outcome.cancelled = result.cancelled;
    // Files take their names in plan order, so the first that did not is the first of the plan
    // after those named. Its frames went to a temporary file that the writer has removed; an older
    // file of that name is the user's and stays as it was.
    if (result.cancelled && result.files.size() < plan.size())
        outcome.removed = plan[result.files.size()].name;
    return outcome;
}

CWriteCommand::Outcome CWriteCommand::WriteInBackground(CSong& song, const WriteRequest& request,
                                                        const ReportFunction& report,
                                                        const std::atomic<bool>* cancel)
{
    QEventLoop loop;
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    // One report waits in the event queue at a time; it reads the latest count when it runs, so a
    // fast writer cannot flood the queue with a call per bar.
    std::atomic<bool> reportQueued{false};
    auto deliver = [&]()
    {
        reportQueued.store(false);
        if (report)
            report(done.load(), total.load());
    };

    CSongAudioWriter::Progress progress;
    progress.cancel = cancel;
    progress.report = [&](int64_t barsDone, int64_t barsTotal)
    {
        done.store(barsDone);
        total.store(barsTotal);
        if (!reportQueued.exchange(true))
            QMetaObject::invokeMethod(&loop, deliver, Qt::QueuedConnection);
    };

    Outcome outcome;
    std::exception_ptr failure;
    std::thread worker(
        [&]()
        {
            try
            {
                outcome = Write(song, request, progress);
            }
            catch (...)
            {
                failure = std::current_exception();
            }
            // Queued after every report, so the last count is delivered before the loop ends.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return outcome;
}

CWriteCommand::CWriteCommand(CBrixPulseDoc& document, QWidget* owner, std::function<void()> stopPlayback)
    : m_document(document), m_owner(owner), m_stopPlayback(std::move(stopPlayback))
{
}

QString CWriteCommand::NothingToWrite(CSong& song, int32_t mode)
{
    WriteRequest probe;
    probe.fileName = "probe.wav";
    probe.mode = mode;
    if (mode == WriteRequest::kSingleFile || !CSongAudioWriter::PlanFiles(song, probe).empty())
        return QString();
    return QString::fromLatin1(mode == WriteRequest::kFilePerDrum ? kNoDrumText : kNoTrackText);
}

QString CWriteCommand::RefusedOutput(CBrixPulseDoc& document, const WriteRequest& request)
{
    CSong& song = document.GetSong();
    std::vector<COutputCheck::FileRead> filesRead;
    std::vector<CSongAudioWriter::OutputFile> plan;
    {
        CSynchLock lock(song.GetLock());
        filesRead = COutputCheck::FilesRead(song, document.GetLibrary(), document.GetPathName());
        plan = CSongAudioWriter::PlanFiles(song, request);
    }
    for (const CSongAudioWriter::OutputFile& file : plan)
    {
        if (const std::string refusal = COutputCheck::Refusal(file.name, filesRead); !refusal.empty())
        {
            return QStringLiteral("brixPulse will not write to \"%1\": %2. Choose another name.")
                .arg(QString::fromStdString(file.name), QString::fromStdString(refusal));
        }
    }
    return QString();
}

void CWriteCommand::Run()
{
    // From the dialogs to the end of the write the song must stay: the worker holds its lock
    // throughout, so the autosave must not wait for it either. Cleared however the command ends.
    struct WriteScope
    {
        CBrixPulseDoc& document;
        explicit WriteScope(CBrixPulseDoc& doc) : document(doc) { document.SetWriteInProgress(true); }
        ~WriteScope() { document.SetWriteInProgress(false); }
    } scope(m_document);

    CWriteDlg writeDialog(m_document.GetSong(), m_owner);
    if (writeDialog.exec() != QDialog::Accepted)
        return;
    // Asking for a name and then writing nothing would leave the user looking for files.
    if (const QString reason = NothingToWrite(m_document.GetSong(), writeDialog.GetMode()); !reason.isEmpty())
    {
        QMessageBox::information(m_owner, QString::fromLatin1(CWriteDlg::kTitle), reason);
        return;
    }

    const QString proposed = ProposeName(QString::fromStdString(m_document.GetPathName()),
                                         writeDialog.GetFormat(), DefaultFolder());
    const SaveOptions options = MakeSaveOptions(writeDialog.GetMode(), writeDialog.GetFormat(), proposed);
    const QString path = m_chooseFile ? m_chooseFile(options) : AskForFile(options);
    if (path.isEmpty())
        return;

    WriteRequest request;
    request.fileName = path.toStdString();
    request.copies = writeDialog.GetCopies();
    request.mode = writeDialog.GetMode();
    request.format = writeDialog.GetFormat();
    request.tail = writeDialog.GetTail();
    if (const QString refusal = RefusedOutput(m_document, request); !refusal.isEmpty())
    {
        QMessageBox::warning(m_owner, QString::fromLatin1(CWriteDlg::kTitle), refusal);
        return;
    }
    RunWrite(request);
}

QString CWriteCommand::AskForFile(const SaveOptions& options) const
{
    QFileDialog dialog(m_owner);
    ConfigureSaveDialog(dialog, options);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void CWriteCommand::RunWrite(const WriteRequest& request)
{
    if (m_stopPlayback)
        m_stopPlayback();

    std::atomic<bool> cancel{false};
    QProgressDialog progress(QString::fromLatin1(kProgressText), QStringLiteral("Cancel"), 0, 1, m_owner);
    progress.setWindowTitle(QString::fromLatin1(CWriteDlg::kTitle));
    // The window must not change the song while the worker renders it.
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);
    progress.setMinimumDuration(0);
    QObject::connect(&progress, &QProgressDialog::canceled, [&cancel]() { cancel.store(true); });
    progress.setValue(0);
    progress.show();

    try
    {
        CBusyCursor cursor;
        WriteInBackground(
            m_document.GetSong(), request,
            [&progress](int64_t done, int64_t total)
            {
                if (progress.maximum() != ProgressValue(total))
                    progress.setMaximum(ProgressValue(total));
                progress.setValue(ProgressValue(done));
            },
            &cancel);
    }
    catch (const CWriteAudioError& error)
    {
        progress.close();
        QMessageBox::warning(m_owner, QApplication::applicationName(), QString::fromUtf8(error.what()));
    }
    catch (const std::exception&)
    {
        // Any other failure of the write means the same to the user: the file is not there.
        progress.close();
        QMessageBox::warning(m_owner, QApplication::applicationName(),
                             QString::fromLatin1(CWriteAudioError::kMessage));
    }
}
