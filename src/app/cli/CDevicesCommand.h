#pragma once

#include <string>

// `brixpulse devices`: lists the sound library's drivers and, for each that starts here, its
// output devices, so that a script or a user can choose a --driver and a --device for `play`.
class CDevicesCommand
{
public:
    // Follows the name of the driver that starts when none is named.
    static constexpr const char* kDefaultMark = " (default)";
    // Each device line starts with this, below the line of its driver.
    static constexpr const char* kDeviceIndent = "  ";
    // Every driver that starts offers this device, listed first.
    static constexpr const char* kDefaultDevice = "default";

    // Prints the list on standard output and returns the exit status.
    static int Run();

    // The list: one line per driver, in the library's order, "NAME", "NAME (default)" or
    // "NAME (not available: REASON)"; below each driver that starts, one indented line per
    // device, "default" first. Starts each driver in turn, one at a time.
    static std::string List();
};
