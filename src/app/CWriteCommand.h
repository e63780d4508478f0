#pragma once

#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBrixPulseDoc;
class CSong;
class QFileDialog;
class QWidget;

// The control bar's Write button: the write dialog, a save dialog for the name, then the write
// itself on a worker thread behind a progress dialog with a Cancel button. The steps that decide
// something are static so that they can be exercised without any modal window.
class CWriteCommand
{
public:
    static constexpr const char* kSaveTitle = "Save As";
    static constexpr const char* kBaseNameTitle = "Save As (base filename)";
    static constexpr const char* kWavFilter = "Uncompressed audio (*.wav)";
    static constexpr const char* kOggFilter = "Ogg Vorbis audio (*.ogg)";
    static constexpr const char* kFlacFilter = "FLAC audio (*.flac)";
    static constexpr const char* kMidiFilter = "MIDI files (*.mid)";
    static constexpr const char* kUntitledName = "Untitled";
    static constexpr const char* kProgressText = "Writing audio...";
    static constexpr const char* kNoDrumText =
        "None of the drums has a sound yet, so there is nothing to write to separate files.";
    static constexpr const char* kNoTrackText =
        "None of the tracks holds a pattern yet, so there is nothing to write to separate files.";

    // How the save dialog is set up for one write.
    struct SaveOptions
    {
        QString title;
        QString filter;
        QString defaultSuffix;
        // Only a single file is asked about: the per-drum and per-track files are named from the
        // chosen name rather than being that name.
        bool confirmOverwrite = true;
        QString proposedName;
    };

    // What a write left on disk.
    struct Outcome
    {
        // The files written whole, in order.
        std::vector<std::string> files;
        bool cancelled = false;
        // The first file that a cancel kept from taking its name (the files of a split take their
        // names together once all are complete, and older files of those names are kept); empty
        // when there was none.
        std::string removed;
    };

    // Progress as the user interface sees it: bars done and bars of all files together.
    using ReportFunction = std::function<void(int64_t barsDone, int64_t barsTotal)>;
    // Asks for the name to write under; empty when the user cancelled.
    using FileChooser = std::function<QString(const SaveOptions& options)>;

    // The song's file name with an exact-case ".brixPulse2" ending turned into the format's ending;
    // other names are kept. A song without a file gets "Untitled" in the fallback folder.
    static QString ProposeName(const QString& documentPath, int32_t format, const QString& fallbackFolder);
    // The user's music folder when there is one, else the home folder.
    static QString DefaultFolder();
    static SaveOptions MakeSaveOptions(int32_t mode, int32_t format, const QString& proposedName);
    // Why a write in this mode would make no file at all, or an empty text when it would make one:
    // the split modes name their files after drums with a sample or tracks with a pattern.
    static QString NothingToWrite(CSong& song, int32_t mode);
    static void ConfigureSaveDialog(QFileDialog& dialog, const SaveOptions& options);
    // Why the request must not be written, or an empty text when it may: a file it would write is
    // the song itself, a sample that the song plays, a folder or something else that is not a
    // plain file. Checked for every file of a split before any is written.
    static QString RefusedOutput(CBrixPulseDoc& document, const WriteRequest& request);

    // Writes on the calling thread, holding the song lock throughout. When cancelled, the file
    // that was cut short never appears and the finished ones stay. Throws CWriteAudioError.
    static Outcome Write(CSong& song, const WriteRequest& request,
                         const CSongAudioWriter::Progress& progress);
    // Write on a worker thread while this thread's event loop runs, so that windows repaint and a
    // Cancel button can be pressed. report is called on this thread, at the latest with the final
    // count; cancel may be set from this thread. A failure of the write is thrown here.
    static Outcome WriteInBackground(CSong& song, const WriteRequest& request, const ReportFunction& report,
                                     const std::atomic<bool>* cancel);

    // stopPlayback stops the playback thread: the write holds the song lock for its whole length,
    // which would starve playback, and the two would fight for the processor anyway.
    CWriteCommand(CBrixPulseDoc& document, QWidget* owner, std::function<void()> stopPlayback);

    // Replaces the save dialog, which otherwise asks the user.
    void SetFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    // The whole flow with its modal dialogs; returns once the write has ended or was abandoned.
    void Run();

private:
    QString AskForFile(const SaveOptions& options) const;
    void RunWrite(const WriteRequest& request);

    CBrixPulseDoc& m_document;
    QWidget* m_owner;
    std::function<void()> m_stopPlayback;
    FileChooser m_chooseFile;
};
