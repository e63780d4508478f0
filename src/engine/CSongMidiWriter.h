#pragma once

#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"

#include <cstdint>
#include <vector>

class CSong;

// Writes the selected bars of a song as Standard MIDI Files, so that the groove can drive
// another drum sampler: a tempo map, then one track per drum that sounds, its hits as notes on
// the percussion channel. The bars, copies, play order and splits are those of the audio
// writer, and a hit becomes a note exactly when the audio render plays it.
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

    // The velocity a gain gives: 256, a hit at full level, is 127.
    static int32_t Velocity(int64_t gain);

    // The notes one drum plays over the selection, the copies back to back, with only the tracks
    // and drums the solo lists pass. Empty when the drum is muted or has no sample.
    static std::vector<Note> DrumNotes(CSong& song, int32_t drum, int32_t copies, const SoloLists& solo);

    // About how many bytes the files of a request will take.
    static int64_t EstimateBytes(CSong& song, int32_t copies, int32_t mode);
};
