#pragma once

#include "song/GrooveTemplate.h"

#include <cstdint>
#include <string>
#include <vector>

class CPattern;

// Makes templates from played or nudged hits: each hit counts at the slot of the template's grid
// nearest its straight place in its beat (the last slot of the beat at most, as the groove applies
// them), in the template's beat b mod 4; a slot's timing and velocity are the averages of its
// hits, rounded to the nearest tick and percent and held in the template's bounds. Slots without
// hits stay straight.
class GrooveExtract
{
public:
    // One played hit against the straight grid.
    struct Hit
    {
        int32_t beat = 0;      // the beat of the bar it belongs to
        int32_t slot = 0;      // 0 .. slots per beat − 1
        double timing = 0;     // how far it lies from the slot, in 1/960 beat
        double velocity = 100; // percent of a plain hit
    };

    GrooveExtract() = delete;

    static GrooveTemplate FromHits(const std::vector<Hit>& hits, int32_t slotsPerBeat, std::string name);
    // The hits of every line of the pattern, their own offsets and velocities taken as played.
    static GrooveTemplate FromPattern(const CPattern& pattern, int32_t slotsPerBeat, std::string name);
    // A hit at `beats` beats from the start of a bar: the nearest slot of the grid, in its beat.
    static Hit AtBeats(double beats, double velocity, int32_t slotsPerBeat);
};
