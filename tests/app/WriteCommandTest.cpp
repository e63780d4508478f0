/*
 * Checks how a song is written to audio files, from single decisions up to the whole dialog flow.
 * The first tests call the command's static functions: the name proposal, the save dialog's
 * set-up, the write with its cancel flag and bar counts, the same write on a worker thread, and
 * the check for splits without content. The later ones run the full command on a document: a
 * timer-driven script answers its modal windows, a chooser function takes the place of the file
 * dialog, and results are read from the disk, the message box and the callbacks.
 */
#include "app/CWriteCommand.h"
#include "app/CWriteDlg.h"
#include "engine/CWriteAudioError.h"
#include "platform/CMemorySettingsStore.h"
#include "song/CBrixPulseDoc.h"
#include "song/RenderFixture.h"
#include "sound/CSoundLibrary.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace rendertest;
using fixtures::TempDir;

// The format alone decides the new ending, and both Ogg qualities share one. The folder argument
// counts just for a song without a path; otherwise the song's own folder stays, even when that
// folder's name ends like a song file: of "a.brixPulse2/b.brixPulse2" the last ending alone
// becomes ".wav".
TEST(WriteCommandTest, TheProposedNameReplacesOnlyAnExactSongEnding)
{
    struct Case
    {
        const char* path;
        int32_t format;
        const char* proposed;
    };
    const Case cases[] = {
        {"/home/u/Groove.brixPulse2", WriteRequest::kWav, "/home/u/Groove.wav"},
        {"/home/u/Groove.brixPulse2", WriteRequest::kOggHigh, "/home/u/Groove.ogg"},
        {"/home/u/Groove.brixPulse2", WriteRequest::kOggWeb, "/home/u/Groove.ogg"},
        {"/home/u/Groove.brixPulse2", WriteRequest::kFlac, "/home/u/Groove.flac"},
        {"/home/u/Groove.brixPulse2", WriteRequest::kMidi, "/home/u/Groove.mid"},
        // Only the exact case counts; any other name is proposed as it is.
        {"/home/u/Groove.BRIXPULSE2", WriteRequest::kWav, "/home/u/Groove.BRIXPULSE2"},
        {"/home/u/Groove.brixpulse2", WriteRequest::kOggHigh, "/home/u/Groove.brixpulse2"},
        {"/home/u/Groove.brixPulse2.bak", WriteRequest::kWav, "/home/u/Groove.brixPulse2.bak"},
        {"/home/u/a.brixPulse2/b.brixPulse2", WriteRequest::kWav, "/home/u/a.brixPulse2/b.wav"},
        // A song without a file is proposed under a default name in the given folder.
        {"", WriteRequest::kWav, "/music/Untitled.wav"},
        {"", WriteRequest::kOggWeb, "/music/Untitled.ogg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CWriteCommand::ProposeName(QString::fromLatin1(c.path), c.format, QStringLiteral("/music"))
                      .toStdString(),
                  c.proposed)
            << c.path << " format " << c.format;
}

TEST(WriteCommandTest, TheSaveDialogIsSetUpForTheModeAndFormat)
{
    struct Case
    {
        int32_t mode;
        int32_t format;
        const char* title;
        const char* filter;
        const char* suffix;
        bool confirmOverwrite;
    };
    const Case cases[] = {
        {WriteRequest::kSingleFile, WriteRequest::kWav, "Save As", "Uncompressed audio (*.wav)", "wav", true},
        {WriteRequest::kSingleFile, WriteRequest::kOggWeb, "Save As", "Ogg Vorbis audio (*.ogg)", "ogg",
         true},
        // The chosen name is only the base of the names written, so it is not itself overwritten.
        {WriteRequest::kFilePerDrum, WriteRequest::kOggHigh, "Save As (base filename)",
         "Ogg Vorbis audio (*.ogg)", "ogg", false},
        {WriteRequest::kFilePerTrack, WriteRequest::kWav, "Save As (base filename)",
         "Uncompressed audio (*.wav)", "wav", false},
        {WriteRequest::kSingleFile, WriteRequest::kFlac, "Save As", "FLAC audio (*.flac)", "flac", true},
        {WriteRequest::kFilePerTrack, WriteRequest::kFlac, "Save As (base filename)", "FLAC audio (*.flac)",
         "flac", false},
        {WriteRequest::kSingleFile, WriteRequest::kMidi, "Save As", "MIDI files (*.mid)", "mid", true},
        {WriteRequest::kFilePerDrum, WriteRequest::kMidi, "Save As (base filename)", "MIDI files (*.mid)",
         "mid", false},
    };
    TempDir folder;
    // The name lies in a folder that exists, so that the dialog can change into it; the file
    // itself need not exist.
    const QString proposed = QString::fromStdString(folder.File("Groove.wav"));
    for (const Case& c : cases)
    {
        // A fresh dialog for each case, so that no option set for one mode, such as the
        // switched-off overwrite question, carries over to the next.
        QFileDialog dialog;
        CWriteCommand::ConfigureSaveDialog(dialog,
                                           CWriteCommand::MakeSaveOptions(c.mode, c.format, proposed));
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.title) << c.mode << c.format;
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{QString::fromLatin1(c.filter)}) << c.mode << c.format;
        EXPECT_EQ(dialog.defaultSuffix().toStdString(), c.suffix) << c.mode << c.format;
        // The Qt option is a negative one, hence the inversion: for a single file it must be
        // unset, so that the dialog asks before it replaces a file.
        EXPECT_EQ(!dialog.testOption(QFileDialog::DontConfirmOverwrite), c.confirmOverwrite)
            << c.mode << c.format;
        EXPECT_EQ(dialog.directory().absolutePath(), QFileInfo(proposed).absolutePath());
        // The name comes back unchanged even in the Ogg, FLAC and MIDI cases, where it still ends
        // in ".wav". The default suffix is added to names that have none, so the caller must
        // propose a name with the right ending.
        EXPECT_EQ(dialog.selectedFiles(), QStringList{proposed});
    }
}

