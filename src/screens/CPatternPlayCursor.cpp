/*
 * Compares what the song last reported as heard with the shown pattern, and turns the reported
 * sixteenth into pixels. The lock is held to the end, so that the position and the tracks' bars
 * are read together.
 */
#include "screens/CPatternPlayCursor.h"

#include "platform/CSynchLock.h"
#include "song/CSong.h"
#include "song/CTrack.h"

#include <algorithm>

int32_t CPatternPlayCursor::HeardOffset(const CSong& song, const CPattern* shown, int32_t barPixels)
{
    if (shown == nullptr || barPixels <= 0)
        return -1;
    CSynchLock lock(song.GetLock());
    if (song.GetPlaying() == 0)
        return -1;
    const int32_t sixteenth = song.GetLastReportedSixteenth();
    if (sixteenth < 0)
        return -1;
    bool heard = false;
    if (const CPattern* looped = song.GetLastReportedPattern())
    {
        heard = looped == shown;
    }
    else
    {
        const int32_t bar = song.GetLastReportedBar();
        // Tracks may differ in length, so a track that ends before this bar is passed over.
        heard = bar >= 0 && std::any_of(song.GetTracks().begin(), song.GetTracks().end(),
                                        [&](const auto& track)
                                        {
                                            const auto& bars = track->GetBars();
                                            return bar < static_cast<int32_t>(bars.size()) &&
                                                   bars[static_cast<size_t>(bar)] == shown;
                                        });
    }
    // Multiplying first keeps the fraction: sixteenth 8 of a 100 pixel bar gives 800 / 16 = 50,
    // where 8 * (100 / 16) would give 48.
    return heard ? sixteenth * barPixels / 16 : -1;
}
