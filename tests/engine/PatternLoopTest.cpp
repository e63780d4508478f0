// One pattern played in a loop: written with copies, it is exactly the song's own render of that
// pattern alone in a looping one-bar song; played live, the card gets exactly those copies; and
// another pattern asked for while it plays takes over at the next bar line.

#include "PlaybackTestSupport.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CWriteAudioError.h"
#include "engine/WriteRequest.h"
#include "song/CPatternLoop.h"
#include "song/RenderFixture.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
constexpr uint32_t kLoopSeed = 0x5EEDu;

// A sample longer than the bars below, never silent and never repeating a neighbour, so that
// the tails of one round run into the next and a misplaced frame shows.
CSampleBuffer LoopSample()
{
    CSampleBuffer sample;
    sample.Allocate(30000);
    for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
    {
        const auto value = static_cast<int16_t>(1000 + (i * 53) % 3000);
        sample[i] = {value, static_cast<int16_t>(-value / 2)};
    }
    return sample;
}

// A song with one drum, its first bar at the tempo and beats given, and the pattern to loop
// added second (after the song's own first pattern, which stays out of the bars), so that its
// index, and with it its chance rolls, are the same in every song built here.
std::unique_ptr<CSong> LoopSong(int32_t tempo, int32_t beats)
{
    auto song = rendertest::EmptySong();
    song->GetTempoChange(0)->SetTempo(tempo);
    song->GetTempoChange(0)->SetBeatsPerBar(beats);
    rendertest::AddDrum(*song, LoopSample());
    song->SetChanceSeed(kLoopSeed);
    song->SetLoop(1);
    return song;
}

// Hits on the first beat, late in the bar with a ratchet, and, with `chance`, a run of hits left
// to even chance so that the rounds differ.
CPattern* AddLoopPattern(CSong& song, bool chance)
{
    CPattern* pattern = song.AddPattern();
    pattern->SetName("Loop");
    rendertest::Hit(*pattern, 0, 0, true);
    HitExpression ratchet;
    ratchet.ratchet = 3;
    ratchet.velocity = 80;
    rendertest::Hit(*pattern, 0, 27)->SetExpression(ratchet);
    if (chance)
    {
        HitExpression even;
        even.chance = 50;
        for (int32_t leaf = 4; leaf < 24; leaf += 2)
            rendertest::Hit(*pattern, 0, leaf)->SetExpression(even);
    }
    return pattern;
}

CSampleBuffer Write(CSong& song, WriteRequest request, const fixtures::TempDir& dir)
{
    static int written = 0;
    request.fileName = dir.File("loop" + std::to_string(written++) + ".wav");
    CSongAudioWriter::WriteAudioFile(song, request);
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(request.fileName, frames), CWavFile::Return::Success);
    return frames;
}

bool SameFrames(const CSampleBuffer& a, const CSampleBuffer& b)
{
    if (a.GetFrameCount() != b.GetFrameCount())
        return false;
    for (int32_t i = 0; i < a.GetFrameCount(); ++i)
    {
        if (a[i].left != b[i].left || a[i].right != b[i].right)
            return false;
    }
    return true;
}

std::vector<int16_t> Interleaved(const CSampleBuffer& frames, int32_t count)
{
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < count; ++i)
    {
        samples.push_back(frames[i].left);
        samples.push_back(frames[i].right);
    }
    return samples;
}

struct LoopTailCase
{
    const char* name;
    int32_t tail;
};

class PatternLoopTailTest : public ::testing::TestWithParam<LoopTailCase>
{
};
} // namespace

// The pattern alone in a looping song of one bar is the independent reference: the song's own
// renderer plays its copies, with their tails and chance rounds.
TEST_P(PatternLoopTailTest, CopiesOfAPatternAreTheSongsCopiesOfItAloneInOneBar)
{
    auto song = LoopSong(240, 2);
    CPattern* pattern = AddLoopPattern(*song, true);
    song->GetTrack(0)->SetPattern(0, pattern);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(1);
    fixtures::TempDir dir;

    WriteRequest request;
    request.copies = 4;
    request.tail = GetParam().tail;
    const CSampleBuffer reference = Write(*song, request, dir);
    request.pattern = song->GetPatternIndex(pattern);
    const CSampleBuffer loop = Write(*song, request, dir);

    ASSERT_GE(reference.GetFrameCount(), 4 * 22050);
    EXPECT_TRUE(SameFrames(loop, reference));
    // The rounds differ, so a round played as the wrong copy would show.
    const std::vector<int16_t> all = Interleaved(loop, 4 * 22050);
    EXPECT_FALSE(std::equal(all.begin() + 2 * 22050, all.begin() + 4 * 22050, all.begin() + 4 * 22050));
}

