#pragma once

#include "effects/CAudioBlock.h"
#include "engine/CPlayback.h"
#include "engine/CSoundDeviceError.h"
#include "engine/IPlaybackClock.h"
#include "engine/IPlaybackObserver.h"
#include "engine/ISoundOutput.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace playbacktest
{
// Options for a playback on a simulated clock, which must not raise its priority: it never
// sleeps in real time and would starve the test.
inline CPlayback::Options SimulatedOptions(PlaybackMode mode = {})
{
    CPlayback::Options options;
    options.raisePriority = false;
    options.mode = mode;
    return options;
}

// A clock that moves only when the playback thread sleeps, so that every wait is exact and a
// run gives the same reports each time. It starts a few seconds before the 32-bit tick count
// wraps, so that every run also crosses the wrap.
class CSimulatedClock final : public IPlaybackClock
{
public:
    static constexpr uint64_t kStartMs = 0xFFFFF000u;

    uint32_t GetTickCount() override { return static_cast<uint32_t>(m_now.load()); }

    void Sleep(uint32_t ms) override
    {
        m_sleepStart = m_now.load();
        m_now += ms;
        const int64_t count = ++m_sleeps;
        if (m_onSleep)
            m_onSleep(count);
        // A moment of real time, so that a thread editing the song gets its turn.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }

    uint64_t NowMs() const { return m_now.load(); }
    // When the last sleep began: an edit made by another thread during that sleep is seen by
    // the playback thread only once it wakes, as if it had been made at this moment.
    uint64_t SleepStartMs() const { return m_sleepStart.load(); }
    int64_t GetSleepCount() const { return m_sleeps.load(); }
    void Advance(uint64_t ms) { m_now += ms; }
    // Runs on the playback thread after each sleep, outside the song lock: where a real editor
    // would get its turn. Set it before playback starts.
    void OnSleep(std::function<void(int64_t sleepCount)> hook) { m_onSleep = std::move(hook); }

private:
    std::atomic<uint64_t> m_now{kStartMs};
    std::atomic<uint64_t> m_sleepStart{kStartMs};
    std::atomic<int64_t> m_sleeps{0};
    std::function<void(int64_t)> m_onSleep;
};

struct OutputEvent
{
    enum Kind
    {
        Open,
        Queue,
        Drain,
        Stop,
        Close
    };
    Kind kind;
    int32_t frames = 0;
    // For a queued block: how much audio was still queued ahead of it, in ms.
    uint32_t leadMs = 0;
    int64_t sleepCount = 0;
    // For a queued block: when its first frame is heard, in frames on the clock.
    int64_t earFrameTime = 0;
};

// Everything the fake outputs of a test were asked to do, in order, with the audio queued.
class COutputLog
{
public:
    void Add(const OutputEvent& event, const CAudioBlock* block = nullptr)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.push_back(event);
        if (block)
            m_audio.insert(m_audio.end(), block->Samples(), block->Samples() + block->GetSampleCount());
        m_changed.notify_all();
    }

    std::vector<OutputEvent> Events() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }

    std::vector<OutputEvent> Of(OutputEvent::Kind kind) const
    {
        std::vector<OutputEvent> found;
        for (const OutputEvent& e : Events())
            if (e.kind == kind)
                found.push_back(e);
        return found;
    }

    std::vector<int32_t> BlockLengths() const
    {
        std::vector<int32_t> lengths;
        for (const OutputEvent& e : Of(OutputEvent::Queue))
            lengths.push_back(e.frames);
        return lengths;
    }

    size_t Count(OutputEvent::Kind kind) const { return Of(kind).size(); }

    // Every sample queued, in order, interleaved left and right.
    std::vector<int16_t> Audio() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_audio;
    }

    // Waits (in real time, up to a limit) until at least n blocks have been queued.
    bool WaitForBlocks(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60),
                                  [&]
                                  {
                                      return std::count_if(m_events.begin(), m_events.end(),
                                                           [](const OutputEvent& e) {
                                                               return e.kind == OutputEvent::Queue;
                                                           }) >= static_cast<std::ptrdiff_t>(n);
                                  });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<OutputEvent> m_events;
    std::vector<int16_t> m_audio;
};

// What a fake output should get wrong.
struct FakeFaults
{
    const char* openError = nullptr;
    // Queue raises a plain runtime_error with this text at the given block (counted from 1).
    int32_t failingBlock = 0;
    const char* queueError = nullptr;
    // Reports an end time this far beyond the truth, as a broken device clock would.
    uint32_t endTimeSkewMs = 0;
    // What the output says about how it opened, as one that fell back to the default device does.
    const char* notice = nullptr;
};

// How the fake output plays: a device buffer of this many frames in front of the ear, counted
// in the unheard frames it reports. Without exact counts it only offers its end time.
struct FakeDevice
{
    int32_t bufferFrames = 0;
    bool countsFrames = false;
};

