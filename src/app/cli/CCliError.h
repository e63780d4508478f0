#pragma once

#include <stdexcept>
#include <string>

// A failure of a command-line verb: the text for stderr and the exit status that tells scripts
// what went wrong without parsing the text.
class CCliError : public std::runtime_error
{
public:
    static constexpr int kSuccess = 0;
    static constexpr int kFailure = 1;
    static constexpr int kUsage = 2;
    static constexpr int kCannotOpen = 3;
    static constexpr int kCannotWrite = 4;
    static constexpr int kSoundDevice = 5;
    // What a shell reports for a program ended by a signal (128 + its number): the verbs that
    // write or play stop cleanly on these and end with the same status.
    static constexpr int kHangUp = 129;
    static constexpr int kInterrupted = 130;
    static constexpr int kTerminated = 143;

    CCliError(int exitStatus, const std::string& message)
        : std::runtime_error(message), m_exitStatus(exitStatus)
    {
    }

    int GetExitStatus() const noexcept { return m_exitStatus; }

private:
    int m_exitStatus;
};
