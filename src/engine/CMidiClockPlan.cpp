/*
 * Turns a range of bars into the frame positions of its MIDI clocks. Under the song lock it sums
 * the bars before the range into a start position, then walks the play order from the first visit
 * of the range's first bar, with the length so far serving as each bar's first frame.
 */
#include "engine/CMidiClockPlan.h"

#include "engine/CPlayback.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <algorithm>

CMidiClockPlan CMidiClockPlan::Make(CSong& song, int32_t firstBar, int32_t endBar)
{
    CMidiClockPlan plan;
    CSynchLock lock(song.GetLock());
    const std::vector<SongPosition> order = song.GetPlayOrder();
    plan.repeats = song.GetLoop() != 0;
    // The song position counts every bar before the first once, by its own time signature.
    std::vector<int32_t> beatsOfBar(static_cast<size_t>(std::max(firstBar, 0)), -1);
    for (const SongPosition& position : order)
        if (position.bar >= 0 && position.bar < firstBar && beatsOfBar[static_cast<size_t>(position.bar)] < 0)
            beatsOfBar[static_cast<size_t>(position.bar)] = position.beatsPerBar;
    for (const int32_t beats : beatsOfBar)
        plan.songPosition += std::max(beats, 0) * 4;

    const auto first =
        std::find_if(order.begin(), order.end(),
                     [firstBar](const SongPosition& position) { return position.bar == firstBar; });
    for (auto it = first; it != order.end() && it->bar >= firstBar && it->bar < endBar; ++it)
    {
        const int32_t barLength = CPlayback::GetBarLength(*it);
        const int32_t clocks = it->beatsPerBar * kClocksPerBeat;
        // Multiplying before dividing keeps rounding errors from adding up: with 1000 frames and
        // 96 clocks, clock 1 falls on frame 10 and clock 95 on 989.
        for (int32_t k = 0; k < clocks && barLength > 0; ++k)
            plan.clocks.push_back(plan.length + static_cast<int64_t>(barLength) * k / clocks);
        plan.length += barLength;
    }
    return plan;
}
