#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

// Builds Standard MIDI Files byte by byte for the tests, in the shapes other programs write them:
// running status or not, note-offs as note-ons of velocity 0, any division.
namespace midibytes
{
using Bytes = std::vector<uint8_t>;

inline void Append(Bytes& out, std::initializer_list<uint8_t> bytes)
{
    out.insert(out.end(), bytes);
}

inline void Be(Bytes& out, uint32_t value, int size)
{
    for (int i = size - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void Vlq(Bytes& out, uint32_t value)
{
    uint8_t groups[5];
    int count = 0;
    do
    {
        groups[count++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value > 0);
    for (int i = count - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
}

// One track's events, each given at its absolute tick (never earlier than the one before).
class Track
{
public:
    // With running status, repeated status bytes are left out as most sequencers write them.
    explicit Track(bool runningStatus = false) : m_running(runningStatus) {}

    Track& NoteOn(int64_t tick, int channel, int key, int velocity)
    {
        return Channel(tick, static_cast<uint8_t>(0x90 | channel), key, velocity);
    }
    Track& NoteOff(int64_t tick, int channel, int key)
    {
        return Channel(tick, static_cast<uint8_t>(0x80 | channel), key, 64);
    }
    Track& Controller(int64_t tick, int channel, int number, int value)
    {
        return Channel(tick, static_cast<uint8_t>(0xB0 | channel), number, value);
    }
    Track& Program(int64_t tick, int channel, int program)
    {
        Delta(tick);
        Status(static_cast<uint8_t>(0xC0 | channel));
        m_bytes.push_back(static_cast<uint8_t>(program));
        return *this;
    }
    Track& Meta(int64_t tick, uint8_t type, const Bytes& data)
    {
        Delta(tick);
        Append(m_bytes, {0xFF, type});
        Vlq(m_bytes, static_cast<uint32_t>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    Track& Name(const std::string& name) { return Meta(m_tick, 0x03, Bytes(name.begin(), name.end())); }
    Track& Tempo(int64_t tick, uint32_t microsPerQuarter)
    {
        Bytes data;
        Be(data, microsPerQuarter, 3);
        return Meta(tick, 0x51, data);
    }
    Track& Metre(int64_t tick, int numerator, int denominatorPower)
    {
        return Meta(tick, 0x58,
                    {static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominatorPower), 24, 8});
    }
    Track& Sysex(int64_t tick, const Bytes& data)
    {
        Delta(tick);
        m_bytes.push_back(0xF0);
        Vlq(m_bytes, static_cast<uint32_t>(data.size()));
        m_bytes.insert(m_bytes.end(), data.begin(), data.end());
        return *this;
    }
    Track& End(int64_t tick) { return Meta(tick, 0x2F, {}); }
    // Bytes as they are, for damage of the test's own making.
    Track& Raw(const Bytes& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }

    const Bytes& GetBytes() const { return m_bytes; }

private:
    Track& Channel(int64_t tick, uint8_t status, int a, int b)
    {
        Delta(tick);
        Status(status);
        m_bytes.push_back(static_cast<uint8_t>(a));
        m_bytes.push_back(static_cast<uint8_t>(b));
        return *this;
    }
    void Status(uint8_t status)
    {
        if (!m_running || status != m_status)
            m_bytes.push_back(status);
        m_status = status;
    }
    void Delta(int64_t tick)
    {
        if (tick < m_tick)
            throw std::logic_error("a test's MIDI events go back in time");
        Vlq(m_bytes, static_cast<uint32_t>(tick - m_tick));
        m_tick = tick;
    }

    Bytes m_bytes;
    bool m_running;
    uint8_t m_status = 0;
    int64_t m_tick = 0;
};

// A whole file: the header (declaring as many tracks as given unless told otherwise) and each
// track in its chunk.
inline Bytes File(int format, int division, const std::vector<Track>& tracks, int declaredTracks = -1)
{
    Bytes out;
    Append(out, {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    Be(out, static_cast<uint32_t>(format), 2);
    Be(out, static_cast<uint32_t>(declaredTracks < 0 ? tracks.size() : declaredTracks), 2);
    Be(out, static_cast<uint32_t>(division), 2);
    for (const Track& track : tracks)
    {
        Append(out, {'M', 'T', 'r', 'k'});
        Be(out, static_cast<uint32_t>(track.GetBytes().size()), 4);
        out.insert(out.end(), track.GetBytes().begin(), track.GetBytes().end());
    }
    return out;
}
} // namespace midibytes
