#include "AudioTestSupport.h"
#include "audio/CPreviewFeeder.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace
{
// An output on a simulated clock: queued audio plays out in real time, and the end time is
// worked out from the queued bytes the same way the real output does.
class CFakeTarget : public CPreviewFeeder::Target
{
public:
    explicit CFakeTarget(uint32_t startTick) : m_now(startTick), m_start(startTick) {}

    void Queue(std::unique_ptr<CAudioBlock> block) override
    {
        // Before the first block there is no end time to compare with.
        if (m_queuedFrames > 0)
            aheadAtQueue.push_back(static_cast<int32_t>(m_endTime - m_now));
        pieceFrames.push_back(block->GetFrameCount());
        stereo.push_back(block->IsStereo());
        const auto frames = FramesOf(*block);
        heard.insert(heard.end(), frames.begin(), frames.end());

        m_queuedFrames += block->GetFrameCount();
        const uint64_t playedFrames = uint64_t{m_now - m_start} * 441 / 10;
        const uint64_t queuedBytes = (m_queuedFrames > playedFrames ? m_queuedFrames - playedFrames : 0) * 4;
        m_endTime = m_now + static_cast<uint32_t>(queuedBytes * 10 / 1764);
    }
    uint32_t GetEndTime() const override { return m_endTime; }
    uint32_t GetTickCount() override { return m_now; }
    void Sleep(uint32_t ms) override
    {
        sleeps.push_back(ms);
        m_now += ms;
        aheadAfterSleep.push_back(static_cast<int32_t>(m_endTime - m_now));
    }

    std::vector<int32_t> pieceFrames;
    std::vector<bool> stereo;
    std::vector<Frame> heard;
    std::vector<uint32_t> sleeps;
    std::vector<int32_t> aheadAtQueue;
    std::vector<int32_t> aheadAfterSleep;
    // The stop is asked for once this much time has passed on the simulated clock.
    uint32_t stopAfterMs = UINT32_MAX;

    bool StopRequested() const override { return m_now - m_start >= stopAfterMs; }

private:
    uint32_t m_now;
    uint32_t m_start;
    uint32_t m_endTime = 0;
    uint64_t m_queuedFrames = 0;
};
} // namespace

TEST(PreviewFeeder, QueuesASampleInPiecesOf8096FramesInOrder)
{
    const auto sample = PatternBlock(1, 20000);
    CFakeTarget target(5000);
    CPreviewFeeder::Feed(target, *sample);
    EXPECT_EQ(target.pieceFrames, (std::vector<int32_t>{8096, 8096, 3808}));
    EXPECT_EQ(target.stereo, std::vector<bool>(3, true));
    EXPECT_TRUE(target.heard == FramesOf(*sample));
    // Well under a second of audio: nothing to wait for.
    EXPECT_TRUE(target.sleeps.empty());
}

TEST(PreviewFeeder, MonoSampleIsHeardOnBothChannels)
{
    const auto mono = CAudioBlock::Create(0, 9000);
    for (int32_t i = 0; i < 9000; ++i)
        (*mono)[i] = static_cast<int16_t>(i * 3 - 13000);
    CFakeTarget target(0);
    CPreviewFeeder::Feed(target, *mono);
    EXPECT_EQ(target.pieceFrames, (std::vector<int32_t>{8096, 904}));
    EXPECT_EQ(target.stereo, std::vector<bool>(2, true));
    EXPECT_TRUE(target.heard == FramesOf(*mono));
}

TEST(PreviewFeeder, KeepsAboutOneSecondQueuedAheadOfALongSample)
{
    // Five seconds of audio, with the clock also placed just before the 32-bit tick count
    // wraps, where a plain unsigned comparison would sleep for days or not at all.
    for (const uint32_t startTick : {0u, 0xFFFFFC00u})
    {
        SCOPED_TRACE(startTick);
        const auto sample = PatternBlock(2, 5 * 44100);
        CFakeTarget target(startTick);
        CPreviewFeeder::Feed(target, *sample);

        EXPECT_TRUE(target.heard == FramesOf(*sample));
        ASSERT_FALSE(target.sleeps.empty());
        // A piece is only queued while no more than a second is waiting, and each sleep takes
        // the queue back to exactly a second.
        for (const int32_t ahead : target.aheadAtQueue)
            EXPECT_LE(ahead, 1000);
        for (const int32_t ahead : target.aheadAfterSleep)
            EXPECT_EQ(ahead, 1000);
        for (const uint32_t ms : target.sleeps)
            EXPECT_LE(ms, 184u); // never longer than one piece lasts
    }
}

TEST(PreviewFeeder, EmptySampleQueuesNothing)
{
    CAudioBlock empty(1, 0);
    CFakeTarget target(0);
    CPreviewFeeder::Feed(target, empty);
    EXPECT_TRUE(target.pieceFrames.empty());
}

TEST(PreviewFeeder, AStopAskedForWhileWaitingQueuesNoFurtherPiece)
{
    // Ten seconds of audio: the feeder waits after the first pieces, and the stop comes then.
    const auto sample = PatternBlock(1, 441000);
    CFakeTarget target(0);
    target.stopAfterMs = 1;
    CPreviewFeeder::Feed(target, *sample);
    ASSERT_FALSE(target.sleeps.empty());
    EXPECT_LT(target.pieceFrames.size(), 10u);
    EXPECT_EQ(target.sleeps.size(), 1u) << "the wait ends at the stop, not at the end of the sample";
}
