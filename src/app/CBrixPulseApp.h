#pragma once

#include "app/CAudioOutputDlg.h"
#include "audio/AudioSettings.h"
#include "audio/CJackClient.h"
#include "audio/CPreviewPlayer.h"
#include "audio/CSoundOutput.h"
#include "song/CBrixPulseDoc.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class CAudioBlock;
class CAudioSystem;
class CPlaybackLog;
class CSampleBuffer;
class CGraphicPalette;
class CLogoWnd;
class CMainFrame;
class CPlayback;
class CSong;
class CViewPlaybackObserver;
class CQtSettingsStore;
class CSingleInstanceChannel;
class CSoundLibrary;
class QApplication;

// The windowed program: prepares settings, palette, sound library and tables, shows the splash,
// then opens the song named on the command line (or makes a new one) in the main frame. It also
// carries the New and Open operations of the control bar and keeps the recent-file list.
class CBrixPulseApp : public QObject
{
    Q_OBJECT

public:
    static constexpr const char* kInstallationSection = "Installation";
    static constexpr const char* kDirectoryKey = "Directory";
    static constexpr const char* kRecentSection = "Recent File List";
    static constexpr int kRecentFileCount = 4;
    // Seconds between autosaves; absent or not positive means two minutes.
    static constexpr const char* kAutosaveSection = "Autosave";
    static constexpr const char* kAutosaveIntervalKey = "Interval";
    // Shown over a song whose repeats play longer than the play order goes.
    static constexpr const char* kPlayOrderCutTitle = "Song longer than brixPulse plays";
    // Shown when a song named at start-up waits because recovered work is on screen.
    static constexpr const char* kRecoveredFirstTitle = "Autosaved work recovered";
    static constexpr const char* kRecoveredFirstBefore =
        "Your recovered work is open, and it has not been saved yet, so ";
    static constexpr const char* kRecoveredFirstAfter =
        " was not opened.\n\nSave the recovered work first (the Save button), then open the other song "
        "with the Open button.";
    static constexpr const char* kSongFilter = "Drum rhythm files (*.brixPulse2)";
    // Open takes MIDI files too: they are imported into a new untitled song with the open song's kit.
    static constexpr const char* kSongOrMidiFilter = "Songs and MIDI files (*.brixPulse2 *.mid *.midi)";
    static constexpr const char* kMidiFilter = "MIDI files (*.mid *.midi)";
    static constexpr const char* kImportErrorTitle = "Error importing MIDI file";
    // Other files can be chosen too; the document explains that it opens only songs.
    static constexpr const char* kAllFilesFilter = "All files (*)";

    // Runs the window until it is closed; the exit status of the program. A song named while
    // another brixPulse runs is handed to that one instead.
    static int Run(int argc, char** argv);

    CBrixPulseApp(QString songToOpen, QString screenshotPath);
    ~CBrixPulseApp() override;

    // Start-up up to the splash window; the rest follows the splash's first paint.
    void InitInstance(CSingleInstanceChannel* channel);

    void OnNewSong();
    void OnOpenSong();
    // The control bar's Write: the selection to audio files.
    void OnWriteSong();
    // Opens a song by name after the save prompt, as a second start of the program asks. While
    // anything still holds on to the current song (a modal window, a write, the recovery question,
    // the start-up) the song waits, and waiting songs open in the order they came.
    void OpenSongFile(const QString& path);

    // The program's folder without a trailing separator: everything up to the last "/" of the
    // program file's path.
    static QString InstallationDirectory(const QString& programFile);
    // The list after a file was opened or saved: that file first, no repeats, at most four.
    static QStringList UpdateRecentFiles(QStringList files, const QString& opened);

