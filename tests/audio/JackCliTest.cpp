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
        ASSERT_TRUE(m_server.Ready())
            << "jackd (scripts/deps installs it) did not start on the dummy backend";
    }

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
            for (int waited = 0; waited < 30000 && !ended; waited += 20)
            {
                if (cli::ReadFile(Scratch(".stderr")).find("Playing through JACK") != std::string::npos)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            m_server.Kill(SIGKILL);
        });
    const cli::RunResult result = Run({"play", cli::DemoSong("Straight Groove").string(), "--loop", "on",
                                       "--driver", "jack", "--device", m_server.Name(), "--drum-outputs"});
    ended = true;
    killer.join();
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_EQ(result.killedBy, 0);
    EXPECT_NE(result.err.find(CPlayback::kOpenFailureCaption), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(CJackClient::kServerLost), std::string::npos) << result.err;
}

TEST_F(JackCliTest, PlayWithoutAServerSaysSo)
{
    const cli::RunResult result = Run({"play", cli::DemoSong("Straight Groove").string(), "--driver", "jack",
                                       "--device", m_server.Name() + "-elsewhere"});
    EXPECT_EQ(result.status, 5) << result.err;
    EXPECT_NE(result.err.find(CJackClient::kNoServer), std::string::npos) << result.err;
}

TEST_F(JackCliTest, DrumOutputsNeedTheJackDriver)
{
    const cli::RunResult result =
        Run({"play", cli::DemoSong("Straight Groove").string(), "--driver", "dummy", "--drum-outputs"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("--drum-outputs needs --driver jack"), std::string::npos) << result.err;
}

TEST_F(JackCliTest, DevicesListsJackAsAvailableOnlyWhileAServerRuns)
{
    auto jackLine = [this](const std::string& server)
    {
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
