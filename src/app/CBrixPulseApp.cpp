#include "app/CBrixPulseApp.h"

#include "app/CLogoWnd.h"
#include "app/CMainFrame.h"
#include "app/COneShotDialog.h"
#include "app/CPlaybackLog.h"
#include "app/CSongSaveDialog.h"
#include "app/CWriteCommand.h"
#include "app/cli/ProgramDirectory.h"
#include "audio/CAudioSystem.h"
#include "audio/CJackOutput.h"
#include "audio/CSoundOutput.h"
#include "audio/CSoundOutputError.h"
#include "effects/CAudioBlock.h"
#include "effects/OscillatorTables.h"
#include "engine/CMidiFileReader.h"
#include "engine/CMidiImporter.h"
#include "engine/CPlayback.h"
#include "platform/qt/CQtSettingsStore.h"
#include "platform/qt/CSingleInstanceChannel.h"
#include "screens/CAudioHandler.h"
#include "screens/CBrixPulseView.h"
#include "screens/CControlHandler.h"
#include "screens/CSoundsHandler.h"
#include "screens/CViewPlaybackObserver.h"
#include "song/CSong.h"
#include "sound/CSoundLibrary.h"
#include "toolkit/CGraphicPalette.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace
{
// How often a waiting song looks again whether it may replace the current one.
constexpr int kWaitingSongRetryMs = 200;

QMessageBox::Icon IconOf(CBrixPulseDoc::Message::Icon icon)
{
    return icon == CBrixPulseDoc::Message::Icon::Information ? QMessageBox::Information
                                                             : QMessageBox::Warning;
}
} // namespace

int CBrixPulseApp::Run(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("brixPulse2"));
    QApplication::setOrganizationName(QString::fromLatin1(CQtSettingsStore::kOrganisation));
    // Set before the splash appears so that every window of the program carries the icon.
    QApplication::setWindowIcon(CMainFrame::ApplicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("brixpulse"));
    const QString song = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();

    CSingleInstanceChannel channel;
    if (!song.isEmpty() && channel.SendToRunning(song))
    {
        // This start ends at once, and the song may wait behind a question in the other window,
        // so a start from a terminal would otherwise seem to have done nothing.
        std::fprintf(stderr, "brixpulse: %s was handed to the brixPulse window that is already running.\n",
                     qPrintable(song));
        return 0;
    }
    // When another window holds the channel and no song was named, this one simply runs on its own.
    channel.Listen();

    CBrixPulseApp app(song, qEnvironmentVariable("BRIX_SCREENSHOT"));
    app.InitInstance(&channel);
    return QApplication::exec();
}

CBrixPulseApp::CBrixPulseApp(QString songToOpen, QString screenshotPath)
    : m_songToOpen(std::move(songToOpen)), m_screenshotPath(std::move(screenshotPath))
{
    // A waiting song looks again on a timer rather than by watching for the last modal window to
    // close: windows end in many ways (exec returning, a progress box hidden by a write, the
    // recovery question asked before there is a frame), and the closing is seen while the code
    // that opened the window is still running. The timer fires from an event loop, needs to know
    // none of that, runs only while a song waits, and an event filter on the whole application
    // would look at every event of the program for the few that matter.
    m_waitingSongsRetry.setInterval(kWaitingSongRetryMs);
    connect(&m_waitingSongsRetry, &QTimer::timeout, this, &CBrixPulseApp::OpenWaitingSongs);
}

CBrixPulseApp::~CBrixPulseApp()
{
    // Playback reads the song and reports to the view; the view reaches into the document, which
    // reaches into the library.
    m_playback.reset();
    // A test sound still playing would keep the window waiting until its end.
    StopPreviews();
    JoinFinishedPreviews(true);
    m_playbackLog.reset();
    m_observer.reset();
    m_frame.reset();
    m_document.reset();
    m_library.reset();
    if (m_settings)
        m_settings->Flush();
}

void CBrixPulseApp::NoteRecentFile(const QString& path)
{
    m_recentFiles = UpdateRecentFiles(m_recentFiles, path);
    // Written at once: a crash must not lose the list, nor anything else changed since start-up.
    for (int i = 0; i < kRecentFileCount; ++i)
    {
        const std::string key = "File" + std::to_string(i + 1);
        if (i < m_recentFiles.size())
            m_settings->SetString(kRecentSection, key, m_recentFiles[i].toStdString());
        else
            m_settings->DeleteKey(kRecentSection, key);
    }
    m_settings->Flush();
}

