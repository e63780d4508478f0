#pragma once

#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <memory>
#include <string>
#include <vector>

namespace rendertest
{
// A bar of 4 beats at 120 beats per minute.
constexpr int32_t kBar = 88200;

// A sample whose every frame is the same pair, so that a hit's share of the mix is a constant
// that can be read off any frame.
inline CSampleBuffer ConstantSample(int32_t frames, int16_t left, int16_t right)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = {left, right};
    return buffer;
}

// Adds a drum holding the sample, named for the per-drum file names.
inline CSound* AddDrum(CSong& song, CSampleBuffer sample, const std::string& fileName = "drum.wav")
{
    CSound* sound = song.AddSound();
    sound->SetSample(std::move(sample));
    sound->SetSource(fileName, "");
    return sound;
}

// The undivided beat number index (0 .. 16 x beats - 1) of a drum's line in a fresh pattern:
// each beat has four sixteenths of four undivided beats.
inline CBeat* Leaf(CPattern& pattern, int32_t drum, int32_t index)
{
    pattern.EnsureLines();
    CBeat* beat = pattern.GetLine(drum)->GetRoot()->GetChild(index / 16);
    return beat->GetChild(index / 4 % 4)->GetChild(index % 4);
}

inline CBeat* Hit(CPattern& pattern, int32_t drum, int32_t index, bool accent = false)
{
    CBeat* beat = Leaf(pattern, drum, index);
    beat->SetHit(1);
    beat->SetAccent(accent ? 1 : 0);
    return beat;
}

// A song without the default drum and with empty tracks, to be filled by the test.
inline std::unique_ptr<CSong> EmptySong()
{
    auto song = std::make_unique<CSong>();
    song->GetSounds().clear();
    song->GetTrack(0)->SetPattern(0, nullptr);
    return song;
}

inline SongPosition PositionOfBar(CSong& song, int32_t bar, int32_t pass = 0)
{
    return song.GetPlayOrder().at(static_cast<size_t>(song.FindPosition({-1, bar, pass, 0, 0})));
}

// Renders [offset, offset + count) of the visit; the peak goes to *peak when asked.
inline std::vector<StereoFrame> Render(CSong& song, const SongPosition& position, int32_t offset,
                                       int32_t count, const SoloLists& solo = {}, int32_t* peak = nullptr)
{
    CSampleBuffer out;
    out.Allocate(count);
    const int32_t p = song.MixBlock(out, 0, position, offset, count, solo);
    if (peak)
        *peak = p;
    return std::vector<StereoFrame>(out.Data(), out.Data() + count);
}

inline std::vector<StereoFrame> RenderBar(CSong& song, int32_t bar, const SoloLists& solo = {})
{
    const SongPosition p = PositionOfBar(song, bar);
    return Render(song, p, 0, p.beatsPerBar * CSong::kFramesPerMinute / p.tempo, solo);
}

// Whether frames [first, last) all hold the pair.
inline bool AllEqual(const std::vector<StereoFrame>& frames, size_t first, size_t last, int16_t left,
                     int16_t right)
{
    for (size_t i = first; i < last; ++i)
    {
        if (frames[i].left != left || frames[i].right != right)
            return false;
    }
    return true;
}
} // namespace rendertest
