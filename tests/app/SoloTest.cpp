#include "app/CWriteCommand.h"
#include "engine/CPlayback.h"
#include "engine/PlaybackTestSupport.h"
#include "screens/ViewFixture.h"
#include "song/RenderFixture.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"

#include <QCursor>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

using namespace rendertest;

namespace
{
constexpr int32_t kDrumListTop = 184;
constexpr int32_t kArrangerTop = 39;

// Two drums and two tracks that each sound differently: track 0 plays both drums on the first
// beat, track 1 plays drum 0 on the third beat.
class SoloTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        CSong& song = Song();
        CSound* first = song.GetSound(0);
        first->SetSample(ConstantSample(2000, 1000, 1000));
        first->SetSource("kick.wav", "");
        AddDrum(song, ConstantSample(2000, 100, 100), "snare.wav");
        song.AddSound();
        CPattern* opening = song.GetPattern(0);
        Hit(*opening, 0, 0);
        Hit(*opening, 1, 0);
        CPattern* later = song.AddPattern();
        Hit(*later, 0, 32);
        song.GetTrack(1)->SetPattern(0, later);
        song.AddTrack();
        song.SetLoop(0);
        song.SetSelectionStartBar(0);
        song.SetSelectionEndBar(1);

        CBrixPulseView& view = MakeView();
        view.OnInitialUpdate();
        // The pointer of an earlier test may rest where this view puts a button, which would take
        // the hover capture as it is shown; these tests start with the pointer away from the window.
        QCursor::setPos(QPoint(5000, 5000));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        m_document.SetModifiedFlag(false);
    }

    CSong& Song() { return m_document.GetSong(); }

    void CtrlClick(QPoint at)
    {
        QWindow* window = m_view->windowHandle();
        QTest::mouseMove(window, at);
        QTest::mousePress(window, Qt::LeftButton, Qt::ControlModifier, at);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::ControlModifier, at);
    }
    // The middle of a drum row's mute switch and of a track's level slider, in view coordinates.
    static QPoint MuteSwitch(int32_t row) { return {110, kDrumListTop + 34 + 17 * row + 6}; }
    static QPoint TrackSlider(int32_t track) { return {64, kArrangerTop + 31 + 17 * track + 7}; }

    // What playback sends to the sound card for the selected bar.
    std::vector<int16_t> Played()
    {
        playbacktest::CSimulatedClock clock;
        playbacktest::COutputLog log;
        CPlayback playback(
            Song(), [&] { return std::make_unique<playbacktest::CFakeOutput>(clock, log); }, nullptr, &clock);
        EXPECT_TRUE(playback.StartPlayback());
        playback.WaitUntilEnded();
        return log.Audio();
    }

    static std::vector<int16_t> Interleaved(const std::vector<StereoFrame>& frames)
    {
        std::vector<int16_t> samples;
        for (const StereoFrame& frame : frames)
        {
            samples.push_back(frame.left);
            samples.push_back(frame.right);
        }
        return samples;
    }
};
} // namespace

TEST_F(SoloTest, CtrlClicksSoloDrumsAndTracksWithoutEditingTheSong)
{
    const int32_t level = Song().GetTrack(0)->GetVolume();
    // No two clicks in a row on the same control, which would make a double-click.
    CtrlClick(MuteSwitch(0));
    CtrlClick(MuteSwitch(1));
    CtrlClick(TrackSlider(0));
    CtrlClick(TrackSlider(1));
    EXPECT_EQ(Song().GetSoloDrums(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Song().GetSoloTracks(), (std::vector<int32_t>{0, 1}));
    CtrlClick(MuteSwitch(1));
    CtrlClick(TrackSlider(0));
    EXPECT_EQ(Song().GetSoloDrums(), (std::vector<int32_t>{0}));
    EXPECT_EQ(Song().GetSoloTracks(), (std::vector<int32_t>{1}));

    // The switches still show mute, the slider did not move, and nothing is there to undo or save.
    EXPECT_FALSE(Song().GetSound(0)->IsMuted());
    EXPECT_FALSE(Song().GetSound(1)->IsMuted());
    EXPECT_FALSE(static_cast<CGraphicCheckbox*>(m_view->GetControl(CDrumsHandler::kMuteBase))->GetCheck());
    EXPECT_EQ(Song().GetTrack(0)->GetVolume(), level);
    m_view->CommitEdit();
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_FALSE(m_document.CanUndo());

    // A click without Ctrl still mutes.
    QWindow* window = m_view->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, MuteSwitch(1));
    EXPECT_TRUE(Song().GetSound(1)->IsMuted());
    EXPECT_EQ(Song().GetSoloDrums(), (std::vector<int32_t>{0}));
}

TEST_F(SoloTest, PlaybackHonoursTheSoloAndTheWrittenFileIgnoresIt)
{
    const std::vector<int16_t> everything = Interleaved(RenderBar(Song(), 0));
    const std::vector<int16_t> soloed = Interleaved(RenderBar(Song(), 0, SoloLists{{0}, {1}}));
    ASSERT_NE(everything, soloed);

    CtrlClick(MuteSwitch(0));
    CtrlClick(TrackSlider(1));
    ASSERT_EQ(Song().GetSoloDrums(), (std::vector<int32_t>{0}));
    ASSERT_EQ(Song().GetSoloTracks(), (std::vector<int32_t>{1}));

    EXPECT_EQ(Played(), soloed);

    fixtures::TempDir folder;
    const CWriteCommand::Outcome outcome = CWriteCommand::Write(
        Song(), {folder.File("mix.wav"), 1, WriteRequest::kSingleFile, WriteRequest::kWav}, {});
    ASSERT_EQ(outcome.files.size(), 1u);
    CSampleBuffer written;
    ASSERT_EQ(CWavFile::ReadWav(outcome.files[0], written), CWavFile::Return::Success);
    EXPECT_EQ(Interleaved(std::vector<StereoFrame>(written.Data(), written.Data() + written.GetFrameCount())),
              everything);
    // Writing leaves the solo as it was for the next playback.
    EXPECT_EQ(Song().GetSoloTracks(), (std::vector<int32_t>{1}));
}

TEST_F(SoloTest, ANewSongStartsWithoutSolo)
{
    CtrlClick(MuteSwitch(1));
    CtrlClick(TrackSlider(1));
    ASSERT_FALSE(Song().GetSoloDrums().empty());
    ASSERT_FALSE(Song().GetSoloTracks().empty());
    // The old song's indices would name drums and tracks of the next one.
    m_view->OnInitialUpdate();
    EXPECT_TRUE(Song().GetSoloDrums().empty());
    EXPECT_TRUE(Song().GetSoloTracks().empty());
}
