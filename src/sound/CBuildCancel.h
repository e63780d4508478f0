#pragma once

#include <atomic>
#include <exception>
#include <functional>

// Lets a stop reach a drum's version build part-way. Building the version of a slow tempo can
// take seconds, and it happens inside a block, where the writer's and playback's own checks
// between blocks cannot see it. A thread that renders names its stop flag for a scope; every
// build on that thread looks at the flag between chunks and throws CBuildCancelled once it is
// set, which the writer and playback take as the stop it is. Builds on other threads (an edit
// in the window) never see another thread's flag.
class CBuildCancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "Stopped."; }
};

class CBuildCancel
{
public:
    // Frames of a version built between two looks at the flag: a few milliseconds of work.
    static constexpr int32_t kChunkFrames = 1 << 16;

    // While it lives, builds on this thread stop when the flag is set (a null flag: never).
    class Scope
    {
    public:
        explicit Scope(const std::atomic<bool>* flag) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const std::atomic<bool>* m_previous;
    };

    CBuildCancel() = delete;

    // Called between chunks: throws CBuildCancelled when this thread's flag is set.
    static void Check();
    // Runs on the building thread before every look at the flag, so that a test can make a build
    // slow, count its chunks or raise the flag part-way. Set only while no build runs.
    static void SetChunkHook(std::function<void()> hook);
};
