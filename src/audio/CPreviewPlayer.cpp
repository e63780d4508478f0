/*
 * Plays one block through an output that exists only for that playback, on a thread the caller
 * gets back and has to join or detach. Play opens the output, lets CPreviewFeeder queue the block
 * in pieces through COutputTarget, waits for the end time and closes. The waits between pieces and
 * for the end poll the stop flag, and the outcome goes out through the report. FromSample and
 * MakeTestClick build stereo blocks to play.
 */
#include "audio/CPreviewPlayer.h"

#include "audio/CPreviewFeeder.h"
#include "effects/CAudioBlock.h"
#include "platform/TickCount.h"
#include "sound/CSampleBuffer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <numbers>

namespace
{
// How long the player sleeps at a time, so that a request to stop is heard soon.
constexpr uint32_t kStopPollMs = 10;

class COutputTarget : public CPreviewFeeder::Target
{
public:
    COutputTarget(CSoundOutput& output, const std::atomic<bool>* stop) : m_output(output), m_stop(stop) {}

    void Queue(std::unique_ptr<CAudioBlock> block) override { m_output.Queue(std::move(block)); }
    uint32_t GetEndTime() const override { return m_output.GetEndTime(); }
    uint32_t GetTickCount() override { return GetTickCount32(); }
    void Sleep(uint32_t ms) override
    {
        // A wait of 25 ms runs as slices of 10, 10 and 5, with the flag read before each; without
        // a flag the full time is slept.
        while (ms > 0 && !StopRequested())
        {
            const uint32_t slice = std::min(ms, kStopPollMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(slice));
            ms -= slice;
        }
    }
    bool StopRequested() const override { return m_stop != nullptr && m_stop->load(); }

private:
    CSoundOutput& m_output;
    const std::atomic<bool>* m_stop;
};

void Play(const CAudioSystem& system, const CSoundOutput::Config& config, const CAudioBlock& sound,
          const CPreviewPlayer::Report& report, const std::atomic<bool>* stop)
{
    std::string notice;
    try
    {
        CSoundOutput output(system, config);
        output.Open();
        notice = output.TakeNotice();
        COutputTarget target(output, stop);
        CPreviewFeeder::Feed(target, sound);
        // The last of the sound is waited out here rather than in Drain, so that a stop cuts it short.
        for (;;)
        {
            // Read as signed, an end time 10 ms in the past gives -10 and ends the wait; unsigned
            // it would be a wait of weeks.
            const auto ahead = static_cast<int32_t>(output.GetEndTime() - GetTickCount32());
            if (ahead <= 0 || target.StopRequested())
                break;
            target.Sleep(static_cast<uint32_t>(ahead));
        }
        // The end time may come a little early, so a sound that was not stopped still goes through
        // Drain, which queues silence behind it and waits until the device has played into that.
        if (target.StopRequested())
            output.StopOutput();
        else
            output.Drain();
        output.Close();
    }
    catch (const std::exception& error)
    {
        if (report)
            report(true, error.what());
        return;
    }
    // Reported outside the try, so that an exception from the report itself is not reported again
    // as a failed sound. The output is already destroyed here, as it is in the handler above.
    if (report)
        report(false, notice);
}
} // namespace

std::thread CPreviewPlayer::Start(const CAudioSystem& system, CSoundOutput::Config config,
                                  std::unique_ptr<CAudioBlock> sound, Report report,
                                  std::shared_ptr<const std::atomic<bool>> stop)
{
    // The thread's function owns everything but the system; its share of the stop flag keeps the
    // raw pointer given to Play valid.
    return std::thread([&system, config = std::move(config), sound = std::move(sound),
                        report = std::move(report), stop = std::move(stop)]
                       { Play(system, config, *sound, report, stop.get()); });
}

CPreviewPlayer::Report CPreviewPlayer::SampleTestReport(MessageHandler onFailure, NoticeHandler onNotice)
{
    return [onFailure = std::move(onFailure), onNotice = std::move(onNotice)](bool failed,
                                                                              const std::string& text)
    {
        if (failed)
        {
            if (onFailure)
                onFailure(CSoundOutput::PreviewFailedText, CSoundOutput::PreviewFailedCaption);
        }
        else if (onNotice && !text.empty())
        {
            onNotice(text);
        }
    };
}

// The frames are copied, so the sample need not outlive the playback.
std::unique_ptr<CAudioBlock> CPreviewPlayer::FromSample(const CSampleBuffer& sample)
{
    auto block = CAudioBlock::Create(1, sample.GetFrameCount());
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        (*block)[2 * i] = sample[i].left;
        (*block)[2 * i + 1] = sample[i].right;
    }
    return block;
}

std::unique_ptr<CAudioBlock> CPreviewPlayer::MakeTestClick()
{
    // Half of full scale leaves room for a loud system mix; the tail after the decay is silence,
    // so the end of the click is never cut off by the output stopping.
    constexpr double kLevel = 16384.0;
    auto block = CAudioBlock::Create(1, kClickFrames);
    const double rate = CSoundOutput::SampleRate;
    for (int32_t i = 0; i < kClickFrames; ++i)
    {
        const double seconds = i / rate;
        // The level falls by a factor of e every kClickDecayMs: from 16384 to about 6027 after 6
        // ms.
        const double envelope = std::exp(-seconds * 1000.0 / kClickDecayMs);
        const auto value = static_cast<int16_t>(
            std::lround(kLevel * envelope * std::sin(2.0 * std::numbers::pi * kClickHz * seconds)));
        (*block)[2 * i] = value;
        (*block)[2 * i + 1] = value;
    }
    return block;
}