// An output that plays in simulated time: queued audio ends 44.1 frames per simulated ms after
// whichever is later, the clock's time or the end of what was queued before.
class CFakeOutput final : public ISoundOutput
{
public:
    CFakeOutput(CSimulatedClock& clock, COutputLog& log, FakeFaults faults = {}, FakeDevice device = {})
        : m_clock(clock), m_log(log), m_faults(faults), m_device(device),
          m_noticeText(faults.notice ? faults.notice : "")
    {
    }

    void Open() override
    {
        m_log.Add({OutputEvent::Open});
        if (m_faults.openError)
            throw CSoundDeviceError(m_faults.openError);
    }

    void Queue(std::unique_ptr<CAudioBlock> block) override
    {
        if (m_faults.queueError && ++m_blocks == m_faults.failingBlock)
            throw std::runtime_error(m_faults.queueError);
        const int64_t now = NowFrameTime();
        const int64_t lead = std::max<int64_t>(0, m_endFrameTime - now);
        // The audio ran out before this block came: the listener heard a gap.
        if (m_queuedAny && lead == 0)
            ++m_underruns;
        const int64_t start = std::max(m_endFrameTime, now);
        m_log.Add({OutputEvent::Queue, block->GetFrameCount(), static_cast<uint32_t>(lead * 10 / 441),
                   m_clock.GetSleepCount(), start},
                  block.get());
        m_endFrameTime = start + block->GetFrameCount();
        m_queuedAny = true;
    }

    int64_t GetUnheardFrames() const noexcept override
    {
        if (!m_device.countsFrames)
            return -1;
        return std::max<int64_t>(0, m_endFrameTime - NowFrameTime());
    }
    int32_t GetDeviceBufferFrames() const noexcept override { return m_device.bufferFrames; }
    std::string TakeNotice() override
    {
        return std::exchange(m_faults.notice, nullptr) ? m_noticeText : std::string();
    }
    uint32_t GetUnderrunCount() const noexcept override { return m_underruns; }

    uint32_t GetEndTime() const noexcept override
    {
        if (!m_queuedAny)
            return 0;
        return static_cast<uint32_t>(m_endFrameTime * 10 / 441) + m_faults.endTimeSkewMs;
    }

    void StopOutput() noexcept override { m_log.Add({OutputEvent::Stop, 0, 0, m_clock.GetSleepCount()}); }
    void Drain() override { m_log.Add({OutputEvent::Drain, 0, 0, m_clock.GetSleepCount()}); }
    void Close() noexcept override { m_log.Add({OutputEvent::Close}); }

private:
    // Time in frames at 44100 per second since the clock's zero.
    int64_t NowFrameTime() const { return static_cast<int64_t>(m_clock.NowMs()) * 441 / 10; }

    CSimulatedClock& m_clock;
    COutputLog& m_log;
    FakeFaults m_faults;
    FakeDevice m_device;
    std::string m_noticeText;
    int64_t m_endFrameTime = 0;
    uint32_t m_underruns = 0;
    bool m_queuedAny = false;
    int32_t m_blocks = 0;
};

struct Report
{
    int32_t bar;
    int32_t sixteenth;
    int32_t level;
    bool operator==(const Report&) const = default;
};

// Records what playback told it. Reports may come with a hook run on the playback thread.
class CRecordingObserver final : public IPlaybackObserver
{
public:
    void OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level) override
    {
        size_t count;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_reports.push_back({bar, sixteenth, level});
            count = m_reports.size();
        }
        if (m_onReport)
            m_onReport(count);
        m_changed.notify_all();
    }
    void OnPlaybackError(const std::string& message, const std::string& caption) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_errors.push_back({message, caption});
    }
    void OnPlaybackStopped() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_stopped;
        m_changed.notify_all();
    }
    void OnLateBlocks(uint32_t total) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_lateBlocks.push_back(total);
    }
    void OnPlaybackNotice(const std::string& text) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_notices.push_back(text);
    }
    std::vector<uint32_t> LateBlocks() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_lateBlocks;
    }
    std::vector<std::string> Notices() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_notices;
    }

    std::vector<Report> Reports() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_reports;
    }
    std::vector<std::pair<std::string, std::string>> Errors() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_errors;
    }
    int32_t StoppedCount() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_stopped;
    }
    bool WaitForReports(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_reports.size() >= n; });
    }
    // Set before playback starts; runs on the playback thread, under the song lock.
    void OnReport(std::function<void(size_t count)> hook) { m_onReport = std::move(hook); }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
    std::vector<std::pair<std::string, std::string>> m_errors;
    int32_t m_stopped = 0;
    std::vector<uint32_t> m_lateBlocks;
    std::vector<std::string> m_notices;
    std::function<void(size_t)> m_onReport;
};

