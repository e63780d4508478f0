/*
 * Plays the song through a JACK client, with the mix and each drum on ports of their own, takes
 * live notes from a MIDI input and can send MIDI clock. Sound waits in rings that JACK's process
 * callback empties period by period. m_setup guards the drum list, the clock plan and the run's
 * counters, and m_liveSetup guards the live kit; the callback only tries these locks, so it plays
 * silence or skips the kit instead of waiting. SetClockPlan comes before BeginRun, which resets
 * the counters and opens the rings to the callback, and EndRun closes them again.
 */
#include "audio/CJackClient.h"

#include "audio/CSoundOutputError.h"
#include "engine/CLiveDrums.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <utility>

namespace
{
// The largest period the scratch room is made for; a server running larger ones plays silence.
constexpr uint32_t kMaxPeriodFrames = 8192;
// Maps 16-bit samples to JACK's float range: -32768 becomes -1.0 and 16384 becomes 0.5.
constexpr float kSampleScale = 1.0F / 32768.0F;

// The library reports why a client could not be opened through this function, not through the
// call that failed; the last report is the detail of the error raised.
std::mutex g_errorMutex;
std::string g_lastError;

void KeepJackError(const char* message)
{
    const std::lock_guard lock(g_errorMutex);
    g_lastError = message ? message : "";
}

std::string TakeJackError()
{
    const std::lock_guard lock(g_errorMutex);
    return std::exchange(g_lastError, {});
}

std::string DescribeStatus(jack_status_t status, const std::string& server)
{
    // The library's last words on a failed connection are about its own clean-up, not the cause.
    const std::string detail = TakeJackError();
    if (status & JackServerFailed)
        return server.empty() ? "no JACK server is running"
                              : "no JACK server called \"" + server + "\" is running";
    if (status & JackVersionError)
        return "the server speaks another version of the protocol";
    return detail.empty() ? "status " + std::to_string(static_cast<int>(status)) : detail;
}

jack_client_t* OpenClient(const std::string& name, const std::string& server, std::string& failure)
{
    jack_set_error_function(KeepJackError);
    // The library's own notes on how it connects mean nothing to the user.
    jack_set_info_function([](const char*) {});
    // Drops what an earlier call left behind, so that a report found after a failure belongs to
    // this attempt.
    TakeJackError();
    jack_status_t status{};
    // JackNoStartServer makes the open fail when no server runs, instead of launching one.
    // JackServerName tells the library to read the extra server argument, so the flag and the
    // longer call must go together.
    const auto options =
        static_cast<jack_options_t>(JackNoStartServer | (server.empty() ? 0 : JackServerName));
    jack_client_t* client = server.empty() ? jack_client_open(name.c_str(), options, &status)
                                           : jack_client_open(name.c_str(), options, &status, server.c_str());
    if (!client)
        failure = DescribeStatus(status, server);
    return client;
}

void CopyOut(const uint8_t* frames, uint32_t count, float* left, float* right)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        int16_t sample[2];
        std::memcpy(sample, frames + i * CSoundRing::BytesPerFrame, sizeof sample);
        left[i] = static_cast<float>(sample[0]) * kSampleScale;
        right[i] = static_cast<float>(sample[1]) * kSampleScale;
    }
}

float* PortBuffer(jack_port_t* port, uint32_t frames)
{
    return static_cast<float*>(jack_port_get_buffer(port, frames));
}
} // namespace