namespace
{
// Three tracks of which the second is empty, three bars selected: the per-track write makes
// song-1.wav and song-3.wav, three bars each.
std::unique_ptr<CSong> ThreeBarSong()
{
    // File numbers are the track index plus one, so tracks 0 and 2 become 1 and 3, and the empty
    // track 1 leaves a gap. The selection's end bar is exclusive: 0 to 3 is three bars, the length
    // of both files although track 0 plays in two bars and track 2 in one. The kick of 1000 frames
    // on the first step ends inside its bar, so no ringing tail adds to that length.
    auto song = EmptySong();
    CPattern* beat = song->GetPattern(0);
    song->AddTrack();
    song->AddTrack();
    song->GetTrack(0)->SetPattern(0, beat);
    song->GetTrack(0)->SetPattern(1, beat);
    song->GetTrack(2)->SetPattern(2, beat);
    AddDrum(*song, ConstantSample(1000, 800, 800), "kick.wav");
    Hit(*beat, 0, 0);
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(3);
    return song;
}

// Gives -1 for a file that is missing or not readable as WAV, so that a comparison with an
// expected length fails and the value can't be mistaken for a valid file of 0 frames.
int32_t FramesIn(const std::string& path)
{
    CSampleBuffer frames;
    if (CWavFile::ReadWav(path, frames) != CWavFile::Return::Success)
        return -1;
    return frames.GetFrameCount();
}
} // namespace

