#pragma once

#include <string>
#include <vector>

// Keeps the sound library's audio subsystem running, on one driver, for as long as it lives. The
// program makes one when it first needs sound and hands it to whatever opens a sound output; to
// change driver, every output is closed and a new system made.
class CAudioSystem
{
public:
    // What starting one driver here showed: why it did not start, or the devices it offers.
    struct DriverProbe
    {
        std::string name;
        // Empty when the driver started.
        std::string failure;
        std::vector<std::string> devices;

        bool IsAvailable() const { return failure.empty(); }
    };

    // The driver by name, or for an empty name the one SDL_AUDIODRIVER names or the library picks.
    // A named driver that will not start falls back to that default, and GetNotice says so.
    // Raises CSoundOutputError when no driver at all will start.
    explicit CAudioSystem(const std::string& driver = {});
    ~CAudioSystem();
    CAudioSystem(const CAudioSystem&) = delete;
    CAudioSystem& operator=(const CAudioSystem&) = delete;

    // The driver running, as the library names it.
    std::string GetDriverName() const;
    // Why the driver asked for is not the one running; empty when it is.
    const std::string& GetNotice() const noexcept { return m_notice; }
    // The library's reason the driver asked for did not start; empty when it did. When no driver
    // starts at all, the error raised carries this reason.
    const std::string& GetDriverFailure() const noexcept { return m_driverFailure; }
    // The output devices the running driver offers by name; a driver with only a default device
    // offers none.
    std::vector<std::string> ListDevices() const;
    // Every driver built into the library, whether or not it can start here, and then our own
    // JACK driver (CJackClient), which the library does not run: whoever opens outputs makes a
    // JACK client for it instead of a system.
    static std::vector<std::string> ListDrivers();
    // Starts every driver in turn, one at a time, in the library's order, and last connects to
    // the default JACK server. Only one system can run at a time, so no other CAudioSystem may
    // be alive meanwhile.
    static std::vector<DriverProbe> ProbeDrivers();
    // Whether the name is our JACK driver's.
    static bool IsJack(const std::string& driver);
    // What follows a driver's name wherever drivers are listed for the user, so that `devices`
    // and the window say the same: " (not available: REASON)" for a driver that did not start,
    // nothing for one that did. Line breaks in the reason become spaces.
    static std::string AvailabilityNote(const DriverProbe& probe);

private:
    void SetFallbackNotice(const std::string& driver);

    std::string m_notice;
    std::string m_driverFailure;
};
