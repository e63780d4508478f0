#pragma once

#include "audio/CJackClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// Follows the JACK server's transport on a thread of its own: when the transport starts rolling,
// playback is asked to start where it stands; when it stops, to stop; when it is moved while
// rolling (a locate), to start again from the new place. Where it stands is handed on as the
// transport gives it: the frame, and the bar when a timebase master names one. The hooks run on
// the follower's thread, one at a time, never while the object is being destroyed.
class CJackTransportFollower
{
public:
    struct Hooks
    {
        std::function<void(const CJackClient::Transport& at)> start;
        std::function<void()> stop;
    };

    // How often the transport is looked at.
    static constexpr uint32_t kPollMs = 5;

    CJackTransportFollower(const CJackClient& client, Hooks hooks);
    ~CJackTransportFollower();
    CJackTransportFollower(const CJackTransportFollower&) = delete;
    CJackTransportFollower& operator=(const CJackTransportFollower&) = delete;

    // Whether the transport moved by more than it can have rolled in the time between two looks:
    // backwards, or forwards by more than the elapsed frames and a margin.
    static bool IsLocate(int64_t lastFrame, int64_t frame, int64_t elapsedFrames) noexcept;

private:
    void Follow();

    const CJackClient& m_client;
    Hooks m_hooks;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;
};