// Bars are counted across the whole split: two files of three bars make 6. A cancel after 2
// therefore falls inside the first file, after 3 on its end, and after 4 one bar into the second.
TEST(WriteCommandTest, CancellingLeavesNoFileOfTheSplitAndKeepsTheOlderOnes)
{
    struct Case
    {
        const char* what;
        int64_t cancelAfterBars; // -1: never
        std::vector<std::string> kept;
        // The file that the outcome names as dropped. In the cancelled cases it is the first file
        // of the split, even when the cancel came before any bar was written; a write that ran
        // through names none.
        const char* removed;
    };
    const Case cases[] = {
        {"before the first bar", 0, {}, "song-1.wav"},
        {"inside the first file", 2, {}, "song-1.wav"},
        // The first file is finished after bar 3, but takes its name only with the second, so that
        // the older second file never stands beside a new first one.
        {"between the files", 3, {}, "song-1.wav"},
        {"inside the second file", 4, {}, "song-1.wav"},
        {"never", -1, {"song-1.wav", "song-3.wav"}, ""},
    };
    for (const Case& c : cases)
    {
        auto song = ThreeBarSong();
        TempDir folder;
        // A file the user already has under the second file's name: only a finished file may
        // take its place.
        std::ofstream(folder.File("song-3.wav")) << "an older file";
        // The case of zero bars sets the flag before the write starts, so it does not rely on a
        // report being made for bar 0.
        std::atomic<bool> cancel{c.cancelAfterBars == 0};
        CSongAudioWriter::Progress progress;
        progress.cancel = &cancel;
        progress.report = [&](int64_t done, int64_t)
        {
            // A count of finished bars is not negative, so the case with -1 finds no match here
            // and the write runs to its end.
            if (done == c.cancelAfterBars)
                cancel.store(true);
        };
        const CWriteCommand::Outcome outcome = CWriteCommand::Write(
            *song, {folder.File("song.wav"), 1, WriteRequest::kFilePerTrack, WriteRequest::kWav}, progress);

        EXPECT_EQ(outcome.cancelled, c.cancelAfterBars >= 0) << c.what;
        std::vector<std::string> kept;
        for (const std::string& file : outcome.files)
            kept.push_back(std::filesystem::path(file).filename().string());
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(std::filesystem::path(outcome.removed).filename().string(), c.removed) << c.what;
        // What is on disk is exactly the whole files, each three bars long, and the older file
        // where no whole file took its place.
        for (const char* name : {"song-1.wav", "song-3.wav"})
        {
            const std::string path = folder.File(name);
            // Three results are possible for a name: a kept file must be whole, a dropped
            // song-3.wav must still hold the user's text, and a dropped song-1.wav must not exist,
            // since nothing stood there before the write.
            if (std::find(c.kept.begin(), c.kept.end(), name) != c.kept.end())
            {
                EXPECT_EQ(FramesIn(path), 3 * kBar) << c.what << ": " << name;
            }
            else if (std::string(name) == "song-3.wav")
            {
                std::ifstream older(path);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older file") << c.what;
            }
            else
            {
                EXPECT_FALSE(std::filesystem::exists(path)) << c.what << ": " << name;
            }
        }
    }
}

TEST(WriteCommandTest, TheBackgroundWriteReportsOnTheCallingThreadUpToTheLastBar)
{
    auto song = ThreeBarSong();
    TempDir folder;
    const std::thread::id caller = std::this_thread::get_id();
    bool reportedElsewhere = false;
    // Starts below 0 so that a first report of 0 bars also passes the growth check.
    int64_t lastDone = -1;
    int64_t lastTotal = -1;
    int reports = 0;
    const CWriteCommand::Outcome outcome = CWriteCommand::WriteInBackground(
        *song, {folder.File("song.wav"), 2, WriteRequest::kFilePerTrack, WriteRequest::kWav},
        [&](int64_t done, int64_t total)
        {
            // Once true it stays true, so a single report from another thread is enough to fail
            // the check after the call. The plain variables changed here need no lock as long as
            // the reports come on the calling thread, which is the very rule being tested.
            reportedElsewhere = reportedElsewhere || std::this_thread::get_id() != caller;
            // Counts only grow, even when reports are merged.
            EXPECT_GE(done, lastDone);
            lastDone = done;
            lastTotal = total;
            ++reports;
        },
        nullptr);

    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.files,
              (std::vector<std::string>{folder.File("song-1.wav"), folder.File("song-3.wav")}));
    // The copies follow one another in the same file: 2 copies of 3 bars.
    EXPECT_EQ(FramesIn(folder.File("song-3.wav")), 2 * 3 * kBar);
    EXPECT_GT(reports, 0);
    EXPECT_FALSE(reportedElsewhere);
    // Two files of two copies of three bars.
    EXPECT_EQ(lastTotal, 12);
    EXPECT_EQ(lastDone, 12);
}

