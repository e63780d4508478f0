#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CMidiNoteMap;
class CSong;

// Drums played live from MIDI notes, beside (or without) playback. Each drum's hit is made once,
// when the kit is prepared, exactly as the song mixes a hit of its first track at its start
// tempo (the drum's shaping, level and pan, the track's volume and pan, the master volume,
// velocity 100); a note then plays that hit scaled by the velocity's
// factor, the same law a hit of a pattern follows. The notes are those a MIDI export gives the
// drums, so what a file plays back on another sampler plays these drums here.
//
// Preparing takes the song lock and may build the drums' versions; playing (NoteOn, MixInto)
// never allocates nor locks, and belongs to one thread, the audio callback's.
class CLiveDrums
{
public:
    static constexpr int32_t kVoices = 32;
    static constexpr int32_t kNoDrum = -1;

    static std::shared_ptr<CLiveDrums> Prepare(CSong& song, const CMidiNoteMap& notes);

    // The drum (kit index) a note plays, kNoDrum for none.
    int32_t GetDrumForNote(int32_t note) const noexcept;
    // A drum's hit at velocity 100: interleaved left and right, 1.0 at 16-bit full scale.
    const std::vector<float>& GetHit(int32_t drum) const { return m_hits[static_cast<size_t>(drum)]; }

    // A note-on at `frame` of the next block mixed; a note no drum has, or velocity 0 (a
    // note-off by MIDI's running-status habit), plays nothing. With every voice busy, the one
    // that has sounded longest gives way.
    void NoteOn(int32_t note, int32_t velocity, uint32_t frame) noexcept;
    // Adds the sounding hits to a block of the outputs.
    void MixInto(float* left, float* right, uint32_t frames) noexcept;

private:
    struct Voice
    {
        int32_t drum = kNoDrum;
        // Frames into the hit at the block's start; negative while it waits for its frame.
        int64_t position = 0;
        float gain = 0;
    };

    std::array<int32_t, 128> m_drumOfNote{};
    std::vector<std::vector<float>> m_hits;
    std::array<Voice, kVoices> m_voices{};
};
