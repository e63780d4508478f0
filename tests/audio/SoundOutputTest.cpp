#include "AudioTestSupport.h"
#include "audio/CAudioSystem.h"
#include "audio/CPreviewPlayer.h"
#include "audio/CSoundOutput.h"
#include "audio/CSoundOutputError.h"
#include "platform/TickCount.h"
#include "sound/CSampleBuffer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace
{
// The dummy driver plays in real time into nothing, which is what a sound card looks like to
// the output without making a noise on the machine running the tests.
class SoundOutputTest : public ::testing::Test
{
protected:
    ScopedEnvironment m_driver{"SDL_AUDIODRIVER", "dummy"};
    CAudioSystem m_system;
};

// Collects what the sound test would show the user.
struct CollectedMessages
{
    std::mutex lock;
    std::vector<std::pair<std::string, std::string>> shown;

    CPreviewPlayer::MessageHandler Handler()
    {
        return [this](const std::string& text, const std::string& caption)
        {
            std::lock_guard<std::mutex> guard(lock);
            shown.emplace_back(text, caption);
        };
    }
};

CSampleBuffer PatternSample(int32_t seed, int32_t frames)
{
    CSampleBuffer sample;
    sample.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        const Frame f = PatternFrame(seed, i);
        sample[i] = {f.left, f.right};
    }
    return sample;
}
} // namespace

TEST_F(SoundOutputTest, EndTimeAfterAnIdleOpenCoversTheQueuedBlock)
{
    CSoundOutput output(m_system);
    output.Open();
    EXPECT_EQ(output.GetEndTime(), 0u);
    EXPECT_EQ(output.GetWriteOffset(), 0u);

    // 5512 frames are 124.99 ms; the device may have taken a buffer or two by the time the
    // queue is measured, but no more than it can have played.
    const uint32_t before = GetTickCount32();
    output.Queue(PatternBlock(1, 5512));
    const uint32_t after = GetTickCount32();
    EXPECT_EQ(output.GetWriteOffset(), 5512u * 4);
    const auto fromBefore = static_cast<int32_t>(output.GetEndTime() - before);
    const auto fromAfter = static_cast<int32_t>(output.GetEndTime() - after);
    EXPECT_GE(fromBefore, 100);
    EXPECT_LE(fromAfter, 124);

    // A second block adds its own length to what is still queued. The device may fall behind
    // the clock, which only moves the end time later, but never more than both blocks allow.
    const uint32_t firstEnd = output.GetEndTime();
    output.Queue(PatternBlock(2, 5513));
    const uint32_t afterSecond = GetTickCount32();
    EXPECT_EQ(output.GetWriteOffset(), (5512u + 5513u) * 4);
    EXPECT_GE(static_cast<int32_t>(output.GetEndTime() - firstEnd), 100);
    EXPECT_LE(static_cast<int32_t>(output.GetEndTime() - afterSecond), 250);
    output.Close();
}

