#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <mutex>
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

namespace jacktest
{
// A client on the test server that plays a keyboard and a MIDI follower at once: it sends the
// note-ons it is given from a MIDI output, and records, by the server's frame clock, the audio
// at two inputs and the MIDI messages at a MIDI input, from its activation until its room is full.
class CMidiClient
{
public:
    struct Message
    {
        int64_t frame = 0;
        std::vector<uint8_t> bytes;
    };

    // Where each note sent is written in its period.
    static constexpr uint32_t kNoteOffset = 100;

    CMidiClient(const std::string& server, const char* name, double seconds)
        : m_left(static_cast<size_t>(seconds * 44100)), m_right(m_left.size())
    {
        jack_status_t status{};
        m_client = jack_client_open(name, static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                                    &status, server.c_str());
        if (!m_client)
            return;
        m_notesOut = jack_port_register(m_client, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        m_midiIn = jack_port_register(m_client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        m_inLeft = jack_port_register(m_client, "in_L", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        m_inRight = jack_port_register(m_client, "in_R", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(m_client, &CMidiClient::Process, this);
        m_ready = jack_activate(m_client) == 0;
    }
    ~CMidiClient() { Close(); }
    CMidiClient(const CMidiClient&) = delete;
    CMidiClient& operator=(const CMidiClient&) = delete;

    bool Ready() const { return m_ready; }
    void Close()
    {
        if (m_client)
            jack_client_close(m_client);
        m_client = nullptr;
    }
    bool Connect(const std::string& from, const std::string& to)
    {
        return jack_connect(m_client, from.c_str(), to.c_str()) == 0;
    }
    // How many ports one of ours is connected to now.
    int Connections(const char* name) const
    {
        jack_port_t* port = jack_port_by_name(m_client, Port(name).c_str());
        return port ? jack_port_connected(port) : 0;
    }
    std::string Port(const char* name) const
    {
        return std::string(jack_get_client_name(m_client)) + ":" + name;
    }

    // Sends a note-on in the next period, at kNoteOffset; returns the server frame it was sent at
    // once it has gone, or -1 when no period came within two seconds.
    int64_t SendNote(uint8_t note, uint8_t velocity)
    {
        m_sentFrame.store(-1);
        m_note.store(static_cast<uint32_t>(0x90 | note << 8 | velocity << 16) | 0x80000000U);
        for (int i = 0; i < 400 && m_sentFrame.load() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return m_sentFrame.load();
    }

    // The server frame of the first audio frame recorded, and the frames recorded.
    int64_t FirstFrame() const { return m_firstFrame.load(); }
    size_t Frames() const { return m_frames.load(std::memory_order_acquire); }
    float Left(size_t i) const { return m_left[i]; }
    float Right(size_t i) const { return m_right[i]; }
    // Waits until the recording holds the server frame `frame`.
    bool WaitForFrame(int64_t frame)
    {
        for (int i = 0; i < 1000; ++i)
        {
            if (m_firstFrame.load() >= 0 && m_firstFrame.load() + static_cast<int64_t>(Frames()) > frame)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    std::vector<Message> Messages()
    {
        const std::lock_guard lock(m_messageMutex);
        return m_messages;
    }

private:
    static int Process(jack_nframes_t frames, void* self)
    {
        return static_cast<CMidiClient*>(self)->Cycle(frames);
    }

    int Cycle(jack_nframes_t frames)
    {
        const auto now = static_cast<int64_t>(jack_last_frame_time(m_client));
        void* out = jack_port_get_buffer(m_notesOut, frames);
        jack_midi_clear_buffer(out);
        const uint32_t note = m_note.exchange(0);
        if (note != 0)
        {
            const jack_midi_data_t bytes[3] = {static_cast<jack_midi_data_t>(note & 0xFF),
                                               static_cast<jack_midi_data_t>(note >> 8 & 0x7F),
                                               static_cast<jack_midi_data_t>(note >> 16 & 0x7F)};
            jack_midi_event_write(out, kNoteOffset, bytes, 3);
            m_sentFrame.store(now + kNoteOffset);
        }
        void* in = jack_port_get_buffer(m_midiIn, frames);
        const uint32_t count = jack_midi_get_event_count(in);
        if (count > 0)
        {
            // A test reads the messages only when the run is over, so this never waits long.
            const std::lock_guard lock(m_messageMutex);
            for (uint32_t i = 0; i < count; ++i)
            {
                jack_midi_event_t event{};
                if (jack_midi_event_get(&event, in, i) == 0)
                    m_messages.push_back({now + event.time, {event.buffer, event.buffer + event.size}});
            }
        }
        const size_t at = m_frames.load(std::memory_order_relaxed);
        if (at == 0)
            m_firstFrame.store(now);
        const size_t take = std::min<size_t>(frames, m_left.size() - at);
        const auto* left = static_cast<const float*>(jack_port_get_buffer(m_inLeft, frames));
        const auto* right = static_cast<const float*>(jack_port_get_buffer(m_inRight, frames));
        std::copy(left, left + take, m_left.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy(right, right + take, m_right.begin() + static_cast<std::ptrdiff_t>(at));
        m_frames.store(at + take, std::memory_order_release);
        return 0;
    }

    jack_client_t* m_client = nullptr;
    bool m_ready = false;
    jack_port_t* m_notesOut = nullptr;
    jack_port_t* m_midiIn = nullptr;
    jack_port_t* m_inLeft = nullptr;
    jack_port_t* m_inRight = nullptr;
    std::atomic<uint32_t> m_note{0};
    std::atomic<int64_t> m_sentFrame{-1};
    std::atomic<int64_t> m_firstFrame{-1};
    std::vector<float> m_left;
    std::vector<float> m_right;
    std::atomic<size_t> m_frames{0};
    std::mutex m_messageMutex;
    std::vector<Message> m_messages;
};
} // namespace jacktest
