/*
 * Checks that a right click on a row of the sounds list plays its file without loading it into the
 * drum, and that the arrow and Enter keys work the list as the mouse does. The fixture writes real
 * sound files, builds the view over them and puts recorders in place of the player and the message
 * box. Input then goes in through the view's own routing. Tests compare what the recorders hold
 * with the drum, which starts out with snare.wav. The files must be written before the view's
 * initial update.
 */
#include "SoundLibraryFixture.h"
#include "ViewFixture.h"
#include "song/CSong.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"
#include "toolkit/CGraphicVScroll.h"

#include <QUrl>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace soundlibrary;

// The sounds screen over a library whose rows are (No sound), broken, kick, snare and the folder
// Kits, with the test playback and the message box replaced by recorders.
class SoundAuditionTest : public ViewFixture
{
protected:
    SoundAuditionTest()
    {
        m_sounds = std::filesystem::path(m_folder.path().toStdString()) / "Sounds";
        // Each file gets its own number of frames, so a bare frame count later tells which one was
        // played: 10 is kick, 20 is snare, 30 is tom.
        WriteWav(m_sounds / "kick.wav", 10);
        WriteWav(m_sounds / "snare.wav", 20);
        WriteWav(m_sounds / "Kits" / "tom.wav", 30);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the view exists. An ofstream makes no folders, so Sounds must already be there.
        std::ofstream(m_sounds / "broken.wav") << "not a sound";

        CBrixPulseView& view = MakeView();
        view.SetTickSource([this]() { return m_now += 10000; });
        view.Layout(780, 538);
        view.OnInitialUpdate();
        Sounds().SetSeams([this](const std::string& caption, const std::string& text)
                          { m_messages.emplace_back(caption, text); },
                          [](const QUrl&) { return true; }, []() {});
        // The three callbacks play, stop and report whether something is playing. They share
        // m_playing, so the next right click sees what the last one did.
        Audio().SetPreviewPlayer(
            [this](CSampleBuffer sample)
            {
                m_played.push_back(sample.GetFrameCount());
                m_playing = true;
            },
            [this]()
            {
                ++m_stops;
                m_playing = false;
            },
            [this]() { return m_playing; });
        m_drum = Song().GetSound(0);
        m_drum->Load("snare.wav", "", true);
        Sounds().SelectDrum(m_drum);
        view.ShowSoundsScreen();
        Painted();
        // Loading and selecting above may mark the document as changed. Clearing the flag last
        // means that ExpectDrumUnchanged judges the test's own actions alone.
        m_document.SetModifiedFlag(false);
    }

    CSong& Song() { return m_document.GetSong(); }
    CSoundsHandler& Sounds()
    {
        return static_cast<CSoundsHandler&>(m_view->GetSection(CBrixPulseView::kSoundBrowser));
    }
    CAudioHandler& Audio()
    {
        return static_cast<CAudioHandler&>(m_view->GetSection(CBrixPulseView::kAudioSettings));
    }
    void Painted()
    {
        CGraphicImage canvas(Sounds().GetWidth(), Sounds().GetHeight() + Sounds().GetExtraHeight());
        Sounds().Paint(canvas);
    }
    // kSectionTop turns the browser's own y into the view's. The move comes first so that the row
    // is under the mouse when the button goes down.
    void RightClickRow(int32_t row)
    {
        m_view->RouteMouseMove(kRowX, kSectionTop + RowY(row));
        m_view->RouteButtonDown(Qt::RightButton, kRowX, kSectionTop + RowY(row), false);
        m_view->RouteButtonUp(Qt::RightButton, kRowX, kSectionTop + RowY(row));
    }
    bool Key(int key) { return m_view->PreTranslateKey(key, Qt::NoModifier, nullptr); }
    // The drum still has the sample it had before any audition.
    void ExpectDrumUnchanged()
    {
        EXPECT_EQ(m_drum->GetFileName(), "snare.wav");
        EXPECT_EQ(m_drum->GetSample().GetFrameCount(), 20);
        EXPECT_EQ(Sounds().GetCurrentFileName(), "snare.wav");
        EXPECT_FALSE(m_document.IsModified());
    }

    std::filesystem::path m_sounds;
    uint32_t m_now = 0;
    CSound* m_drum = nullptr;
    std::vector<std::pair<std::string, std::string>> m_messages;
    std::vector<int32_t> m_played;
    int m_stops = 0;
    // A test sets this to false to stand for a sound that has reached its end by itself, without a
    // stop call.
    bool m_playing = false;
};

constexpr int32_t kBrokenRow = 1;
constexpr int32_t kKickRow = 2;
constexpr int32_t kSnareRow = 3;
constexpr int32_t kKitsRow = 4;
} // namespace