    // The sounds screen's Audio button: the dialog, and its choice applied once it is saved.
    void RunAudioOutputDialog();
    // Makes a saved choice of sound output the one the next Play and sound test use. When it
    // differs from the last, playback and test sounds stop, and the playback object, and with
    // another driver the sound system, go.
    void ApplyAudioSettings(const AudioSettings& settings);
    const AudioSettings& GetAudioSettings() const noexcept { return m_audioSettings; }
    // The driver the open sound system runs; empty while there is none.
    std::string GetRunningAudioDriver() const;
    // The mode of the playback object the last Play made; none before the first Play and after a
    // change of output.
    std::optional<PlaybackMode> GetPlaybackMode() const;
    // The output a sound of the given settings opens: low latency asks the device for buffers of
    // the block size, standard for the output's usual size.
    static CSoundOutput::Config OutputConfig(const AudioSettings& settings);

private:
    void ProcessCommandLine();
    void CreateFrame();
    // The framework's save prompt before the song is replaced or the program ends; false when the
    // user cancelled (or the save did not happen). A song about to replace this one is named in
    // the question.
    bool SaveModified(const QString& songToOpen = QString());
    // The open song's file name, or "Untitled".
    QString DocumentName() const;
    // The save question for the song of the given name, which names the song waiting to replace
    // it when there is one.
    static QString SaveQuestion(const QString& name, const QString& songToOpen);
    // The bottom strip's note when a song was not opened because the save question for the song
    // of the given name was cancelled.
    static QString NotOpenedNotice(const QString& name, const QString& songToOpen);
    bool SaveAsInteractive();
    void AfterDocumentChange();
    // Puts a file at the top of the recent files and writes the list at once.
    void NoteRecentFile(const QString& path);
    // After the song was saved: its name goes into the caption and the recent files.
    void AfterSave();
    void ShowMessage(const CBrixPulseDoc::Message& message) const;
    void OfferRecovery();
    void Close();
    void TakeScreenshot();
    bool StartPlayback();
    // Opens the sound system on the driver at its first use, or again on another driver; false
    // (after telling the user) when it cannot.
    bool EnsureAudioSystem(const std::string& driver);
    // The same without the box: raises CSoundOutputError when no driver will start.
    void OpenAudioSystem(const std::string& driver);
    // Stops playback and every test sound and lets the playback object go.
    void StopSound();
    // The same, and the sound system goes too.
    void ReleaseAudioSystem();
    // Whether playback or a test sound is playing now.
    bool IsSoundPlaying() const;
    // Writes what the sound system had to say about its driver into the window's strip.
    void ShowAudioNotice() const;
    // The sounds screen's test buttons: the sample plays on a thread of its own.
    void PlayPreview(const CSampleBuffer& sample);
    // Plays a sound on a device of the settings' driver and reports how it went; the sound system
    // must be running on that driver.
    void StartPreview(std::unique_ptr<CAudioBlock> sound, const AudioSettings& settings,
                      CPreviewPlayer::Report report);
    // The dialog's services.
    // Every driver, with why it does not start when that could be found out: the window's own
    // sound system goes while the drivers are tried, so while sound plays the last findings stand
    // in (before any, the bare names).
    std::vector<CAudioSystem::DriverProbe> ListAudioDrivers();
    CAudioOutputDlg::DeviceList ListAudioDevices(const std::string& driver);
    void PlayTestClick(const AudioSettings& choice, CPreviewPlayer::Report report);
    // Silences every test sound still playing (the sound browser's second right click).
    void StopPreviews();
    bool IsPreviewPlaying() const;
    void JoinFinishedPreviews(bool all);
    void ShowAdvice(int id);
    void StopPlayback();
    // Whether a song may replace the current one now.
    bool CanReplaceSong() const;
    // Opens the waiting songs one after another while nothing is in the way, else looks again later.
    void OpenWaitingSongs();
    // Replaces the song after the save prompt, with the window brought to the front.
    void OpenSongNow(const QString& path);
    // Imports a MIDI file in place of the song, as one undo step; the save question has been asked.
    void ImportMidiNow(const QString& path);

    QString m_songToOpen;
    QString m_screenshotPath;
    std::unique_ptr<CQtSettingsStore> m_settings;
    std::unique_ptr<CGraphicPalette> m_palette;
    std::unique_ptr<CSoundLibrary> m_library;
    std::unique_ptr<CBrixPulseDoc> m_document;
    CLogoWnd* m_splash = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    // The sound system is opened at the first Play, so a machine without sound can still edit.
    // With the JACK driver, playback goes through the JACK client and test sounds through the
    // library's default driver, when one starts.
    std::unique_ptr<CAudioSystem> m_audio;
    std::unique_ptr<CJackClient> m_jack;
    // The driver m_audio was asked for, which may differ from the one running after a fallback.
    std::string m_audioDriver;
    std::vector<CAudioSystem::DriverProbe> m_driverProbes;
    AudioSettings m_audioSettings;
    // Test sounds still playing or not yet joined; each must end before the sound system goes.
    struct Preview
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::shared_ptr<std::atomic<bool>> stop;
    };
    std::vector<Preview> m_previews;
    std::unique_ptr<CViewPlaybackObserver> m_observer;
    // Between playback and the window's observer, naming each run's late blocks on stderr.
    std::unique_ptr<CPlaybackLog> m_playbackLog;
    std::unique_ptr<CPlayback> m_playback;
    // The song the playback object was made for: opening a song may give the document a new one.
    const CSong* m_playbackSong = nullptr;
    QStringList m_recentFiles;
    // True while a one-time advice is on screen.
    bool m_adviceOpen = false;
    // Songs handed over by later starts (or chosen with Open) that have not been opened yet.
    std::deque<QString> m_waitingSongs;
    // Runs while songs wait; see the constructor for why it is a timer.
    QTimer m_waitingSongsRetry;
    // True while a waiting song is being opened: its own questions must not let the next one in.
    bool m_openingWaitingSong = false;
};
