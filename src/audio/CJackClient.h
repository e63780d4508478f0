#pragma once

#include "audio/CSoundRing.h"
#include "engine/CMidiClockPlan.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CLiveDrums;

typedef struct _jack_client jack_client_t;
typedef struct _jack_port jack_port_t;

// brixPulse as a client of a JACK server, for as long as the JACK driver is in use: its stereo
// main outputs stay registered (and whatever the user connected to them stays connected) from
// one playback to the next. Playback feeds rings of 16-bit stereo audio, one for the mix and one
// per drum output, and the server's process callback plays them out as floats; the callback
// never blocks, and while playback sets up the rings it hands out silence instead of waiting.
//
// When the server goes away (jackd stops or throws the client out) the client only notes it:
// GetLostReason says why, and the output that feeds it raises that as an error at its next step,
// so that playback stops as after any sound device failure. Failures to reach the server raise
// CSoundOutputError.
class CJackClient
{
public:
    static constexpr const char* kDriverName = "jack";
    static constexpr const char* kClientName = "brixPulse";
    static constexpr const char* kMainLeft = "out_L";
    static constexpr const char* kMainRight = "out_R";
    static constexpr const char* kMidiIn = "brixPulse";
    static constexpr const char* kClockOut = "clock";
    static constexpr const char* kServerLost = "The JACK server stopped.";
    static constexpr const char* kNoServer = "Failed to connect to the JACK server.";
    static constexpr const char* kWrongRate = "The JACK server does not run at 44.1 kHz.";

    struct Config
    {
        // The server's name; empty for the one JACK_DEFAULT_SERVER names, or the default.
        std::string server;
        std::string clientName = kClientName;
        // Connects the main outputs to the server's first two playback ports on opening, so that
        // the user hears something without a patchbay.
        bool connectToPlayback = true;
        // Registers the MIDI clock output.
        bool clockOutput = false;
    };

    explicit CJackClient(Config config);
    CJackClient() : CJackClient(Config{}) {}
    ~CJackClient();
    CJackClient(const CJackClient&) = delete;
    CJackClient& operator=(const CJackClient&) = delete;

    // The client's name as the server gave it (it may add a number when the name is taken).
    const std::string& GetName() const noexcept { return m_name; }
    // The full names ("client:port") of the main outputs, left then right.
    std::vector<std::string> GetMainPortNames() const;
    // The full names of the drum outputs, each drum's left then right, in order.
    std::vector<std::string> GetDrumPortNames() const;
    // The drums that have outputs now, in order.
    std::vector<std::string> GetDrumNames() const;
    int32_t GetBufferFrames() const noexcept;
    // The frames between the outputs and the ear past the ring: the period being played and the
    // playback latency the server reports for the main outputs.
    int32_t GetOutputDelayFrames() const noexcept;

    // The full names of the MIDI input and of the clock output (empty without one).
    std::string GetMidiInName() const;
    std::string GetClockOutName() const;
    // Connects a MIDI output port of another client (its full name) to the MIDI input; false
    // when there is no such port or the server refuses.
    bool ConnectMidiIn(const std::string& source);
    // The drums the MIDI input plays; null for none. Callable at any time.
    void SetLiveDrums(std::shared_ptr<CLiveDrums> drums);
    // The clock of the runs that start from now on; an empty plan sends nothing.
    void SetClockPlan(CMidiClockPlan plan);

    // Empty while the server is there; else why it went away.
    std::string GetLostReason() const;
    bool IsLost() const noexcept { return m_lost.load(std::memory_order_acquire); }

    // Playback side. Starts a run: silences the outputs, empties the rings and gives the drums
    // named outputs of their own ("NAME L", "NAME R"); drums outputs that no name keeps are
    // removed, those that stay keep their connections.
    void BeginRun(const std::vector<std::string>& drumNames);
    // Ends a run: silences the outputs and empties the rings.
    void EndRun() noexcept;
    CSoundRing& GetMainRing() noexcept { return *m_main; }
    size_t GetDrumCount() const noexcept { return m_drums.size(); }
    CSoundRing& GetDrumRing(size_t index) noexcept { return *m_drums[index]->ring; }

    // Where the server's transport is, as its timebase master (if any) says.
    struct Transport
    {
        bool rolling = false;
        int64_t frame = 0;
        // The bar (from 0) and tempo, when a timebase master gives them.
        bool hasBar = false;
        int32_t bar = 0;
        double beatsPerMinute = 0;
    };
    Transport QueryTransport() const;
    // Drives the server's transport, as any client may.
    void StartTransport();
    void StopTransport();
    void LocateTransport(int64_t frame);

    // Why no client can be opened on the server; empty when one can. Opens and closes one.
    static std::string Probe(const std::string& server);

private:
    struct DrumOutput
    {
        std::string name;
        jack_port_t* left = nullptr;
        jack_port_t* right = nullptr;
        std::unique_ptr<CSoundRing> ring;
    };

    static int Process(uint32_t frames, void* self);
    static void Shutdown(int status, const char* reason, void* self);
    void ProcessBlock(uint32_t frames);
    jack_port_t* RegisterOutput(const std::string& name);
    void ConnectToPlayback();
    jack_port_t* RegisterMidi(const std::string& name, unsigned long flags);
    void ReadMidiIn(uint32_t frames, CLiveDrums& drums);
    // Plays the rings out (silence between runs) and sends the clock of what was played.
    void PlayRings(uint32_t frames, float* left, float* right, void* clock);
    // Sends this period's clock messages for `played` frames of the run from its frame m_runFrame.
    void WriteClock(void* buffer, uint32_t played);

    Config m_config;
    jack_client_t* m_client = nullptr;
    std::string m_name;
    jack_port_t* m_mainLeft = nullptr;
    jack_port_t* m_mainRight = nullptr;
    std::unique_ptr<CSoundRing> m_main;
    std::vector<std::unique_ptr<DrumOutput>> m_drums;
    // Held by the playback side while it changes the rings or the drum outputs; the callback
    // only tries it, and plays silence when it is taken.
    std::mutex m_setup;
    std::atomic<bool> m_running{false};
    // Scratch room for one period of 16-bit frames, made at the largest period allowed.
    std::vector<uint8_t> m_scratch;
    std::atomic<bool> m_lost{false};
    jack_port_t* m_midiIn = nullptr;
    jack_port_t* m_clockOut = nullptr;
    // Held while the live drums are replaced; the callback only tries it.
    std::mutex m_liveSetup;
    std::shared_ptr<CLiveDrums> m_live;
    // Guarded by m_setup.
    CMidiClockPlan m_clockPlan;
    // The run's frames played so far, and the clock messages owed; all the callback's own
    // except while m_setup is held.
    int64_t m_runFrame = 0;
    size_t m_nextClock = 0;
    int64_t m_clockLoop = 0;
    bool m_clockStarted = false;
    bool m_clockEnded = false;
    std::atomic<bool> m_clockStopOwed{false};
    mutable std::mutex m_lostMutex;
    std::string m_lostReason;
};
