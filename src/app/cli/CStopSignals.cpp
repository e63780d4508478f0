/*
 * Keeps the stop flag and the signal's number in globals, because a signal handler is given no
 * object, so only one instance should live at a time.
 */
#include "app/cli/CStopSignals.h"

#include "app/cli/CCliError.h"

namespace
{
std::atomic<bool> g_stopped{false};
std::atomic<int> g_signal{0};

extern "C" void OnStopSignal(int number)
{
    int none = 0;
    // Only the first signal is kept: after SIGINT, a SIGTERM finds 2 here instead of 0 and changes
    // nothing. The number goes in before the flag, so whoever sees the flag finds it.
    g_signal.compare_exchange_strong(none, number);
    g_stopped.store(true);
}
} // namespace

CStopSignals::CStopSignals()
{
    g_stopped.store(false);
    g_signal.store(0);
    m_previousInterrupt = std::signal(SIGINT, OnStopSignal);
    m_previousTerminate = std::signal(SIGTERM, OnStopSignal);
    m_previousHangUp = std::signal(SIGHUP, OnStopSignal);
    m_previousFileSize = std::signal(SIGXFSZ, SIG_IGN);
}

CStopSignals::~CStopSignals()
{
    std::signal(SIGINT, m_previousInterrupt);
    std::signal(SIGTERM, m_previousTerminate);
    std::signal(SIGHUP, m_previousHangUp);
    std::signal(SIGXFSZ, m_previousFileSize);
}

const std::atomic<bool>& CStopSignals::GetFlag() const noexcept
{
    return g_stopped;
}

std::atomic<bool>& CStopSignals::GetFlag() noexcept
{
    return g_stopped;
}

int CStopSignals::GetSignal() const noexcept
{
    return g_signal.load();
}

int CStopSignals::GetExitStatus() const noexcept
{
    const int number = GetSignal();
    return number == 0 ? CCliError::kSuccess : 128 + number;
}
