#pragma once

#include <cstdint>
#include <vector>

class CSong;

// Where the MIDI clocks of a run of playback fall: 24 to the quarter note, a bar of n beats
// taking n × 24 of them spread over its frames, so that every bar's tempo is followed to the
// frame. A beat counts as a quarter note.
struct CMidiClockPlan
{
    // The frames of the clocks from the run's first frame, in order.
    std::vector<int64_t> clocks;
    // The run's frames; a looping run repeats the clocks every `length` frames, and one that
    // plays once sends none after the last (the silence that lets the end ring out).
    int64_t length = 0;
    bool repeats = false;
    // Where the run starts, in sixteenths from the song's start, as a song position message
    // gives it.
    int32_t songPosition = 0;

    static constexpr int32_t kClocksPerBeat = 24;

    // The plan of bars firstBar up to, not including, endBar (from 0) in play order: from the
    // first visit of firstBar for as long as the visits stay in the range, repeating when the
    // song loops. Takes the song lock.
    static CMidiClockPlan Make(CSong& song, int32_t firstBar, int32_t endBar);
};
