#pragma once

#include "CKitSample.h"

// The voices of the default kit. Each operation renders one drum from scratch with its own fixed
// noise seeds, so every drum comes out the same on every run whatever order they are made in.
class CDrumSynth
{
public:
    static CKitSample Kick();
    static CKitSample Snare();
    static CKitSample Clap();
    static CKitSample RimShot();
    static CKitSample ClosedHat();
    static CKitSample OpenHat();
    static CKitSample LowTom();
    static CKitSample MidTom();
    static CKitSample HighTom();
    static CKitSample Crash();
    static CKitSample Ride();
    static CKitSample Cowbell();
    static CKitSample Clave();

private:
    static CKitSample Tom(double pitch, double seconds, double decay, uint32_t seed);
};