QString CBrixPulseApp::InstallationDirectory(const QString& programFile)
{
    const int cut = programFile.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : programFile.left(cut);
}

QStringList CBrixPulseApp::UpdateRecentFiles(QStringList files, const QString& opened)
{
    if (opened.isEmpty())
        return files;
    files.removeAll(opened);
    files.prepend(opened);
    while (files.size() > kRecentFileCount)
        files.removeLast();
    return files;
}

void CBrixPulseApp::InitInstance(CSingleInstanceChannel* channel)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    m_settings = std::make_unique<CQtSettingsStore>();
    m_settings->SetString(kInstallationSection, kDirectoryKey,
                          InstallationDirectory(QCoreApplication::applicationFilePath()).toStdString());
    if (auto palette = CGraphicPalette::FromResource())
        m_palette = std::make_unique<CGraphicPalette>(*palette);
    m_library = std::make_unique<CSoundLibrary>(m_settings.get(), ProgramDirectory());
    m_audioSettings = AudioSettings::Load(*m_settings);
    InitOscillatorTables();
    for (int i = 0; i < kRecentFileCount; ++i)
    {
        const std::string path = m_settings->GetString(kRecentSection, "File" + std::to_string(i + 1), "");
        if (!path.empty())
            m_recentFiles.append(QString::fromStdString(path));
    }
    if (channel != nullptr)
        connect(channel, &CSingleInstanceChannel::PathReceived, this, &CBrixPulseApp::OpenSongFile);

    m_splash = new CLogoWnd([this]() { ProcessCommandLine(); });
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
}

