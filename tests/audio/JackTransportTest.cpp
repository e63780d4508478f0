#include "JackTestSupport.h"
#include "audio/CJackClient.h"
#include "audio/CJackTransportFollower.h"

#include <gtest/gtest.h>
#include <mutex>

namespace
{
struct TransportEvent
{
    bool start;
    int64_t frame;
};

// A follower on brixPulse's client, and a second client that drives the transport as a DAW would.
class JackTransportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Ready())
            << "jackd (scripts/deps installs it) did not start on the dummy backend";
        m_client = std::make_unique<CJackClient>(Config("brixPulse"));
        m_driver = std::make_unique<CJackClient>(Config("daw"));
        CJackTransportFollower::Hooks hooks;
        hooks.start = [this](const CJackClient::Transport& at) { Add({true, at.frame}); };
        hooks.stop = [this] { Add({false, 0}); };
        m_follower = std::make_unique<CJackTransportFollower>(*m_client, std::move(hooks));
    }
    void TearDown() override
    {
        m_follower.reset();
        if (m_driver)
            m_driver->StopTransport();
    }

    CJackClient::Config Config(const std::string& name) const
    {
        CJackClient::Config config;
        config.server = m_server.Name();
        config.clientName = name;
        config.connectToPlayback = false;
        return config;
    }

    void Add(TransportEvent event)
    {
        const std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }
    std::vector<TransportEvent> Events()
    {
        const std::lock_guard lock(m_mutex);
        return m_events;
    }
    // Waits until there are that many events, at most five seconds.
    std::vector<TransportEvent> AwaitEvents(size_t count)
    {
        for (int waited = 0; waited < 5000 && Events().size() < count; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Events();
    }

    jacktest::CTestServer m_server;
    std::unique_ptr<CJackClient> m_client;
    std::unique_ptr<CJackClient> m_driver;
    std::unique_ptr<CJackTransportFollower> m_follower;
    std::mutex m_mutex;
    std::vector<TransportEvent> m_events;
};
} // namespace

TEST_F(JackTransportTest, StartStopAndLocateAreFollowed)
{
    // Moved while stopped, then started: one start, from the place it was moved to.
    m_driver->LocateTransport(88200);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Events().empty()) << "a locate while stopped starts nothing";
    m_driver->StartTransport();
    auto events = AwaitEvents(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].start);
    EXPECT_GE(events[0].frame, 88200);
    EXPECT_LT(events[0].frame, 88200 + 44100);

    // Rolling on by itself is no locate.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(Events().size(), 1u);

    // Moved back while rolling: a stop and a start from the new place.
    m_driver->LocateTransport(0);
    events = AwaitEvents(3);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_FALSE(events[1].start);
    EXPECT_TRUE(events[2].start);
    EXPECT_LT(events[2].frame, 44100);

    // Moved forward further than it can roll: the same.
    m_driver->LocateTransport(441000);
    events = AwaitEvents(5);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_FALSE(events[3].start);
    EXPECT_TRUE(events[4].start);
    EXPECT_GE(events[4].frame, 441000);

    m_driver->StopTransport();
    events = AwaitEvents(6);
    ASSERT_EQ(events.size(), 6u);
    EXPECT_FALSE(events[5].start);
}

TEST(JackTransportFollowerTest, ALocateIsAMoveTheTransportCannotHaveRolled)
{
    const struct
    {
        int64_t last, now, elapsed;
        bool locate;
    } cases[] = {
        {1000, 1000, 0, false},    // standing still
        {1000, 1256, 441, false},  // a period in ten milliseconds
        {1000, 999, 441, true},    // backwards, by however little
        {1000, 5000, 0, false},    // a look that came a little late
        {1000, 100000, 441, true}, // seconds ahead in ten milliseconds
        {0, 44100 + 4410, 44100, false}, {0, 44100 + 4411, 44100, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CJackTransportFollower::IsLocate(c.last, c.now, c.elapsed), c.locate)
            << c.last << " -> " << c.now << " in " << c.elapsed;
}
