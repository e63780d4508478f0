#include "AudioTestSupport.h"
#include "audio/CAudioSystem.h"
#include "audio/CPreviewPlayer.h"
#include "audio/CSoundOutput.h"
#include "platform/TickCount.h"
#include "sound/CSampleBuffer.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
// Points the sound library's disk driver at a file of our own, so that the test can read back
// every byte the device was given, in the order it was given. The driver writes a buffer and
// then waits as long as the buffer would take to play (SDL_DISKAUDIODELAY left unset), so the
// device takes audio at about the pace of a real card, and writes silence while paused.
class DiskOutputTest : public ::testing::Test
{
protected:
    static std::string MakePath()
    {
        static std::atomic<int> counter{0};
        const auto name =
            "brix-disk-audio-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".raw";
        return (std::filesystem::temp_directory_path() / name).string();
    }

    ~DiskOutputTest() override { std::filesystem::remove(m_path); }

    std::vector<Frame> Recorded() const
    {
        const auto bytes = ReadFile(m_path);
        EXPECT_EQ(bytes.size() % 4, 0u);
        return DecodeFrames(bytes.data(), bytes.size());
    }

    std::string m_path = MakePath();
    ScopedEnvironment m_driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment m_file{"SDL_DISKAUDIOFILE", m_path};
    CAudioSystem m_system;
};

// Splits a recording into the runs of sound between stretches of silence. The test audio has
// no silent frames, so each run is one stretch of queued audio played without a gap.
std::vector<std::vector<Frame>> SoundRuns(const std::vector<Frame>& recording)
{
    std::vector<std::vector<Frame>> runs;
    bool inRun = false;
    for (const Frame& f : recording)
    {
        if (IsSilent(f))
        {
            inRun = false;
            continue;
        }
        if (!inRun)
            runs.emplace_back();
        inRun = true;
        runs.back().push_back(f);
    }
    return runs;
}

std::vector<Frame> Concat(const std::vector<std::vector<Frame>>& parts)
{
    std::vector<Frame> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
} // namespace

TEST_F(DiskOutputTest, DeviceIsGivenExactlyTheQueuedFramesInOrder)
{
    std::vector<std::unique_ptr<CAudioBlock>> blocks;
    blocks.push_back(PatternBlock(1, 5512));
    blocks.push_back(CAudioBlock::Create(0, 3000));
    for (int32_t i = 0; i < 3000; ++i)
        (*blocks.back())[i] = static_cast<int16_t>(-1000 - i);
    blocks.push_back(PatternBlock(2, 8096));
    std::vector<Frame> expected = Concat({FramesOf(*blocks[0]), FramesOf(*blocks[1]), FramesOf(*blocks[2])});

    {
        CSoundOutput output(m_system);
        output.Open();
        for (auto& block : blocks)
            output.Queue(std::move(block));
        output.Drain();
        output.Close();
    }

    const auto runs = SoundRuns(Recorded());
    ASSERT_EQ(runs.size(), 1u) << "the queued blocks must play as one stretch, once";
    EXPECT_TRUE(runs[0] == expected);
}

TEST_F(DiskOutputTest, AudioThatRanOutIsFollowedBySilenceAndNotPlayedAgain)
{
    const auto a = PatternBlock(3, 4410);
    const auto b = PatternBlock(4, 2205);
    const auto expectedA = FramesOf(*a);
    const auto expectedB = FramesOf(*b);
    {
        CSoundOutput output(m_system);
        output.Open();
        output.Queue(PatternBlock(3, 4410));
        // Let the queue run dry for long enough that a ring which kept going would reach the old
        // audio again if it had been small, and certainly play whatever it held.
        while (static_cast<int32_t>(GetTickCount32() - output.GetEndTime()) < 300)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        output.Queue(PatternBlock(4, 2205));
        output.Drain();
        // The wait between the blocks was a gap the listener heard; the silence of the drain
        // after the second one is not.
        EXPECT_EQ(output.GetUnderrunCount(), 1u);
        output.Close();
        EXPECT_EQ(output.GetUnderrunCount(), 1u) << "the count of the run outlives the device";
    }

    const auto runs = SoundRuns(Recorded());
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0] == expectedA);
    EXPECT_TRUE(runs[1] == expectedB);
}

