#include "AudioTestSupport.h"
#include "audio/CAudioSystem.h"
#include "audio/CSoundOutput.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/PlaybackTestSupport.h"
#include "engine/WriteRequest.h"
#include "song/CPatternLoop.h"
#include "sound/CWavFile.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace playbacktest;

namespace
{
// Plays songs through the real sound output into the sound library's disk driver, which writes
// every frame the device is given to a file at about the pace of a real card; once in each
// playback mode, with the device buffer the command line gives that mode.
class PlaybackDiskTest : public ::testing::TestWithParam<PlaybackMode>
{
protected:
    static std::string MakePath()
    {
        static std::atomic<int> counter{0};
        const auto name =
            "brix-playback-audio-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".raw";
        return (std::filesystem::temp_directory_path() / name).string();
    }

    ~PlaybackDiskTest() override { std::filesystem::remove(m_path); }

    // Two bars of two beats at 240 beats per minute, half a second each, with different hits
    // in each bar so that their order shows. Bars 0 and 1 are the whole song.
    static std::unique_ptr<CSong> MakeTwoBarSong()
    {
        auto song = MakeSong(2, 240, 2);
        GiveDrumASample(*song, 4000, 20000);
        PlaceHits(*song, 0, {0});
        PlaceHits(*song, 1, {1});
        song->SetSelectionStartBar(0);
        song->SetSelectionEndBar(2);
        return song;
    }

    // What the renderer makes of the selection, bar visit by bar visit, as the file writer
    // would render it.
    static std::vector<Frame> RenderSelection(CSong& song)
    {
        std::vector<Frame> frames;
        const SoloLists solo{song.GetSoloDrums(), song.GetSoloTracks()};
        const SongPosition end = song.GetSelectionEnd();
        for (SongPosition p = song.GetSelectionStart(); !p.IsEmpty() && !p.IsSameVisit(end);
             p = song.GetNextPosition(p, false))
        {
            CSampleBuffer bar;
            bar.Allocate(CPlayback::GetBarLength(p));
            song.MixBlock(bar, 0, p, 0, bar.GetFrameCount(), solo);
            for (int32_t i = 0; i < bar.GetFrameCount(); ++i)
                frames.push_back({bar[i].left, bar[i].right});
        }
        return frames;
    }

    // The frames of the file the writer makes of the selection with the tail mode.
    std::vector<Frame> WrittenSelection(CSong& song, int32_t tail)
    {
        const std::string path = m_path + "-" + std::to_string(tail) + ".wav";
        WriteRequest request{path, 1, WriteRequest::kSingleFile, WriteRequest::kWav};
        request.tail = tail;
        CSongAudioWriter::WriteAudioFile(song, request);
        CSampleBuffer written;
        EXPECT_EQ(CWavFile::ReadWav(path, written), CWavFile::Return::Success);
        std::filesystem::remove(path);
        std::vector<Frame> frames;
        for (int32_t i = 0; i < written.GetFrameCount(); ++i)
            frames.push_back({written[i].left, written[i].right});
        return frames;
    }

    std::unique_ptr<CPlayback> MakePlayback(CSong& song)
    {
        const PlaybackMode mode = GetParam();
        const CSoundOutput::Config config{"", mode.latency == LatencyMode::Low ? mode.blockFrames
                                                                               : CSoundOutput::DeviceFrames};
        CPlayback::Options options;
        options.mode = mode;
        return std::make_unique<CPlayback>(
            song, [this, config] { return std::make_unique<CSoundOutput>(m_system, config); }, &m_observer,
            nullptr, options);
    }

    std::vector<Frame> Recorded() const
    {
        const auto bytes = ReadFile(m_path);
        return DecodeFrames(bytes.data(), bytes.size());
    }

