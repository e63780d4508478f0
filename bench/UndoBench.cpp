// One undo and one redo on a song of the size a musician reaches: 16 drums with samples, 20
// patterns full of hits, 200 bars on four tracks with tempo changes and repeat marks. The step
// undone is a single grid hit, the most common edit, and a track level change, which rewrites a
// track record; the time is the window thread's.

#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongHistory.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <benchmark/benchmark.h>
#include <string>

namespace
{
void BuildSong(CSong& song)
{
    CSynchLock lock(song.GetLock());
    song.GetSounds().clear();
    for (int32_t drum = 0; drum < 16; ++drum)
    {
        CSampleBuffer sample;
        sample.Allocate(20000);
        for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
            sample[i] = StereoFrame{static_cast<int16_t>(i * drum), static_cast<int16_t>(-i)};
        CSound* sound = song.AddSound();
        sound->SetSample(std::move(sample));
        sound->SetSource("drum" + std::to_string(drum) + ".wav", "Kit/");
    }
    for (int32_t index = 0; index < 20; ++index)
    {
        CPattern* pattern = index == 0 ? song.GetPattern(0) : song.AddPattern();
        pattern->SetName("Pattern " + std::to_string(index + 1));
        pattern->EnsureLines();
        for (int32_t drum = 0; drum < 16; ++drum)
        {
            CBeat* root = pattern->GetLine(drum)->GetRoot();
            for (int32_t sixteenth = (drum + index) % 3; sixteenth < 64; sixteenth += 3)
                root->GetChild(sixteenth / 16)
                    ->GetChild(sixteenth / 4 % 4)
                    ->GetChild(sixteenth % 4)
                    ->SetHit(1);
        }
    }
    while (song.GetTrackCount() < 4)
        song.AddTrack();
    for (int32_t bar = 0; bar < 200; ++bar)
    {
        for (int32_t track = 0; track < 4; ++track)
            song.GetTrack(track)->SetPattern(bar, song.GetPattern((bar + track) % 20));
        if (bar % 16 == 0)
            song.GetTempoChange(bar)->SetTempo(100 + bar / 4);
        if (bar % 8 == 7)
        {
            song.GetCoda(bar - 3)->SetRepeatStart(0, 1);
            song.GetCoda(bar)->SetRepeatCount(0, 1);
        }
    }
    song.RebuildPlayOrder();
}

void UndoRedo(benchmark::State& state, bool trackLevel)
{
    CSong song;
    BuildSong(song);
    CSongHistory history;
    history.Reset(song);
    CBeat* hit = song.GetPattern(7)->GetLine(5)->GetRoot()->GetChild(2)->GetChild(1)->GetChild(1);
    {
        CSynchLock lock(song.GetLock());
        if (trackLevel)
            song.GetTrack(2)->SetVolume(90);
        else
            hit->SetHit(hit->GetHit() != 0 ? 0 : 1);
    }
    history.Commit(song);
    // Each iteration is one undo and one redo, each of which first looks for an edit to commit.
    for (auto _ : state)
    {
        history.Undo(song);
        history.Redo(song);
    }
}
} // namespace

BENCHMARK_CAPTURE(UndoRedo, GridHit, false)
    ->Name("Undo/GridHitOn16Drums200Bars20Patterns")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UndoRedo, TrackLevel, true)
    ->Name("Undo/TrackLevelOn16Drums200Bars20Patterns")
    ->Unit(benchmark::kMillisecond);
