// The whole windowed program bringing a MIDI file in: Open and a drop import it in place of the
// song with the song's kit, one undo gives back the previous song byte for byte with its name, and
// a file that cannot be imported leaves the song alone and says why.

#include "../engine/MidiFileBytes.h"
#include "WindowAppSandbox.h"
#include "app/CBrixPulseApp.h"
#include "app/CMainFrame.h"
#include "engine/CMidiNoteMap.h"
#include "platform/CArchiveWriter.h"
#include "platform/CMemorySettingsStore.h"
#include "screens/CBrixPulseView.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
constexpr int kMidiOpenPpq = 480;

class MidiOpenInWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_sandbox.emplace(m_folder.path());
        m_songPath = m_folder.filePath(QStringLiteral("Groove.brixPulse2"));
        CMemorySettingsStore memory;
        CSoundLibrary library(&memory, m_folder.path().toStdString());
        CBrixPulseDoc song(library, std::filesystem::path());
        song.GetSong().AddPattern()->SetName("Verse");
        // A drum that has a note; the sample's absence does not matter here.
        song.GetSong().GetSounds().at(0)->SetSource("Kick.wav", "Default Kit/");
        song.OnSaveDocument(m_songPath.toStdString());
        AnswerBoxes(QMessageBox::Ok);
        Start(m_songPath);
    }

    void TearDown() override
    {
        delete m_poll;
        m_app.reset();
        m_sandbox.reset();
    }

    void Start(const QString& song)
    {
        m_app = std::make_unique<CBrixPulseApp>(song, QString());
        m_app->InitInstance(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([]() { return WindowAppSandbox::Frame() != nullptr; }));
    }

    // Three 4/4 bars on the drum channel for the song's first drum: the first two alike (beats 1
    // and 3), the third on every beat, so two patterns play in the order A A B.
    QString WriteGroove(const QString& name)
    {
        const int key = CMidiNoteMap().ChooseNotes(Document().GetSong()).at(0);
        EXPECT_TRUE(key >= 0 && key < 128) << key;
        midibytes::Track track;
        track.Tempo(0, 500'000).Metre(0, 4, 2);
        const std::vector<int> beats = {0, 2, 4, 6, 8, 9, 10, 11};
        for (const int beat : beats)
        {
            const int64_t tick = int64_t{beat} * kMidiOpenPpq;
            track.NoteOn(tick, 9, key, 100).NoteOff(tick + 60, 9, key);
        }
        track.End(int64_t{12} * kMidiOpenPpq);
        return WriteBytes(name, midibytes::File(0, kMidiOpenPpq, {track}));
    }

    QString WriteBytes(const QString& name, const midibytes::Bytes& bytes)
    {
        const QString path = m_folder.filePath(name);
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Answers every message box that comes up with the given button (Ok where it has none such),
    // keeping its text: a box left open would hold the test up for good.
    void AnswerBoxes(QMessageBox::StandardButton button)
    {
        m_answer = button;
        if (m_poll != nullptr)
            return;
        m_poll = new QTimer(qApp);
        QObject::connect(m_poll, &QTimer::timeout, m_poll,
                         [this]()
                         {
                             auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (box == nullptr)
                                 return;
                             m_boxTexts.push_back(box->text().toStdString());
                             QAbstractButton* press = box->button(m_answer);
                             (press != nullptr ? press : box->button(QMessageBox::Ok))->click();
                         });
        m_poll->start(10);
    }

    static std::vector<uint8_t> SongBytes()
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, Document().GetSong(), Document().GetLibrary());
        return archive.GetData();
    }

    static std::vector<std::string> PatternNames()
    {
        std::vector<std::string> names;
        for (int32_t i = 0; i < Document().GetSong().GetPatternCount(); ++i)
            names.push_back(Document().GetSong().GetPattern(i)->GetName());
        return names;
    }

    // The imported groove as it should be: its two patterns played A A B on the first track,
    // the kit as it was, no file name yet.
    void ExpectGroove(int32_t drums)
    {
        const CSong& song = Document().GetSong();
        ASSERT_EQ(PatternNames(), (std::vector<std::string>{"groove 1", "groove 3"}));
        ASSERT_GE(song.GetTrackCount(), 1);
        const CTrack* track = song.GetTrack(0);
        EXPECT_EQ(track->GetPattern(0), song.GetPattern(0));
        EXPECT_EQ(track->GetPattern(1), song.GetPattern(0));
        EXPECT_EQ(track->GetPattern(2), song.GetPattern(1));
        EXPECT_EQ(song.GetSoundCount(), drums);
        EXPECT_EQ(Document().GetPathName(), "");
        EXPECT_TRUE(Document().IsModified());
        EXPECT_EQ(WindowAppSandbox::Frame()->windowTitle(),
                  CMainFrame::MakeCaption(CMainFrame::DocumentCaption(QString(), true)));
    }

    static CBrixPulseView& View() { return WindowAppSandbox::View(); }
    static CBrixPulseDoc& Document() { return View().GetDocument(); }

    QTemporaryDir m_folder;
    std::optional<WindowAppSandbox> m_sandbox;
    QString m_songPath;
    std::unique_ptr<CBrixPulseApp> m_app;
    std::vector<std::string> m_boxTexts;
    QTimer* m_poll = nullptr;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
};
} // namespace

