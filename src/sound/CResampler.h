#pragma once

#include "sound/CSampleBuffer.h"

#include <cstdint>

// Linear-interpolation resampling of stereo frames, as used by stretch to fit (looping, so a
// stretch may start anywhere in the sample) and by tuning (not looping). The source position
// is kept in extended precision so that long versions do not drift.
class CResampler
{
public:
    CResampler() = delete;

    // Fills outFrames frames of destination from source, reading at start and advancing by
    // advance source frames per output frame. The source must have at least one frame. Past
    // the end, looping wraps round to the start; otherwise the last frame is held. Returns the
    // source position after the last frame, from which a further call goes on exactly as one
    // longer call would, so that a long version can be built in chunks.
    static long double Resample(const CSampleBuffer& source, StereoFrame* destination, int32_t outFrames,
                                long double start, long double advance, bool looping) noexcept;
};
