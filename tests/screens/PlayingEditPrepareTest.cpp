// An edit made while the song plays may bring a tempo no drum has a version for; the window builds
// it at once, off the song lock, so that the playback thread does not have to in a block.

#include "ViewFixture.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/SoloLists.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

class PlayingEditPrepareTest : public ViewFixture
{
};

TEST_F(PlayingEditPrepareTest, ATempoChangeWhilePlayingHasItsStretchedVersionsBuiltByTheWindow)
{
    CBrixPulseView& view = MakeView();
    CSong& song = m_document.GetSong();
    CSound* drum = nullptr;
    {
        CSynchLock lock(song.GetLock());
        if (song.GetSoundCount() == 0)
            song.AddSound();
        drum = song.GetSound(0);
        CSampleBuffer sample;
        sample.Allocate(12000);
        for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
            sample[i] = {static_cast<int16_t>(1000 + i % 700), static_cast<int16_t>(-1000 - i % 500)};
        drum->SetSample(std::move(sample));
        drum->SetStretch(16, 0, 16);
        CPattern* pattern = song.GetPattern(0);
        pattern->EnsureLines();
        CBeat* first = pattern->GetLine(0)->GetRoot()->GetChild(0);
        while (!first->IsUndivided())
            first = first->GetChild(0);
        first->SetHit(1);
        song.GetTrack(0)->SetPattern(0, pattern);
        song.GetTempoChange(0)->SetTempo(120);
        song.RebuildPlayOrder();
    }
    // What starting playback does, then the song counts as playing.
    song.PrepareVersions();
    song.SetPlaying(1);

    {
        CSynchLock lock(song.GetLock());
        song.GetTempoChange(0)->SetTempo(97);
        song.RebuildPlayOrder();
    }
    view.NoteEdit("Tempo at bar 1");

    const uint64_t buildsBefore = drum->GetBuildsOnUse();
    const SongPosition bar = song.GetSelectionStart();
    ASSERT_EQ(bar.tempo, 97);
    CSampleBuffer block;
    block.Allocate(4096);
    const SoloLists solo{song.GetSoloDrums(), song.GetSoloTracks()};
    EXPECT_GT(song.MixBarBlock(block, 0, bar, 0, 4096, solo), 0);
    EXPECT_EQ(drum->GetBuildsOnUse(), buildsBefore);
    song.SetPlaying(0);
}