TEST(WriteCommandTest, TheBackgroundWriteHonoursCancelAndRaisesTheWritersError)
{
    auto song = ThreeBarSong();
    TempDir folder;
    // Set before the worker starts, so the result does not depend on how fast it runs. A cancelled
    // write must come back as an ordinary outcome without files, not as an exception.
    std::atomic<bool> cancel{true};
    const CWriteCommand::Outcome cancelled = CWriteCommand::WriteInBackground(
        *song, {folder.File("mix.ogg"), 1, WriteRequest::kSingleFile, WriteRequest::kOggHigh}, {}, &cancel);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.files.empty());
    EXPECT_FALSE(std::filesystem::exists(folder.File("mix.ogg")));

    // The failure happens on the worker and must reach the caller with the user's message.
    const WriteRequest unwritable{folder.File("missing/mix.wav"), 1, WriteRequest::kSingleFile,
                                  WriteRequest::kWav};
    // Caught by hand because the message is examined as well as the type. An exception of another
    // type is not caught here and fails the test.
    try
    {
        CWriteCommand::WriteInBackground(*song, unwritable, {}, nullptr);
        ADD_FAILURE() << "no error for a folder that does not exist";
    }
    catch (const CWriteAudioError& error)
    {
        // A missing folder is told as such, naming the file, not mistaken for a full disc.
        EXPECT_NE(std::string(error.what()).find("mix.wav\": No such file or directory"), std::string::npos)
            << error.what();
    }
}

// An empty text means that the mode has something to write; otherwise the text is the reason to
// show. The two halves of the test swap what is missing, first the sample and then the pattern, so
// each split is seen both accepted and turned down.
TEST(WriteCommandTest, SplitModesWithNothingToSplitSayWhyBeforeAskingForAName)
{
    // A new song: its only drum has no sample, its only track holds the first pattern.
    CSong song;
    EXPECT_TRUE(CWriteCommand::NothingToWrite(song, WriteRequest::kSingleFile).isEmpty());
    EXPECT_EQ(CWriteCommand::NothingToWrite(song, WriteRequest::kFilePerDrum).toStdString(),
              CWriteCommand::kNoDrumText);
    EXPECT_TRUE(CWriteCommand::NothingToWrite(song, WriteRequest::kFilePerTrack).isEmpty());

    // The per-drum split is now accepted although the track's pattern is taken away: that check
    // asks whether a drum has a sample, not whether a track plays it.
    AddDrum(song, ConstantSample(100, 1000, 1000));
    song.GetTrack(0)->SetPattern(0, nullptr);
    EXPECT_TRUE(CWriteCommand::NothingToWrite(song, WriteRequest::kFilePerDrum).isEmpty());
    EXPECT_EQ(CWriteCommand::NothingToWrite(song, WriteRequest::kFilePerTrack).toStdString(),
              CWriteCommand::kNoTrackText);
}

namespace
{
// Drives the flow's modal windows the way a user would: every modal window that comes up is
// answered by the next action in the list, which also says what kind of window it expects.
class ModalScript : public QObject
{
public:
    using Action = std::function<bool(QWidget* modal)>;

    // Must be built before the call that opens the windows. That call blocks until they are
    // closed, and it is their own event loops that let this timer fire, every 20 ms, and hand them
    // to the actions.
    explicit ModalScript(std::vector<Action> actions) : m_actions(std::move(actions))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::Step);
        m_timer.start(20);
        m_clock.start();
    }

    // The number of windows answered so far. Tests compare it with the length of their list, since
    // an expected window that did not come would otherwise go unnoticed.
    size_t Done() const { return m_next; }

private:
    // An action that returns false did not get its kind of window: it stays next in line and is
    // tried again at the following tick. A progress dialog that comes up before an expected
    // message box is thus passed over without being closed.
    void Step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // Stands before the other checks so that it also catches a window that comes up after the
        // last action is used. The clock starts with the script and is not restarted, so the limit
        // covers the whole script and not each window.
        if (modal != nullptr && m_clock.elapsed() > kPatienceMs)
        {
            // A window nobody answers would hang the whole test program.
            ADD_FAILURE() << "unanswered modal window " << modal->metaObject()->className();
            modal->close();
            return;
        }
        // A window that was just answered may still be the active one at the next tick;
        // remembering it keeps the next action from being spent on it. The remembered pointer is
        // compared but not followed, so the window may already be gone.
        if (modal == nullptr || modal == m_last || m_next >= m_actions.size())
            return;
        if (m_actions[m_next](modal))
        {
            m_last = modal;
            ++m_next;
        }
    }

    static constexpr qint64 kPatienceMs = 20000;

    std::vector<Action> m_actions;
    QElapsedTimer m_clock;
    size_t m_next = 0;
    QWidget* m_last = nullptr;
    QTimer m_timer;
};

