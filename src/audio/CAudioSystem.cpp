#include "audio/CAudioSystem.h"

#include "audio/CSoundOutputError.h"

#include <SDL.h>

CAudioSystem::CAudioSystem()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw CSoundOutputError(CSoundOutputError::NoSoundSystem, SDL_GetError());
}

CAudioSystem::~CAudioSystem()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
