#pragma once

// Whether the renderer's look-back for ringing ends goes on round the start of the play order
// to its last entry, so that the first bar carries the tails of the last.
enum class TailWrap
{
    // Only while the song's loop switch is on: the second and later passes of a looping
    // selection, which follow a pass that ended ringing.
    IfLooping,
    // Never: the first pass of playback and files that are not meant to loop, which start in
    // silence since nothing was played before them.
    Never,
    // Always, whatever the loop switch: a file meant to be looped seamlessly elsewhere.
    Always,
};
