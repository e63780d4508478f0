/*
 * Parses a Standard MIDI File held in memory into notes, tempos and metres. The file entry point
 * loads the bytes and hands them to the in-memory one, which runs a single-use parser over them.
 * One cursor moves through the header and then chunk by chunk; each track is decoded up to its own
 * end, its notes going into the track while tempos and metres gather in lists shared by the whole
 * file, sorted once all tracks are read. Problems found on the way are thrown as errors, so a
 * caller gets a complete result or none.
 */
#include "engine/CMidiFileReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// A name longer than any track list shows is cut.
constexpr size_t kLongestName = 256;

std::string Hex(uint32_t value)
{
    // Only the low eight bits are shown, which is enough for the status and data bytes passed in.
    static const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 0xF] + digits[value & 0xF];
}

// Walks the bytes of the file; every read is checked against what is left.
class Parser
{
public:
    Parser(const uint8_t* data, size_t size, const std::string& name)
        : m_data(data), m_size(size), m_name(name)
    {
    }

    MidiFile Parse()
    {
        MidiFile file;
        // Fourteen bytes are the identifier (4), the length (4) and three 16-bit fields (6).
        // Testing the size first keeps the comparison and the unchecked reads below inside the
        // buffer, even when it is empty.
        if (m_size < 14 || std::memcmp(m_data, "MThd", 4) != 0)
            Fail("it does not start with a MIDI file header");
        m_at = 4;
        const uint32_t headerLength = Be32();
        // The claim is compared with what is left rather than added to the position, so a huge
        // length cannot wrap around and pass.
        if (headerLength < 6 || headerLength > m_size - m_at)
            Fail("its header claims " + std::to_string(headerLength) + " bytes");
        const size_t headerEnd = m_at + headerLength;
        const uint32_t format = Be16();
        const uint32_t declaredTracks = Be16();
        const uint32_t division = Be16();
        // A header may be longer than the six bytes read here; jumping to its claimed end skips
        // the rest.
        m_at = headerEnd;
        if (format == 2)
            Fail("it is a type 2 file (a set of separate patterns), which cannot be imported; save it "
                 "as type 0 or 1");
        if (format > 2)
            Fail("its type is " + std::to_string(format) + ", and only types 0 and 1 exist");
        // The top bit of the division selects SMPTE timing; when it is clear the value is the
        // ticks per quarter note.
        if ((division & 0x8000) != 0)
            Fail("its time is counted in SMPTE frames rather than in ticks per quarter note; save it with "
                 "a tempo-based division");
        if (division == 0)
            Fail("it counts 0 ticks per quarter note");
        file.format = static_cast<int32_t>(format);
        file.ticksPerQuarter = static_cast<int32_t>(division);

        // Chunks of other kinds may stand between the tracks and are skipped; bytes after the
        // declared tracks are left unread, as other programs leave them.
        while (file.tracks.size() < declaredTracks && m_at < m_size)
        {
            if (m_size - m_at < 8)
                Fail("it ends inside a chunk header after " + Tracks(file.tracks.size()));
            const bool isTrack = std::memcmp(m_data + m_at, "MTrk", 4) == 0;
            m_at += 4;
            const uint32_t length = Be32();
            if (length > m_size - m_at)
            {
                if (isTrack)
                    Fail("track " + std::to_string(file.tracks.size() + 1) + " is cut short: it claims " +
                         std::to_string(length) + " bytes but only " + std::to_string(m_size - m_at) +
                         " remain");
                Fail("a chunk after " + Tracks(file.tracks.size()) + " claims " + std::to_string(length) +
                     " bytes but only " + std::to_string(m_size - m_at) + " remain");
            }
            const size_t end = m_at + length;
            if (isTrack)
                file.tracks.push_back(ReadTrack(end, file, file.tracks.size() + 1));
            // The next chunk starts at the claimed end, however much of this one was read, so an
            // early end-of-track event or a skipped chunk leaves the cursor in step.
            m_at = end;
        }
        if (file.tracks.size() < declaredTracks)
            Fail("it declares " + std::to_string(declaredTracks) + " tracks but holds " +
                 std::to_string(file.tracks.size()));
        if (file.tracks.empty())
            Fail("it holds no tracks");

        // Tracks append their tempos and metres one after another, so the lists are ordered only
        // within a track. The stable sort keeps file order for equal ticks, which lets a reader
        // that walks forward settle on the last one given.
        const auto byTick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
        std::stable_sort(file.tempos.begin(), file.tempos.end(), byTick);
        std::stable_sort(file.metres.begin(), file.metres.end(), byTick);
        for (const MidiTrack& track : file.tracks)
            file.endTick = std::max(file.endTick, track.endTick);
        return file;
    }

private:
    // Being marked as not returning lets callers such as Number end with it instead of a return
    // value.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw CMidiFileReader::CError("\"" + m_name + "\" cannot be read as a MIDI file: " + what + ".");
    }

    static std::string Tracks(size_t count)
    {
        return std::to_string(count) + (count == 1 ? " track" : " tracks");
    }

    // Neither this nor Be16 checks the bounds: the caller must have made sure that the bytes are
    // there.
    uint32_t Be32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | m_data[m_at++];
        return value;
    }

    uint32_t Be16()
    {
        const uint32_t value = static_cast<uint32_t>(m_data[m_at]) << 8 | m_data[m_at + 1];
        m_at += 2;
        return value;
    }

    // Within a track: `m_end` is where the track's chunk ends.
    uint8_t Byte(const char* what)
    {
        if (m_at >= m_end)
            Fail("track " + std::to_string(m_track) + " ends inside " + what);
        return m_data[m_at++];
    }

    // Data bytes have the top bit clear. A set bit means that a new status byte came too early, so
    // the message is incomplete; the position reported is that of the byte just read.
    uint8_t DataByte(const char* what)
    {
        const uint8_t value = Byte(what);
        if (value >= 0x80)
            Fail("track " + std::to_string(m_track) + " holds the status byte " + Hex(value) + " where " +
                 what + " expects a data byte (at byte " + std::to_string(m_at - 1) + ")");
        return value;
    }

    // A variable-length number: at most four 7-bit groups, so at most 0x0FFFFFFF.
    uint32_t Number(const char* what)
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            // Each byte gives seven bits, highest group first, and a set top bit means that
            // another follows: 0x81 0x48 gives 1 × 128 + 72 = 200.
            const uint8_t b = Byte(what);
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return value;
        }
        Fail("track " + std::to_string(m_track) + " holds a number longer than four bytes in " + what +
             " (at byte " + std::to_string(m_at - 4) + ")");
    }

    // Skips a length-prefixed block (sysex or meta data) and returns where it starts.
    size_t Block(const char* what)
    {
        const uint32_t length = Number(what);
        // Number reads through Byte, which never passes the track's end, so this subtraction
        // cannot go below zero.
        if (length > m_end - m_at)
            Fail("track " + std::to_string(m_track) + " has " + what + " of " + std::to_string(length) +
                 " bytes, past the end of the track");
        const size_t start = m_at;
        m_at += length;
        return start;
    }

    void Count()
    {
        // The counter is not reset between tracks, so the limit holds for the whole file. Callers
        // count before they store, so the lists never grow beyond it.
        if (++m_events > CMidiFileReader::kMaxEvents)
            Fail("it holds more than " + std::to_string(CMidiFileReader::kMaxEvents) +
                 " notes, tempo and metre changes, more than brixPulse imports from one file");
    }

    MidiTrack ReadTrack(size_t end, MidiFile& file, size_t number)
    {
        m_end = end;
        m_track = number;
        MidiTrack track;
        // Only slots used by the previous track are reset. Clearing all 2048 for each track would
        // be costly in a file made of many tiny ones.
        for (const size_t key : m_touched)
            m_sounding[key] = Sounding{};
        m_touched.clear();
        int64_t tick = 0;
        uint8_t running = 0;
        bool ended = false;
        while (m_at < m_end && !ended)
        {
            // Deltas add up to an absolute tick in 64 bits, since each may be as large as
            // 0x0FFFFFFF and a long track could overflow 32.
            tick += Number("a delta time");
            if (m_at >= m_end)
                Fail("track " + std::to_string(number) + " ends inside an event");
            // The byte is only looked at first. Without its top bit it is already the first data
            // byte of a message under running status, so the cursor must stay on it.
            uint8_t status = m_data[m_at];
            if (status >= 0x80)
                ++m_at;
            else if (running == 0)
                Fail("track " + std::to_string(number) + " starts an event without a status byte (at byte " +
                     std::to_string(m_at) + ")");
            else
                status = running;

            if (status == 0xFF)
            {
                const uint8_t type = Byte("a meta event");
                // The block is skipped as a whole before its type is examined, so unknown types
                // need no handling and the cursor is right whatever the type's reader uses.
                const size_t at = Block("a meta event");
                const size_t length = m_at - at;
                const uint8_t* data = m_data + at;
                if (type == 0x2F)
                    ended = true;
                else if (type == 0x03 && track.name.empty())
                    track.name.assign(reinterpret_cast<const char*>(data), std::min(length, kLongestName));
                else if (type == 0x51)
                    ReadTempo(data, length, tick, file);
                else if (type == 0x58)
                    ReadMetre(data, length, tick, file);
            }
            else if (status == 0xF0 || status == 0xF7)
            {
                Block("a system exclusive message");
            }
            else if (status >= 0xF0)
            {
                Fail("track " + std::to_string(number) + " holds the status byte " + Hex(status) +
                     ", which a MIDI file cannot hold (at byte " + std::to_string(m_at - 1) + ")");
            }
            else
            {
                // Only channel messages set the running status; the status splits into kind and
                // channel, so 0x99 is a note-on (0x90) on channel 9 counted from 0.
                running = status;
                const int kind = status & 0xF0;
                const int channel = status & 0x0F;
                // Program change and channel pressure carry one data byte, the other channel
                // messages two. Reading the wrong number would misalign everything after it.
                if (kind == 0xC0 || kind == 0xD0)
                {
                    DataByte("a channel message");
                    continue;
                }
                const uint8_t key = DataByte("a channel message");
                const uint8_t velocity = DataByte("a channel message");
                // Each channel has 128 consecutive slots: channel 9, key 36 is slot 9 × 128 + 36 =
                // 1188.
                const size_t slot = static_cast<size_t>(channel * 128 + key);
                Sounding& sounding = m_sounding[slot];
                // A note-on with velocity 0 counts as a note-off, as the MIDI standard has it, and
                // falls through to the branch below.
                if (kind == 0x90 && velocity > 0)
                {
                    Count();
                    // A slot's list never shrinks within a track, so it is empty only at the key's
                    // first note and the slot is recorded once.
                    if (sounding.notes.empty())
                        m_touched.push_back(slot);
                    sounding.notes.push_back(track.notes.size());
                    // The end tick of -1 marks the note as still sounding until a note-off or the
                    // end of the track replaces it.
                    track.notes.push_back(MidiNote{tick, -1, channel, key, velocity});
                }
                else if ((kind == 0x80 || kind == 0x90) && sounding.first < sounding.notes.size())
                {
                    // A note-off ends the earliest note of its key still sounding.
                    track.notes[sounding.notes[sounding.first++]].endTick = tick;
                }
            }
        }
        // Bytes after the end-of-track event are padding some programs leave; they are not read.
        track.endTick = tick;
        // Notes that never got a note-off end with the track, so none leaves here with a negative
        // end.
        for (MidiNote& note : track.notes)
        {
            if (note.endTick < 0)
                note.endTick = tick;
        }
        return track;
    }

    void ReadTempo(const uint8_t* data, size_t length, int64_t tick, MidiFile& file)
    {
        if (length < 3)
            Fail("track " + std::to_string(m_track) + " has a tempo event of " + std::to_string(length) +
                 " bytes instead of 3");
        // Three bytes, highest first: 0x07 0xA1 0x20 is 500000 microseconds per quarter note, or
        // 120 quarter notes a minute.
        const int32_t micros = data[0] << 16 | data[1] << 8 | data[2];
        if (micros == 0)
            Fail("track " + std::to_string(m_track) +
                 " sets a tempo of 0 microseconds per quarter note at tick " + std::to_string(tick));
        Count();
        file.tempos.push_back(MidiTempo{tick, micros});
    }

    void ReadMetre(const uint8_t* data, size_t length, int64_t tick, MidiFile& file)
    {
        if (length < 2)
            Fail("track " + std::to_string(m_track) + " has a time signature of " + std::to_string(length) +
                 " bytes instead of 4");
        // The second byte is a power of two, so 6 and 3 mean 6/8. Refusing a zero numerator and
        // powers above 6 leaves denominators from 1 to 64 and keeps later divisions by the bar
        // length from meeting zero.
        if (data[0] == 0 || data[1] > 6)
            Fail("track " + std::to_string(m_track) + " has a time signature of " + std::to_string(data[0]) +
                 "/2^" + std::to_string(data[1]) + " at tick " + std::to_string(tick) +
                 ", which no bar can have");
        Count();
        file.metres.push_back(MidiMetre{tick, data[0], 1 << data[1]});
    }

    // The notes of one channel and key sounding in the current track, earliest first from `first`.
    struct Sounding
    {
        // These are indices into the track's notes, not pointers, because that vector moves its
        // elements as it grows. Ended notes are passed by advancing `first`, which avoids shifting
        // the list at every note-off.
        std::vector<size_t> notes;
        size_t first = 0;
    };

    const uint8_t* m_data;
    size_t m_size;
    // Held by reference, so the name must outlive the parser; Read builds and uses the parser in
    // one expression.
    const std::string& m_name;
    size_t m_at = 0;
    size_t m_end = 0;
    size_t m_track = 0;
    size_t m_events = 0;
    std::vector<Sounding> m_sounding = std::vector<Sounding>(16 * 128);
    // The slots of m_sounding the current track has used.
    std::vector<size_t> m_touched;
};
} // namespace

MidiFile CMidiFileReader::Read(const uint8_t* data, size_t size, const std::string& displayName)
{
    if (size > kMaxFileBytes)
        throw CError("\"" + displayName + "\" cannot be read as a MIDI file: it is larger than " +
                     std::to_string(kMaxFileBytes >> 20) + " MB.");
    return Parser(data, size, displayName).Parse();
}

MidiFile CMidiFileReader::ReadFile(const std::string& path)
{
    // Opening at the end makes the first position reported the file's size, so the limit is tested
    // before any memory is taken.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        throw CError("\"" + path + "\" cannot be opened: " + std::strerror(errno) + ".");
    const std::streamoff size = in.tellg();
    if (size < 0)
        throw CError("\"" + path + "\" cannot be read.");
    if (static_cast<uint64_t>(size) > kMaxFileBytes)
        throw CError("\"" + path + "\" cannot be read as a MIDI file: it is larger than " +
                     std::to_string(kMaxFileBytes >> 20) + " MB.");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw CError("\"" + path + "\" cannot be read.");
    // An empty file gets this far with no bytes and is refused by the parser's header check.
    return Read(bytes.data(), bytes.size(), path);
}
