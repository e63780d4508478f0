#pragma once

// Small songs built to cost as much as the song format allows: repeats nested on three levels,
// tens of thousands of bars, the longest bar, a tempo per bar for stretch drums, slow tempos whose
// stretched versions together pass the version budget. The hostile song
// tests check what the program does with them; the benchmark measures what they cost.

#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hostile
{
// A drum whose every frame is 800 on both sides; at the default gains a hit adds 100 to the mix.
inline void AddDrum(CSong& song, int32_t frames, const std::string& name)
{
    CSampleBuffer sample;
    sample.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        sample[i] = StereoFrame{800, 800};
    CSound* sound = song.AddSound();
    sound->SetSample(std::move(sample));
    sound->SetSource(name, "");
}

inline void Hit(CPattern& pattern, int32_t drum, int32_t undivided)
{
    pattern.EnsureLines();
    CBeat* beat = pattern.GetLine(drum)->GetRoot()->GetChild(undivided / 16);
    beat->GetChild(undivided / 4 % 4)->GetChild(undivided % 4)->SetHit(1);
}

// One drum with a short sample hit on the first beat of each of the first `bars` bars.
inline CPattern* PlainSong(CSong& song, int32_t bars)
{
    song.GetSounds().clear();
    AddDrum(song, 1000, "hit.wav");
    CPattern* pattern = song.GetPattern(0);
    Hit(*pattern, 0, 0);
    for (int32_t bar = 0; bar < bars; ++bar)
        song.GetTrack(0)->SetPattern(bar, pattern);
    return pattern;
}

inline void NestedRepeats(CSong& song, int32_t bars)
{
    PlainSong(song, bars);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        song.GetCoda(0)->SetRepeatStart(level, 1);
        song.GetCoda(bars - 1)->SetRepeatCount(level, 98);
    }
}

inline void CountsWithoutStarts(CSong& song)
{
    constexpr int32_t kBars = 40000;
    song.GetSounds().clear();
    AddDrum(song, 1000, "hit.wav");
    Hit(*song.GetPattern(0), 0, 0);
    song.GetTrack(0)->SetPattern(kBars - 1, song.GetPattern(0));
    // Put in place as the reader does: one rebuild per mark would itself be the slow part.
    for (int32_t bar = 0; bar < kBars; ++bar)
        song.GetCodas().push_back(std::make_unique<CCoda>(&song, CCoda::Levels{}, CCoda::Levels{1, 0, 0}));
    song.ClearPlayOrder();
}

inline CPattern* LongestBar(CSong& song, int32_t sampleFrames, int32_t hitAt)
{
    song.GetSounds().clear();
    AddDrum(song, sampleFrames, "long.wav");
    song.GetTempoChange(0)->SetTempo(1);
    song.GetTempoChange(0)->SetBeatsPerBar(811);
    CPattern* pattern = song.GetPattern(0);
    pattern->SetBeatsPerBar(811);
    Hit(*pattern, 0, hitAt);
    return pattern;
}

inline void TempoPerBarWithStretchDrums(CSong& song)
{
    constexpr int32_t kBars = 2000;
    song.GetSounds().clear();
    CPattern* pattern = song.GetPattern(0);
    for (int32_t drum = 0; drum < 4; ++drum)
    {
        AddDrum(song, 500, "stretch" + std::to_string(drum) + ".wav");
        song.GetSound(drum)->SetStretch(16, 0, 16);
        Hit(*pattern, drum, drum * 4);
    }
    std::vector<std::unique_ptr<CTempoChange>>& tempos = song.GetTempoChanges();
    tempos.clear();
    for (int32_t bar = 0; bar < kBars; ++bar)
        tempos.push_back(std::make_unique<CTempoChange>(&song, 100 + bar, 4));
    song.GetTrack(0)->SetPattern(kBars - 1, pattern);
    for (int32_t bar = 0; bar < kBars; ++bar)
        song.GetTrack(0)->SetPattern(bar, pattern);
}
// A one-beat bar at every tempo from 1 to 2000, four drums stretched over 64 sixteenths: at tempo 1
// each drum's version is 16 minutes long, and the four of them pass the default version budget.
inline void SlowTemposWithLongStretchDrums(CSong& song)
{
    constexpr int32_t kBars = 2000;
    song.GetSounds().clear();
    CPattern* pattern = song.GetPattern(0);
    pattern->SetBeatsPerBar(1);
    for (int32_t drum = 0; drum < 4; ++drum)
    {
        AddDrum(song, 500, "long-stretch" + std::to_string(drum) + ".wav");
        song.GetSound(drum)->SetStretch(64, 0, 64);
        Hit(*pattern, drum, drum * 4);
    }
    std::vector<std::unique_ptr<CTempoChange>>& tempos = song.GetTempoChanges();
    tempos.clear();
    for (int32_t bar = 0; bar < kBars; ++bar)
        tempos.push_back(std::make_unique<CTempoChange>(&song, 1 + bar, 1));
    for (int32_t bar = 0; bar < kBars; ++bar)
        song.GetTrack(0)->SetPattern(bar, pattern);
}
} // namespace hostile
