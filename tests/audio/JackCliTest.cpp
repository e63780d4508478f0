/*
 * Runs the command-line program against a private JACK server and judges it by its exit status and
 * by the text it prints. The call that runs the program returns only once the program has ended,
 * so whatever must happen during a run is done or watched from a second thread. That thread learns
 * how far the program has come by polling its captured stderr or the JACK connections. It is
 * joined before the results are checked.
 */
#include "JackTestSupport.h"
#include "audio/CJackClient.h"
#include "engine/CPlayback.h"
#include "engine/CliTestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace
{
// `brixpulse play --driver jack` and `devices` against a JACK server of the test's own.
class JackCliTest : public cli::CliTest
{
protected:
    void SetUp() override
    {
        cli::CliTest::SetUp();
        // A fatal failure here keeps the test body from running, so the tests can take a running
        // server for granted.
        ASSERT_TRUE(m_server.Ready())
            << "jackd (scripts/deps installs it) did not start on the dummy backend";
    }

    // GoogleTest builds a new fixture for each test, so a test may kill its server without
    // disturbing the next one.
    jacktest::CTestServer m_server;
};
} // namespace

TEST_F(JackCliTest, PlayEndsWithTheMessageWhenTheServerIsKilled)
{
    // The server goes once the program has said it plays through it and has played a moment.
    std::atomic<bool> ended{false};
    std::thread killer(
        [this, &ended]
        {
            // At most 1500 polls of 20 ms. The flag ends the wait early when the program has
            // already exited, or the join below would sit out the full 30 seconds.
            for (int waited = 0; waited < 30000 && !ended; waited += 20)
            {
                if (cli::ReadFile(Scratch(".stderr")).find("Playing through JACK") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            m_server.Kill(SIGKILL);
        });
    // Looping keeps the song from reaching its end before the server is killed.
    const cli::RunResult result = Run({"play", cli::DemoSong("Straight Groove").string(), "--loop", "on",
                                       "--driver", "jack", "--device", m_server.Name(), "--drum-outputs"});
    ended = true;
    killer.join();
    EXPECT_EQ(result.status, 5) << result.err;
    // The signal goes to the server alone; the program has to notice the loss and exit by itself.
    EXPECT_EQ(result.killedBy, 0);
    EXPECT_NE(result.err.find(CPlayback::kOpenFailureCaption), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(CJackClient::kServerLost), std::string::npos) << result.err;
}

TEST_F(JackCliTest, PlayWithoutAServerSaysSo)
{
    // The fixture's server is running, but under another name, so the program must fail on the
    // name it was given.
    const cli::RunResult result = Run({"play", cli::DemoSong("Straight Groove").string(), "--driver", "jack",
                                       "--device", m_server.Name() + "-elsewhere"});
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_NE(result.err.find(CJackClient::kNoServer), std::string::npos) << result.err;
}

TEST_F(JackCliTest, JackOptionsNeedTheJackDriver)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--drum-outputs"}, {"--midi-in", "keys:notes"}, {"--midi-clock"}};
    for (const std::vector<std::string>& option : cases)
    {
        std::vector<std::string> args = {"play", cli::DemoSong("Straight Groove").string(), "--driver",
                                         "dummy"};
        args.insert(args.end(), option.begin(), option.end());
        const cli::RunResult result = Run(args);
        EXPECT_EQ(result.status, 2) << result.err;
        // Only the option's name is in the message, not its value: "--midi-in needs --driver
        // jack".
        EXPECT_NE(result.err.find(option[0] + " needs --driver jack"), std::string::npos) << result.err;
    }
}

TEST_F(JackCliTest, DevicesListsJackAsAvailableOnlyWhileAServerRuns)
{
    auto jackLine = [this](const std::string& server)
    {
        // No server is named on the command line here, so the environment variable selects it.
        const cli::RunResult result = Run({"devices"}, {}, {{"JACK_DEFAULT_SERVER", server}});
        EXPECT_EQ(result.status, 0) << result.err;
        std::istringstream lines(result.out);
        std::string line;
        std::string found;
        while (std::getline(lines, line))
            if (line.rfind("jack", 0) == 0)
                found = line;
        return found;
    };
    EXPECT_EQ(jackLine(m_server.Name()), "jack");
    const std::string missing = jackLine(m_server.Name() + "-elsewhere");
    EXPECT_EQ(missing.rfind("jack (not available: no JACK server is running", 0), 0u) << missing;
}

TEST_F(JackCliTest, PlayFollowsTheTransportFromTheBarItStandsAt)
{
    // Straight Groove's bars are four beats at 124 per minute.
    constexpr int64_t kBarFrames = 4 * 2646000 / 124;
    // Searches the whole of stderr so far, not just new output, so each text waited for must be
    // one that no earlier step has printed.
    const auto said = [this](const std::string& text, int32_t ms)
    {
        for (int32_t waited = 0; waited < ms; waited += 20)
        {
            if (cli::ReadFile(Scratch(".stderr")).find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    // A DAW moves the transport into bar 4 and starts it, stops it, then starts it again from
    // the top; the program is interrupted once it plays the second time.
    std::atomic<bool> drove{false};
    std::thread daw(
        [&]
        {
            // Giving up at any step leaves drove false, which the check after the join reports.
            if (!said("Following the JACK transport", 30000))
                return;
            CJackClient::Config config;
            config.server = m_server.Name();
            config.clientName = "daw";
            config.connectToPlayback = false;
            CJackClient client(config);
            // Integer division makes a bar 85354 frames, so this is frame 257062. Bar 4 really
            // starts near 256064.5; the extra 1000 frames put the transport clearly inside it.
            client.LocateTransport(3 * kBarFrames + 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            client.StartTransport();
            if (!said("Bar 4", 10000))
                return;
            client.StopTransport();
            // This text closes a run, so the transport moves back to the top only after the first
            // run has ended.
            if (!said("late blocks", 10000))
                return;
            client.LocateTransport(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            client.StartTransport();
            drove = said("rolls from bar 1", 10000);
        });
    const cli::RunResult result =
        cli::Run({"play", cli::DemoSong("Straight Groove").string(), "--driver", "jack", "--device",
                  m_server.Name(), "--transport", "follow"},
                 m_scratch, {}, {}, 1000, SIGINT, 0,
                 [](const std::string& err) { return err.find("rolls from bar 1") != std::string::npos; });
    daw.join();
    EXPECT_TRUE(drove) << result.err;
    // 130 is 128 plus SIGINT's number, 2.
    EXPECT_EQ(result.status, 130) << result.err;
    const size_t fromBar4 = result.err.find("JACK transport rolls from bar 4");
    const size_t fromBar1 = result.err.find("JACK transport rolls from bar 1");
    ASSERT_NE(fromBar4, std::string::npos) << result.err;
    ASSERT_NE(fromBar1, std::string::npos) << result.err;
    EXPECT_LT(fromBar4, fromBar1);
    EXPECT_LT(fromBar4, result.err.find("Bar 4  16th 1"));
    // The search starts at the second roll, so that only a position shown after it counts.
    EXPECT_LT(fromBar1, result.err.find("Bar 1  16th 1", fromBar1));
    // Each start is one run, each ended by the transport or the interrupt.
    size_t runs = 0;
    for (size_t at = result.err.find("late blocks"); at != std::string::npos;
         at = result.err.find("late blocks", at + 1))
        ++runs;
    EXPECT_EQ(runs, 2u) << result.err;
}

TEST_F(JackCliTest, PlayConnectsTheMidiPortNamedAndRefusesOneThatIsNot)
{
    jacktest::CMidiClient keys(m_server.Name(), "keys", 0.1);
    // Checked before the thread starts: a fatal failure returns at once, and destroying an
    // unjoined thread would end the whole test program.
    ASSERT_TRUE(keys.Ready());
    std::atomic<bool> ended{false};
    std::atomic<int> connections{0};
    std::thread watcher(
        [&]
        {
            while (!ended)
            {
                // Keeps the highest count seen, because the connection lasts no longer than the
                // program and would be gone once the run returns. Only this thread writes the
                // value, so loading and storing it separately loses nothing.
                connections = std::max(connections.load(), keys.Connections("notes"));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    // A single bar without looping lets the program finish by itself with status 0.
    const cli::RunResult played =
        Run({"play", cli::DemoSong("Straight Groove").string(), "--bars", "1-1", "--loop", "off", "--driver",
             "jack", "--device", m_server.Name(), "--midi-in", keys.Port("notes"), "--midi-clock"});
    ended = true;
    watcher.join();
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(connections.load(), 1) << played.err;
    EXPECT_NE(played.err.find("MIDI clock on brixPulse:clock"), std::string::npos) << played.err;

    const cli::RunResult refused = Run({"play", cli::DemoSong("Straight Groove").string(), "--driver", "jack",
                                        "--device", m_server.Name(), "--midi-in", "nobody:nothing"});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("\"nobody:nothing\" cannot be connected"), std::string::npos) << refused.err;
}
