#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <jack/jack.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace jacktest
{
// A JACK server of the test's own: jackd on the dummy backend at 44.1 kHz in periods of 256
// frames, without real-time scheduling. It runs in step with its clients (--sync), and a
// period takes three times its length, so that a loaded machine delays the cycles rather than
// making clients miss them: a capture then hears exactly what was sent. It is started by the constructor,
// which waits until it takes clients, and killed by the destructor. Ready() is false when jackd could not be
// started.
class CTestServer
{
public:
    static constexpr int32_t kPeriod = 256;

    // JACK keeps a machine-wide table of at most eight servers, and the entry of a server that
    // was killed is only taken back by a server of the same name. So the names come from a small
    // pool: a slot whose server runs (another test's) is passed over, and a killed one is reused.
    static constexpr int32_t kNameSlots = 4;

    CTestServer()
    {
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        jack_set_error_function([](const char*) {});
        for (int32_t slot = 0; slot < kNameSlots && !m_ready; ++slot)
        {
            m_name = "brixtest-" + std::to_string(slot);
            if (Accepts())
                continue;
            Start();
            for (int attempt = 0; attempt < 200 && m_pid != 0 && !m_ready; ++attempt)
            {
                // A server that ended at once found its name taken after all.
                if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
                    m_pid = 0;
                else if (Accepts())
                    m_ready = true;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (!m_ready)
                Kill(SIGKILL);
        }
    }
    ~CTestServer() { Kill(SIGTERM); }
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    bool Ready() const { return m_ready; }
    const std::string& Name() const { return m_name; }

    // Ends the server as a crash or a user would: SIGKILL gives its clients no word at all.
    void Kill(int signal)
    {
        if (m_pid == 0)
            return;
        kill(m_pid, signal);
        for (int i = 0; i < 100; ++i)
        {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            {
                m_pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    bool Accepts() const
    {
        jack_status_t status{};
        jack_client_t* probe =
            jack_client_open("waiter", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                             &status, m_name.c_str());
        if (probe)
            jack_client_close(probe);
        return probe != nullptr;
    }

    void Start()
    {
        // Silenced: jackd's chatter on every client would bury the test's own output.
        std::vector<std::string> args = {"jackd",    "--no-realtime",
                                         "--silent", "--sync",
                                         "-n",       m_name,
                                         "-t",       "5000",
                                         "-d",       "dummy",
                                         "-r",       "44100",
                                         "-p",       std::to_string(kPeriod),
                                         "-w",       std::to_string(kPeriod * 1000000 / 44100)};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0)
        {
            // The server goes with the test, even when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent)
                _exit(1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvp("jackd", argv.data());
            _exit(127);
        }
        if (m_pid < 0)
            m_pid = 0;
    }

    std::string m_name;
    pid_t m_pid = 0;
    bool m_ready = false;
};

// A client on the test server that records what arrives at its input ports, one per port
// connected, from the moment it is activated until its room is full.
class CCaptureClient
{
public:
    CCaptureClient(const std::string& server, const std::vector<std::string>& sources, double seconds)
    {
        jack_status_t status{};
        m_client =
            jack_client_open("capture", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                             &status, server.c_str());
        if (!m_client)
            return;
        const auto capacity = static_cast<size_t>(seconds * 44100);
        for (size_t i = 0; i < sources.size(); ++i)
        {
            const std::string name = "in_" + std::to_string(i);
            m_ports.push_back(
                jack_port_register(m_client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
            m_buffers.emplace_back(capacity, 0.0F);
        }
        jack_set_process_callback(m_client, &CCaptureClient::Process, this);
        jack_activate(m_client);
        for (size_t i = 0; i < sources.size(); ++i)
            m_connected +=
                jack_connect(m_client, sources[i].c_str(), jack_port_name(m_ports[i])) == 0 ? 1 : 0;
    }
    ~CCaptureClient()
    {
        if (m_client)
            jack_client_close(m_client);
    }
    CCaptureClient(const CCaptureClient&) = delete;
    CCaptureClient& operator=(const CCaptureClient&) = delete;

    bool Ready() const { return m_client && m_connected == m_ports.size(); }
    // Stops recording; what was recorded stays to be read.
    void Close()
    {
        if (m_client)
            jack_client_close(m_client);
        m_client = nullptr;
    }
    size_t Frames() const { return m_frames.load(std::memory_order_acquire); }

    // What arrived at the port, turned back into the 16-bit samples it was made from.
    std::vector<int16_t> Samples(size_t port) const
    {
        std::vector<int16_t> samples(Frames());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>(std::lround(m_buffers[port][i] * 32768.0F));
        return samples;
    }

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        auto* client = static_cast<CCaptureClient*>(self);
        const size_t at = client->m_frames.load(std::memory_order_relaxed);
        const size_t room = client->m_buffers.empty() ? 0 : client->m_buffers[0].size() - at;
        const size_t count = std::min<size_t>(frames, room);
        for (size_t i = 0; i < client->m_ports.size(); ++i)
        {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(client->m_ports[i], frames));
            std::copy(in, in + count, client->m_buffers[i].begin() + static_cast<std::ptrdiff_t>(at));
        }
        client->m_frames.store(at + count, std::memory_order_release);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    std::vector<jack_port_t*> m_ports;
    std::vector<std::vector<float>> m_buffers;
    size_t m_connected = 0;
    std::atomic<size_t> m_frames{0};
};
} // namespace jacktest
