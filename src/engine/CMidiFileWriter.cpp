/*
 * Streams a MIDI file to disc and fills in afterwards the numbers it cannot know in advance.
 * Construction writes the header with no tracks counted; each track is then opened, given its
 * events in tick order and ended, which seeks back to store its length. Closing does the same for
 * the track count, so it must come last, with no track open. Events pass through one delta encoder
 * and one counted byte writer, which share the last tick and the track's size.
 */
#include "engine/CMidiFileWriter.h"

#include "engine/CWriteAudioError.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>

namespace
{
// A delta time is at most four 7-bit groups; a longer silence is bridged by empty text events.
constexpr int64_t kLongestDelta = 0x0FFFFFFF;
// A chunk's length is a 32-bit number.
constexpr uint64_t kLongestChunk = 0xFFFFFFFF;

// Fills from the last byte backwards with the lowest eight bits each time: 960 in two bytes
// becomes 0x03 0xC0.
void PutBigEndian(uint8_t* out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
    {
        out[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}
} // namespace

CMidiFileWriter::CMidiFileWriter(const std::string& path, std::string displayName)
    : m_displayName(std::move(displayName))
{
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        throw CWriteAudioError::FromSystemError(m_displayName, errno);
    uint8_t header[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    PutBigEndian(header + 12, kTicksPerQuarter, 2);
    Bytes(header, sizeof header);
}

// Closes the file if Close did not get that far, without filling in the track count or reporting
// errors.
CMidiFileWriter::~CMidiFileWriter()
{
    if (m_file)
        std::fclose(m_file);
}

void CMidiFileWriter::Fail()
{
    // A failing call may leave errno at 0, which would read as success, so a general input/output
    // error stands in.
    const int error = errno != 0 ? errno : EIO;
    throw CWriteAudioError::FromSystemError(m_displayName, error);
}

void CMidiFileWriter::Bytes(const uint8_t* data, size_t size)
{
    // Cleared so that Fail does not report an error left by some earlier call.
    errno = 0;
    if (std::fwrite(data, 1, size, m_file) != size)
        Fail();
    m_trackBytes += size;
}

void CMidiFileWriter::BeginTrack()
{
    assert(m_lengthAt < 0);
    // The header counts tracks in 16 bits; a kit that large is refused rather than miscounted.
    if (m_tracks == 0xFFFF)
        throw CWriteAudioError("\"" + m_displayName + "\" would need more tracks than a MIDI file can hold.");
    const uint8_t chunk[8] = {'M', 'T', 'r', 'k', 0, 0, 0, 0};
    Bytes(chunk, sizeof chunk);
    // The length is the last four bytes of the chunk header just written; EndTrack returns here to
    // fill it in.
    m_lengthAt = std::ftell(m_file) - 4;
    // Reset after the chunk header is written, as the stored length must not include those eight
    // bytes.
    m_trackBytes = 0;
    m_lastTick = 0;
}

void CMidiFileWriter::Delta(int64_t tick)
{
    assert(m_lengthAt >= 0 && tick >= m_lastTick);
    int64_t delta = tick - m_lastTick;
    while (delta > kLongestDelta)
    {
        // An empty text event carries the silence over the longest delta a file can hold.
        const uint8_t bridge[] = {0x8F, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00};
        Bytes(bridge, sizeof bridge);
        delta -= kLongestDelta;
    }
    // Groups come out lowest first and are written in reverse, each but the last with its top bit
    // set: 200 gives 0x48 and 1, written as 0x81 0x48. The loop runs at least once, so a delta of
    // 0 still takes its one byte.
    uint8_t groups[4];
    int count = 0;
    do
    {
        groups[count++] = static_cast<uint8_t>(delta & 0x7F);
        delta >>= 7;
    } while (delta > 0);
    for (int i = count - 1; i >= 0; --i)
        Byte(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
    m_lastTick = tick;
}

void CMidiFileWriter::Meta(int64_t tick, uint8_t type, const uint8_t* data, size_t size)
{
    Delta(tick);
    const uint8_t head[2] = {0xFF, type};
    Bytes(head, sizeof head);
    // Meta lengths are variable-length numbers too; names are the only long data written.
    uint8_t length[4];
    int count = 0;
    size_t rest = size;
    do
    {
        length[count++] = static_cast<uint8_t>(rest & 0x7F);
        rest >>= 7;
    } while (rest > 0 && count < 4);
    for (int i = count - 1; i >= 0; --i)
        Byte(static_cast<uint8_t>(length[i] | (i > 0 ? 0x80 : 0)));
    if (size > 0)
        Bytes(data, size);
}

void CMidiFileWriter::TrackName(const std::string& name)
{
    // A name longer than any drum list shows is cut rather than stored whole.
    const size_t size = std::min<size_t>(name.size(), 0x3FFF);
    // Uses the last tick, so the name adds no time and can follow any event.
    Meta(m_lastTick, 0x03, reinterpret_cast<const uint8_t*>(name.data()), size);
}

void CMidiFileWriter::Tempo(int64_t tick, int32_t quartersPerMinute)
{
    const int64_t quarters = std::max(quartersPerMinute, 1);
    // Adding half the divisor rounds to the nearest microsecond: 7 a minute gives 8571429. The
    // result is then held to the three bytes the event has, and a tempo of 0 or less counts as 1,
    // avoiding a division by zero.
    const int64_t perQuarter = (60'000'000LL + quarters / 2) / quarters;
    const auto micros = static_cast<uint32_t>(std::min<int64_t>(perQuarter, 0xFFFFFF));
    uint8_t data[3];
    PutBigEndian(data, micros, 3);
    Meta(tick, 0x51, data, sizeof data);
}

void CMidiFileWriter::TimeSignature(int64_t tick, int32_t beats)
{
    // n/4 with the metronome on every quarter (24 MIDI clocks) and eight 32nds to a quarter.
    const uint8_t data[4] = {static_cast<uint8_t>(std::clamp(beats, 1, 255)), 2, 24, 8};
    Meta(tick, 0x58, data, sizeof data);
}

void CMidiFileWriter::NoteOn(int64_t tick, int32_t note, int32_t velocity)
{
    // Velocity 0 is excluded because a note-on carrying it means a note-off.
    assert(note >= 0 && note <= 127 && velocity >= 1 && velocity <= 127);
    Delta(tick);
    const uint8_t event[3] = {static_cast<uint8_t>(0x90 | kDrumChannel), static_cast<uint8_t>(note),
                              static_cast<uint8_t>(velocity)};
    Bytes(event, sizeof event);
}

void CMidiFileWriter::NoteOff(int64_t tick, int32_t note)
{
    assert(note >= 0 && note <= 127);
    Delta(tick);
    const uint8_t event[3] = {static_cast<uint8_t>(0x80 | kDrumChannel), static_cast<uint8_t>(note), 0};
    Bytes(event, sizeof event);
}

void CMidiFileWriter::Controller(int64_t tick, int32_t number, int32_t value)
{
    assert(number >= 0 && number <= 127 && value >= 0 && value <= 127);
    Delta(tick);
    const uint8_t event[3] = {static_cast<uint8_t>(0xB0 | kDrumChannel), static_cast<uint8_t>(number),
                              static_cast<uint8_t>(value)};
    Bytes(event, sizeof event);
}

void CMidiFileWriter::EndTrack(int64_t tick)
{
    // An end tick before the last event is moved up to it, as Delta cannot go backwards.
    Meta(std::max(tick, m_lastTick), 0x2F, nullptr, 0);
    if (m_trackBytes > kLongestChunk)
        throw CWriteAudioError("\"" + m_displayName +
                               "\" would hold a track of more than 4 GB, more than a MIDI file can hold. "
                               "Write fewer bars or copies.");
    // The end is noted before seeking back and restored afterwards; otherwise the next track would
    // overwrite this one's events.
    const long end = std::ftell(m_file);
    uint8_t length[4];
    PutBigEndian(length, static_cast<uint32_t>(m_trackBytes), 4);
    errno = 0;
    if (end < 0 || std::fseek(m_file, m_lengthAt, SEEK_SET) != 0 || std::fwrite(length, 1, 4, m_file) != 4 ||
        std::fseek(m_file, end, SEEK_SET) != 0)
        Fail();
    // A negative position means that no track is open, which BeginTrack, Delta and Close assert
    // on.
    m_lengthAt = -1;
    ++m_tracks;
}

void CMidiFileWriter::Close()
{
    assert(m_lengthAt < 0);
    uint8_t count[2];
    PutBigEndian(count, static_cast<uint32_t>(m_tracks), 2);
    errno = 0;
    // The track count is at bytes 10 and 11, after the identifier, the length and the format.
    if (std::fseek(m_file, 10, SEEK_SET) != 0 || std::fwrite(count, 1, 2, m_file) != 2)
        Fail();
    const bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
    const int result = std::fclose(m_file);
    // Cleared before any throw so that the destructor does not close the file a second time. The
    // result of closing counts too, since buffered data may fail to reach the disc only then.
    m_file = nullptr;
    if (!flushed || result != 0)
        Fail();
}
