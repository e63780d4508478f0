/*
 * Checks how a sound becomes its processed versions: the effect slots run in turn over the sound
 * plus silence, an overlong tail is cut and faded, and with stretch on there is one version per
 * tempo. The sounds are constant, so a single expected number tells which steps reached a frame.
 * Two probe effects defined here log, add or swap blocks, while the other tests use the listed
 * quieten effect, where a value of 128 halves the level and 192 leaves a quarter. The last two
 * tests mix on a second thread while the main thread changes that value and reapplies the effects.
 */
#include "sound/CSound.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
CSampleBuffer ConstantSample(int32_t frames, int16_t left, int16_t right)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{left, right};
    return buffer;
}

// An effect that asks for a chosen output length, writes down what it is asked to do, and
// adds a fixed amount to every sample so that its work and its order can be seen.
class CProbeEffect : public CEffect
{
public:
    // A negative output length means the effect asks for no more than its input, and a null log
    // keeps it silent. The log is borrowed, so it must outlive the sound that owns the effect.
    CProbeEffect(std::string name, std::vector<std::string>* log, int32_t outputLength = -1, int16_t add = 0)
        : m_name(std::move(name)), m_log(log), m_outputLength(outputLength), m_add(add)
    {
    }

    void Process(std::unique_ptr<CAudioBlock>& block) override
    {
        // Logged before the addition below, so the first sample shows what the earlier slots did
        // and not this effect's own work.
        if (m_log != nullptr)
            m_log->push_back(m_name + " process " + std::to_string(block->GetFrameCount()) + " first " +
                             std::to_string((*block)[0]));
        for (int32_t i = 0; i < block->GetSampleCount(); ++i)
            (*block)[i] = static_cast<int16_t>((*block)[i] + m_add);
    }
    void Reset() override
    {
        if (m_log != nullptr)
            m_log->push_back(m_name + " reset");
    }
    int32_t GetOutputLength(int32_t inputFrames) const override
    {
        return m_outputLength >= 0 ? m_outputLength : inputFrames;
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
    int32_t m_outputLength;
    int16_t m_add;
};

// Puts a block of its own length in place of the one it was given.
class CReplacingEffect : public CEffect
{
public:
    // GetOutputLength is not overridden, so the sound learns of this length only from the block
    // that comes back.
    explicit CReplacingEffect(int32_t frames) : m_frames(frames) {}
    void Process(std::unique_ptr<CAudioBlock>& block) override
    {
        auto replacement = CAudioBlock::Create(1, m_frames);
        for (int32_t i = 0; i < replacement->GetSampleCount(); ++i)
            (*replacement)[i] = 77;
        // The pointer is passed by reference, so the caller ends up owning the new block and the
        // old one is freed here.
        block = std::move(replacement);
    }

private:
    int32_t m_frames;
};

const CEffectClassList::Record& Quieten()
{
    // The list is searched by class name, which differs from the "Quieten" that the effect itself
    // reports.
    const CEffectClassList::Record* record = CEffectClassList::FindByName("CQuieten");
    EXPECT_NE(record, nullptr);
    return *record;
}
} // namespace

TEST(SoundEffects, SlotsRunInOrderEachResetBeforeItProcessesTheWholeBlock)
{
    std::vector<std::string> log;
    CSound sound;
    sound.SetSample(ConstantSample(100, 10, 20));
    // Slot 1 is filled before slot 0, so the order in the log can come only from the slot numbers
    // and not from the order of placing.
    sound.PlaceEffect(1, std::make_unique<CProbeEffect>("second", &log, 150, 1000));
    sound.PlaceEffect(0, std::make_unique<CProbeEffect>("first", &log, -1, 1));
    // The expected log holds a single run, so anything written while the slots were being filled
    // is dropped.
    log.clear();

    const CSampleBuffer version = sound.GetProcessed(120);
    const std::vector<std::string> expected = {"first reset", "first process 150 first 10", "second reset",
                                               "second process 150 first 11"};
    EXPECT_EQ(log, expected);
    // The block is the sound followed by silence, up to the longest length asked for.
    ASSERT_EQ(version.GetFrameCount(), 150);
    // Both effects reach the sound and the silence alike: 10 + 1 + 1000 = 1011 on the last frame
    // of the sound, and 0 + 1 + 1000 = 1001 after it.
    EXPECT_EQ(version[99].left, 1011);
    EXPECT_EQ(version[99].right, 1021);
    EXPECT_EQ(version[100].left, 1001);
    EXPECT_EQ(version[149].right, 1001);
}