TEST_F(DiskOutputTest, BlocksBeyondTheRingsRoomArriveWhole)
{
    const auto first = PatternBlock(5, 60000);
    const auto second = PatternBlock(6, 30000);
    const auto expected = Concat({FramesOf(*first), FramesOf(*second)});
    {
        CSoundOutput output(m_system);
        output.Open();
        output.Queue(PatternBlock(5, 60000));
        output.Queue(PatternBlock(6, 30000));
        output.Drain();
        output.Close();
    }
    const auto runs = SoundRuns(Recorded());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0] == expected);
}

TEST_F(DiskOutputTest, StopOutputCutsThePlaybackShort)
{
    {
        CSoundOutput output(m_system);
        output.Open();
        output.Queue(PatternBlock(7, 44100));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        output.StopOutput();
        // The device keeps running, paused, for a while after the stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        output.Close();
    }
    const auto runs = SoundRuns(Recorded());
    ASSERT_EQ(runs.size(), 1u);
    const auto full = FramesOf(*PatternBlock(7, 44100));
    // Whatever was heard is the start of the block, and far from all of it.
    ASSERT_LT(runs[0].size(), full.size() / 2);
    EXPECT_TRUE(std::equal(runs[0].begin(), runs[0].end(), full.begin()));
}

TEST_F(DiskOutputTest, SoundTestPlaysTheWholeSample)
{
    CSampleBuffer sample;
    sample.Allocate(20000);
    for (int32_t i = 0; i < 20000; ++i)
    {
        const Frame f = PatternFrame(8, i);
        sample[i] = {f.left, f.right};
    }
    bool failed = false;
    std::thread preview =
        CPreviewPlayer::Start(m_system, CSoundOutput::Config{}, CPreviewPlayer::FromSample(sample),
                              CPreviewPlayer::SampleTestReport(
                                  [&](const std::string&, const std::string&) { failed = true; }, nullptr));
    // The sound test works on its own copy, so the caller may let go of the sample at once.
    sample.Release();
    preview.join();
    EXPECT_FALSE(failed);

    const auto runs = SoundRuns(Recorded());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0] == FramesOf(*PatternBlock(8, 20000)));
}

// The disk driver takes a device name as the file to write, so a file in a folder that does not
// exist is a device that cannot be opened; the output falls back to the default device, the file
// the environment names, says so once, and still plays.
TEST_F(DiskOutputTest, DeviceThatCannotBeOpenedGivesWayToTheDefaultWithANotice)
{
    constexpr const char* kMissing = "/nonexistent-folder/brix/device.raw";
    const auto block = PatternBlock(9, 6000);
    {
        CSoundOutput output(m_system, {kMissing, 256});
        output.Open();
        const std::string notice = output.TakeNotice();
        EXPECT_NE(notice.find("The sound device \"" + std::string(kMissing) + "\" could not be opened ("),
                  std::string::npos)
            << notice;
        EXPECT_NE(notice.find("), so the default device is used instead."), std::string::npos) << notice;
        EXPECT_EQ(output.TakeNotice(), "") << "a notice is given once";
        EXPECT_EQ(output.GetDeviceBufferFrames(), 256) << "the default is opened with the buffer asked for";
        EXPECT_EQ(output.GetUnheardFrames(), 0);

        output.Queue(PatternBlock(9, 6000));
        const int64_t unheard = output.GetUnheardFrames();
        EXPECT_GT(unheard, 0);
        EXPECT_LE(unheard, 6000);
        output.Drain();
        output.Close();
    }
    const auto runs = SoundRuns(Recorded());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0] == FramesOf(*block));
}