class WriteFlowTest : public ::testing::Test
{
protected:
    WriteFlowTest()
        : m_library(&m_settings, m_folder.File("program")), m_document(m_library, std::filesystem::path())
    {
        CSong& song = m_document.GetSong();
        // The track of a new song already holds the first pattern in bar 0. Filling bar 1 and
        // selecting bars 0 to 2, end exclusive, gives two bars for each copy, the length the tests
        // below count with.
        song.GetTrack(0)->SetPattern(1, song.GetPattern(0));
        song.SetSelectionStartBar(0);
        song.SetSelectionEndBar(2);
    }

    // A tail of -1 leaves the dialog's own choice.
    static ModalScript::Action AcceptWriteDialog(const char* copies, int format = WriteRequest::kWav,
                                                 int tail = -1)
    {
        // The format constant doubles as the row in the dialog's format list, and the tail
        // constant as the index of its radio button's name. The text is held as a plain pointer,
        // so it must stay valid until the dialog comes up, which a string literal does.
        return [copies, format, tail](QWidget* modal)
        {
            auto* dialog = qobject_cast<CWriteDlg*>(modal);
            if (dialog == nullptr)
                return false;
            dialog->findChild<QLineEdit*>(CWriteDlg::kCopiesName)->setText(QString::fromLatin1(copies));
            dialog->findChild<QComboBox*>(CWriteDlg::kFormatName)->setCurrentIndex(format);
            if (tail >= 0)
                dialog->findChild<QRadioButton*>(CWriteDlg::kTailNames[tail])->click();
            dialog->accept();
            return true;
        };
    }

    // Takes the text of the message box that comes and closes it.
    static ModalScript::Action ReadMessageBox(QString& shown)
    {
        // The text is stored through a reference, so the caller's string must outlive the script
        // that holds this action.
        return [&shown](QWidget* modal)
        {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr)
                return false;
            shown = box->text();
            box->accept();
            return true;
        };
    }

    // The folder comes first because the library's path is made from it, and the document last
    // because it takes the library. That path is a subfolder which nothing here creates, so tests
    // can expect the temporary folder to be empty when no file was written.
    TempDir m_folder;
    CMemorySettingsStore m_settings;
    CSoundLibrary m_library;
    CBrixPulseDoc m_document;
};
} // namespace

TEST_F(WriteFlowTest, TheChosenFileGetsTheCopiesAfterPlaybackWasStopped)
{
    m_document.SetPathName(m_folder.File("Groove.brixPulse2"));
    const std::string target = m_folder.File("Groove.wav");
    ModalScript script({AcceptWriteDialog("2")});
    bool stopped = false;
    QWidget owner;
    CWriteCommand command(m_document, &owner,
                          [&]()
                          {
                              // Nothing may be written while the song still plays.
                              EXPECT_FALSE(std::filesystem::exists(target));
                              // Autosave and song replacement wait from here to the end.
                              EXPECT_TRUE(m_document.IsWriteInProgress());
                              stopped = true;
                          });
    CWriteCommand::SaveOptions asked;
    // Takes the place of the real file dialog, so the script has just the write dialog to answer.
    // It returns the proposal unchanged, like a user who simply presses Save, and keeps the
    // options for the checks after the run.
    command.SetFileChooser(
        [&asked](const CWriteCommand::SaveOptions& options)
        {
            asked = options;
            return options.proposedName;
        });
    command.Run();
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_EQ(asked.title, QStringLiteral("Save As"));
    EXPECT_EQ(asked.proposedName.toStdString(), target);
    // Needed besides the checks inside the callback, which would prove nothing if it were not
    // called.
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(m_document.IsWriteInProgress());
    // Two copies of the two selected bars, so four bars in all.
    EXPECT_EQ(FramesIn(target), 2 * 2 * kBar);
}