// Open with a MIDI file, after the save question for an edited song: the groove replaces the
// song with the same kit, Ctrl+Z gives back the edited song exactly, name and unsaved mark with
// it, and Ctrl+Shift+Z the groove again.
TEST_F(MidiOpenInWindowTest, OpenImportsAfterTheSaveQuestionAndOneUndoGivesBackTheSong)
{
    const QString groove = WriteGroove(QStringLiteral("groove.mid"));
    Document().GetSong().AddPattern()->SetName("Bridge");
    View().NoteEdit("Add pattern");
    View().CommitEditNow();
    const std::vector<uint8_t> before = SongBytes();
    const int32_t drums = Document().GetSong().GetSoundCount();

    AnswerBoxes(QMessageBox::No);
    m_app->OpenSongFile(groove);
    ASSERT_EQ(m_boxTexts,
              (std::vector<std::string>{"Save changes to Groove.brixPulse2 before opening groove.mid?"}));
    ExpectGroove(drums);
    EXPECT_NE(View().GetStatusText().toStdString().find("groove.mid: 3 bars, 2 patterns"), std::string::npos)
        << View().GetStatusText().toStdString();

    View().PreTranslateKey(Qt::Key_Z, Qt::ControlModifier, &View());
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(PatternNames().back(), "Bridge");
    EXPECT_EQ(Document().GetPathName(), m_songPath.toStdString());
    // The edit before the import was never saved.
    EXPECT_TRUE(Document().IsModified());
    EXPECT_EQ(WindowAppSandbox::Frame()->windowTitle(),
              CMainFrame::MakeCaption(CMainFrame::DocumentCaption(m_songPath, true)));

    View().PreTranslateKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, &View());
    ExpectGroove(drums);
}

// Saved work is not asked about; undoing the import of it leaves it unmodified again.
TEST_F(MidiOpenInWindowTest, UndoingAnImportOfSavedWorkLeavesItUnmodified)
{
    const std::vector<uint8_t> before = SongBytes();
    const int32_t drums = Document().GetSong().GetSoundCount();
    m_app->OpenSongFile(WriteGroove(QStringLiteral("groove.MID")));
    ExpectGroove(drums);
    View().UndoStep();
    EXPECT_EQ(SongBytes(), before);
    EXPECT_EQ(Document().GetPathName(), m_songPath.toStdString());
    EXPECT_FALSE(Document().IsModified());
}

// A file that cannot be imported: the box shows the reader's or the importer's message, and the
// song, its name and its history stay as they were.
TEST_F(MidiOpenInWindowTest, AFileThatCannotBeImportedLeavesTheSongAndSaysWhy)
{
    midibytes::Track silent;
    silent.Tempo(0, 500'000).NoteOn(0, 0, 36, 100).NoteOff(60, 0, 36).End(1920);
    const struct
    {
        QString name;
        midibytes::Bytes bytes;
        std::string message;
    } cases[] = {
        {QStringLiteral("cut.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, "cut.mid"},
        {QStringLiteral("piano.mid"), midibytes::File(0, kMidiOpenPpq, {silent}), "no notes on channel 10"},
    };
    const std::vector<uint8_t> before = SongBytes();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name.toStdString());
        m_boxTexts.clear();
        AnswerBoxes(QMessageBox::Ok);
        m_app->OpenSongFile(WriteBytes(c.name, c.bytes));
        ASSERT_EQ(m_boxTexts.size(), 1u);
        EXPECT_NE(m_boxTexts[0].find(c.message), std::string::npos) << m_boxTexts[0];
        EXPECT_EQ(SongBytes(), before);
        EXPECT_EQ(Document().GetPathName(), m_songPath.toStdString());
        EXPECT_FALSE(Document().IsModified());
        EXPECT_FALSE(Document().CanUndo());
    }
}

// A MIDI file dropped on the window is imported as Open would; a drop of anything else is refused.
TEST_F(MidiOpenInWindowTest, ADroppedMidiFileIsImported)
{
    const std::vector<uint8_t> before = SongBytes();
    const int32_t drums = Document().GetSong().GetSoundCount();
    const QString groove = WriteGroove(QStringLiteral("groove.midi"));
    QMimeData data;
    data.setUrls({QUrl(QStringLiteral("https://example.org/x.mid")),
                  QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("kick.wav"))),
                  QUrl::fromLocalFile(groove)});
    EXPECT_EQ(CMainFrame::DroppedFile(data), groove);
    QMimeData wave;
    wave.setUrls({QUrl::fromLocalFile(m_folder.filePath(QStringLiteral("kick.wav")))});
    EXPECT_EQ(CMainFrame::DroppedFile(wave), QString());

    CMainFrame* frame = WindowAppSandbox::Frame();
    const QPoint at = frame->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frame, &drop);
    ASSERT_TRUE(QTest::qWaitFor([]() { return Document().GetPathName().empty(); }));
    ExpectGroove(drums);
    View().UndoStep();
    EXPECT_EQ(SongBytes(), before);
}