// The limit is the larger of 176400 frames and twice the sound. For 132300 frames that is 264600,
// so a request for 441000 is cut there; for 100000 it is 200000, so 190000 passes whole. Only a
// cut version is faded.
TEST(SoundEffects, LongTailsAreCutAndFadedOut)
{
    const struct
    {
        int32_t soundFrames;
        int32_t askedFrames;
        int32_t versionFrames;
        bool faded;
    } cases[] = {
        {44100, 441000, 176400, true},   // 1 s asking for 10 s: 4 s
        {132300, 441000, 264600, true},  // 3 s: twice its length, 6 s
        {44100, 176400, 176400, false},  // exactly 4 s is allowed
        {100000, 190000, 190000, false}, // past 4 s, but within twice the sound
        {1000, 50000, 50000, false},
    };
    for (const auto& c : cases)
    {
        CSound sound;
        sound.SetSample(ConstantSample(c.soundFrames, 100, -100));
        // The effect lifts the silence after the sound too, so the fade is visible there.
        sound.PlaceEffect(0, std::make_unique<CProbeEffect>("tail", nullptr, c.askedFrames, 4000));
        const CSampleBuffer version = sound.GetProcessed(120);
        ASSERT_EQ(version.GetFrameCount(), c.versionFrames) << c.soundFrames;
        const int32_t n = c.versionFrames;
        if (c.faded)
        {
            // The last 4095 frames are scaled by 4095/4096 down to 1/4096.
            EXPECT_EQ(version[n - 4096].left, 4000) << c.soundFrames;
            // The multiplication binds before the shift: frame n - k holds 4000 × k >> 12, which
            // is 3999 for k = 4095, 2000 for k = 2048 and 0 for k = 1.
            EXPECT_EQ(version[n - 4095].left, 4000 * 4095 >> 12);
            EXPECT_EQ(version[n - 2048].left, 4000 * 2048 >> 12);
            EXPECT_EQ(version[n - 1].left, 4000 >> 12);
            EXPECT_EQ(version[n - 1].right, 4000 >> 12);
        }
        else
        {
            EXPECT_EQ(version[n - 1].left, 4000) << c.soundFrames;
        }
    }
}

TEST(SoundEffects, TailFadeRoundsNegativeSamplesDown)
{
    CSound sound;
    sound.SetSample(ConstantSample(44100, 0, 0));
    // The sound is silent, so every frame holds -3 before the fade, and the long request makes
    // sure that the fade is applied.
    sound.PlaceEffect(0, std::make_unique<CProbeEffect>("tail", nullptr, 441000, -3));
    const CSampleBuffer version = sound.GetProcessed(120);
    ASSERT_EQ(version.GetFrameCount(), 176400);
    // -3 × 1 >> 12 is -1, not 0.
    EXPECT_EQ(version[176399].left, -1);
    EXPECT_EQ(version[176400 - 4096].left, -3);
}

TEST(SoundEffects, VersionTakesTheLengthOfABlockTheEffectPutInItsPlace)
{
    CSound sound;
    sound.SetSample(ConstantSample(1000, 1, 2));
    sound.PlaceEffect(0, std::make_unique<CReplacingEffect>(30));
    const CSampleBuffer version = sound.GetProcessed(120);
    ASSERT_EQ(version.GetFrameCount(), 30);
    EXPECT_EQ(version[29].left, 77);
    EXPECT_EQ(version[29].right, 77);
}

