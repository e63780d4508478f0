#include "app/cli/CPlayCommand.h"

#include "app/cli/CCliError.h"
#include "app/cli/CStopSignals.h"
#include "audio/CAudioSystem.h"
#include "audio/CSoundOutput.h"
#include "audio/CSoundOutputError.h"
#include "engine/TerminalPlayback.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <iostream>
#include <memory>

int CPlayCommand::Run(const Options& options)
{
    CSongSession session(options.libraryFolders, options.defaultLibrary);
    session.Open(options.song);
    if (options.bars)
        session.SelectBars(*options.bars);
    // A pattern placed in no bar still loops, at the song's start tempo.
    CPattern* pattern = options.pattern ? session.FindPattern(*options.pattern) : nullptr;
    if (!pattern)
    {
        CSynchLock lock(session.GetSong().GetLock());
        if (session.GetSong().GetLengthInBars() == 0)
            throw CCliError(CCliError::kFailure, "nothing to play: the song has no bars");
    }

    std::unique_ptr<CAudioSystem> audio;
    try
    {
        audio = std::make_unique<CAudioSystem>(options.driver);
    }
    catch (const CSoundDeviceError& error)
    {
        throw CCliError(CCliError::kSoundDevice,
                        std::string(CPlayback::kOpenFailureCaption) + "\n" + error.what());
    }

    // A driver that would not start has given way to the default; the play goes on, and the
    // user learns why it is not the driver they asked for.
    if (!audio->GetNotice().empty())
        std::cerr << audio->GetNotice() << '\n';

    TerminalPlaybackOptions playOptions;
    playOptions.loop = options.loop;
    playOptions.mode = options.mode;
    playOptions.pattern = pattern;
    // Ctrl+C, SIGTERM and SIGHUP end the sound cleanly instead of killing the program mid-block.
    CStopSignals stopSignals;
    playOptions.stop = &stopSignals.GetFlag();
    const CAudioSystem& system = *audio;
    // Low latency asks the device for a buffer of one block, so that little waits beyond the
    // blocks queued; standard playback opens the device as it always has.
    const CSoundOutput::Config config{options.device, options.mode.latency == LatencyMode::Low
                                                          ? options.mode.blockFrames
                                                          : CSoundOutput::DeviceFrames};
    const int status = RunTerminalPlayback(
        session.GetSong(), playOptions,
        [&system, &config] { return std::make_unique<CSoundOutput>(system, config); }, std::cerr);
    // The playback has already shown the device's caption and message on the terminal.
    if (status != 0)
        throw CCliError(CCliError::kSoundDevice, "the sound device failed");
    // Stopped by a signal, the command ends as the shell expects of it (130 for Ctrl+C).
    if (stopSignals.GetSignal() != 0)
        throw CCliError(stopSignals.GetExitStatus(), "interrupted");
    return CCliError::kSuccess;
}
