#include "JackTestSupport.h"
#include "audio/CJackClient.h"
#include "audio/CJackOutput.h"
#include "engine/CLiveDrums.h"
#include "engine/CMidiClockPlan.h"
#include "engine/CMidiNoteMap.h"
#include "engine/CPlayback.h"
#include "engine/PlaybackTestSupport.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
using jacktest::CMidiClient;
using jacktest::CTestServer;

// A kick (drum 0, General MIDI note 36) and a snare (drum 1, note 38) with samples that differ
// at every frame, so that the wrong drum, a shifted start or a wrong level all show.
std::unique_ptr<CSong> MakeLiveKit(int32_t bars = 1)
{
    auto song = MakeSong(bars, 120, 4);
    GiveDrumASample(*song, 3000, 12000);
    CSampleBuffer snare;
    snare.Allocate(2500);
    for (int32_t i = 0; i < 2500; ++i)
        snare[i] = {static_cast<int16_t>(-4000 - (i * 13) % 3000),
                    static_cast<int16_t>(2000 + (i * 7) % 5000)};
    if (song->GetSoundCount() < 2)
        song->AddSound();
    song->GetSound(1)->SetSample(std::move(snare));
    song->GetSound(0)->SetSource("Kick.wav", "");
    song->GetSound(1)->SetSource("Snare.wav", "");
    return song;
}

// The drum's hit as the song itself mixes it (at velocity 100, where the velocity law leaves the
// level as it is): one hit at the start of a bar, every other drum and bar left silent.
std::vector<Frame> SongHit(int32_t drum)
{
    auto song = MakeLiveKit();
    CPattern* pattern = song->AddPattern();
    pattern->EnsureLines();
    FirstLeaf(*pattern->GetLine(drum), 0)->SetHit(1);
    song->GetTrack(0)->SetPattern(0, pattern);
    const SongPosition position = song->GetSelectionStart();
    CSampleBuffer bar;
    bar.Allocate(CPlayback::GetBarLength(position));
    song->MixBlock(bar, 0, position, 0, bar.GetFrameCount(), SoloLists{}, TailWrap::Never);
    std::vector<Frame> frames;
    for (int32_t i = 0; i < bar.GetFrameCount() && (i < 100 || !IsSilent({bar[i].left, bar[i].right})); ++i)
        frames.push_back({bar[i].left, bar[i].right});
    return frames;
}

// The velocity law's level: ((v + 12) / 112)^2.1323 of velocity 100's.
double VelocityLevel(int32_t velocity)
{
    return std::pow((velocity + 12) / 112.0, 2.1323);
}

class JackMidiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ready())
            << "jackd (scripts/deps installs it) did not start on the dummy backend";
        CJackClient::Config config;
        config.server = m_server.Name();
        config.connectToPlayback = false;
        config.clockOutput = true;
        m_client = std::make_unique<CJackClient>(config);
    }

    CTestServer m_server;
    std::unique_ptr<CJackClient> m_client;
};

// Notes sent to the MIDI input, with no song playing, sound in the very period they arrive in,
// from their own frame, as the song would mix the drum the note map gives them at their velocity.
TEST_F(JackMidiTest, NotesPlayTheirDrumsAtTheirVelocityInTheSamePeriod)
{
    auto song = MakeLiveKit();
    m_client->SetLiveDrums(CLiveDrums::Prepare(*song, CMidiNoteMap{}));
    CMidiClient keys(m_server.Name(), "keys", 0.1);
    CMidiClient ear(m_server.Name(), "ear", 3.0);
    ASSERT_TRUE(keys.Ready() && ear.Ready());
    ASSERT_TRUE(keys.Connect(keys.Port("notes"), m_client->GetMidiInName()));
    ASSERT_TRUE(ear.Connect(m_client->GetMainPortNames()[0], ear.Port("in_L")));
    ASSERT_TRUE(ear.Connect(m_client->GetMainPortNames()[1], ear.Port("in_R")));

    struct Case
    {
        uint8_t note;
        int32_t drum;
        uint8_t velocity;
    };
    for (const Case& c : {Case{36, 0, 127}, Case{38, 1, 40}, Case{36, 0, 12}, Case{38, 1, 100}})
    {
        SCOPED_TRACE(testing::Message() << "note " << int(c.note) << " velocity " << int(c.velocity));
        ASSERT_TRUE(ear.WaitForFrame(0));
        const int64_t sent = keys.SendNote(c.note, c.velocity);
        ASSERT_GE(sent, ear.FirstFrame());
        const std::vector<Frame> expected = SongHit(c.drum);
        const double level = VelocityLevel(c.velocity);
        ASSERT_TRUE(ear.WaitForFrame(sent + static_cast<int64_t>(expected.size()) + 256));
        const auto at = static_cast<size_t>(sent - ear.FirstFrame());
        // Nothing before the note's frame; from there on, the drum's hit at the velocity's level,
        // within the table's rounding of the law.
        ASSERT_EQ(ear.Left(at - 1), 0.0F);
        double worst = 0;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            worst = std::max(worst, std::abs(ear.Left(at + i) * 32768.0 - expected[i].left * level));
            worst = std::max(worst, std::abs(ear.Right(at + i) * 32768.0 - expected[i].right * level));
        }
        EXPECT_LE(worst, 1.0) << "the hit heard differs from the song's own at the velocity's level";
        EXPECT_EQ(std::lround(ear.Left(at + expected.size() + 10) * 32768.0F), 0);
    }
    // A note no drum has plays nothing.
    const int64_t sent = keys.SendNote(70, 127);
    ASSERT_TRUE(ear.WaitForFrame(sent + 2000));
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(ear.Left(static_cast<size_t>(sent - ear.FirstFrame()) + i), 0.0F);
}

