#include "engine/WriteSizeText.h"

#include "engine/CSongMidiWriter.h"
#include "engine/WriteRequest.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Ogg Vorbis at about 192 and 96 kbit/s against uncompressed 1411.2 kbit/s.
constexpr double kOggHighRatio = 0.1360544217687075;
constexpr double kOggWebRatio = 0.06802721088435375;
// FLAC's size depends on the music; drum loops with silence between hits typically shrink to
// somewhere near 55 to 65 per cent of the WAV size, so the estimate is a fixed 60 per cent of it.
constexpr double kFlacRatio = 0.6;
} // namespace

std::optional<std::string> FormatWriteSizeText(CSong& song, int32_t copies, int32_t mode, int32_t format)
{
    if (copies < 1 || copies > 99)
        return std::nullopt;
    CSynchLock lock(song.GetLock());
    // Counted in 64 bits: a long song with many copies passes 2 GB, and a 32-bit count would
    // show a negative size.
    const int64_t bytes = song.GetSelectionLengthInSamples() * copies * 4;
    const double megabytes = static_cast<double>(bytes) / (1 << 20);

    int32_t files = 1;
    if (mode == WriteRequest::kFilePerDrum)
        files = song.GetUsedSoundCount();
    else if (mode == WriteRequest::kFilePerTrack)
        files = song.GetUsedTrackCount();
    double size = files * megabytes;
    // A MIDI file holds notes, not frames: its size follows the hits, whatever the bars' length.
    // Even an empty one is shown as 1 KB rather than as nothing.
    if (format == WriteRequest::kMidi)
        size = std::max(static_cast<double>(CSongMidiWriter::EstimateBytes(song, copies, mode)), 1024.0) / (1 << 20);
    if (format == WriteRequest::kOggHigh)
        size *= kOggHighRatio;
    else if (format == WriteRequest::kOggWeb)
        size *= kOggWebRatio;
    else if (format == WriteRequest::kFlac)
        size *= kFlacRatio;

    const char* plural = files > 1 ? "s" : "";
    char text[64];
    if (size > 1.0)
        std::snprintf(text, sizeof text, "(Size of file%s %.2lf MB)", plural, size);
    else
        std::snprintf(text, sizeof text, "(Size of file%s %.0lf KB)", plural, size * 1024);
    return std::string(text);
}
