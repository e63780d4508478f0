#include "AudioTestSupport.h"
#include "JackTestSupport.h"
#include "audio/CJackClient.h"
#include "audio/CJackOutput.h"
#include "audio/CSoundOutputError.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/PlaybackTestSupport.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
using jacktest::CCaptureClient;
using jacktest::CTestServer;

// Two bars of two beats at 240 beats per minute, a second in all, with two drums of samples of
// their own that change places from one bar to the next, so that a drum heard on the other's
// output, or a frame out of place on one output, shows.
std::unique_ptr<CSong> MakeTwoDrumSong()
{
    auto song = MakeSong(2, 240, 2);
    GiveDrumASample(*song, 6000, 20000);
    CSampleBuffer other;
    other.Allocate(5000);
    for (int32_t i = 0; i < 5000; ++i)
        other[i] = {static_cast<int16_t>(-3000 - (i * 11) % 2000),
                    static_cast<int16_t>(1000 + (i * 5) % 3000)};
    if (song->GetSoundCount() < 2)
        song->AddSound();
    song->GetSound(1)->SetSample(std::move(other));
    song->GetSound(0)->SetSource("Kick.wav", "");
    song->GetSound(1)->SetSource("Snare.wav", "");
    CPattern* first = PlaceHits(*song, 0, {0});
    FirstLeaf(*first->GetLine(1), 1)->SetHit(1);
    CPattern* second = PlaceHits(*song, 1, {1});
    FirstLeaf(*second->GetLine(1), 0)->SetHit(1);
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(2);
    return song;
}

// The selection as the renderer makes it with the solo lists given, bar visit by bar visit.
std::vector<Frame> RenderWith(CSong& song, const SoloLists& solo)
{
    std::vector<Frame> frames;
    const SongPosition end = song.GetSelectionEnd();
    for (SongPosition p = song.GetSelectionStart(); !p.IsEmpty() && !p.IsSameVisit(end);
         p = song.GetNextPosition(p, false))
    {
        CSampleBuffer bar;
        bar.Allocate(CPlayback::GetBarLength(p));
        song.MixBlock(bar, 0, p, 0, bar.GetFrameCount(), solo, TailWrap::Never);
        for (int32_t i = 0; i < bar.GetFrameCount(); ++i)
            frames.push_back({bar[i].left, bar[i].right});
    }
    return frames;
}

std::vector<Frame> Stereo(const CCaptureClient& capture, size_t leftPort)
{
    const auto left = capture.Samples(leftPort);
    const auto right = capture.Samples(leftPort + 1);
    std::vector<Frame> frames(left.size());
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = {left[i], right[i]};
    return frames;
}

size_t FirstSoundOf(const std::vector<Frame>& frames)
{
    size_t i = 0;
    while (i < frames.size() && IsSilent(frames[i]))
        ++i;
    return i;
}

bool WaitFor(const std::function<bool()>& done, int32_t ms)
{
    for (int32_t waited = 0; waited < ms; waited += 10)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

class JackOutputTest : public ::testing::TestWithParam<PlaybackMode>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ready())
            << "jackd (scripts/deps installs it) did not start on the dummy backend";
        CJackClient::Config config;
        config.server = m_server.Name();
        config.connectToPlayback = false;
        m_client = std::make_unique<CJackClient>(config);
    }

    std::unique_ptr<CPlayback> MakePlayback(CSong& song, bool drumOutputs)
    {
        CPlayback::Options options;
        options.mode = GetParam();
        CJackClient& client = *m_client;
        return std::make_unique<CPlayback>(
            song, [&client, drumOutputs] { return std::make_unique<CJackOutput>(client, drumOutputs); },
            &m_observer, nullptr, options);
    }

    // What the capture heard on each stereo pair of sources while the song played once to its end.
    struct Heard
    {
        std::vector<std::vector<Frame>> pairs;
        uint32_t lateBlocks = 0;
    };

    // The test server runs in step with its clients, so the capture hears every period that
    // brixPulse sent, in order, however late either of them runs.
    Heard PlayAndCapture(CSong& song, bool drumOutputs, const std::vector<std::string>& sources)
    {
        CCaptureClient capture(m_server.Name(), sources, 6.0);
        EXPECT_TRUE(capture.Ready());
        auto playback = MakePlayback(song, drumOutputs);
        EXPECT_TRUE(playback->StartPlayback());
        playback->WaitUntilEnded();
        // A few periods more, so that the last one played has reached the capture.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        capture.Close();
        EXPECT_TRUE(m_observer.Errors().empty()) << m_observer.Errors()[0].first;
        Heard heard;
        for (size_t pair = 0; pair + 1 < sources.size(); pair += 2)
            heard.pairs.push_back(Stereo(capture, pair));
        heard.lateBlocks = playback->GetLateBlocks();
        return heard;
    }

    CTestServer m_server;
    std::unique_ptr<CJackClient> m_client;
    CRecordingObserver m_observer;
};
} // namespace