INSTANTIATE_TEST_SUITE_P(Tails, PatternLoopTailTest,
                         ::testing::Values(LoopTailCase{"cut", WriteRequest::kTailCut},
                                           LoopTailCase{"wrap", WriteRequest::kTailWrap},
                                           LoopTailCase{"ring", WriteRequest::kTailRing}),
                         [](const ::testing::TestParamInfo<LoopTailCase>& info) { return info.param.name; });

TEST(PatternLoopWrite, RoundsTakeTheTempoAndBeatsOfTheFirstBarThePatternIsIn)
{
    struct Case
    {
        const char* name;
        // Where the pattern is placed (-1 nowhere) and the tempo and beats its rounds play at.
        int32_t bar;
        int32_t tempo;
        int32_t beats;
    };
    // The song starts at 150 in 4/4; bar 2 turns to 90 in 3/4 and bar 4 to 200 in 2/4. The
    // pattern has 4 beats of its own.
    const Case cases[] = {{"in bars 2 and 4", 2, 90, 3}, {"in bar 4", 4, 200, 2}, {"nowhere", -1, 150, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto song = LoopSong(150, 4);
        song->GetTempoChange(2)->SetTempo(90);
        song->GetTempoChange(2)->SetBeatsPerBar(3);
        song->GetTempoChange(4)->SetTempo(200);
        song->GetTempoChange(4)->SetBeatsPerBar(2);
        CPattern* pattern = AddLoopPattern(*song, false);
        // Another pattern sounds on another track in every bar; none of it belongs to the loop.
        CPattern* other = song->AddPattern();
        rendertest::Hit(*other, 0, 8);
        for (int32_t bar = 0; bar < 6; ++bar)
            song->GetTrack(1)->SetPattern(bar, other);
        if (c.bar >= 0)
            song->GetTrack(0)->SetPattern(c.bar, pattern);
        if (c.bar == 2)
            song->GetTrack(0)->SetPattern(4, pattern);
        fixtures::TempDir dir;
        WriteRequest request;
        request.copies = 3;
        request.pattern = song->GetPatternIndex(pattern);
        const CSampleBuffer loop = Write(*song, request, dir);

        auto alone = LoopSong(c.tempo, c.beats);
        CPattern* same = AddLoopPattern(*alone, false);
        alone->GetTrack(0)->SetPattern(0, same);
        request.pattern = -1;
        request.tail = WriteRequest::kTailCut;
        EXPECT_EQ(loop.GetFrameCount(), 3 * (c.beats * CSong::kFramesPerMinute / c.tempo));
        EXPECT_TRUE(SameFrames(loop, Write(*alone, request, dir)));
    }
}

TEST(PatternLoopWrite, APatternLoopIsNotSplitByTrackNorWrittenAsMidi)
{
    auto song = LoopSong(120, 4);
    CPattern* pattern = AddLoopPattern(*song, false);
    fixtures::TempDir dir;
    WriteRequest request;
    request.fileName = dir.File("loop.wav");
    request.pattern = song->GetPatternIndex(pattern);
    request.mode = WriteRequest::kFilePerTrack;
    EXPECT_THROW(CSongAudioWriter::WriteAudioFile(*song, request), CWriteAudioError);
    request.mode = WriteRequest::kSingleFile;
    request.format = WriteRequest::kMidi;
    request.fileName = dir.File("loop.mid");
    EXPECT_THROW(CSongAudioWriter::WriteAudioFile(*song, request), CWriteAudioError);
    EXPECT_FALSE(std::filesystem::exists(dir.File("loop.mid")));
}

namespace
{
class PatternLoopPlaybackTest : public ::testing::TestWithParam<PlaybackMode>
{
protected:
    std::unique_ptr<CPlayback> MakePlayback(CSong& song)
    {
        return std::make_unique<CPlayback>(
            song,
            [this] {
                return std::make_unique<CFakeOutput>(m_clock, m_log, FakeFaults{}, FakeDevice{256, true});
            },
            nullptr, &m_clock, SimulatedOptions(GetParam()));
    }

    // Waits for at least `frames` of audio and stops.
    std::vector<int16_t> PlayFor(CPlayback& playback, size_t frames)
    {
        EXPECT_TRUE(playback.StartPlayback());
        const size_t blockFrames = GetParam().latency == LatencyMode::Low ? 256 : 1378;
        EXPECT_TRUE(m_log.WaitForBlocks(frames / blockFrames + 2));
        playback.StopPlayback();
        return m_log.Audio();
    }

    int64_t Queued() const
    {
        int64_t queued = 0;
        for (int32_t frames : m_log.BlockLengths())
            queued += frames;
        return queued;
    }

    // At least `samples` samples of the loop's rounds, the first pattern until `switchRound`, the
    // second from there.
    static std::vector<int16_t> LoopFrames(CSong& song, CPattern* first, CPattern* second,
                                           int32_t switchRound, size_t samples)
    {
        std::vector<int16_t> frames;
        CSynchLock lock(song.GetLock());
        CPatternLoop loop(song, first);
        for (int32_t round = 0; frames.size() < samples; ++round)
        {
            if (round > 0)
                loop.Advance(round >= switchRound ? second : first);
            CSampleBuffer bar;
            bar.Allocate(loop.GetBarLength());
            loop.Mix(bar, 0, 0, bar.GetFrameCount(), {});
            const std::vector<int16_t> samplesOfBar = Interleaved(bar, bar.GetFrameCount());
            frames.insert(frames.end(), samplesOfBar.begin(), samplesOfBar.end());
        }
        return frames;
    }

    CSimulatedClock m_clock;
    COutputLog m_log;
};
} // namespace

TEST_P(PatternLoopPlaybackTest, TheCardGetsExactlyTheCopiesOfThePatternAtItsBarsTempo)
{
    // The song's selection is bar 0, at another tempo, with other hits: none of it is heard.
    auto song = LoopSong(150, 4);
    song->GetTempoChange(1)->SetTempo(240);
    song->GetTempoChange(1)->SetBeatsPerBar(2);
    CPattern* other = song->AddPattern();
    rendertest::Hit(*other, 0, 8);
    song->GetTrack(1)->SetPattern(0, other);
    CPattern* pattern = AddLoopPattern(*song, true);
    song->GetTrack(0)->SetPattern(1, pattern);
    fixtures::TempDir dir;
    WriteRequest request;
    request.copies = 5;
    request.pattern = song->GetPatternIndex(pattern);
    const CSampleBuffer written = Write(*song, request, dir);
    ASSERT_EQ(written.GetFrameCount(), 5 * 22050);

    auto playback = MakePlayback(*song);
    playback->SetPatternLoop(pattern);
    const std::vector<int16_t> heard = PlayFor(*playback, 5 * 22050);
    const std::vector<int16_t> expected = Interleaved(written, written.GetFrameCount());
    ASSERT_GE(heard.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()));
}

