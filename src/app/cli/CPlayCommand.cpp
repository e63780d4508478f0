#include "app/cli/CPlayCommand.h"

#include "app/cli/CCliError.h"
#include "app/cli/CStopSignals.h"
#include "audio/CAudioSystem.h"
#include "audio/CJackClient.h"
#include "audio/CJackOutput.h"
#include "audio/CJackTransportFollower.h"
#include "audio/CSoundOutput.h"
#include "audio/CSoundOutputError.h"
#include "engine/CLiveDrums.h"
#include "engine/CMidiClockPlan.h"
#include "engine/TerminalPlayback.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// The clock of the bars a run of playOptions plays.
CMidiClockPlan MakeClockPlan(CSong& song, const TerminalPlaybackOptions& playOptions)
{
    int32_t first = 0;
    int32_t end = 0;
    {
        CSynchLock lock(song.GetLock());
        first = playOptions.firstBar.value_or(song.GetSelectionStartBar());
        end = playOptions.endBar.value_or(song.GetSelectionEndBar());
    }
    CMidiClockPlan plan = CMidiClockPlan::Make(song, first, end);
    if (playOptions.loop)
        plan.repeats = *playOptions.loop;
    return plan;
}

// Plays the song whenever the JACK transport rolls, from the bar it stands at, until the stop
// flag is set; a stop or a locate of the transport ends the run under way. Returns as
// RunTerminalPlayback does for the last run.
int FollowTransport(CSong& song, CJackClient& jack, TerminalPlaybackOptions playOptions,
                    const CPlayback::OutputFactory& factory, const std::atomic<bool>& signalled)
{
    std::mutex mutex;
    std::deque<CJackClient::Transport> starts;
    std::atomic<bool> runStop{false};
    CJackTransportFollower::Hooks hooks;
    hooks.start = [&](const CJackClient::Transport& at)
    {
        const std::lock_guard lock(mutex);
        starts.push_back(at);
    };
    // A stop also drops a start not yet taken up, which it came after.
    hooks.stop = [&]
    {
        const std::lock_guard lock(mutex);
        starts.clear();
        runStop = true;
    };
    const CJackTransportFollower follower(jack, std::move(hooks));
    // A signal ends the run under way as a transport stop does.
    std::atomic<bool> quit{false};
    std::thread watcher(
        [&]
        {
            while (!quit)
            {
                if (signalled)
                    runStop = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    std::cerr << "Following the JACK transport; Ctrl+C ends.\n";
    int status = 0;
    while (!signalled && status == 0)
    {
        std::optional<CJackClient::Transport> at;
        {
            const std::lock_guard lock(mutex);
            if (!starts.empty())
            {
                at = starts.back();
                starts.clear();
                runStop = false;
            }
        }
        if (!at)
        {
            if (jack.IsLost())
            {
                std::cerr << CPlayback::kOpenFailureCaption << ": " << CJackClient::kServerLost << '\n';
                status = 1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        const int32_t bar = at->hasBar ? at->bar : CPlayCommand::BarAtFrame(song, at->frame);
        std::cerr << "JACK transport rolls from bar " << bar + 1 << '\n';
        {
            CSynchLock lock(song.GetLock());
            const int32_t length = song.GetLengthInBars();
            playOptions.firstBar = std::min(bar, length - 1);
            if (song.GetSelectionEndBar() <= *playOptions.firstBar)
                playOptions.endBar = length;
        }
        playOptions.stop = &runStop;
        jack.SetClockPlan(MakeClockPlan(song, playOptions));
        status = RunTerminalPlayback(song, playOptions, factory, std::cerr);
    }
    quit = true;
    watcher.join();
    return status;
}
} // namespace

int32_t CPlayCommand::BarAtFrame(CSong& song, int64_t frame)
{
    CSynchLock lock(song.GetLock());
    int64_t start = 0;
    int32_t bar = 0;
    for (const SongPosition& position : song.GetPlayOrder())
    {
        bar = position.bar;
        start += CPlayback::GetBarLength(position);
        if (frame < start)
            break;
    }
    return bar;
}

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

    TerminalPlaybackOptions playOptions;
    playOptions.loop = options.loop;
    playOptions.mode = options.mode;
    playOptions.pattern = pattern;
    // Ctrl+C, SIGTERM and SIGHUP end the sound cleanly instead of killing the program mid-block.
    CStopSignals stopSignals;
    playOptions.stop = &stopSignals.GetFlag();

    std::unique_ptr<CAudioSystem> audio;
    std::unique_ptr<CJackClient> jack;
    CPlayback::OutputFactory factory;
    try
    {
        if (CAudioSystem::IsJack(options.driver))
        {
            CJackClient::Config config;
            config.server = options.device;
            config.clockOutput = options.midiClock;
            jack = std::make_unique<CJackClient>(config);
            if (!options.midiIn.empty() && !jack->ConnectMidiIn(options.midiIn))
                throw CCliError(CCliError::kFailure,
                                "the MIDI port \"" + options.midiIn + "\" cannot be connected to " +
                                    jack->GetMidiInName() + " (jack_lsp -t lists the ports)");
            CJackClient& client = *jack;
            const bool drums = options.drumOutputs;
            factory = [&client, drums] { return std::make_unique<CJackOutput>(client, drums); };
        }
        else
        {
            audio = std::make_unique<CAudioSystem>(options.driver);
            const CAudioSystem& system = *audio;
            // Low latency asks the device for a buffer of one block, so that little waits beyond
            // the blocks queued; standard playback opens the device as it always has.
            const CSoundOutput::Config config{options.device, options.mode.latency == LatencyMode::Low
                                                                  ? options.mode.blockFrames
                                                                  : CSoundOutput::DeviceFrames};
            factory = [&system, config] { return std::make_unique<CSoundOutput>(system, config); };
        }
    }
    catch (const CSoundDeviceError& error)
    {
        throw CCliError(CCliError::kSoundDevice,
                        std::string(CPlayback::kOpenFailureCaption) + "\n" + error.what());
    }

    // A driver that would not start has given way to the default; the play goes on, and the
    // user learns why it is not the driver they asked for.
    if (audio && !audio->GetNotice().empty())
        std::cerr << audio->GetNotice() << '\n';
    if (jack)
    {
        std::cerr << "Playing through JACK as \"" << jack->GetName() << "\"; MIDI notes to "
                  << jack->GetMidiInName() << " play the drums\n";
        for (const CMidiNoteMap::Line& line : options.midiNotes.FindUnmatchedLines(session.GetSong()))
            std::cerr << options.midiNotes.GetSource() << ": no drum is called \"" << line.name << "\"\n";
        jack->SetLiveDrums(CLiveDrums::Prepare(session.GetSong(), options.midiNotes));
        if (options.midiClock)
        {
            std::cerr << "MIDI clock on " << jack->GetClockOutName() << '\n';
            jack->SetClockPlan(MakeClockPlan(session.GetSong(), playOptions));
        }
    }

    const int status =
        options.followTransport
            ? FollowTransport(session.GetSong(), *jack, playOptions, factory, stopSignals.GetFlag())
            : RunTerminalPlayback(session.GetSong(), playOptions, factory, std::cerr);
    // The playback has already shown the device's caption and message on the terminal.
    if (status != 0)
        throw CCliError(CCliError::kSoundDevice, "the sound device failed");
    // Stopped by a signal, the command ends as the shell expects of it (130 for Ctrl+C).
    if (stopSignals.GetSignal() != 0)
        throw CCliError(stopSignals.GetExitStatus(), "interrupted");
    return CCliError::kSuccess;
}
