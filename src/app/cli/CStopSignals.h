#pragma once

#include <atomic>
#include <csignal>

// While it lives, Ctrl+C (SIGINT), SIGTERM and SIGHUP only raise a flag, so that a verb can stop
// between blocks, remove what it left unfinished and end with 128 + the signal's number, as a
// shell reports a program ended by that signal. A file-size limit (SIGXFSZ) is ignored, so that a
// write past it fails like a full disc instead of killing the program with a partial file.
class CStopSignals
{
public:
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // Set once a stop signal has arrived; verbs hand it on as their cancel flag.
    const std::atomic<bool>& GetFlag() const noexcept;
    std::atomic<bool>& GetFlag() noexcept;
    // The first stop signal that arrived, 0 when none did.
    int GetSignal() const noexcept;
    // The exit status for the signal that arrived (130 for Ctrl+C).
    int GetExitStatus() const noexcept;

private:
    using Handler = void (*)(int);
    Handler m_previousInterrupt;
    Handler m_previousTerminate;
    Handler m_previousHangUp;
    Handler m_previousFileSize;
};
