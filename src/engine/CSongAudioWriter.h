#pragma once

#include "engine/WriteRequest.h"
#include "song/SoloLists.h"
#include "song/SongPosition.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CSong;

// Writes the selected bars of a song to WAV, Ogg Vorbis or FLAC files (or, through
// CSongMidiWriter, MIDI files): one mixed file, one per drum
// or one per track, any number of copies back to back. Bars are rendered through the song's
// renderer in blocks of a fixed size, so each carries the ringing ends of the bars before it, as
// in playback, and no bar is too long to write. Each file is written to a temporary file beside
// it and takes the name only when complete.
//
// The request's tail mode decides what rings at the two ends. A seamless loop starts every copy
// with the tails of the play order's last bars, wrapped round, and ends exactly with the
// selection. The exact length starts the first copy in silence, as the first pass of playback
// does, and later copies as playback's later passes, with the tails wrapped round while the song
// loops; it ends exactly with the selection. Ringing out is the exact length followed by the
// sounds still ringing at the end, until the last of them ends, at most the longest sample
// (kFadeFrames fade it out where one is still sounding then).
class CSongAudioWriter
{
public:
    // One file to write and what sounds in it.
    struct OutputFile
    {
        std::string name;
        SoloLists solo;
    };

    // Lets the window or the command line show how far the write is and stop it. The report is
    // called after every bar with the bars done and the bars of all files together; a set cancel
    // flag stops the write before the next bar.
    struct Progress
    {
        std::function<void(int64_t barsDone, int64_t barsTotal)> report;
        const std::atomic<bool>* cancel = nullptr;
    };

    struct Result
    {
        // The files written whole, in order. A file cut short by cancelling is not among them
        // and was never put under its name.
        std::vector<std::string> files;
        bool cancelled = false;
    };

    // The fade at the end of a ring-out that stops while a sound is still sounding: 10 ms.
    static constexpr int32_t kFadeFrames = 441;

    CSongAudioWriter() = delete;

    // The tail mode a request asks for, with kTailFromLoop settled by the song's loop switch.
    static int32_t ResolveTail(CSong& song, int32_t tail);

    // The files a request makes, in order: the name as given in the single-file mode; in the
    // per-drum mode one per drum that holds a sample, named after the drum; in the per-track
    // mode one per track that holds a pattern, numbered from 1. The window and the command line
    // both take their names from here. Drums that share a sample name also carry their number
    // (from 1, in list order), so that no file of a split overwrites another.
    static std::vector<OutputFile> PlanFiles(CSong& song, const WriteRequest& request);
    // The per-drum split as PlanFiles makes it, each named by its bare label (the drum's name,
    // numbered where two share one), for outputs that carry the drums live rather than as files.
    static std::vector<OutputFile> PlanDrumStems(CSong& song);

    // Writes every planned file under the song lock. Throws CWriteAudioError when a file cannot
    // be opened or written, and before writing anything when a WAV file would pass its 4 GB
    // limit; the file being written is then dropped (an older file of its name stays as it was)
    // and the files finished before it stay on disk.
    static Result WriteAudioFile(CSong& song, const WriteRequest& request, const Progress& progress);
    static Result WriteAudioFile(CSong& song, const WriteRequest& request);

    // The bar visits of the selection in play order: from its start up to, not including, its
    // end, or to the end of the play order when the end bar is past the song.
    static std::vector<SongPosition> SelectedVisits(CSong& song);

    // The name less a ".wav", ".ogg", ".flac" or ".mid" ending (exact case).
    static std::string BaseName(const std::string& fileName);
    static const char* Extension(int32_t format);
};