TEST(SoundEffects, SetEffectCreatesTheClassCopiesTheSourceAndReprocesses)
{
    CSound sound;
    sound.SetSample(ConstantSample(50, 1000, -1000));
    // A version is built before any effect exists, so a stale one kept after SetEffect would show
    // up in the later checks.
    EXPECT_EQ(sound.GetProcessed(120)[0].left, 1000);

    // A new effect starts at its minimum: mix 0 passes the sound unchanged.
    sound.SetEffect(0, &Quieten());
    ASSERT_NE(sound.GetEffect(0), nullptr);
    EXPECT_EQ(sound.GetEffect(0)->GetName(), "Quieten");
    EXPECT_EQ(sound.GetProcessed(120)[0].left, 1000);

    auto source = CEffectClassList::Create(Quieten());
    source->SetValue(0, 192);
    sound.SetEffect(1, &Quieten(), source.get());
    EXPECT_EQ(sound.GetEffect(1)->GetValue(0), 192);
    // Slot 0 still passes everything at value 0, and slot 1 at 192 keeps 64/256 of the level: 1000
    // becomes 250.
    EXPECT_EQ(sound.GetProcessed(120)[0].left, 250);
    EXPECT_EQ(sound.GetProcessed(120)[0].right, -250);

    // The slot's own effect may be the source of its replacement.
    sound.SetEffect(1, &Quieten(), sound.GetEffect(1));
    EXPECT_EQ(sound.GetEffect(1)->GetValue(0), 192);

    sound.SetEffect(1, nullptr);
    EXPECT_EQ(sound.GetEffect(1), nullptr);
    EXPECT_EQ(sound.GetProcessed(120)[0].left, 1000);
}

TEST(SoundEffects, ReapplyRebuildsStageTwoOfEveryVersionAndKeepsStageOne)
{
    CSound sound;
    sound.SetSample(ConstantSample(44100, 1000, 1000));
    sound.SetStretch(16, 0, 8);
    sound.SetEffect(0, &Quieten());
    EXPECT_EQ(sound.GetProcessed(120).GetFrameCount(), 44100);
    EXPECT_EQ(sound.GetProcessed(60).GetFrameCount(), 88200);

    // This changes the effect directly; the two versions already built take up the new value
    // through ReapplyEffects.
    sound.GetEffect(0)->SetValue(0, 128);
    sound.ReapplyEffects();
    // GetVersion hands out references into the sound, so the lock is held for as long as they are
    // read.
    std::lock_guard guard(sound.GetLock());
    ASSERT_EQ(sound.GetVersionCount(), 2);
    for (int32_t index = 0; index < 2; ++index)
    {
        const CSampleBuffer& version = sound.GetVersion(index);
        // The length is chosen by key, as the order of the versions is not assumed. Unchanged
        // lengths show that the stretched audio survived the reprocessing.
        EXPECT_EQ(version.GetFrameCount(), sound.GetVersionKey(index) == 120 ? 44100 : 88200);
        EXPECT_EQ(version[0].left, 500);
        EXPECT_EQ(version[version.GetFrameCount() - 1].right, 500);
    }
}