void CBrixPulseApp::ProcessCommandLine()
{
    m_document = std::make_unique<CBrixPulseDoc>(*m_library);
    m_document->SetDropQuestion(
        [this](const std::string& question)
        {
            return QMessageBox::question(m_frame.get(), QStringLiteral("brixPulse"),
                                         QString::fromStdString(question),
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
    CreateFrame();
    m_document->OnNewDocument();
    // Recovered work comes before a song named on the command line: opening that song would
    // replace the only copy of the work without a question.
    OfferRecovery();
    if (!m_songToOpen.isEmpty())
    {
        if (m_document->WasRecovered())
            ShowMessage({kRecoveredFirstTitle,
                         std::string(kRecoveredFirstBefore) +
                             QFileInfo(m_songToOpen).fileName().toStdString() + kRecoveredFirstAfter,
                         CBrixPulseDoc::Message::Icon::Information});
        else if (const auto message = m_document->OnOpenDocument(m_songToOpen.toStdString()))
            ShowMessage(*message);
        else
            NoteRecentFile(QString::fromStdString(m_document->GetPathName()));
    }
    AfterDocumentChange();
    if (!m_screenshotPath.isEmpty())
    {
        QTimer::singleShot(500, this, &CBrixPulseApp::TakeScreenshot);
        return;
    }
    // The advice comes over the frame once it is on screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && screen->depth() <= 8)
        ShowAdvice(COneShotDialog::kPaletteDisplay);
    QTimer::singleShot(0, this, [this]() { ShowAdvice(COneShotDialog::kWelcome); });
}

void CBrixPulseApp::ShowAdvice(int id)
{
    COneShotDialog dialog(id, *m_settings, m_adviceOpen, m_frame.get());
    dialog.Run();
}

void CBrixPulseApp::CreateFrame()
{
    m_frame = std::make_unique<CMainFrame>(*m_document);
    CBrixPulseView& view = m_frame->GetView();
    auto& controlBar = static_cast<CControlHandler&>(view.GetSection(CBrixPulseView::kControlBar));
    CControlHandler::FileActions actions;
    actions.newSong = [this]() { OnNewSong(); };
    actions.openSong = [this]() { OnOpenSong(); };
    actions.saveSongAs = [this]() { SaveAsInteractive(); };
    actions.writeSong = [this]() { OnWriteSong(); };
    actions.quit = [this]() { Close(); };
    controlBar.SetFileActions(std::move(actions));
    view.SetSaveAsHandler([this]() { SaveAsInteractive(); });
    view.SetHelpFile(QString::fromStdString((ProgramDirectory() / CBrixPulseView::kHelpFileName).string()));
    m_observer = std::make_unique<CViewPlaybackObserver>(view);
    m_playbackLog = std::make_unique<CPlaybackLog>(*m_observer);
    view.SetPlaybackHooks([this]() { return StartPlayback(); }, [this]() { StopPlayback(); });
    view.SetLoopHook(
        [this](CPattern* pattern)
        {
            if (m_playback && m_playbackSong == &m_document->GetSong())
                m_playback->SetPatternLoop(pattern);
        });
    static_cast<CAudioHandler&>(view.GetSection(CBrixPulseView::kAudioSettings))
        .SetPreviewPlayer([this](const CSampleBuffer& sample) { PlayPreview(sample); },
                          [this]() { StopPreviews(); }, [this]() { return IsPreviewPlaying(); });
    static_cast<CSoundsHandler&>(view.GetSection(CBrixPulseView::kSoundBrowser))
        .SetAudioOutputRunner([this]() { RunAudioOutputDialog(); });
    connect(&view, &CBrixPulseView::DocumentSaved, this, [this]() { AfterSave(); });
    const int32_t seconds = m_settings->GetInt(kAutosaveSection, kAutosaveIntervalKey, 0);
    if (seconds > 0)
        view.SetAutosavePeriod(seconds * 1000);
    connect(m_frame.get(), &CMainFrame::CloseRequested, this, &CBrixPulseApp::Close);
    connect(m_frame.get(), &CMainFrame::FileDropped, this, &CBrixPulseApp::OpenSongFile);
    m_frame->PlaceInitially();
    m_frame->show();
    if (m_splash != nullptr)
    {
        m_splash->close();
        m_splash = nullptr;
    }
}

void CBrixPulseApp::OfferRecovery()
{
    // Copies left by windows that no longer run, the newest first, until one is taken.
    while (m_document->IsRecoveryOffered())
    {
        const auto answer = QMessageBox::question(
            m_frame.get(), QString::fromLatin1(CBrixPulseDoc::kRecoveryTitle),
            QString::fromStdString(m_document->GetRecoveryText()), QMessageBox::Yes | QMessageBox::No);
        if (const auto message = m_document->AnswerRecovery(answer == QMessageBox::Yes))
            ShowMessage(*message);
    }
}

void CBrixPulseApp::ShowMessage(const CBrixPulseDoc::Message& message) const
{
    QMessageBox box(IconOf(message.icon), QString::fromStdString(message.title),
                    QString::fromStdString(message.text), QMessageBox::Ok, m_frame.get());
    box.exec();
}

void CBrixPulseApp::AfterDocumentChange()
{
    if (!m_frame)
        return;
    m_frame->UpdateCaption(QString::fromStdString(m_document->GetPathName()));
    m_frame->GetView().OnInitialUpdate();
    const std::string cut = m_document->GetSong().GetPlayOrderCutMessage();
    if (!cut.empty())
        ShowMessage({kPlayOrderCutTitle, cut, CBrixPulseDoc::Message::Icon::Information});
    for (const std::string& notice : m_document->GetOpenNotices())
        ShowMessage({"brixPulse", notice, CBrixPulseDoc::Message::Icon::Information});
}

void CBrixPulseApp::AfterSave()
{
    // The song is the same one, so the screens keep their place: only its name may have changed.
    const QString path = QString::fromStdString(m_document->GetPathName());
    NoteRecentFile(path);
    m_frame->UpdateCaption(path);
}

QString CBrixPulseApp::DocumentName() const
{
    const QString path = QString::fromStdString(m_document->GetPathName());
    return path.isEmpty() ? QString::fromLatin1(CMainFrame::kUntitled) : QFileInfo(path).fileName();
}

QString CBrixPulseApp::SaveQuestion(const QString& name, const QString& songToOpen)
{
    if (songToOpen.isEmpty())
        return QStringLiteral("Save changes to %1?").arg(name);
    return QStringLiteral("Save changes to %1 before opening %2?")
        .arg(name, QFileInfo(songToOpen).fileName());
}

QString CBrixPulseApp::NotOpenedNotice(const QString& name, const QString& songToOpen)
{
    return QStringLiteral("%1 was not opened: %2 still has unsaved changes.")
        .arg(QFileInfo(songToOpen).fileName(), name);
}

bool CBrixPulseApp::SaveModified(const QString& songToOpen)
{
    if (!m_document->IsModified())
        return true;
    const QString path = QString::fromStdString(m_document->GetPathName());
    const auto answer = QMessageBox::question(m_frame.get(), QStringLiteral("brixPulse"),
                                              SaveQuestion(DocumentName(), songToOpen),
                                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::No)
        return true;
    if (path.isEmpty())
        return SaveAsInteractive();
    try
    {
        return m_document->OnSaveDocument(path.toStdString());
    }
    catch (const std::exception& error)
    {
        ShowMessage(CBrixPulseDoc::MakeSaveErrorMessage(error));
        return false;
    }
}

bool CBrixPulseApp::SaveAsInteractive()
{
    CSongSaveDialog dialog(*m_document, m_frame.get());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString path = dialog.GetChosenPath();
    if (path.isEmpty())
        return false;
    try
    {
        if (!m_document->SaveAs(path.toStdString(), dialog.IsEmbedAllChecked()))
            return false;
    }
    catch (const std::exception& error)
    {
        ShowMessage(CBrixPulseDoc::MakeSaveErrorMessage(error));
        return false;
    }
    AfterSave();
    return true;
}

void CBrixPulseApp::OnNewSong()
{
    if (!SaveModified())
        return;
    StopPlayback();
    m_document->OnNewDocument();
    AfterDocumentChange();
}

void CBrixPulseApp::OnOpenSong()
{
    const QString start =
        m_recentFiles.isEmpty() ? QString() : QFileInfo(m_recentFiles.first()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        m_frame.get(), QStringLiteral("Open"), start,
        QString::fromLatin1(kSongOrMidiFilter) + QStringLiteral(";;") + QString::fromLatin1(kSongFilter) +
            QStringLiteral(";;") + QString::fromLatin1(kMidiFilter) + QStringLiteral(";;") +
            QString::fromLatin1(kAllFilesFilter));
    if (path.isEmpty())
        return;
    // Choosing the song that is already open reads it again from disk.
    OpenSongFile(path);
}

void CBrixPulseApp::OpenSongFile(const QString& path)
{
    m_waitingSongs.push_back(path);
    OpenWaitingSongs();
}

bool CBrixPulseApp::CanReplaceSong() const
{
    // Until the start-up has made the frame, the command line's song comes first. A modal window
    // or a popup may hold the song or one of its parts (the save dialog, the tempo dialog, the
    // drum a preset goes to) and act on it when it closes; the write dialogs and the worker hold
    // the song throughout a write.
    return m_document && m_frame && !m_openingWaitingSong && !m_document->IsWriteInProgress() &&
           !m_document->IsRecoveryOffered() && QApplication::activeModalWidget() == nullptr &&
           QApplication::activePopupWidget() == nullptr;
}

void CBrixPulseApp::OpenWaitingSongs()
{
    while (!m_waitingSongs.empty())
    {
        if (!CanReplaceSong())
        {
            m_waitingSongsRetry.start();
            return;
        }
        const QString path = m_waitingSongs.front();
        m_waitingSongs.pop_front();
        m_openingWaitingSong = true;
        const auto opened = qScopeGuard([this]() { m_openingWaitingSong = false; });
        OpenSongNow(path);
    }
    m_waitingSongsRetry.stop();
}

void CBrixPulseApp::OpenSongNow(const QString& path)
{
    m_frame->raise();
    m_frame->activateWindow();
    if (!SaveModified(path))
    {
        // The song came from the Open dialog or from another start, which has ended; without a
        // word it would simply be lost.
        m_frame->GetView().ShowNotice(NotOpenedNotice(DocumentName(), path));
        return;
    }
    StopPlayback();
    if (CMainFrame::IsMidiPath(path))
    {
        ImportMidiNow(path);
        return;
    }
    if (const auto message = m_document->OnOpenDocument(path.toStdString()))
    {
        // The song on screen is still the one that was there, and the screens keep their place.
        ShowMessage(*message);
        return;
    }
    NoteRecentFile(QString::fromStdString(m_document->GetPathName()));
    AfterDocumentChange();
}

void CBrixPulseApp::ImportMidiNow(const QString& path)
{
    CBrixPulseView& view = m_frame->GetView();
    // An edit still open on the old song is a step of its own, so that one undo takes back
    // exactly the import.
    view.CommitEditNow();
    const QString fileName = QFileInfo(path).fileName();
    MidiImportOptions options;
    options.name = QFileInfo(path).completeBaseName().toStdString();
    CMidiImporter::Summary summary;
    try
    {
        const MidiFile file = CMidiFileReader::ReadFile(path.toStdString());
        m_document->ReplaceAsUntitled(
            [&](CSong& song)
            { summary = CMidiImporter::Import(file, song, options, fileName.toStdString()); },
            "Import of " + fileName.toStdString());
    }
    catch (const std::runtime_error& error)
    {
        // The song on screen is untouched: the file was refused before anything of it changed.
        ShowMessage({kImportErrorTitle, error.what(), CBrixPulseDoc::Message::Icon::Warning});
        return;
    }
    // The same song object stays, so the screens start again on it without its opening notices.
    m_frame->UpdateCaption(QString::fromStdString(m_document->GetPathName()));
    view.OnInitialUpdate();
    view.ShowNotice(QStringLiteral("%1: %2 bars, %3 patterns, %4 notes (Ctrl+Z gives back the previous song)")
                        .arg(fileName)
                        .arg(summary.bars)
                        .arg(summary.patterns)
                        .arg(summary.notes));
    for (const std::string& notice : summary.notices)
        ShowMessage({"brixPulse", notice, CBrixPulseDoc::Message::Icon::Information});
}

void CBrixPulseApp::OnWriteSong()
{
    if (m_document->IsWriteInProgress())
        return;
    // Songs handed over meanwhile wait for the write to end, and open from the event loop.
    CWriteCommand(*m_document, m_frame.get(), [this]() { StopPlayback(); }).Run();
}

void CBrixPulseApp::Close()
{
    if (m_document->IsWriteInProgress())
        return;
    if (!SaveModified())
        return;
    if (m_frame->GetView().IsPlaying())
        m_frame->GetView().StopPlayback();
    m_frame->hide();
    QCoreApplication::quit();
}

bool CBrixPulseApp::EnsureAudioSystem(const std::string& driver)
{
    try
    {
        OpenAudioSystem(driver);
    }
    catch (const CSoundOutputError& error)
    {
        QMessageBox::warning(m_frame.get(), QString::fromLatin1(CPlayback::kOpenFailureCaption),
                             QString::fromStdString(error.what()));
        return false;
    }
    return true;
}

void CBrixPulseApp::OpenAudioSystem(const std::string& driver)
{
    // A JACK client whose server went away is of no more use; the next Play connects again.
    if (m_jack && m_jack->IsLost() && m_audioDriver == driver)
        ReleaseAudioSystem();
    if ((m_audio || m_jack) && m_audioDriver == driver)
        return;
    // The library runs one driver at a time, so the old system goes before the new one starts.
    ReleaseAudioSystem();
    if (CAudioSystem::IsJack(driver))
    {
        CJackClient::Config config;
        // The device of the JACK driver is the server's name.
        if (CAudioSystem::IsJack(m_audioSettings.driver))
            config.server = m_audioSettings.device;
        m_jack = std::make_unique<CJackClient>(config);
        m_audioDriver = driver;
        try
        {
            m_audio = std::make_unique<CAudioSystem>();
        }
        catch (const CSoundOutputError&)
        {
            // Test sounds then say themselves that there is no sound system; playback has JACK.
        }
        return;
    }
    m_audio = std::make_unique<CAudioSystem>(driver);
    m_audioDriver = driver;
}

void CBrixPulseApp::StopSound()
{
    if (m_frame && m_frame->GetView().IsPlaying())
        m_frame->GetView().StopPlayback();
    // The playback object's output factory and every test sound hold on to the system.
    m_playback.reset();
    m_playbackSong = nullptr;
    StopPreviews();
    JoinFinishedPreviews(true);
}

void CBrixPulseApp::ReleaseAudioSystem()
{
    StopSound();
    m_audio.reset();
    m_jack.reset();
    m_audioDriver.clear();
}

bool CBrixPulseApp::IsSoundPlaying() const
{
    return (m_frame && m_frame->GetView().IsPlaying()) || IsPreviewPlaying();
}

void CBrixPulseApp::ShowAudioNotice() const
{
    if (m_audio && m_frame && !m_jack)
        m_frame->GetView().ShowNotice(QString::fromStdString(m_audio->GetNotice()));
}

std::string CBrixPulseApp::GetRunningAudioDriver() const
{
    if (m_jack)
        return CJackClient::kDriverName;
    return m_audio ? m_audio->GetDriverName() : std::string();
}

std::optional<PlaybackMode> CBrixPulseApp::GetPlaybackMode() const
{
    if (!m_playback)
        return std::nullopt;
    return m_playback->GetOptions().mode;
}

CSoundOutput::Config CBrixPulseApp::OutputConfig(const AudioSettings& settings)
{
    const bool low = settings.mode.latency == LatencyMode::Low;
    return {settings.device, low ? settings.mode.blockFrames : CSoundOutput::DeviceFrames};
}

void CBrixPulseApp::RunAudioOutputDialog()
{
    CAudioOutputDlg::Services services;
    services.listDrivers = [this]() { return ListAudioDrivers(); };
    services.listDevices = [this](const std::string& driver) { return ListAudioDevices(driver); };
    services.playTest = [this](const AudioSettings& choice, CPreviewPlayer::Report report)
    { PlayTestClick(choice, std::move(report)); };
    CAudioOutputDlg dialog(*m_settings, m_audioSettings, std::move(services), m_frame.get());
    if (dialog.exec() == QDialog::Accepted)
        ApplyAudioSettings(dialog.GetChoice());
}

void CBrixPulseApp::ApplyAudioSettings(const AudioSettings& settings)
{
    if (settings == m_audioSettings)
        return;
    // The next Play makes a playback object with the new output and mode, and on another driver
    // a new sound system first.
    // Another JACK server means another client, as another driver means another system.
    if (settings.driver != m_audioDriver || (m_jack && settings.device != m_audioSettings.device))
        ReleaseAudioSystem();
    else
        StopSound();
    m_audioSettings = settings;
}

std::vector<CAudioSystem::DriverProbe> CBrixPulseApp::ListAudioDrivers()
{
    if (IsSoundPlaying())
    {
        if (!m_driverProbes.empty())
            return m_driverProbes;
        std::vector<CAudioSystem::DriverProbe> names;
        for (const std::string& driver : CAudioSystem::ListDrivers())
            names.push_back({driver, {}, {}});
        return names;
    }
    // The library runs one driver at a time; the dialog starts the chosen one again for its devices.
    ReleaseAudioSystem();
    m_driverProbes = CAudioSystem::ProbeDrivers();
    return m_driverProbes;
}

CAudioOutputDlg::DeviceList CBrixPulseApp::ListAudioDevices(const std::string& driver)
{
    // JACK servers cannot be listed; the default one is all the dialog offers.
    if (CAudioSystem::IsJack(driver))
        return {true, {}, {}};
    if (m_audio && m_audioDriver == driver)
        return {true, m_audio->ListDevices(), m_audio->GetNotice()};
    // Starting another driver would silence what plays now.
    if (IsSoundPlaying())
        return {false, {}, "Stop playback and sound tests to see the devices of another driver."};
    try
    {
        OpenAudioSystem(driver);
    }
    catch (const CSoundOutputError& error)
    {
        return {true, {}, error.what()};
    }
    return {true, m_audio->ListDevices(), m_audio->GetNotice()};
}

void CBrixPulseApp::PlayTestClick(const AudioSettings& choice, CPreviewPlayer::Report report)
{
    JoinFinishedPreviews(false);
    if (choice.driver != m_audioDriver || (!m_audio && !m_jack))
    {
        if (IsSoundPlaying())
        {
            report(true, "Stop playback and sound tests before testing another driver.");
            return;
        }
        try
        {
            OpenAudioSystem(choice.driver);
        }
        catch (const CSoundOutputError& error)
        {
            report(true, error.what());
            return;
        }
    }
    if (!m_audio)
    {
        report(true, CSoundOutputError::NoSoundSystem);
        return;
    }
    // The report ends with what the sound system had to say about the driver, when anything.
    const std::string notice = m_jack ? std::string() : m_audio->GetNotice();
    StartPreview(CPreviewPlayer::MakeTestClick(), choice,
                 [report = std::move(report), notice](bool failed, const std::string& text)
                 {
                     const std::string both = notice.empty() || failed ? text
                                              : text.empty()           ? notice
                                                                       : notice + " " + text;
                     report(failed, both);
                 });
}

void CBrixPulseApp::JoinFinishedPreviews(bool all)
{
    for (auto it = m_previews.begin(); it != m_previews.end();)
    {
        if (all || it->done->load())
        {
            it->thread.join();
            it = m_previews.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

void CBrixPulseApp::PlayPreview(const CSampleBuffer& sample)
{
    JoinFinishedPreviews(false);
    if (!EnsureAudioSystem(m_audioSettings.driver))
        return;
    ShowAudioNotice();
    // A failure is found on the preview's thread; the box and the strip belong to the window's.
    auto showBox = [this](const std::string& text, const std::string& caption)
    {
        QMetaObject::invokeMethod(
            this,
            [this, text, caption]() {
                QMessageBox::warning(m_frame.get(), QString::fromStdString(caption),
                                     QString::fromStdString(text));
            },
            Qt::QueuedConnection);
    };
    auto showNotice = [this](const std::string& text)
    {
        QMetaObject::invokeMethod(
            this, [this, text]() { m_frame->GetView().ShowNotice(QString::fromStdString(text)); },
            Qt::QueuedConnection);
    };
    StartPreview(CPreviewPlayer::FromSample(sample), m_audioSettings,
                 CPreviewPlayer::SampleTestReport(std::move(showBox), std::move(showNotice)));
}

void CBrixPulseApp::StartPreview(std::unique_ptr<CAudioBlock> sound, const AudioSettings& settings,
                                 CPreviewPlayer::Report report)
{
    if (!m_audio)
    {
        report(true, CSoundOutputError::NoSoundSystem);
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    std::thread player =
        CPreviewPlayer::Start(*m_audio, OutputConfig(settings), std::move(sound), std::move(report), stop);
    // The player is joined by a small waiter, so that the window only has to look at a flag.
    std::thread waiter(
        [player = std::move(player), done]() mutable
        {
            player.join();
            done->store(true);
        });
    m_previews.push_back({std::move(waiter), std::move(done), std::move(stop)});
}

void CBrixPulseApp::StopPreviews()
{
    for (Preview& preview : m_previews)
        preview.stop->store(true);
}

bool CBrixPulseApp::IsPreviewPlaying() const
{
    return std::any_of(m_previews.begin(), m_previews.end(),
                       [](const Preview& preview) { return !preview.done->load(); });
}

bool CBrixPulseApp::StartPlayback()
{
    if (!EnsureAudioSystem(m_audioSettings.driver))
        return false;
    // The view cleared the strip for this run; a driver that fell back is still worth knowing.
    ShowAudioNotice();
    CSong& song = m_document->GetSong();
    if (!m_playback || m_playbackSong != &song)
    {
        m_playback.reset();
        CPlayback::Options options;
        options.mode = m_audioSettings.mode;
        CPlayback::OutputFactory factory;
        if (m_jack)
        {
            CJackClient& client = *m_jack;
            const bool drums = m_audioSettings.jackDrumOutputs;
            factory = [&client, drums]() { return std::make_unique<CJackOutput>(client, drums); };
        }
        else
        {
            const CAudioSystem& system = *m_audio;
            const CSoundOutput::Config config = OutputConfig(m_audioSettings);
            factory = [&system, config]() { return std::make_unique<CSoundOutput>(system, config); };
        }
        m_playback =
            std::make_unique<CPlayback>(song, std::move(factory), m_playbackLog.get(), nullptr, options);
        m_playbackSong = &song;
    }
    // A run still ending has its summary written already; the next one starts counting now.
    if (m_playback->IsRunning())
        return false;
    m_playbackLog->Begin(m_audioSettings.mode, GetRunningAudioDriver());
    m_playback->SetPatternLoop(m_frame->GetView().GetLoopPattern());
    return m_playback->StartPlayback();
}

void CBrixPulseApp::StopPlayback()
{
    if (m_playback)
        m_playback->StopPlayback();
}

void CBrixPulseApp::TakeScreenshot()
{
    const QPixmap picture = m_frame->grab();
    const bool saved = picture.save(m_screenshotPath);
    std::fprintf(stderr, "%s: %dx%d \"%s\"%s\n", qPrintable(m_screenshotPath), picture.width(),
                 picture.height(), qPrintable(m_frame->windowTitle()), saved ? "" : " (not saved)");
    QCoreApplication::quit();
}