TEST_P(PatternLoopPlaybackTest, AnotherPatternTakesOverAtTheNextBarLine)
{
    // The first pattern loops in bars of 22050 frames; the second is placed nowhere and plays at
    // the song's start tempo with its own three beats, 52920 frames.
    auto song = LoopSong(150, 4);
    song->GetTempoChange(1)->SetTempo(240);
    song->GetTempoChange(1)->SetBeatsPerBar(2);
    CPattern* first = AddLoopPattern(*song, true);
    song->GetTrack(0)->SetPattern(1, first);
    CPattern* second = song->AddPattern();
    second->SetBeatsPerBar(3);
    rendertest::Hit(*second, 0, 2);
    rendertest::Hit(*second, 0, 40);
    const int32_t firstBar = 22050;
    const int32_t secondBar = 3 * CSong::kFramesPerMinute / 150;

    // Asked for once more than a bar has been queued, in the middle of a bar.
    std::atomic<int64_t> queuedAtSwitch{-1};
    auto playback = MakePlayback(*song);
    m_clock.OnSleep(
        [&](int64_t)
        {
            const int64_t queued = Queued();
            if (queuedAtSwitch.load() < 0 && queued > firstBar + firstBar / 3 && queued % firstBar != 0)
            {
                queuedAtSwitch = queued;
                playback->SetPatternLoop(second);
            }
        });
    playback->SetPatternLoop(first);
    const std::vector<int16_t> heard = PlayFor(*playback, 2 * firstBar + 2 * secondBar);
    ASSERT_GT(queuedAtSwitch.load(), 0);
    const auto switchRound = static_cast<int32_t>((queuedAtSwitch.load() + firstBar - 1) / firstBar);

    const std::vector<int16_t> expected = LoopFrames(*song, first, second, switchRound, heard.size());
    ASSERT_GT(heard.size(), static_cast<size_t>(2 * (switchRound * firstBar + secondBar)));
    EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin()));
    // Had the first pattern gone on, the round after the line would have sounded otherwise.
    const std::vector<int16_t> unswitched = LoopFrames(*song, first, first, switchRound, heard.size());
    EXPECT_FALSE(std::equal(heard.begin(), heard.end(), unswitched.begin()));
}