    std::string m_path = MakePath();
    ScopedEnvironment m_driver{"SDL_AUDIODRIVER", "disk"};
    ScopedEnvironment m_file{"SDL_DISKAUDIOFILE", m_path};
    CAudioSystem m_system;
    CRecordingObserver m_observer;
};

size_t FirstSound(const std::vector<Frame>& frames)
{
    size_t i = 0;
    while (i < frames.size() && IsSilent(frames[i]))
        ++i;
    return i;
}

size_t EndOfSound(const std::vector<Frame>& frames)
{
    size_t end = frames.size();
    while (end > 0 && IsSilent(frames[end - 1]))
        --end;
    return end;
}
} // namespace

TEST_P(PlaybackDiskTest, SelectionWithoutLoopIsHeardOnceExactlyAsRendered)
{
    auto song = MakeTwoBarSong();
    song->SetLoop(0);
    const auto expected = RenderSelection(*song);
    ASSERT_EQ(expected.size(), 2u * 22050u);
    ASSERT_FALSE(IsSilent(expected.front()));

    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    playback->WaitUntilEnded();
    ASSERT_TRUE(m_observer.Errors().empty()) << m_observer.Errors()[0].first;
    EXPECT_EQ(m_observer.StoppedCount(), 1);

    const auto recording = Recorded();
    const size_t start = FirstSound(recording);
    ASSERT_LE(start + expected.size(), recording.size());
    const std::vector<Frame> heard(recording.begin() + static_cast<std::ptrdiff_t>(start),
                                   recording.begin() + static_cast<std::ptrdiff_t>(start + expected.size()));
    EXPECT_TRUE(heard == expected) << "the selection must be heard frame for frame";
    // Nothing after it: no second pass, no stray block.
    EXPECT_LE(EndOfSound(recording), start + expected.size());
}

TEST_P(PlaybackDiskTest, LoopingSelectionRepeatsWholeUntilStopped)
{
    auto song = MakeTwoBarSong();
    song->SetLoop(1);
    const auto once = RenderSelection(*song);
    ASSERT_EQ(once.size(), 2u * 22050u);

    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    std::this_thread::sleep_for(std::chrono::milliseconds(2700));
    playback->StopPlayback();
    ASSERT_TRUE(m_observer.Errors().empty()) << m_observer.Errors()[0].first;
    EXPECT_FALSE(playback->IsRunning());

    const auto recording = Recorded();
    const size_t start = FirstSound(recording);
    const size_t end = EndOfSound(recording);
    ASSERT_LT(start, end);
    // About two and a half rounds were played before the stop; at least two are whole.
    ASSERT_GE(end - start, 2 * once.size());
    for (size_t i = start; i < end; ++i)
        ASSERT_TRUE(recording[i] == once[(i - start) % once.size()])
            << "frame " << i - start << " of the sound";

    // The bars heard, as reported, went round the selection in order.
    std::vector<int32_t> bars;
    for (const Report& r : m_observer.Reports())
        if (bars.empty() || bars.back() != r.bar)
            bars.push_back(r.bar);
    ASSERT_GE(bars.size(), 4u);
    for (size_t i = 1; i < bars.size(); ++i)
        EXPECT_EQ(bars[i], 1 - bars[i - 1]);
}