// Bars 1 to 3 of a song in 4/4 played once with the clock output on: 120 beats per minute, then
// 90, then 150. The follower hears the song position of bar 1, start, 24 clocks per beat that
// follow each bar's tempo to the frame, and stop after the last.
TEST_F(JackMidiTest, ClockFollowsEveryTempoChangeBetweenStartAndStop)
{
    auto song = MakeLiveKit(4);
    song->GetTempoChange(2)->SetTempo(90);
    song->GetTempoChange(2)->SetBeatsPerBar(4);
    song->GetTempoChange(3)->SetTempo(150);
    song->GetTempoChange(3)->SetBeatsPerBar(4);
    song->SetLoop(0);
    song->SetSelectionStartBar(1);
    song->SetSelectionEndBar(4);
    m_client->SetClockPlan(CMidiClockPlan::Make(*song, 1, 4));

    CMidiClient follower(m_server.Name(), "follower", 0.1);
    ASSERT_TRUE(follower.Ready());
    ASSERT_TRUE(follower.Connect(m_client->GetClockOutName(), follower.Port("midi_in")));
    CRecordingObserver observer;
    CJackClient& client = *m_client;
    CPlayback playback(
        *song, [&client] { return std::make_unique<CJackOutput>(client, false); }, &observer);
    ASSERT_TRUE(playback.StartPlayback());
    playback.WaitUntilEnded();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    follower.Close();
    ASSERT_TRUE(observer.Errors().empty()) << observer.Errors()[0].first;

    // A bar of four beats lasts 4 × 2646000 / tempo frames.
    std::vector<int64_t> expectedClocks;
    int64_t barStart = 0;
    for (const int32_t tempo : {120, 90, 150})
    {
        const int64_t length = 4LL * 2646000 / tempo;
        for (int64_t k = 0; k < 96; ++k)
            expectedClocks.push_back(barStart + length * k / 96);
        barStart += length;
    }

    const std::vector<CMidiClient::Message> messages = follower.Messages();
    ASSERT_GE(messages.size(), 3u);
    // Bar 1 starts 16 sixteenths into the song.
    EXPECT_EQ(messages[0].bytes, (std::vector<uint8_t>{0xF2, 16, 0}));
    EXPECT_EQ(messages[1].bytes, std::vector<uint8_t>{0xFA});
    const int64_t start = messages[1].frame;
    std::vector<int64_t> clocks;
    for (size_t i = 2; i + 1 < messages.size(); ++i)
    {
        ASSERT_EQ(messages[i].bytes, std::vector<uint8_t>{0xF8}) << "message " << i;
        clocks.push_back(messages[i].frame - start);
    }
    ASSERT_EQ(clocks.size(), expectedClocks.size());
    for (size_t i = 0; i < clocks.size(); ++i)
        ASSERT_EQ(clocks[i], expectedClocks[i]) << "clock " << i;
    EXPECT_EQ(messages.back().bytes, std::vector<uint8_t>{0xFC});
    EXPECT_GE(messages.back().frame - start, barStart);
}
} // namespace