TEST_P(PatternLoopPlaybackTest, AnEditOfTheLoopedPatternIsHeardFromTheNextBlock)
{
    auto song = LoopSong(240, 2);
    CPattern* pattern = AddLoopPattern(*song, false);
    // Longer than anything the playback below can queue.
    const std::vector<int16_t> unedited = LoopFrames(*song, pattern, pattern, 0, 2 * 16 * 22050);

    std::atomic<int64_t> queuedAtEdit{-1};
    auto playback = MakePlayback(*song);
    m_clock.OnSleep(
        [&](int64_t)
        {
            const int64_t queued = Queued();
            if (queuedAtEdit.load() < 0 && queued > 22050 + 22050 / 5)
            {
                CSynchLock lock(song->GetLock());
                queuedAtEdit = queued;
                rendertest::Hit(*pattern, 0, 30);
            }
        });
    playback->SetPatternLoop(pattern);
    const std::vector<int16_t> heard = PlayFor(*playback, 3 * 22050);
    ASSERT_GT(queuedAtEdit.load(), 0);
    const auto edit = static_cast<std::ptrdiff_t>(2 * queuedAtEdit.load());
    const std::vector<int16_t> edited = LoopFrames(*song, pattern, pattern, 0, heard.size());
    ASSERT_GE(heard.size(), static_cast<size_t>(2 * 3 * 22050));
    EXPECT_TRUE(std::equal(heard.begin(), heard.begin() + edit, unedited.begin()));
    EXPECT_TRUE(std::equal(heard.begin() + edit, heard.end(), edited.begin() + edit));
    EXPECT_FALSE(std::equal(heard.begin() + edit, heard.end(), unedited.begin() + edit));
}

TEST_P(PatternLoopPlaybackTest, DeletingTheLoopedPatternEndsTheLoop)
{
    auto song = LoopSong(240, 2);
    CPattern* pattern = AddLoopPattern(*song, false);
    auto playback = MakePlayback(*song);
    playback->SetPatternLoop(pattern);
    ASSERT_TRUE(playback->StartPlayback());
    ASSERT_TRUE(m_log.WaitForBlocks(8));
    {
        CSynchLock lock(song->GetLock());
        song->DeletePattern(pattern);
    }
    // With nothing left to loop, playback ends by itself.
    playback->WaitUntilEnded();
    EXPECT_FALSE(playback->IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Modes, PatternLoopPlaybackTest,
                         ::testing::Values(PlaybackMode{}, PlaybackMode{LatencyMode::Low, 256}),
                         [](const ::testing::TestParamInfo<PlaybackMode>& info)
                         { return std::string(PlaybackMode::GetLatencyName(info.param.latency)); });