TEST_P(PlaybackDiskTest, LoopingSelectionStartsInSilenceAndRingsIntoLaterPasses)
{
    // Bars of half a second with a hit on the second beat of each: the one of bar 1 rings on
    // 18975 frames past the end of the selection, across the start of the next pass, where
    // nothing sounds before its own hit.
    auto song = MakeSong(2, 240, 2);
    GiveDrumASample(*song, 30000, 20000);
    PlaceHits(*song, 0, {1});
    PlaceHits(*song, 1, {1});
    song->SetLoop(1);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(2);
    const std::vector<Frame> exact = WrittenSelection(*song, WriteRequest::kTailCut);
    const std::vector<Frame> loop = WrittenSelection(*song, WriteRequest::kTailWrap);
    ASSERT_EQ(exact.size(), 2u * 22050u);
    ASSERT_EQ(loop.size(), exact.size());
    const size_t firstHit = FirstSound(exact);
    ASSERT_EQ(firstHit, 11025u);
    ASSERT_FALSE(IsSilent(loop.front()));

    auto playback = MakePlayback(*song);
    ASSERT_TRUE(playback->StartPlayback());
    std::this_thread::sleep_for(std::chrono::milliseconds(2700));
    playback->StopPlayback();
    ASSERT_TRUE(m_observer.Errors().empty()) << m_observer.Errors()[0].first;

    // The first sound heard is the first hit: the pass began that far before it, in silence.
    const auto recording = Recorded();
    const size_t heardHit = FirstSound(recording);
    ASSERT_GE(heardHit, firstHit) << "something sounded before the first hit of the first pass";
    const size_t start = heardHit - firstHit;
    const size_t end = EndOfSound(recording);
    ASSERT_GE(end, start + 2 * exact.size()) << "at least the first pass and the start of the second";
    for (size_t i = 0; i < exact.size(); ++i)
        ASSERT_TRUE(recording[start + i] == exact[i]) << "frame " << i << " of the first pass";
    for (size_t i = start + exact.size(); i < end; ++i)
        ASSERT_TRUE(recording[i] == loop[(i - start) % loop.size()])
            << "frame " << (i - start) % loop.size() << " of pass " << (i - start) / loop.size() + 1;
}

namespace
{
// Two patterns to loop, placed nowhere, so that the song's start tempo (240) plays them: the
// first of two beats (22050 frames), the second of three (33075 frames), each with a hit on its
// first beat (the second pattern: on its second and third), ringing on past the bar line.
struct TwoPatterns
{
    std::unique_ptr<CSong> song;
    CPattern* first;
    CPattern* second;
};

TwoPatterns MakeTwoPatterns()
{
    TwoPatterns made{MakeSong(1, 240, 2), nullptr, nullptr};
    GiveDrumASample(*made.song, 26000, 20000);
    const auto add = [&made](int32_t beats, std::vector<int32_t> hits)
    {
        CPattern* pattern = made.song->AddPattern();
        pattern->SetBeatsPerBar(beats);
        pattern->EnsureLines();
        for (int32_t beat : hits)
            FirstLeaf(*pattern->GetLine(0), beat)->SetHit(1);
        return pattern;
    };
    made.first = add(2, {0, 1});
    made.second = add(3, {1, 2});
    return made;
}

// The rounds of a loop of `first` that switches to `second` at round `switchRound` (never when
// negative), at least `frames` of them.
std::vector<Frame> LoopRounds(CSong& song, CPattern* first, CPattern* second, int32_t switchRound,
                              size_t frames)
{
    std::vector<Frame> rounds;
    CSynchLock lock(song.GetLock());
    CPatternLoop loop(song, first);
    for (int32_t round = 0; rounds.size() < frames; ++round)
    {
        if (round > 0)
            loop.Advance(switchRound >= 0 && round >= switchRound ? second : first);
        CSampleBuffer bar;
        bar.Allocate(loop.GetBarLength());
        loop.Mix(bar, 0, 0, bar.GetFrameCount(), {});
        for (int32_t i = 0; i < bar.GetFrameCount(); ++i)
            rounds.push_back({bar[i].left, bar[i].right});
    }
    return rounds;
}
} // namespace