TEST(SoundEffects, ReapplyWhileAnotherThreadMixesNeverShowsAHalfBuiltVersion)
{
    constexpr int32_t kFrames = 20000;
    CSound sound;
    sound.SetVolume(256);
    sound.SetSample(ConstantSample(kFrames, 1024, -1024));
    sound.SetEffect(0, &Quieten());

    std::atomic<bool> stop{false};
    std::atomic<int> mixes{0};
    // The renderer counts faults instead of asserting, and the main thread checks the count after
    // the join. A fatal assertion before the join would leave the test with a joinable thread,
    // which ends the program.
    std::atomic<int> bad{0};
    std::thread renderer(
        [&]
        {
            std::vector<MixFrame> accumulator(kFrames);
            while (!stop.load())
            {
                // Cleared each time so that the checks below see one mix alone.
                std::fill(accumulator.begin(), accumulator.end(), MixFrame{0, 0});
                sound.Mix(accumulator.data(), 0, 0, kFrames, 256 << 16, 0, 256 << 16, 0, false, 120);
                // Every frame of one mix comes from the same stage 2: all at the full level
                // or all at half of it.
                const int32_t first = accumulator[0].left;
                if (first != 1024 && first != 512)
                    ++bad;
                for (const MixFrame& frame : accumulator)
                {
                    if (frame.left != first || frame.right != -first)
                    {
                        ++bad;
                        break;
                    }
                }
                ++mixes;
            }
        });

    // Runs at least 200 rounds, and longer if the renderer started late, so that the two threads
    // really overlap.
    for (int round = 0; round < 200 || mixes.load() < 20; ++round)
    {
        sound.SetEffectValue(0, 0, round % 2 == 0 ? 128 : 0);
        sound.ReapplyEffects();
    }
    // The loop may end on either value, so a known one is set last for the checks after the join.
    sound.SetEffectValue(0, 0, 128);
    sound.ReapplyEffects();
    stop = true;
    renderer.join();

    EXPECT_EQ(bad.load(), 0);
    const CSampleBuffer version = sound.GetProcessed(120);
    ASSERT_EQ(version.GetFrameCount(), kFrames);
    EXPECT_EQ(version[0].left, 512);
    EXPECT_EQ(version[kFrames - 1].right, -512);
}

TEST(SoundEffects, ReapplyMeetsVersionsBuiltForNewTemposMeanwhile)
{
    // With stretch on, the renderer adds a version for every tempo it meets; reprocessing
    // replaces the versions it set out with by key, and those added meanwhile are built with
    // the values already set.
    CSound sound;
    sound.SetVolume(256);
    sound.SetSample(ConstantSample(4410, 1024, 1024));
    sound.SetStretch(1, 0, 1);
    sound.SetEffect(0, &Quieten());

    std::atomic<bool> stop{false};
    std::atomic<int> mixes{0};
    std::thread renderer(
        [&]
        {
            std::vector<MixFrame> accumulator(2000);
            // Sweeps the tempos 60 to 200 over and over. The 300 mixes awaited below cover the 141
            // tempos at least twice, so versions are both added and met again during reprocessing.
            for (int32_t tempo = 60; !stop.load(); tempo = tempo == 200 ? 60 : tempo + 1)
            {
                sound.Mix(accumulator.data(), 0, 0, 2000, 256 << 16, 0, 256 << 16, 0, false, tempo);
                ++mixes;
            }
        });
    for (int round = 0; round < 100 || mixes.load() < 300; ++round)
    {
        sound.SetEffectValue(0, 0, (round * 37) % 256);
        sound.ReapplyEffects();
    }
    sound.SetEffectValue(0, 0, 192);
    sound.ReapplyEffects();
    stop = true;
    renderer.join();

    std::lock_guard guard(sound.GetLock());
    ASSERT_GT(sound.GetVersionCount(), 1);
    for (int32_t index = 0; index < sound.GetVersionCount(); ++index)
    {
        const CSampleBuffer& version = sound.GetVersion(index);
        // Integer division, as at tempo 120: 2646000 / 480 gives 5512 frames.
        ASSERT_EQ(version.GetFrameCount(), 2646000 / (4 * sound.GetVersionKey(index)));
        // The final value 192 leaves 1024 × 64/256 = 256, so a version still holding the result of
        // an earlier value fails here, whichever thread built it.
        for (int32_t i = 0; i < version.GetFrameCount(); ++i)
            ASSERT_EQ(version[i].left, 256) << "tempo " << sound.GetVersionKey(index) << " frame " << i;
    }
}
