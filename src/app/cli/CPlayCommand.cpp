#include "app/cli/CPlayCommand.h"

#include "app/cli/CCliError.h"
#include "engine/TerminalPlayback.h"
#include "platform/CSynchLock.h"
#include "platform/sdl/CAudioSystem.h"
#include "platform/sdl/CSoundOutput.h"
#include "platform/sdl/CSoundOutputError.h"
#include "song/CSong.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>

namespace
{
std::atomic<bool> g_stopRequested{false};

extern "C" void OnStopSignal(int)
{
    g_stopRequested.store(true);
}
} // namespace

int CPlayCommand::Run(const Options& options)
{
    CSongSession session(options.libraryFolders);
    session.Open(options.song);
    if (options.bars)
        session.SelectBars(*options.bars);
    {
        CSynchLock lock(session.GetSong().GetLock());
        if (session.GetSong().GetLengthInBars() == 0)
            throw CCliError(CCliError::kFailure, "nothing to play: the song has no bars");
    }

    std::unique_ptr<CAudioSystem> audio;
    try
    {
        audio = std::make_unique<CAudioSystem>();
    }
    catch (const CSoundDeviceError& error)
    {
        throw CCliError(CCliError::kSoundDevice,
                        std::string(CPlayback::kOpenFailureCaption) + "\n" + error.what());
    }

    TerminalPlaybackOptions playOptions;
    playOptions.loop = options.loop;
    playOptions.stop = &g_stopRequested;
    g_stopRequested.store(false);
    // Ctrl+C ends the sound cleanly instead of killing the program mid-block.
    void (*previousInterrupt)(int) = std::signal(SIGINT, OnStopSignal);
    void (*previousTerminate)(int) = std::signal(SIGTERM, OnStopSignal);
    const CAudioSystem& system = *audio;
    const int status = RunTerminalPlayback(
        session.GetSong(), playOptions, [&system] { return std::make_unique<CSoundOutput>(system); },
        std::cerr);
    std::signal(SIGINT, previousInterrupt);
    std::signal(SIGTERM, previousTerminate);
    // The playback has already shown the device's caption and message on the terminal.
    if (status != 0)
        throw CCliError(CCliError::kSoundDevice, "the sound device failed");
    return CCliError::kSuccess;
}