TEST_P(PlaybackDiskTest, PatternModeSendsTheCardTheRenderOfItsCopies)
{
    TwoPatterns made = MakeTwoPatterns();
    const std::string path = m_path + "-copies.wav";
    WriteRequest request{path, 5, WriteRequest::kSingleFile, WriteRequest::kWav};
    {
        CSynchLock lock(made.song->GetLock());
        request.pattern = made.song->GetPatternIndex(made.first);
    }
    CSongAudioWriter::WriteAudioFile(*made.song, request);
    CSampleBuffer written;
    ASSERT_EQ(CWavFile::ReadWav(path, written), CWavFile::Return::Success);
    std::filesystem::remove(path);
    ASSERT_EQ(written.GetFrameCount(), 5 * 22050);

    auto playback = MakePlayback(*made.song);
    playback->SetPatternLoop(made.first);
    ASSERT_TRUE(playback->StartPlayback());
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    playback->StopPlayback();
    ASSERT_TRUE(m_observer.Errors().empty()) << m_observer.Errors()[0].first;
    if (playback->GetLateBlocks() != 0)
        GTEST_SKIP() << "a block reached the card late, so the recording has a gap: the machine was too busy";

    // The pattern's first frame sounds, so the first sound heard is where the loop began.
    const auto recording = Recorded();
    const size_t start = FirstSound(recording);
    const size_t end = EndOfSound(recording);
    ASSERT_GE(end - start, 3u * 22050u) << "three rounds at least in two seconds";
    ASSERT_LE(end - start, static_cast<size_t>(written.GetFrameCount()));
    for (size_t i = start; i < end; ++i)
        ASSERT_TRUE(recording[i] == (Frame{written[static_cast<int32_t>(i - start)].left,
                                           written[static_cast<int32_t>(i - start)].right}))
            << "frame " << i - start << " of the loop";
}

TEST_P(PlaybackDiskTest, PatternSwitchedWhilePlayingTakesOverAtABarLine)
{
    TwoPatterns made = MakeTwoPatterns();
    auto playback = MakePlayback(*made.song);
    playback->SetPatternLoop(made.first);
    ASSERT_TRUE(playback->StartPlayback());
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    playback->SetPatternLoop(made.second);
    std::this_thread::sleep_for(std::chrono::milliseconds(1700));
    playback->StopPlayback();
    ASSERT_TRUE(m_observer.Errors().empty()) << m_observer.Errors()[0].first;
    if (playback->GetLateBlocks() != 0)
        GTEST_SKIP() << "a block reached the card late, so the recording has a gap: the machine was too busy";

    const auto recording = Recorded();
    const size_t start = FirstSound(recording);
    const size_t end = EndOfSound(recording);
    ASSERT_LT(start, end);
    const std::vector<Frame> heard(recording.begin() + static_cast<std::ptrdiff_t>(start),
                                   recording.begin() + static_cast<std::ptrdiff_t>(end));
    // Up to the round it switched at, the first pattern; from there the second, with the first's
    // ringing ends: the loop that switches at that bar line, and at no other.
    const std::vector<Frame> unswitched = LoopRounds(*made.song, made.first, nullptr, -1, heard.size());
    const auto differs = std::mismatch(heard.begin(), heard.end(), unswitched.begin());
    ASSERT_NE(differs.first, heard.end()) << "the second pattern was never heard";
    const auto switchRound = static_cast<int32_t>((differs.first - heard.begin()) / 22050);
    EXPECT_EQ((differs.first - heard.begin()) % 22050, 0) << "the switch must come at a bar line";
    // Asked for after 800 ms of play, a little less of it heard: not before the second round.
    EXPECT_GE(switchRound, 1);
    const std::vector<Frame> expected =
        LoopRounds(*made.song, made.first, made.second, switchRound, heard.size());
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
    EXPECT_GE(heard.size(), static_cast<size_t>(switchRound) * 22050 + 33075)
        << "a whole round of the second";
}

// The smallest blocks are left out: a few milliseconds of slack is more than a shared test
// machine can promise, and a late block would show here as a gap.
INSTANTIATE_TEST_SUITE_P(Modes, PlaybackDiskTest,
                         ::testing::Values(PlaybackMode{}, PlaybackMode{LatencyMode::Low, 256}),
                         [](const ::testing::TestParamInfo<PlaybackMode>& info)
                         {
                             const std::string name = PlaybackMode::GetLatencyName(info.param.latency);
                             return info.param.latency == LatencyMode::Low
                                        ? name + std::to_string(info.param.blockFrames)
                                        : name;
                         });
