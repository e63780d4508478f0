#include "audio/CAudioSystem.h"

#include "audio/CSoundOutputError.h"

#include <SDL.h>

CAudioSystem::CAudioSystem(const std::string& driver)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw CSoundOutputError(CSoundOutputError::NoSoundSystem, SDL_GetError());
    if (driver.empty())
        return;
    const char* running = SDL_GetCurrentAudioDriver();
    if (running && driver == running)
        return;
    // Starting a driver by name stops the one the subsystem began with; when the named one fails
    // the default is started again, so the user still hears something.
    if (SDL_AudioInit(driver.c_str()) == 0)
        return;
    const std::string reason = SDL_GetError();
    if (SDL_AudioInit(nullptr) != 0)
    {
        const std::string detail = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw CSoundOutputError(CSoundOutputError::NoSoundSystem, detail);
    }
    m_notice = "The sound driver \"" + driver + "\" could not be started (" + reason +
               "), so the default driver \"" + GetDriverName() + "\" is used instead.";
}

CAudioSystem::~CAudioSystem()
{
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string CAudioSystem::GetDriverName() const
{
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : std::string();
}

std::vector<std::string> CAudioSystem::ListDevices() const
{
    std::vector<std::string> devices;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0))
            devices.emplace_back(name);
    return devices;
}

std::vector<std::string> CAudioSystem::ListDrivers()
{
    std::vector<std::string> drivers;
    const int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDriver(i))
            drivers.emplace_back(name);
    return drivers;
}
