#include "AudioTestSupport.h"
#include "audio/CSoundRing.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
constexpr int32_t RingFrames = static_cast<int32_t>(CSoundRing::RingFrames);

// Plays the given number of frames and returns them, silence included.
std::vector<Frame> PlayFrames(CSoundRing& ring, int32_t frames, uint32_t* used = nullptr)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 4, 0xAA);
    const uint32_t count = ring.Play(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (used)
        *used = count;
    return DecodeFrames(bytes.data(), bytes.size());
}

std::vector<Frame> Concat(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void WriteAll(CSoundRing& ring, const CAudioBlock& block)
{
    ASSERT_EQ(ring.Write(block, 0), block.GetFrameCount());
}
} // namespace

TEST(SoundRing, BlockEndingAtTheRingsEndLeavesTheWriteOffsetAtZero)
{
    CSoundRing ring;
    const auto first = PatternBlock(1, 1000);
    WriteAll(ring, *first);
    PlayFrames(ring, 1000);

    const auto toTheEnd = PatternBlock(2, RingFrames - 1000);
    WriteAll(ring, *toTheEnd);
    EXPECT_EQ(ring.GetWriteOffset(), 0u);
    EXPECT_EQ(ring.GetQueuedBytes(), CSoundRing::RingBytes - 4000);

    // Make room at the start, then the next block must go there and play straight after.
    const auto head = PlayFrames(ring, 600);
    const auto next = PatternBlock(3, 500);
    WriteAll(ring, *next);
    EXPECT_EQ(ring.GetWriteOffset(), 500u * 4);

    const auto rest = PlayFrames(ring, RingFrames - 1000 - 600 + 500);
    EXPECT_EQ(Concat(head, rest), Concat(FramesOf(*toTheEnd), FramesOf(*next)));
    EXPECT_EQ(ring.GetQueuedBytes(), 0u);
}

TEST(SoundRing, BlocksAcrossTheRingsEndAreCopiedInOrder)
{
    // Start so close to the end that the block and the playback both wrap round it, at a
    // frame boundary and one frame either side of it.
    for (const int32_t beforeEnd : {1, 2, 17, 4096})
    {
        SCOPED_TRACE(beforeEnd);
        CSoundRing ring;
        const auto filler = PatternBlock(4, RingFrames - beforeEnd);
        WriteAll(ring, *filler);
        PlayFrames(ring, filler->GetFrameCount());

        const auto across = PatternBlock(5, 5000);
        WriteAll(ring, *across);
        EXPECT_EQ(ring.GetWriteOffset(), static_cast<uint32_t>(5000 - beforeEnd) * 4);
        EXPECT_EQ(PlayFrames(ring, 5000), FramesOf(*across));
    }
}

TEST(SoundRing, CaughtUpPlaybackHearsSilenceAndNeverOldAudio)
{
    CSoundRing ring;
    const auto a = PatternBlock(6, 100);
    WriteAll(ring, *a);

    uint32_t used = 0;
    const auto heard = PlayFrames(ring, 300, &used);
    EXPECT_EQ(used, 400u);
    EXPECT_EQ(std::vector<Frame>(heard.begin(), heard.begin() + 100), FramesOf(*a));
    EXPECT_EQ(std::vector<Frame>(heard.begin() + 100, heard.end()), std::vector<Frame>(200, Frame{0, 0}));
    // The play position waits at the write position instead of running on over the ring.
    EXPECT_EQ(ring.GetPlayOffset(), ring.GetWriteOffset());
    EXPECT_EQ(ring.GetQueuedBytes(), 0u);

    // A whole ring later the same bytes would come round again in a looping buffer.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PlayFrames(ring, RingFrames / 2), std::vector<Frame>(RingFrames / 2, Frame{0, 0}));

    const auto b = PatternBlock(7, 50);
    WriteAll(ring, *b);
    EXPECT_EQ(PlayFrames(ring, 50), FramesOf(*b));
}

