#pragma once

// Keeps the sound library's audio subsystem running for as long as it lives. The program makes
// one near the start of main and hands it to whatever opens a sound output; the driver is picked
// when it is made (SDL_AUDIODRIVER is read then), so a change to the environment needs a new one.
class CAudioSystem
{
public:
    // Raises CSoundOutputError when there is no usable sound system.
    CAudioSystem();
    ~CAudioSystem();
    CAudioSystem(const CAudioSystem&) = delete;
    CAudioSystem& operator=(const CAudioSystem&) = delete;
};