// Rings, scratch room and ports are made before jack_activate, since the callback may run from
// that moment and uses them at once. Connections come after it, because JACK connects only the
// ports of active clients.
CJackClient::CJackClient(Config config) : m_config(std::move(config))
{
    std::string failure;
    m_client = OpenClient(m_config.clientName, m_config.server, failure);
    if (!m_client)
        throw CSoundOutputError(kNoServer, failure);
    try
    {
        if (jack_get_sample_rate(m_client) != 44100)
            throw CSoundOutputError(kWrongRate, "it runs at " +
                                                    std::to_string(jack_get_sample_rate(m_client)) +
                                                    " Hz; start it with -r 44100");
        m_name = jack_get_client_name(m_client);
        m_main = std::make_unique<CSoundRing>();
        m_scratch.resize(kMaxPeriodFrames * CSoundRing::BytesPerFrame);
        m_mainLeft = RegisterOutput(kMainLeft);
        m_mainRight = RegisterOutput(kMainRight);
        m_midiIn = RegisterMidi(kMidiIn, JackPortIsInput);
        if (m_config.clockOutput)
            m_clockOut = RegisterMidi(kClockOut, JackPortIsOutput);
        jack_set_process_callback(m_client, &CJackClient::Process, this);
        jack_on_info_shutdown(
            m_client,
            [](jack_status_t status, const char* reason, void* self)
            { Shutdown(static_cast<int>(status), reason, self); },
            this);
        if (jack_activate(m_client) != 0)
            throw CSoundOutputError(kNoServer, "the client could not be activated: " + TakeJackError());
        if (m_config.connectToPlayback)
            ConnectToPlayback();
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the client is
        // closed here, which also takes its ports away.
        jack_client_close(m_client);
        throw;
    }
}

CJackClient::~CJackClient()
{
    // Closing deactivates first, so the callback has finished before the rings go.
    jack_client_close(m_client);
}

// Opens a client, checks the rate and closes it again without activating it or making ports; an
// empty result means that a server at 44100 Hz answered.
std::string CJackClient::Probe(const std::string& server)
{
    std::string failure;
    if (jack_client_t* client = OpenClient("brixPulse-probe", server, failure))
    {
        if (jack_get_sample_rate(client) != 44100)
            failure = std::string(kWrongRate) + " It runs at " +
                      std::to_string(jack_get_sample_rate(client)) + " Hz.";
        jack_client_close(client);
    }
    return failure;
}

