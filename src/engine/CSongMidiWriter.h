#pragma once

#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"

#include <cstdint>
#include <vector>

class CSong;

// Writes the selected bars of a song as Standard MIDI Files, so that the groove can drive
// another drum sampler: a tempo map, then one track per drum that sounds, its level and pan as
// controllers 7 and 10 and its strikes as notes on the percussion channel. A note's velocity is
// the hit's own dynamics (its velocity, accent, the track's volume and envelope), never the
// drum's level, which the sampler takes from controller 7. The bars, copies, play order and splits are those
// of the audio writer, and a hit becomes a note exactly when the audio render plays it.
class CSongMidiWriter
{
public:
    // A 32nd note at the file's resolution.
    static constexpr int32_t kNoteTicks = 120;

    // One note as written, for tests and tools that compare a file with the song.
    struct Note
    {
        int64_t tick;
        int32_t velocity;
        bool operator==(const Note&) const = default;
    };

    CSongMidiWriter() = delete;

    // Writes every planned file under the song lock, as CSongAudioWriter::WriteAudioFile does
    // for audio, with the same progress, cancelling and errors.
    static CSongAudioWriter::Result Write(CSong& song, const WriteRequest& request,
                                          const CSongAudioWriter::Progress& progress);

    // The velocity whose level factor (Q12, HitStrikes' law) is nearest the given one: 4096, a
    // plain hit as the drum's level plays it, is 100. Held at 1 to 127.
    static int32_t Velocity(int64_t factor);
    // A level or pan of the song, 0 to 256, as a controller value 0 to 127 (128 gives 64).
    static int32_t ControllerValue(int32_t level);

    // The notes one drum plays over the selection, the copies back to back, with only the tracks
    // and drums the solo lists pass. Empty when the drum is muted or has no sample.
    static std::vector<Note> DrumNotes(CSong& song, int32_t drum, int32_t copies, const SoloLists& solo);

    // About how many bytes the files of a request will take.
    static int64_t EstimateBytes(CSong& song, int32_t copies, int32_t mode);
};
