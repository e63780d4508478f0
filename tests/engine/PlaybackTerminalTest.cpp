/*
 * Runs RunTerminalPlayback from start to finish without a sound card and checks its return code,
 * the text it prints and the calls the output receives. The fixture hands one simulated clock to
 * both the playback options and the fake output, so sleeping is what moves the audio forward. Each
 * test fills in m_options and any sleep hook before Run, then reads m_log and m_out once it has
 * returned.
 */
#include "engine/PlaybackTestSupport.h"
#include "engine/TerminalPlayback.h"
#include "song/CTrack.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace playbacktest;

namespace
{
class PlaybackTerminalTest : public ::testing::Test
{
protected:
    PlaybackTerminalTest()
    {
        m_options.clock = &m_clock;
        m_options.raisePriority = false;
    }

    int Run(CSong& song, FakeFaults faults = {})
    {
        return RunTerminalPlayback(
            song, m_options, [this, faults] { return std::make_unique<CFakeOutput>(m_clock, m_log, faults); },
            m_out);
    }

    // Lets each simulated sleep take a little real time, so that the terminal's own thread sees
    // the positions go by as a person would.
    void PaceTheClock()
    {
        // Set this before Run, because the hook is called on the playback thread after each
        // simulated sleep.
        m_clock.OnSleep([](int64_t) { std::this_thread::sleep_for(std::chrono::microseconds(700)); });
    }

    CSimulatedClock m_clock;
    COutputLog m_log;
    TerminalPlaybackOptions m_options;
    std::ostringstream m_out;
};
} // namespace

TEST_F(PlaybackTerminalTest, PlaysTheChosenBarsOnceShowingBarSixteenthAndLevel)
{
    auto song = MakeSong(4);
    // Sample values run from 10000 to 19999, so a block holding a hit has a high peak for the
    // meter.
    GiveDrumASample(*song, 4000, 20000);
    for (int32_t bar = 0; bar < 4; ++bar)
        PlaceHits(*song, bar, {0, 1, 2, 3});
    m_options.firstBar = 1;
    m_options.endBar = 3;
    m_options.loop = false;
    PaceTheClock();

    EXPECT_EQ(Run(*song), 0);

    // The chosen range and loop setting are written into the song itself and are still there after
    // the run.
    EXPECT_EQ(song->GetSelectionStartBar(), 1);
    EXPECT_EQ(song->GetSelectionEndBar(), 3);
    EXPECT_EQ(song->GetLoop(), 0);
    // The end bar is exclusive: bars 1 and 2 at 16 blocks each give 32.
    EXPECT_EQ(m_log.Count(OutputEvent::Queue), 32u);
    EXPECT_EQ(m_log.Count(OutputEvent::Drain), 1u);

    // Bars and sixteenths are shown counted from 1: bars 1 and 2 of the song are "Bar 2" and
    // "Bar 3".
    const std::string text = m_out.str();
    EXPECT_NE(text.find("\rBar 2  16th "), std::string::npos) << text;
    EXPECT_NE(text.find("\rBar 3  16th "), std::string::npos) << text;
    EXPECT_EQ(text.find("Bar 1 "), std::string::npos) << text;
    EXPECT_EQ(text.find("Bar 4 "), std::string::npos) << text;
    // 0 and 17 lie just outside the shown range of 1 to 16.
    EXPECT_EQ(text.find("16th  0"), std::string::npos) << text;
    EXPECT_EQ(text.find("16th 17"), std::string::npos) << text;
    EXPECT_NE(text.find("[#"), std::string::npos) << "a loud block shows on the meter: " << text;
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(PlaybackTerminalTest, StopFlagEndsALoopingPlaybackAtOnce)
{
    auto song = MakeSong(2);
    m_options.loop = true;
    std::atomic<bool> stop{false};
    m_options.stop = &stop;
    // As a SIGINT handler would, at some moment while the loop goes round.
    m_clock.OnSleep(
        [&](int64_t sleeps)
        {
            // Atomic because this hook sets it from the playback thread.
            if (sleeps == 300)
                stop = true;
        });

    EXPECT_EQ(Run(*song), 0);
    EXPECT_EQ(m_log.Count(OutputEvent::Stop), 1u);
    // A stop skips the drain, which would play out the queued audio, yet still returns 0.
    EXPECT_EQ(m_log.Count(OutputEvent::Drain), 0u);
    EXPECT_EQ(m_log.Events().back().kind, OutputEvent::Close);
    EXPECT_EQ(song->GetPlaying(), 0);
}

TEST_F(PlaybackTerminalTest, FailureIsShownWithItsCaption)
{
    auto song = MakeSong(1);
    // The text becomes openError, so the fake output throws from Open.
    EXPECT_EQ(Run(*song, FakeFaults{"The card is gone."}), 1);
    EXPECT_NE(m_out.str().find("Sound device open failure: The card is gone.\n"), std::string::npos)
        << m_out.str();
    EXPECT_EQ(song->GetPlaying(), 0);
}

TEST_F(PlaybackTerminalTest, SongWithoutBarsIsNotPlayed)
{
    auto song = MakeSong(1);
    song->DeleteBar(0);
    ASSERT_EQ(song->GetLengthInBars(), 0);
    EXPECT_EQ(Run(*song), 1);
    EXPECT_NE(m_out.str().find("the song has no bars"), std::string::npos);
    // The refusal comes before any output is opened.
    EXPECT_EQ(m_log.Count(OutputEvent::Open), 0u);
}
