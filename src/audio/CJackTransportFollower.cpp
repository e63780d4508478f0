/*
 * Polls the transport on one thread and turns the difference between two successive looks into
 * stop and start hooks. Each look leaves its rolling state, frame and time for the next one to
 * compare with. The destructor raises a flag that the loop tests once per round, then joins, so it
 * waits out a running hook and the sleep after it.
 */
#include "audio/CJackTransportFollower.h"

#include <chrono>

namespace
{
// A server runs no faster than its clock, but a look may come late by a few periods.
constexpr int64_t kLocateMarginFrames = 4410;
} // namespace

CJackTransportFollower::CJackTransportFollower(const CJackClient& client, Hooks hooks)
    : m_client(client), m_hooks(std::move(hooks))
{
    m_thread = std::thread([this] { Follow(); });
}

CJackTransportFollower::~CJackTransportFollower()
{
    m_quit.store(true, std::memory_order_release);
    m_thread.join();
}

bool CJackTransportFollower::IsLocate(int64_t lastFrame, int64_t frame, int64_t elapsedFrames) noexcept
{
    // With lastFrame 1000 and 220 elapsed frames (5 ms), frame 5630 still counts as rolling on,
    // while 5631 or 999 is a locate.
    return frame < lastFrame || frame > lastFrame + elapsedFrames + kLocateMarginFrames;
}

void CJackTransportFollower::Follow()
{
    using Clock = std::chrono::steady_clock;
    // Starting from false makes a transport that already rolls at the first look count as a start.
    bool rolling = false;
    int64_t lastFrame = 0;
    Clock::time_point lastLook = Clock::now();
    while (!m_quit.load(std::memory_order_acquire))
    {
        const CJackClient::Transport now = m_client.QueryTransport();
        const Clock::time_point look = Clock::now();
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(look - lastLook).count();
        const int64_t elapsedFrames = elapsed * 44100 / 1000000;
        if (now.rolling && (!rolling || IsLocate(lastFrame, now.frame, elapsedFrames)))
        {
            if (rolling && m_hooks.stop)
                m_hooks.stop();
            if (m_hooks.start)
                m_hooks.start(now);
        }
        else if (!now.rolling && rolling && m_hooks.stop)
        {
            m_hooks.stop();
        }
        rolling = now.rolling;
        lastFrame = now.frame;
        lastLook = look;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}