jack_port_t* CJackClient::RegisterOutput(const std::string& name)
{
    jack_port_t* port =
        jack_port_register(m_client, name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (!port)
        throw CSoundOutputError(CSoundOutputError::DeviceOpenFailed,
                                "the JACK port \"" + name + "\" could not be made: " + TakeJackError());
    return port;
}

jack_port_t* CJackClient::RegisterMidi(const std::string& name, unsigned long flags)
{
    jack_port_t* port = jack_port_register(m_client, name.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0);
    if (!port)
        throw CSoundOutputError(CSoundOutputError::DeviceOpenFailed,
                                "the JACK MIDI port \"" + name + "\" could not be made: " + TakeJackError());
    return port;
}

std::string CJackClient::GetMidiInName() const
{
    return jack_port_name(m_midiIn);
}

std::string CJackClient::GetClockOutName() const
{
    return m_clockOut ? jack_port_name(m_clockOut) : std::string();
}

bool CJackClient::ConnectMidiIn(const std::string& source)
{
    if (IsLost())
        return false;
    const int result = jack_connect(m_client, source.c_str(), jack_port_name(m_midiIn));
    // EEXIST means that the two ports were connected already, which is what the caller wanted.
    return result == 0 || result == EEXIST;
}

void CJackClient::SetLiveDrums(std::shared_ptr<CLiveDrums> drums)
{
    // The old kit is let go outside the lock, so the callback never waits on its freeing.
    const std::lock_guard lock(m_liveSetup);
    std::swap(m_live, drums);
}

// With clocks at 0, 100 and 200 and a length of 150, the length becomes 201, so that the second
// pass starts after the last clock of the first.
void CJackClient::SetClockPlan(CMidiClockPlan plan)
{
    // A plan must move on when it repeats, or its clocks would all fall in one period.
    if (!plan.clocks.empty())
        plan.length = std::max(plan.length, plan.clocks.back() + 1);
    const std::lock_guard lock(m_setup);
    std::swap(m_clockPlan, plan);
}

void CJackClient::ConnectToPlayback()
{
    const char** playback =
        jack_get_ports(m_client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (!playback)
        return;
    // A machine without two playback ports still has the outputs to patch by hand.
    if (playback[0] && playback[1])
    {
        jack_connect(m_client, jack_port_name(m_mainLeft), playback[0]);
        jack_connect(m_client, jack_port_name(m_mainRight), playback[1]);
    }
    jack_free(playback);
}

std::vector<std::string> CJackClient::GetMainPortNames() const
{
    return {jack_port_name(m_mainLeft), jack_port_name(m_mainRight)};
}

std::vector<std::string> CJackClient::GetDrumPortNames() const
{
    std::vector<std::string> names;
    for (const auto& drum : m_drums)
    {
        names.emplace_back(jack_port_name(drum->left));
        names.emplace_back(jack_port_name(drum->right));
    }
    return names;
}

std::vector<std::string> CJackClient::GetDrumNames() const
{
    std::vector<std::string> names;
    for (const auto& drum : m_drums)
        names.push_back(drum->name);
    return names;
}

int32_t CJackClient::GetBufferFrames() const noexcept
{
    return IsLost() ? 0 : static_cast<int32_t>(jack_get_buffer_size(m_client));
}

// Adds one period to the largest playback latency JACK reports for the left mix port: 256 frames
// and 512 give 768.
int32_t CJackClient::GetOutputDelayFrames() const noexcept
{
    if (IsLost())
        return 0;
    jack_latency_range_t range{};
    jack_port_get_latency_range(m_mainLeft, JackPlaybackLatency, &range);
    return static_cast<int32_t>(jack_get_buffer_size(m_client) + range.max);
}

CJackClient::Transport CJackClient::QueryTransport() const
{
    Transport transport;
    if (IsLost())
        return transport;
    jack_position_t position{};
    const jack_transport_state_t state = jack_transport_query(m_client, &position);
    transport.rolling = state == JackTransportRolling;
    transport.frame = position.frame;
    // JACK counts bars from 1 and the result counts from 0, so bar 5 becomes 4. Without valid bar
    // data the bar and tempo fields keep their defaults.
    if ((position.valid & JackPositionBBT) != 0 && position.bar >= 1)
    {
        transport.hasBar = true;
        transport.bar = position.bar - 1;
        transport.beatsPerMinute = position.beats_per_minute;
    }
    return transport;
}

void CJackClient::StartTransport()
{
    if (!IsLost())
        jack_transport_start(m_client);
}

void CJackClient::StopTransport()
{
    if (!IsLost())
        jack_transport_stop(m_client);
}

// JACK's frame type is unsigned, so a negative position goes to 0 instead of wrapping to a huge
// one.
void CJackClient::LocateTransport(int64_t frame)
{
    if (!IsLost())
        jack_transport_locate(m_client, static_cast<jack_nframes_t>(std::max<int64_t>(0, frame)));
}

std::string CJackClient::GetLostReason() const
{
    const std::lock_guard lock(m_lostMutex);
    return m_lostReason;
}

// Matches drums by name, so that a drum kept from the last run keeps its ports and with them the
// connections the user made. Going from Kick and Snare to Snare and Hat, Snare is carried over,
// Hat gets new ports and Kick's are unregistered.
void CJackClient::BeginRun(const std::vector<std::string>& drumNames)
{
    // Ports are made and let go outside the lock, so that the callback is kept from the rings
    // only for the moment it takes to swap the lists.
    std::vector<std::unique_ptr<DrumOutput>> kept;
    std::vector<std::unique_ptr<DrumOutput>> old;
    {
        const std::lock_guard lock(m_setup);
        // While the ports are being made the callback sees no run and an empty list, so it plays
        // silence and touches none of the drum ports.
        m_running.store(false, std::memory_order_release);
        old = std::move(m_drums);
        m_drums.clear();
    }
    try
    {
        for (const std::string& name : drumNames)
        {
            const auto same = std::find_if(old.begin(), old.end(),
                                           [&name](const auto& drum) { return drum && drum->name == name; });
            if (same != old.end())
            {
                kept.push_back(std::move(*same));
                continue;
            }
            auto drum = std::make_unique<DrumOutput>();
            drum->name = name;
            drum->ring = std::make_unique<CSoundRing>();
            drum->left = RegisterOutput(name + " L");
            drum->right = RegisterOutput(name + " R");
            kept.push_back(std::move(drum));
        }
    }
    catch (...)
    {
        for (auto& drum : kept)
            old.push_back(std::move(drum));
        const std::lock_guard lock(m_setup);
        m_drums = std::move(old);
        throw;
    }
    // What is left here is in no list the callback can see, so its ports can go without the lock.
    for (const auto& drum : old)
    {
        if (drum)
        {
            jack_port_unregister(m_client, drum->left);
            jack_port_unregister(m_client, drum->right);
        }
    }
    // The rings are reset and the counters zeroed before m_running is set, all under one lock, so
    // the callback's first period of the run starts from frame 0.
    const std::lock_guard lock(m_setup);
    m_drums = std::move(kept);
    m_main->Reset();
    for (const auto& drum : m_drums)
        drum->ring->Reset();
    m_runFrame = 0;
    m_nextClock = 0;
    m_clockEnded = false;
    m_clockLoop = 0;
    m_running.store(true, std::memory_order_release);
}

void CJackClient::EndRun() noexcept
{
    const std::lock_guard lock(m_setup);
    m_running.store(false, std::memory_order_release);
    m_main->Reset();
    for (const auto& drum : m_drums)
        drum->ring->Reset();
    // A stop is owed only if a start went out. It is left to the callback, because a port's MIDI
    // buffer may be written only during a period.
    if (std::exchange(m_clockStarted, false))
        m_clockStopOwed.store(true, std::memory_order_release);
}

int CJackClient::Process(uint32_t frames, void* self)
{
    static_cast<CJackClient*>(self)->ProcessBlock(frames);
    return 0;
}

// Runs on JACK's real-time thread, so nothing here may wait for a lock. PlayRings overwrites the
// mix buffers, so the live drums are mixed in after it; m_liveSetup stays locked to the end, which
// keeps the kit alive meanwhile.
void CJackClient::ProcessBlock(uint32_t frames)
{
    float* left = PortBuffer(m_mainLeft, frames);
    float* right = PortBuffer(m_mainRight, frames);
    void* clock = m_clockOut ? jack_port_get_buffer(m_clockOut, frames) : nullptr;
    if (clock)
    {
        jack_midi_clear_buffer(clock);
        // The exchange sends an owed stop once. It comes before PlayRings, so that a new run's
        // start in the same period follows it.
        if (m_clockStopOwed.exchange(false, std::memory_order_acq_rel))
        {
            const jack_midi_data_t stop = 0xFC;
            jack_midi_event_write(clock, 0, &stop, 1);
        }
    }
    // Notes that arrive while the kit is being replaced are lost; that takes a moment at most.
    const std::unique_lock live(m_liveSetup, std::try_to_lock);
    CLiveDrums* drums = live.owns_lock() ? m_live.get() : nullptr;
    if (drums)
        ReadMidiIn(frames, *drums);
    PlayRings(frames, left, right, clock);
    if (drums)
        drums->MixInto(left, right, frames);
}

void CJackClient::ReadMidiIn(uint32_t frames, CLiveDrums& drums)
{
    void* buffer = jack_port_get_buffer(m_midiIn, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event{};
        // A note-on has three bytes, so shorter events are passed over before the data bytes are
        // read. The bytes 0x99 36 100, a note-on on channel 10, call NoteOn with 36, 100 and the
        // event's frame within this period.
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size < 3)
            continue;
        // Note-ons on every channel: a keyboard on channel 1 and a drum pad on 10 both play.
        if ((event.buffer[0] & 0xF0) == 0x90)
            drums.NoteOn(event.buffer[1] & 0x7F, event.buffer[2] & 0x7F, event.time);
    }
}

void CJackClient::PlayRings(uint32_t frames, float* left, float* right, void* clock)
{
    const std::unique_lock lock(m_setup, std::try_to_lock);
    // A period longer than kMaxPeriodFrames would run past the end of m_scratch, so it is silent
    // too. The buffers are filled even when nothing plays, since JACK does not clear them.
    if (!lock.owns_lock() || !m_running.load(std::memory_order_acquire) || frames > kMaxPeriodFrames)
    {
        std::fill_n(left, frames, 0.0F);
        std::fill_n(right, frames, 0.0F);
        // The drum list is being changed only while the lock is taken; otherwise it is ours.
        if (lock.owns_lock())
            for (const auto& drum : m_drums)
            {
                std::fill_n(PortBuffer(drum->left, frames), frames, 0.0F);
                std::fill_n(PortBuffer(drum->right, frames), frames, 0.0F);
            }
        return;
    }
    uint8_t* scratch = m_scratch.data();
    const uint32_t bytes = frames * CSoundRing::BytesPerFrame;
    // The drums' blocks are queued before the mix's, so each drum ring holds at least what the mix
    // ring gave; taking just as much keeps every output on the same frame.
    const uint32_t used = m_main->Play(scratch, bytes);
    CopyOut(scratch, frames, left, right);
    for (const auto& drum : m_drums)
    {
        // If the mix ring gives 200 of 256 frames, each drum takes 200 as well and the last 56 are
        // cleared, since the shared scratch room may still hold other sound there.
        drum->ring->Play(scratch, used);
        std::memset(scratch + used, 0, bytes - used);
        CopyOut(scratch, frames, PortBuffer(drum->left, frames), PortBuffer(drum->right, frames));
    }
    // Clocks follow the frames really played: an empty ring holds them back, so they neither start
    // before the sound nor run ahead of it.
    if (clock && !m_clockPlan.clocks.empty() && !m_clockEnded && used > 0)
        WriteClock(clock, used / CSoundRing::BytesPerFrame);
}

// m_runFrame counts the frames played since BeginRun, and a clock's offset in the period is its
// own frame less that. With m_runFrame at 768 and 256 frames played, a clock at 1000 is written at
// offset 232, and one at 1024 waits for the next period.
void CJackClient::WriteClock(void* buffer, uint32_t played)
{
    if (!m_clockStarted)
    {
        // Where the song starts from goes first, so that a follower starts there and not at 0.
        const int32_t position = std::clamp(m_clockPlan.songPosition, 0, 0x3FFF);
        // A song position has 14 bits, sent low seven first: 200 goes out as 72 and 1.
        const jack_midi_data_t locate[3] = {0xF2, static_cast<jack_midi_data_t>(position & 0x7F),
                                            static_cast<jack_midi_data_t>(position >> 7)};
        jack_midi_event_write(buffer, 0, locate, 3);
        const jack_midi_data_t start = 0xFA;
        jack_midi_event_write(buffer, 0, &start, 1);
        m_clockStarted = true;
    }
    const int64_t end = m_runFrame + played;
    for (;;)
    {
        // Each pass shifts the plan by its length: with a length of 2000, a clock at 500 falls at
        // 2500 in the second pass.
        const int64_t at = m_clockPlan.clocks[m_nextClock] + m_clockLoop * m_clockPlan.length;
        if (at >= end)
            break;
        const jack_midi_data_t tick = 0xF8;
        jack_midi_event_write(buffer, static_cast<jack_nframes_t>(std::max<int64_t>(0, at - m_runFrame)),
                              &tick, 1);
        if (++m_nextClock == m_clockPlan.clocks.size())
        {
            if (!m_clockPlan.repeats)
            {
                // m_clockStarted stays set, so EndRun still owes a stop for a plan that ran out.
                m_clockEnded = true;
                break;
            }
            m_nextClock = 0;
            ++m_clockLoop;
        }
    }
    m_runFrame = end;
}

void CJackClient::Shutdown(int status, const char* reason, void* self)
{
    auto* client = static_cast<CJackClient*>(self);
    {
        const std::lock_guard lock(client->m_lostMutex);
        client->m_lostReason = reason && *reason ? reason : "status " + std::to_string(status);
    }
    // Set last, so that whoever sees the flag finds the reason already in place.
    client->m_lost.store(true, std::memory_order_release);
}
