/*
 * Turns the bytes of a Standard MIDI File into tracks of events at absolute ticks, then pairs
 * note-ons with note-offs, so tests can check written files as plain data. ReadFile loads the
 * bytes into a Reader, which walks them once with a single cursor, chunk by chunk. Malformed
 * structure throws std::runtime_error rather than giving a partial result. Notes works afterwards
 * on a finished track and needs events in file order.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// A small Standard MIDI File reader for the tests: chunks, delta times, running status, meta
// and channel events, each event at its absolute tick.
namespace midiread
{
struct Event
{
    int64_t tick = 0;
    // The status byte for channel events, 0xFF for meta events.
    int32_t status = 0;
    // Stays -1 for channel events, so code can test it without looking at the status first.
    int32_t metaType = -1;
    // A meta event's payload without its type and length, or a channel event's one or two data
    // bytes.
    std::vector<uint8_t> data;
};

struct Track
{
    std::vector<Event> events;

    std::string Name() const
    {
        for (const Event& e : events)
        {
            if (e.status == 0xFF && e.metaType == 0x03)
                return std::string(e.data.begin(), e.data.end());
        }
        return {};
    }
};

struct File
{
    int32_t format = -1;
    int32_t division = 0;
    // The header's own count, kept beside the tracks actually read so that a caller can compare
    // the two; Read does not.
    int32_t declaredTracks = 0;
    std::vector<Track> tracks;
};

class Reader
{
public:
    explicit Reader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    File Read()
    {
        File file;
        Expect("MThd");
        if (Be(4) != 6)
            throw std::runtime_error("header length is not 6");
        file.format = static_cast<int32_t>(Be(2));
        file.declaredTracks = static_cast<int32_t>(Be(2));
        file.division = static_cast<int32_t>(Be(2));
        // The end of the bytes, not the declared count, stops the loop.
        while (m_at < m_bytes.size())
        {
            Expect("MTrk");
            const size_t length = Be(4);
            const size_t end = m_at + length;
            if (end > m_bytes.size())
                throw std::runtime_error("track runs past the end of the file");
            file.tracks.push_back(ReadTrack(end));
            // An event that starts before the chunk's end may run past it, which the loop in
            // ReadTrack does not notice.
            if (m_at != end)
                throw std::runtime_error("track length does not match its events");
        }
        return file;
    }

private:
    Track ReadTrack(size_t end)
    {
        Track track;
        int64_t tick = 0;
        int32_t running = 0;
        bool ended = false;
        while (m_at < end)
        {
            if (ended)
                throw std::runtime_error("events after the end of the track");
            tick += Vlq();
            Event event;
            event.tick = tick;
            int32_t status = Byte();
            if (status < 0x80)
            {
                if (running == 0)
                    throw std::runtime_error("running status without a status");
                // The byte just read is already the first data byte, so the cursor steps back for
                // it to be read again below.
                --m_at;
                status = running;
            }
            event.status = status;
            if (status == 0xFF)
            {
                event.metaType = Byte();
                const int64_t length = Vlq();
                for (int64_t i = 0; i < length; ++i)
                    event.data.push_back(static_cast<uint8_t>(Byte()));
                // Any further event in the chunk now throws at the top of the loop, and a chunk
                // that never gets here throws after it.
                ended = event.metaType == 0x2F;
            }
            else if (status >= 0x80 && status < 0xF0)
            {
                running = status;
                const int kind = status & 0xF0;
                // Program change and channel pressure carry one data byte, other channel messages
                // two: 0xC9 gives 1, 0x99 gives 2.
                const int size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                for (int i = 0; i < size; ++i)
                    event.data.push_back(static_cast<uint8_t>(Byte()));
            }
            else
            {
                throw std::runtime_error("unexpected status byte");
            }
            track.events.push_back(std::move(event));
        }
        if (!ended)
            throw std::runtime_error("track without an end event");
        return track;
    }

    void Expect(const char* tag)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (Byte() != static_cast<uint8_t>(tag[i]))
                throw std::runtime_error(std::string("expected chunk ") + tag);
        }
    }

    int32_t Byte()
    {
        // Every read in the class comes through here, so a truncated file throws instead of
        // reading out of bounds.
        if (m_at >= m_bytes.size())
            throw std::runtime_error("file ends early");
        return m_bytes[m_at++];
    }

    uint64_t Be(int size)
    {
        uint64_t value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | static_cast<uint64_t>(Byte());
        return value;
    }

    // Seven bits a byte, high group first, the top bit meaning more follow: 0x87 0x40 gives 7 x
    // 128 + 64 = 960.
    int64_t Vlq()
    {
        int64_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int32_t b = Byte();
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return value;
        }
        throw std::runtime_error("variable-length number longer than four bytes");
    }

    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};

inline File ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Reader(std::move(bytes)).Read();
}

// A note as a listener hears it: when it starts and ends, its key and velocity.
struct Note
{
    int64_t on;
    int64_t off;
    int32_t key;
    int32_t velocity;
    int32_t channel;
    bool operator==(const Note&) const = default;
};

// Pairs each note on with the next note off of its key on its channel; a note on with velocity 0
// counts as a note off.
inline std::vector<Note> Notes(const Track& track)
{
    std::vector<Note> notes;
    // Indices of notes still sounding, oldest first; pointers would dangle when the vector of
    // notes grows.
    std::vector<size_t> open;
    for (const Event& e : track.events)
    {
        const int kind = e.status & 0xF0;
        if (kind != 0x80 && kind != 0x90)
            continue;
        const int32_t channel = e.status & 0x0F;
        const int32_t key = e.data[0];
        if (kind == 0x90 && e.data[1] > 0)
        {
            // The end stays -1 if no note-off ever comes.
            notes.push_back({e.tick, -1, key, e.data[1], channel});
            open.push_back(notes.size() - 1);
            continue;
        }
        for (auto it = open.begin(); it != open.end(); ++it)
        {
            if (notes[*it].key == key && notes[*it].channel == channel)
            {
                // The oldest open note closes first: one key struck at 0 and 4 with offs at 120
                // and 124 gives 0-120 and 4-124. Erasing invalidates the iterator, so the loop
                // must stop here.
                notes[*it].off = e.tick;
                open.erase(it);
                break;
            }
        }
    }
    return notes;
}
} // namespace midiread