// Once the device plays, a whole buffer of audio has left the ring for the device before it is
// heard; the end time counts it with what is still queued.
TEST_F(SoundOutputTest, EndTimeCountsTheBufferTheDeviceHolds)
{
    constexpr uint32_t kDeviceBytes = CSoundOutput::DeviceFrames * 4;
    CSoundOutput output(m_system);
    output.Open();
    output.Queue(PatternBlock(14, 44100));
    // The device starts within a few buffers; the limit only keeps a dead device from hanging the run.
    for (int32_t wait = 0; wait < 5000 && output.GetPlayOffset() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_NE(output.GetPlayOffset(), 0u);

    // A measurement counts only when the device took no buffer while the block was queued.
    for (int32_t attempt = 0; attempt < 100; ++attempt)
    {
        const uint32_t played = output.GetPlayOffset();
        const uint32_t before = GetTickCount32();
        output.Queue(PatternBlock(15, 1));
        if (output.GetPlayOffset() != played)
            continue;
        const uint32_t unheard = output.GetWriteOffset() - played + kDeviceBytes;
        EXPECT_GE(static_cast<int32_t>(output.GetEndTime() - before),
                  static_cast<int32_t>(unheard * 10 / 1764));
        output.StopOutput();
        output.Close();
        return;
    }
    FAIL() << "the device took a buffer during every measurement";
}

TEST_F(SoundOutputTest, StopOutputDropsTheQueueAndRewinds)
{
    CSoundOutput output(m_system);
    output.Open();
    output.Queue(PatternBlock(3, 20000));
    output.StopOutput();
    EXPECT_EQ(output.GetWriteOffset(), 0u);
    EXPECT_EQ(output.GetPlayOffset(), 0u);

    // Playing again starts from the ring's start, and only the new block is waiting.
    const uint32_t before = GetTickCount32();
    output.Queue(PatternBlock(4, 4410));
    EXPECT_EQ(output.GetWriteOffset(), 4410u * 4);
    EXPECT_LE(static_cast<int32_t>(output.GetEndTime() - before), 100 + 20);
}

TEST_F(SoundOutputTest, DrainReturnsOnlyAfterTheQueuedAudioHasPlayed)
{
    CSoundOutput output(m_system);
    output.Open();
    output.Queue(PatternBlock(5, 8820));
    output.Queue(PatternBlock(6, 8820));
    const uint32_t end = output.GetEndTime();
    output.Drain();
    // The dummy device takes audio no faster than it would be heard, one buffer (about 12 ms)
    // at a time, so returning before the end time means the drain did not wait for the audio.
    EXPECT_GE(static_cast<int32_t>(GetTickCount32() - end), -12);
    EXPECT_EQ(output.GetWriteOffset(), 0u);
    EXPECT_EQ(output.GetPlayOffset(), 0u);
    output.Close();
}

TEST_F(SoundOutputTest, DrainWithNothingQueuedReturnsAndTheOutputCanBeReused)
{
    CSoundOutput output(m_system);
    output.Open();
    output.Drain();
    EXPECT_EQ(output.GetWriteOffset(), 0u);
    output.Close();
    EXPECT_FALSE(output.IsOpen());

    output.Open();
    output.Queue(PatternBlock(7, 1000));
    output.Drain();
    output.Close();
}

TEST_F(SoundOutputTest, ABlockLongerThanTheFreeRoomWaitsForTheDevice)
{
    // More than the ring holds at once: the output must feed it in as the device makes room
    // rather than write over audio that has not been heard.
    CSoundOutput output(m_system);
    output.Open();
    output.Queue(PatternBlock(8, 60000));
    const uint32_t before = GetTickCount32();
    output.Queue(PatternBlock(9, 30000));
    // The second block could only go in once about 24000 frames had played.
    EXPECT_GE(static_cast<int32_t>(GetTickCount32() - before), 400);
    // At most a full ring (1486 ms) and the buffer the device holds (11.6 ms) are still to play.
    const auto ahead = static_cast<int32_t>(output.GetEndTime() - GetTickCount32());
    EXPECT_LE(ahead, 1487 + 12);
    output.StopOutput();
    output.Close();
}

TEST_F(SoundOutputTest, SoundTestPlaysASampleWithoutComplaint)
{
    CollectedMessages messages;
    const CSampleBuffer sample = PatternSample(10, 20000);
    std::thread preview =
        CPreviewPlayer::Start(m_system, CSoundOutput::Config{}, CPreviewPlayer::FromSample(sample),
                              CPreviewPlayer::SampleTestReport(messages.Handler(), nullptr));
    preview.join();
    EXPECT_TRUE(messages.shown.empty());
}

// Low latency asks for a small device buffer; the default config must open the device as before.
TEST_F(SoundOutputTest, DeviceIsAskedForTheConfiguredBuffer)
{
    struct Case
    {
        CSoundOutput::Config config;
        int32_t bufferFrames;
    };
    const Case cases[] = {
        {{}, CSoundOutput::DeviceFrames}, {{"", 64}, 64}, {{"", 256}, 256}, {{"", 2048}, 2048}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.config.deviceFrames);
        CSoundOutput output(m_system, c.config);
        output.Open();
        EXPECT_EQ(output.GetDeviceBufferFrames(), c.bufferFrames);
        EXPECT_EQ(output.TakeNotice(), "") << "the default device opens without a word";
        output.Close();
        EXPECT_EQ(output.GetDeviceBufferFrames(), 0);
    }
}

TEST(SoundOutputFailure, NoSoundSystemRaisesTheInstallMessage)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "no-such-driver");
    try
    {
        CAudioSystem system;
        FAIL() << "an unknown driver must not give a sound system";
    }
    catch (const CSoundOutputError& error)
    {
        EXPECT_STREQ(error.GetMessage(), CSoundOutputError::NoSoundSystem);
        EXPECT_FALSE(error.GetDetail().empty());
        // SDL's own words reach the user, after the fixed text.
        EXPECT_EQ(std::string(error.what()), std::string(CSoundOutputError::NoSoundSystem) +
                                                 CSoundOutputError::kDetailPrefix + error.GetDetail());
    }
}

TEST(SoundOutputFailure, DeviceThatCannotOpenSaysWhyWithoutSuggestingAnInstall)
{
    // The disk driver's device fails to open when its file cannot be created.
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", "/nonexistent-folder/brix/out.raw");
    CAudioSystem system;
    CSoundOutput output(system);
    try
    {
        output.Open();
        FAIL() << "the device must not open";
    }
    catch (const CSoundOutputError& error)
    {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind(CSoundOutputError::DeviceOpenFailed, 0), 0u) << text;
        // A sound system was found, so the user is told what failed, not to install one.
        EXPECT_NE(text.find("disk: "), std::string::npos) << text;
        EXPECT_EQ(text.find("installed"), std::string::npos) << text;
    }
    EXPECT_FALSE(output.IsOpen());
    EXPECT_EQ(output.GetWriteOffset(), 0u);
}

TEST(SoundOutputFailure, SoundTestThatCannotOpenShowsTheFixedTextOnce)
{
    ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
    ScopedEnvironment file("SDL_DISKAUDIOFILE", "/nonexistent-folder/brix/out.raw");
    CAudioSystem system;
    CollectedMessages messages;
    std::thread preview = CPreviewPlayer::Start(
        system, CSoundOutput::Config{}, CPreviewPlayer::FromSample(PatternSample(11, 500)),
        CPreviewPlayer::SampleTestReport(messages.Handler(), nullptr));
    preview.join();

    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].second, "Sound play failed");
    // The user sees the explanation of a busy card, not the library's reason.
    EXPECT_EQ(messages.shown[0].first.rfind("Failed to play sound.\r\n\r\nThis is probably because", 0), 0u);
    EXPECT_EQ(messages.shown[0].first, CSoundOutput::PreviewFailedText);
}
