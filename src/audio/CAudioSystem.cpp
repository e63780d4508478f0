#include "audio/CAudioSystem.h"

#include "audio/CJackClient.h"
#include "audio/CSoundOutputError.h"

#include <SDL.h>

CAudioSystem::CAudioSystem(const std::string& driver)
{
    if (!driver.empty() && SDL_WasInit(SDL_INIT_AUDIO) == 0)
    {
        // Started by name from the outset, a driver does not depend on the default one working:
        // a machine without a sound server still reaches the disk or the dummy driver.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        m_driverFailure = started ? std::string() : std::string(SDL_GetError());
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (started)
            return;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            throw CSoundOutputError(CSoundOutputError::NoSoundSystem, m_driverFailure);
        SetFallbackNotice(driver);
        return;
    }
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
    m_driverFailure = SDL_GetError();
    if (SDL_AudioInit(nullptr) != 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        // The user asked for that driver, so its own reason is the one that helps them.
        throw CSoundOutputError(CSoundOutputError::NoSoundSystem, m_driverFailure);
    }
    SetFallbackNotice(driver);
}

void CAudioSystem::SetFallbackNotice(const std::string& driver)
{
    m_notice = "The sound driver \"" + driver + "\" could not be started (" + m_driverFailure +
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
    // A driver with only a default device lists that device under this name; it is the default,
    // which the user chooses with an empty name, not a device of its own.
    constexpr const char* kLoneDefault = "System audio output device";
    std::vector<std::string> devices;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0); name && std::string(name) != kLoneDefault)
            devices.emplace_back(name);
    return devices;
}

std::vector<std::string> CAudioSystem::ListDrivers()
{
    std::vector<std::string> drivers;
    const int count = SDL_GetNumAudioDrivers();
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDriver(i); name && !IsJack(name))
            drivers.emplace_back(name);
    // A library built with a JACK driver of its own gives way to ours, which has the drums'
    // outputs; the name means ours.
    drivers.emplace_back(CJackClient::kDriverName);
    return drivers;
}

bool CAudioSystem::IsJack(const std::string& driver)
{
    return driver == CJackClient::kDriverName;
}

std::vector<CAudioSystem::DriverProbe> CAudioSystem::ProbeDrivers()
{
    std::vector<DriverProbe> probes;
    for (const std::string& driver : ListDrivers())
    {
        DriverProbe probe{driver, {}, {}};
        if (IsJack(driver))
        {
            // Servers cannot be listed; a device name for this driver is a server's name.
            probe.failure = CJackClient::Probe({});
            probes.push_back(std::move(probe));
            continue;
        }
        try
        {
            const CAudioSystem system(driver);
            if (system.GetDriverName() == driver)
                probe.devices = system.ListDevices();
            else if (!system.GetDriverFailure().empty())
                probe.failure = system.GetDriverFailure();
            else
                probe.failure = "the library started \"" + system.GetDriverName() + "\" instead";
        }
        catch (const CSoundOutputError& error)
        {
            probe.failure = error.GetDetail().empty() ? error.what() : error.GetDetail();
        }
        probes.push_back(std::move(probe));
    }
    return probes;
}

std::string CAudioSystem::AvailabilityNote(const DriverProbe& probe)
{
    if (probe.IsAvailable())
        return {};
    std::string reason = probe.failure;
    for (char& c : reason)
        if (c == '\n' || c == '\r')
            c = ' ';
    return " (not available: " + reason + ")";
}