TEST_F(WriteFlowTest, TheTailChosenInTheDialogShapesTheFile)
{
    // A hit on the last beat of bar 1 rings 7950 frames past the selection; the song loops.
    CSong& song = m_document.GetSong();
    AddDrum(song, ConstantSample(30000, 800, 800), "ring.wav");
    // The sample of 30000 frames starts 22050 frames before the end of its bar, and 30000 - 22050
    // = 7950 are left over. The drum just added is the last one, hence the count minus one as its
    // index.
    Hit(*song.GetPattern(0), song.GetSoundCount() - 1, 48);
    song.SetLoop(1);
    struct Case
    {
        const char* what;
        int tail;
        int32_t frames;
        // The left level of the very first frame. The drum is hit at step 48 and not at the start,
        // so a value other than 0 here can just be the ring of the last bar wrapped round.
        int16_t first;
    };
    // With the loop switch on, a tail of -1 gives the seamless loop: the length stays at two bars
    // and the ring is mixed into the start. Ringing out appends the 7950 frames instead, and the
    // exact length drops them.
    for (const Case& c : {Case{"as the loop switch says", -1, 2 * kBar, 100},
                          Case{"ring out", WriteRequest::kTailRing, 2 * kBar + 7950, 0},
                          Case{"exact length", WriteRequest::kTailCut, 2 * kBar, 0}})
    {
        SCOPED_TRACE(c.what);
        // Each case writes a file of its own, so a write that fails can't pass by reading the file
        // of the case before.
        const std::string target = m_folder.File(std::string(c.what) + ".wav");
        ModalScript script({AcceptWriteDialog("1", WriteRequest::kWav, c.tail)});
        QWidget owner;
        CWriteCommand command(m_document, &owner, [] {});
        command.SetFileChooser([&target](const CWriteCommand::SaveOptions&)
                               { return QString::fromStdString(target); });
        command.Run();
        EXPECT_EQ(script.Done(), 1u);
        CSampleBuffer written;
        ASSERT_EQ(CWavFile::ReadWav(target, written), CWavFile::Return::Success);
        EXPECT_EQ(written.GetFrameCount(), c.frames);
        EXPECT_EQ(written[0].left, c.first) << "the tail wraps into the start only in a seamless loop";
    }
}

TEST_F(WriteFlowTest, AFailedWriteShowsTheWritersMessage)
{
    QString shown;
    ModalScript script({AcceptWriteDialog("1"), ReadMessageBox(shown)});
    QWidget owner;
    CWriteCommand command(m_document, &owner, {});
    // The command takes this name without complaint, and the failure comes when the writer tries
    // to create the file. The error thus has to travel from the write back to a message box.
    command.SetFileChooser([this](const CWriteCommand::SaveOptions&)
                           { return QString::fromStdString(m_folder.File("missing/Groove.wav")); });
    command.Run();
    EXPECT_EQ(script.Done(), 2u);
    // The writer's own message, which names the file and the missing folder.
    EXPECT_NE(shown.toStdString().find("Groove.wav\": No such file or directory"), std::string::npos)
        << shown.toStdString();
}

TEST_F(WriteFlowTest, CancelInTheProgressDialogStopsTheWriteAndDeletesTheCutFile)
{
    // Minutes of Ogg Vorbis take long enough to encode that Cancel comes in the middle; that it
    // can be pressed at all shows the window still handles events while the worker writes.
    const std::string target = m_folder.File("Long.ogg");
    // 99 copies of two bars are 198 bars. The second action refuses other windows, so it waits
    // until the progress dialog is the active one before it cancels.
    ModalScript script({AcceptWriteDialog("99", WriteRequest::kOggWeb), [](QWidget* modal)
                        {
                            if (qobject_cast<QProgressDialog*>(modal) == nullptr)
                                return false;
                            for (QPushButton* button : modal->findChildren<QPushButton*>())
                            {
                                // QProgressDialog has no getter for its cancel button, so the
                                // button is found by its text.
                                if (button->text() == QStringLiteral("Cancel"))
                                    button->click();
                            }
                            // Also true when no button matched. The script's count would not show
                            // that, but the checks of the folder below would, because the write
                            // would then have finished its file.
                            return true;
                        }});
    QWidget owner;
    CWriteCommand command(m_document, &owner, {});
    command.SetFileChooser([&target](const CWriteCommand::SaveOptions&)
                           { return QString::fromStdString(target); });
    command.Run();
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_FALSE(std::filesystem::exists(target));
    // The whole folder must be empty, not just the target missing, so that a partial file left
    // under another name is noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.File("")));
}