TEST_F(SoundAuditionTest, ARightClickPlaysTheFileWithoutLoadingItAndASecondOneStopsIt)
{
    RightClickRow(kKickRow);
    EXPECT_EQ(m_played, std::vector<int32_t>{10});
    EXPECT_EQ(Sounds().GetAuditionFileName(), "kick.wav");
    ExpectDrumUnchanged();

    // The recorder still says playing, so this click takes the stopping path: one stop and no
    // second entry in m_played.
    RightClickRow(kKickRow);
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(m_played.size(), 1u);
    EXPECT_EQ(Sounds().GetAuditionFileName(), "");

    // A third one plays it again.
    RightClickRow(kKickRow);
    EXPECT_EQ(m_played, (std::vector<int32_t>{10, 10}));
    ExpectDrumUnchanged();
}

TEST_F(SoundAuditionTest, AnotherRowStopsTheFirstAndAFileThatHasEndedPlaysAgain)
{
    RightClickRow(kKickRow);
    RightClickRow(kSnareRow);
    EXPECT_EQ(m_stops, 1);
    EXPECT_EQ(m_played, (std::vector<int32_t>{10, 20}));

    // The snare has played to its end: the next right click on it is heard, not a silent stop.
    m_playing = false;
    RightClickRow(kSnareRow);
    EXPECT_EQ(m_played, (std::vector<int32_t>{10, 20, 20}));
    ExpectDrumUnchanged();
}

TEST_F(SoundAuditionTest, AFileThatCannotBeReadIsReportedAsWhenChosenAndNothingPlays)
{
    RightClickRow(kBrokenRow);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].first, "Error loading sound file");
    EXPECT_EQ(m_messages[0].second, CWavFile::GetMessage(CWavFile::Return::ReadError) + "\n\n" +
                                        (m_sounds / "broken.wav").string());
    EXPECT_TRUE(m_played.empty());
    ExpectDrumUnchanged();
}

TEST_F(SoundAuditionTest, NoSoundAndFolderRowsPlayNothing)
{
    RightClickRow(0);
    RightClickRow(kKitsRow);
    EXPECT_TRUE(m_played.empty());
    EXPECT_TRUE(m_messages.empty());
    ExpectDrumUnchanged();
}

TEST_F(SoundAuditionTest, ArrowsMoveTheHighlightAndEnterLoadsAsAClickDoes)
{
    EXPECT_TRUE(Key(Qt::Key_Down));
    EXPECT_EQ(Sounds().GetHoveredRow(), 0) << "the first key lights the top row";
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    ASSERT_EQ(Sounds().GetHoveredRow(), kKickRow);
    EXPECT_TRUE(Key(Qt::Key_Return));
    EXPECT_EQ(m_drum->GetFileName(), "kick.wav");
    EXPECT_EQ(m_drum->GetSample().GetFrameCount(), 10);
    EXPECT_EQ(Sounds().GetCurrentFileName(), "kick.wav");
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_FALSE(m_view->IsSongScreen()) << "Enter is a single click";

    // Enter on a folder opens it, as a click does.
    Key(Qt::Key_Down);
    // Two steps down from kick reach row 4, Kits. Opening it adds tom, so 5 rows become 6.
    Key(Qt::Key_Down);
    Key(Qt::Key_Enter);
    Painted();
    EXPECT_EQ(m_library.GetRowCount(), 6);
    EXPECT_EQ(m_drum->GetFileName(), "kick.wav");
}

TEST_F(SoundAuditionTest, TheHighlightScrollsTheListAndTheKeysLeaveTheSongScreenAlone)
{
    for (int i = 0; i < 40; ++i)
        WriteWav(m_sounds / ("extra" + std::to_string(100 + i) + ".wav"), 1);
    Sounds().OnCommand(CSoundsHandler::kRefresh);
    Painted();
    ASSERT_EQ(m_library.GetRowCount(), 45);
    // The first Down lights row 0, so 31 presses reach row 30. The first visible row is then 30 -
    // 23 = 7, and GetHoveredRow counts from there: 30 - 7 = 23.
    for (int i = 0; i < 31; ++i)
        Key(Qt::Key_Down);
    // Row 30 is the last of the 24 rows in sight.
    EXPECT_EQ(Sounds().GetFirstVisibleRow(), 7);
    EXPECT_EQ(Sounds().GetHoveredRow(), 23);
    // More presses than there are rows left: the highlight stops at the last row, 44, which is 21
    // + 23.
    for (int i = 0; i < 60; ++i)
        Key(Qt::Key_Down);
    EXPECT_EQ(Sounds().GetFirstVisibleRow(), 45 - 24);
    EXPECT_EQ(Sounds().GetHoveredRow(), 23);

    m_view->ShowSongScreen();
    EXPECT_FALSE(Key(Qt::Key_Return));
    EXPECT_EQ(m_drum->GetFileName(), "snare.wav");
}