TEST(SoundRing, FullRingTakesOnlyWhatFitsAndKeepsUnplayedAudio)
{
    CSoundRing ring;
    const auto big = PatternBlock(8, RingFrames - 10);
    WriteAll(ring, *big);
    const auto more = PatternBlock(9, 100);
    EXPECT_EQ(ring.Write(*more, 0), 10);
    EXPECT_EQ(ring.GetFreeBytes(), 0u);
    EXPECT_EQ(ring.Write(*more, 10), 0);
    EXPECT_EQ(ring.WriteSilence(400), 0u);

    // Once some has played, the rest of the block continues where it stopped.
    const auto played = PlayFrames(ring, 40);
    EXPECT_EQ(ring.Write(*more, 10), 40);

    auto expected = FramesOf(*big);
    const auto moreFrames = FramesOf(*more);
    expected.insert(expected.end(), moreFrames.begin(), moreFrames.begin() + 50);
    EXPECT_EQ(Concat(played, PlayFrames(ring, RingFrames)), expected);
}

TEST(SoundRing, StoresLittleEndianFramesAndDoublesMono)
{
    CSoundRing ring;
    CAudioBlock stereo(1, 1);
    stereo[0] = 0x1234;
    stereo[1] = -2;
    CAudioBlock mono(0, 2);
    mono[0] = -32768;
    mono[1] = 32767;
    WriteAll(ring, stereo);
    WriteAll(ring, mono);

    uint8_t bytes[12] = {};
    ASSERT_EQ(ring.Play(bytes, 12), 12u);
    const uint8_t expected[12] = {0x34, 0x12, 0xFE, 0xFF, 0x00, 0x80, 0x00, 0x80, 0xFF, 0x7F, 0xFF, 0x7F};
    EXPECT_TRUE(std::equal(std::begin(bytes), std::end(bytes), std::begin(expected)));
}

TEST(SoundRing, SilenceIsQueuedLikeAudioAndWrapsRound)
{
    CSoundRing ring;
    const auto filler = PatternBlock(10, RingFrames - 100);
    WriteAll(ring, *filler);
    PlayFrames(ring, filler->GetFrameCount());
    // Leave old audio in the bytes the silence will cover, so silence that was not written shows.
    EXPECT_EQ(ring.WriteSilence(0x8000), 0x8000u);
    EXPECT_EQ(ring.GetWriteOffset(), 0x8000u - 400);
    EXPECT_EQ(ring.GetQueuedBytes(), 0x8000u);
    uint32_t used = 0;
    EXPECT_EQ(PlayFrames(ring, 0x2000, &used), std::vector<Frame>(0x2000, Frame{0, 0}));
    EXPECT_EQ(used, 0x8000u);
}

TEST(SoundRing, ResetRewindsBothOffsets)
{
    CSoundRing ring;
    const auto a = PatternBlock(11, 3000);
    WriteAll(ring, *a);
    PlayFrames(ring, 1000);
    ring.Reset();
    EXPECT_EQ(ring.GetWriteOffset(), 0u);
    EXPECT_EQ(ring.GetPlayOffset(), 0u);
    EXPECT_EQ(ring.GetQueuedBytes(), 0u);
    EXPECT_EQ(PlayFrames(ring, 10), std::vector<Frame>(10, Frame{0, 0}));
}

// The device plays the buffer the last Play filled only after the one it is still playing, so the
// audio in it is not yet heard; the silence that fills a buffer once the queue has run out is not
// audio to wait for.
TEST(SoundRing, TheAudioTheLastPlayTookIsNotYetHeard)
{
    CSoundRing ring;
    WriteAll(ring, *PatternBlock(12, 3000));
    EXPECT_EQ(ring.GetUnheardBytes(), 12000u);
    struct Step
    {
        int32_t frames;
        uint32_t unheard;
    };
    const Step steps[] = {
        {512, 12000}, // 9952 queued, 2048 in the device
        {512, 9952},  // the first buffer is over: 7904 queued, 2048 in the device
        {2048, 7904}, // the last of the audio and silence after it
        {512, 0},     // only silence
    };
    for (const Step& step : steps)
    {
        PlayFrames(ring, step.frames);
        EXPECT_EQ(ring.GetUnheardBytes(), step.unheard) << step.frames;
    }
    WriteAll(ring, *PatternBlock(13, 100));
    EXPECT_EQ(ring.GetUnheardBytes(), 400u);
    ring.Reset();
    EXPECT_EQ(ring.GetUnheardBytes(), 0u);
}