TEST_F(WriteFlowTest, CancellingTheWriteDialogWritesNothing)
{
    bool stopped = false;
    ModalScript script({[](QWidget* modal)
                        {
                            auto* dialog = qobject_cast<CWriteDlg*>(modal);
                            if (dialog != nullptr)
                                dialog->reject();
                            // Reports the window as handled just when it was the write dialog, so
                            // a count of 1 proves that this dialog came up and was rejected.
                            return dialog != nullptr;
                        }});
    QWidget owner;
    CWriteCommand command(m_document, &owner, [&stopped]() { stopped = true; });
    bool asked = false;
    command.SetFileChooser(
        [&asked](const CWriteCommand::SaveOptions&)
        {
            asked = true;
            return QString();
        });
    command.Run();
    // The name is asked for after the write dialog, and playback is stopped later still. Rejecting
    // the first dialog must therefore reach neither step, and a playing song plays on.
    EXPECT_FALSE(asked);
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_FALSE(stopped);
    EXPECT_TRUE(std::filesystem::is_empty(m_folder.File("")));
}

TEST_F(WriteFlowTest, FilesTheSongReadsAndNonPlainFilesAreRefusedBeforeAnythingIsWritten)
{
    // The drums' samples lie in the library's default root, where the song finds them.
    std::filesystem::create_directories(m_folder.File("program/Sounds"));
    const std::string sample = m_folder.File("program/Sounds/kick.wav");
    // Plain text is enough here: the drums get their sound from memory further down, and the check
    // is about which files the song uses, not about what is in them.
    std::ofstream(sample) << "the kick sample";
    std::ofstream(m_folder.File("program/Sounds/beat-kick.wav")) << "a sample named like a split's file";
    const std::string songFile = m_folder.File("Groove.brixPulse2");
    std::ofstream(songFile) << "the song file";
    std::filesystem::create_symlink(songFile, m_folder.File("link.wav"));
    std::filesystem::create_directory(m_folder.File("folder.wav"));
    m_document.SetPathName(songFile);
    AddDrum(m_document.GetSong(), ConstantSample(1000, 800, 800), "kick.wav");
    AddDrum(m_document.GetSong(), ConstantSample(1000, 800, 800), "beat-kick.wav");

    struct Case
    {
        std::string output;
        int32_t mode;
        const char* reason;
    };
    // The link has a path of its own but leads to the song file, so it must be refused like the
    // song file itself; comparing the spelled paths would let it through. The last case shows that
    // a new name in the same folder is accepted.
    const Case cases[] = {
        {songFile, WriteRequest::kSingleFile, "it is the song itself"},
        {m_folder.File("link.wav"), WriteRequest::kSingleFile, "it is the song itself"},
        {sample, WriteRequest::kSingleFile, "it is a sample that the song plays"},
        {m_folder.File("folder.wav"), WriteRequest::kSingleFile, "it is a folder"},
        {"/dev/null", WriteRequest::kSingleFile, "it is not a regular file"},
        // The kick's file of this split would be "beat-kick.wav", the second drum's sample.
        {m_folder.File("program/Sounds/beat.wav"), WriteRequest::kFilePerDrum,
         "it is a sample that the song plays"},
        {m_folder.File("new.wav"), WriteRequest::kSingleFile, ""},
    };
    for (const Case& c : cases)
    {
        // Copies and format keep the request's defaults. The check takes the request alone and
        // writes nothing, so the cases can't disturb one another.
        WriteRequest request;
        request.fileName = c.output;
        request.mode = c.mode;
        const std::string refusal = CWriteCommand::RefusedOutput(m_document, request).toStdString();
        // An accepted name needs its own branch: find with an empty text matches at position 0 in
        // any string, so the other check would pass even for a refusal.
        if (*c.reason == '\0')
            EXPECT_EQ(refusal, "") << c.output;
        else
            EXPECT_NE(refusal.find(c.reason), std::string::npos) << c.output << ": " << refusal;
    }

    // Through the command: the box says why, and the song file is as it was.
    QString shown;
    ModalScript script({AcceptWriteDialog("1"), ReadMessageBox(shown)});
    bool stopped = false;
    QWidget owner;
    CWriteCommand command(m_document, &owner, [&stopped]() { stopped = true; });
    command.SetFileChooser([&songFile](const CWriteCommand::SaveOptions&)
                           { return QString::fromStdString(songFile); });
    command.Run();
    EXPECT_EQ(script.Done(), 2u);
    EXPECT_NE(shown.toStdString().find("it is the song itself"), std::string::npos) << shown.toStdString();
    // The refusal comes before playback is stopped, so a song that is playing is not interrupted
    // for a write that will not happen.
    EXPECT_FALSE(stopped);
    std::ifstream song(songFile);
    // Read back because the message alone would not show whether the file had already been opened
    // and emptied before the refusal.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(song), {}), "the song file");
}