TEST_P(JackOutputTest, MainOutputsCarryTheRenderFrameForFrame)
{
    auto song = MakeTwoDrumSong();
    const auto expected = RenderWith(*song, SoloLists{});
    ASSERT_EQ(expected.size(), 44100u);
    ASSERT_FALSE(IsSilent(expected.front()));

    const auto captured = PlayAndCapture(*song, false, m_client->GetMainPortNames());
    const std::vector<Frame>& heard = captured.pairs[0];
    const size_t start = FirstSoundOf(heard);
    ASSERT_LE(start + expected.size(), heard.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(heard[start + i], expected[i]) << "frame " << i;
    for (size_t i = start + expected.size(); i < heard.size(); ++i)
        ASSERT_TRUE(IsSilent(heard[i])) << "nothing after the selection, frame " << i - start;
    EXPECT_EQ(captured.lateBlocks, 0u);
}

TEST_P(JackOutputTest, DrumOutputsCarryTheStemsInStepWithTheMix)
{
    auto song = MakeTwoDrumSong();
    const std::vector<CSongAudioWriter::OutputFile> stems = CSongAudioWriter::PlanDrumStems(*song);
    ASSERT_EQ(stems.size(), 2u);
    EXPECT_EQ(stems[0].name, "Kick");
    EXPECT_EQ(stems[1].name, "Snare");

    // A run that names the drums makes their outputs; they stay, with whatever is connected to
    // them, for the next run, which the capture hears from its start.
    m_client->BeginRun({stems[0].name, stems[1].name});
    m_client->EndRun();
    const std::vector<std::string> drumPorts = m_client->GetDrumPortNames();
    ASSERT_EQ(drumPorts.size(), 4u);
    EXPECT_EQ(drumPorts[0], m_client->GetName() + ":Kick L");
    EXPECT_EQ(drumPorts[3], m_client->GetName() + ":Snare R");
    std::vector<std::string> sources = m_client->GetMainPortNames();
    sources.insert(sources.end(), drumPorts.begin(), drumPorts.end());

    const auto captured = PlayAndCapture(*song, true, sources);
    EXPECT_EQ(m_client->GetDrumPortNames(), drumPorts) << "the same drums keep their ports";
    const std::vector<Frame>& mix = captured.pairs[0];
    const size_t start = FirstSoundOf(mix);
    const auto expectedMix = RenderWith(*song, SoloLists{});
    ASSERT_LE(start + expectedMix.size(), mix.size());
    for (size_t i = 0; i < expectedMix.size(); ++i)
        ASSERT_EQ(mix[start + i], expectedMix[i]) << "mix, frame " << i;
    // Each drum's output against its stem, from the frame the mix starts on: a drum a period
    // ahead of or behind the mix shows as much as a wrong drum.
    for (size_t drum = 0; drum < 2; ++drum)
    {
        const auto expected = RenderWith(*song, stems[drum].solo);
        const std::vector<Frame>& heard = captured.pairs[1 + drum];
        ASSERT_FALSE(std::all_of(expected.begin(), expected.end(), IsSilent));
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(heard[start + i], expected[i]) << "drum " << drum << ", frame " << i;
    }
}

TEST_P(JackOutputTest, LosingTheServerStopsPlaybackWithTheMessage)
{
    auto song = MakeTwoDrumSong();
    song->SetLoop(1);
    auto playback = MakePlayback(*song, true);
    ASSERT_TRUE(playback->StartPlayback());
    ASSERT_TRUE(WaitFor([this] { return !m_observer.Reports().empty(); }, 5000));
    m_server.Kill(SIGKILL);

    ASSERT_TRUE(WaitFor([&playback] { return !playback->IsRunning(); }, 5000)) << "playback must not hang";
    playback->WaitUntilEnded();
    const auto errors = m_observer.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].first.find(CJackClient::kServerLost), std::string::npos) << errors[0].first;
    EXPECT_EQ(errors[0].second, CPlayback::kOpenFailureCaption);
    EXPECT_EQ(m_observer.StoppedCount(), 1);
    EXPECT_EQ(song->GetPlaying(), 0);
    EXPECT_TRUE(m_client->IsLost());

    // A new start meets the same error at once rather than waiting on nothing.
    ASSERT_TRUE(playback->StartPlayback());
    ASSERT_TRUE(WaitFor([&playback] { return !playback->IsRunning(); }, 2000));
    playback->WaitUntilEnded();
    EXPECT_EQ(m_observer.Errors().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, JackOutputTest,
    ::testing::Values(PlaybackMode{LatencyMode::Standard, PlaybackMode::kDefaultBlockFrames},
                      PlaybackMode{LatencyMode::Low, 1024}),
    [](const auto& info)
    { return info.param.latency == LatencyMode::Low ? std::string("Low") : std::string("Standard"); });

TEST(JackClientTest, NoServerIsAnErrorThatNamesJack)
{
    CJackClient::Config config;
    config.server = "brixtest-nobody-" + std::to_string(getpid());
    try
    {
        CJackClient client(config);
        FAIL() << "a client on a server that does not run";
    }
    catch (const CSoundOutputError& error)
    {
        EXPECT_STREQ(error.GetMessage(), CJackClient::kNoServer);
        EXPECT_FALSE(error.GetDetail().empty());
    }
    EXPECT_FALSE(CJackClient::Probe(config.server).empty());
}