TEST(SoundRing, ProducerAndConsumerThreadsSeeOneUnbrokenStream)
{
    // The writer runs far ahead in blocks of odd sizes while the reader takes device-sized
    // chunks; every queued frame must come out once, in order, whatever the interleaving.
    CSoundRing ring;
    std::vector<Frame> written;
    std::vector<std::unique_ptr<CAudioBlock>> blocks;
    for (int32_t i = 0; i < 120; ++i)
    {
        blocks.push_back(PatternBlock(100 + i, 1 + (i * 2741) % 9000));
        const auto frames = FramesOf(*blocks.back());
        written.insert(written.end(), frames.begin(), frames.end());
    }

    std::vector<Frame> heard;
    std::thread consumer(
        [&]
        {
            std::vector<uint8_t> chunk(512 * 4);
            while (heard.size() < written.size())
            {
                const uint32_t used = ring.Play(chunk.data(), static_cast<uint32_t>(chunk.size()));
                const auto frames = DecodeFrames(chunk.data(), used);
                heard.insert(heard.end(), frames.begin(), frames.end());
                if (used == 0)
                    std::this_thread::yield();
            }
        });
    for (const auto& block : blocks)
    {
        int32_t done = 0;
        while (done < block->GetFrameCount())
        {
            done += ring.Write(*block, done);
            std::this_thread::yield();
        }
    }
    consumer.join();
    EXPECT_TRUE(heard == written);
}

// The consumer's history, step by step, and the dry spells it must count: a gap is a Play that
// ran out of audio while more was expected, once however long it lasts; silence queued to end
// playback, an empty ring before the first block and a ring just reset are no gaps.
TEST(SoundRing, CountsEachDrySpellOnceWhileAudioIsExpected)
{
    enum class Op
    {
        Write,
        Silence,
        Play,
        Reset
    };
    struct Step
    {
        Op op;
        int32_t frames;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        uint32_t underruns;
    };
    const Case cases[] = {
        {"nothing queued yet", {{Op::Play, 512}, {Op::Play, 512}}, 0},
        {"queue kept ahead", {{Op::Write, 1024}, {Op::Play, 512}, {Op::Write, 512}, {Op::Play, 512}}, 0},
        {"one long spell", {{Op::Write, 300}, {Op::Play, 512}, {Op::Play, 512}, {Op::Play, 512}}, 1},
        {"ran out exactly at a buffer's end", {{Op::Write, 512}, {Op::Play, 512}, {Op::Play, 512}}, 1},
        {"refilled, then dry again",
         {{Op::Write, 300},
          {Op::Play, 512},
          {Op::Play, 512},
          {Op::Write, 1024},
          {Op::Play, 512},
          {Op::Play, 512},
          {Op::Play, 512}},
         2},
        {"a short refill inside a spell is a gap of its own",
         {{Op::Write, 300}, {Op::Play, 512}, {Op::Write, 100}, {Op::Play, 512}},
         2},
        {"drained into silence",
         {{Op::Write, 300}, {Op::Silence, 600}, {Op::Play, 512}, {Op::Play, 512}, {Op::Play, 512}},
         0},
        {"audio after the silence runs dry",
         {{Op::Write, 300}, {Op::Silence, 300}, {Op::Write, 100}, {Op::Play, 512}, {Op::Play, 512}},
         1},
        {"stopped", {{Op::Write, 300}, {Op::Reset, 0}, {Op::Play, 512}, {Op::Play, 512}}, 0},
        {"the count outlives a reset",
         {{Op::Write, 300}, {Op::Play, 512}, {Op::Reset, 0}, {Op::Play, 512}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSoundRing ring;
        int32_t seed = 20;
        for (const Step& step : c.steps)
        {
            switch (step.op)
            {
            case Op::Write:
                WriteAll(ring, *PatternBlock(seed++, step.frames));
                break;
            case Op::Silence:
                ASSERT_EQ(ring.WriteSilence(static_cast<uint32_t>(step.frames) * 4),
                          static_cast<uint32_t>(step.frames) * 4);
                break;
            case Op::Play:
                PlayFrames(ring, step.frames);
                break;
            case Op::Reset:
                ring.Reset();
                break;
            }
        }
        EXPECT_EQ(ring.GetUnderrunCount(), c.underruns);
    }
}
