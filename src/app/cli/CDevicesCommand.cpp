#include "app/cli/CDevicesCommand.h"

#include "app/cli/CCliError.h"
#include "audio/CAudioSystem.h"
#include "audio/CSoundOutputError.h"

#include <cstdio>
#include <vector>

namespace
{
// Names come from drivers and may hold anything; a line break would split one entry in two and
// mislead a script that reads a line at a time.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// The driver that starts when none is named; empty when none does.
std::string DefaultDriver()
{
    try
    {
        const CAudioSystem system;
        return system.GetDriverName();
    }
    catch (const CSoundOutputError&)
    {
        return {};
    }
}
} // namespace

int CDevicesCommand::Run()
{
    const std::string text = List();
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0)
        throw CCliError(CCliError::kCannotWrite, "the list could not be written");
    return CCliError::kSuccess;
}

std::string CDevicesCommand::List()
{
    const std::string defaultDriver = DefaultDriver();
    std::string text;
    for (const CAudioSystem::DriverProbe& probe : CAudioSystem::ProbeDrivers())
    {
        text += OneLine(probe.name);
        if (!probe.IsAvailable())
        {
            text += CAudioSystem::AvailabilityNote(probe) + "\n";
            continue;
        }
        if (probe.name == defaultDriver)
            text += kDefaultMark;
        text += '\n';
        text += std::string(kDeviceIndent) + kDefaultDevice + '\n';
        for (const std::string& device : probe.devices)
            text += kDeviceIndent + OneLine(device) + '\n';
    }
    return text;
}