// A song of the given number of bars, each holding the song's first pattern on track 0.
inline std::unique_ptr<CSong> MakeSong(int32_t bars, int32_t tempo = 120, int32_t beatsPerBar = 4)
{
    auto song = std::make_unique<CSong>();
    song->GetTempoChange(0)->SetTempo(tempo);
    song->GetTempoChange(0)->SetBeatsPerBar(beatsPerBar);
    for (int32_t bar = 0; bar < bars; ++bar)
        song->GetTrack(0)->SetPattern(bar, song->GetPattern(0));
    return song;
}

// The first undivided beat under a first-level beat of a line: the hit at that beat's start.
inline CBeat* FirstLeaf(CPatternLine& line, int32_t beat)
{
    CBeat* b = line.GetRoot()->GetChild(beat);
    while (!b->IsUndivided())
        b = b->GetChild(0);
    return b;
}

// Gives drum 0 a sample of the given length whose frames are never silent and never repeat a
// neighbour, so that a dropped, doubled or misplaced frame shows in what is played.
inline void GiveDrumASample(CSong& song, int32_t frames, int16_t scale = 8000)
{
    CSampleBuffer sample;
    sample.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        const auto value = static_cast<int16_t>(scale / 2 + (i * 37) % (scale / 2));
        sample[i] = {value, static_cast<int16_t>(-value)};
    }
    song.GetSound(0)->SetSample(std::move(sample));
}

// A pattern of its own in the bar, with drum 0 hit on the given first-level beats.
inline CPattern* PlaceHits(CSong& song, int32_t bar, const std::vector<int32_t>& beats)
{
    CPattern* pattern = song.AddPattern();
    pattern->EnsureLines();
    for (int32_t beat : beats)
        FirstLeaf(*pattern->GetLine(0), beat)->SetHit(1);
    song.GetTrack(0)->SetPattern(bar, pattern);
    return pattern;
}

struct EditToEar
{
    // For each edit, the frames from the edit to the moment its first changed frame is heard.
    std::vector<int64_t> framesToEar;
};

// Plays two bars of a drum that sounds without a break, once untouched and then once per edit,
// where each edit changes the drum's volume at a different moment. The first frame that differs
// from the untouched run is the first the edit changed; the fake output says when it reaches the
// ear. Everything runs on the simulated clock, so the figures are exact and repeatable.
inline EditToEar MeasureEditToEar(PlaybackMode mode, int32_t tempo, int32_t deviceBufferFrames, int32_t edits)
{
    auto makeSong = [tempo]
    {
        auto song = MakeSong(2, tempo);
        const int32_t beatFrames = CSong::kFramesPerMinute / tempo;
        GiveDrumASample(*song, beatFrames + 100);
        PlaceHits(*song, 0, {0, 1, 2, 3});
        PlaceHits(*song, 1, {0, 1, 2, 3});
        song->SetLoop(0);
        song->SetSelectionEndBar(2);
        return song;
    };
    struct Result
    {
        std::vector<int16_t> audio;
        std::vector<OutputEvent> queued;
        int64_t editFrameTime = -1;
    };
    auto play = [&](int64_t editAtSleep)
    {
        auto song = makeSong();
        COutputLog log;
        CSimulatedClock clock;
        Result result;
        clock.OnSleep(
            [&](int64_t count)
            {
                if (count != editAtSleep)
                    return;
                CSynchLock lock(song->GetLock());
                // The edit counts from the start of the sleep, the earliest moment a user could have
                // made it and still had it seen only now.
                result.editFrameTime = static_cast<int64_t>(clock.SleepStartMs()) * 441 / 10;
                song->GetSound(0)->SetVolume(song->GetSound(0)->GetVolume() / 2);
            });
        CPlayback playback(
            *song,
            [&] {
                return std::make_unique<CFakeOutput>(clock, log, FakeFaults{},
                                                     FakeDevice{deviceBufferFrames, true});
            },
            nullptr, &clock, SimulatedOptions(mode));
        playback.StartPlayback();
        playback.WaitUntilEnded();
        result.audio = log.Audio();
        result.queued = log.Of(OutputEvent::Queue);
        return result;
    };

    EditToEar measured;
    const Result untouched = play(-1);
    for (int32_t edit = 0; edit < edits; ++edit)
    {
        const Result edited = play(20 + 7 * edit);
        if (edited.editFrameTime < 0 || edited.audio.size() != untouched.audio.size())
            continue;
        const auto differs = std::mismatch(edited.audio.begin(), edited.audio.end(), untouched.audio.begin());
        if (differs.first == edited.audio.end())
            continue;
        int64_t frame = (differs.first - edited.audio.begin()) / 2;
        for (const OutputEvent& block : edited.queued)
        {
            if (frame < block.frames)
            {
                measured.framesToEar.push_back(block.earFrameTime + frame - edited.editFrameTime);
                break;
            }
            frame -= block.frames;
        }
    }
    return measured;
}
} // namespace playbacktest
