/*
 * Turns the parts of a song into archive records and back. Each writer fixes the field order that
 * its reader repeats, and every record except the display order opens with a schema number. Counts
 * go through ReadCount with the smallest size one element can take, before memory is reserved or
 * elements are built. ReadPattern and ReadTrack collect into locals and change their target only
 * after the last check. Patterns have to be read before tracks, because a track's bars are stored
 * as indexes into the pattern list.
 */
#include "song/CSongRecords.h"

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CFormatException.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"

#include <utility>

namespace
{
// Schema 2 adds the beats per bar at the end of a pattern record. ReadPattern still accepts 1, so
// raising this number means extending the check there too.
constexpr int32_t kPatternSchema = 2;
constexpr int32_t kRecordSchema = 1;
constexpr int32_t kMaxLevel = 256;
// Schema, triplet, child count, hit and accent. A divided beat drops the last two but holds at
// least one child, so it is never smaller than this.
constexpr std::uint64_t kBeatRecordBytes = 5 * 4; // an undivided beat
constexpr std::uint64_t kEnvelopePointBytes = 3 * 4;
constexpr std::uint64_t kBarBytes = 4;

void ReadSchema(CArchiveReader& archive)
{
    if (archive.ReadInt32() != kRecordSchema)
        throw CFormatException();
}

// The upper limit keeps the bar length in 32 bits: 811 x 2646000 is 2145906000 and fits, while 812
// would give 2148552000, above 2147483647.
bool IsValidBeatsPerBar(int32_t beatsPerBar)
{
    return beatsPerBar >= 1 && beatsPerBar <= CSongReader::kMaxBeatsPerBar;
}

// Writes the tree parent first, each child's whole subtree before the next child. Only undivided
// beats carry a hit and an accent; a child count of 0 tells the reader that those two follow.
void WriteBeat(CArchiveWriter& archive, const CBeat& beat)
{
    archive.WriteInt32(kRecordSchema);
    archive.WriteInt32(beat.GetTriplet());
    archive.WriteInt32(beat.GetChildCount());
    if (beat.GetChildCount() == 0)
    {
        archive.WriteInt32(beat.GetHit());
        archive.WriteInt32(beat.GetAccent());
        return;
    }
    for (const std::unique_ptr<CBeat>& child : beat.GetChildren())
        WriteBeat(archive, *child);
}

// Children are attached to the beat while they are still being read, so a throw leaves a partial
// tree. ReadPattern therefore passes in a root that no pattern owns yet.
void ReadBeat(CArchiveReader& archive, CBeat& beat, int32_t depth)
{
    // Tested before anything is read or any child is added, which bounds the recursion. The root
    // has depth 0, so depth 256 is still accepted and 257 throws.
    if (depth > CSongReader::kMaxBeatDepth)
        throw CFormatException();
    ReadSchema(archive);
    beat.SetTriplet(archive.ReadInt32());
    const int32_t children = archive.ReadCount(kBeatRecordBytes);
    if (children == 0)
    {
        beat.SetHit(archive.ReadInt32());
        beat.SetAccent(archive.ReadInt32());
        return;
    }
    for (int32_t i = 0; i < children; ++i)
        ReadBeat(archive, *beat.AddChild(), depth + 1);
}

void WriteEnvelope(CArchiveWriter& archive, const CVariableParameter& envelope)
{
    archive.WriteInt32(kRecordSchema);
    archive.WriteInt32(envelope.GetPointCount());
    for (int32_t i = 0; i < envelope.GetPointCount(); ++i)
    {
        archive.WriteInt32(envelope.GetPointBar(i));
        archive.WriteInt32(envelope.GetPointPosition(i));
        archive.WriteInt32(envelope.GetPointValue(i));
    }
}

// The three lists run in parallel: index i in each belongs to the same point. Only the value is
// pulled into range; bar and position are passed on as read.
void ReadEnvelope(CArchiveReader& archive, CVariableParameter& envelope)
{
    ReadSchema(archive);
    const int32_t count = archive.ReadCount(kEnvelopePointBytes);
    std::vector<int32_t> bars, positions, values;
    bars.reserve(static_cast<std::size_t>(count));
    positions.reserve(static_cast<std::size_t>(count));
    values.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        bars.push_back(archive.ReadInt32());
        positions.push_back(archive.ReadInt32());
        values.push_back(CSongRecords::ClampLevel(archive.ReadInt32()));
    }
    envelope.SetPoints(std::move(bars), std::move(positions), std::move(values));
    // The default value is not part of the record, so it is set here to the top of the level
    // range.
    envelope.SetDefaultValue(256);
}
} // namespace

// For example -5 becomes 0, 300 becomes 256, and 256 itself stays.
int32_t CSongRecords::ClampLevel(int32_t value)
{
    return value < 0 ? 0 : (value > kMaxLevel ? kMaxLevel : value);
}

void CSongRecords::CheckTempoChange(int32_t tempo, int32_t beatsPerBar)
{
    // Returns before the beats per bar are looked at, so a tempo of 0 passes with any value beside
    // it, whereas 120 with 0 beats throws. A caller that needs a real tempo, as CSongReader does
    // for the start of the song, has to refuse 0 itself.
    if (tempo == 0)
        return;
    if (tempo < 0 || tempo > CSongReader::kMaxTempo || !IsValidBeatsPerBar(beatsPerBar))
        throw CFormatException();
}

void CSongRecords::WritePattern(CArchiveWriter& archive, const CPattern& pattern)
{
    archive.WriteInt32(kPatternSchema);
    archive.WriteString(pattern.GetName());
    archive.WriteInt32(pattern.GetLineCount());
    for (const std::unique_ptr<CPatternLine>& line : pattern.GetLines())
        WriteBeat(archive, *line->GetRoot());
    archive.WriteInt32(pattern.GetBeatsPerBar());
}

bool CSongRecords::ReadPattern(CArchiveReader& archive, CPattern& pattern)
{
    // Both schemas share the layout up to the last line, so one path reads them and they differ
    // only in the field at the end.
    const int32_t schema = archive.ReadInt32();
    if (schema != 1 && schema != 2)
        throw CFormatException();
    std::string name = archive.ReadString();
    // The lines are built aside, so that a record that ends early leaves the pattern as it was.
    const int32_t count = archive.ReadCount(kBeatRecordBytes);
    std::vector<std::unique_ptr<CPatternLine>> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        auto line = std::make_unique<CPatternLine>(&pattern);
        auto root = std::make_unique<CBeat>(line.get());
        ReadBeat(archive, *root, 0);
        line->SetRoot(std::move(root));
        lines.push_back(std::move(line));
    }
    int32_t beatsPerBar = 0;
    if (schema == 2)
    {
        beatsPerBar = archive.ReadInt32();
        if (!IsValidBeatsPerBar(beatsPerBar))
            throw CFormatException();
    }
    // All reading and checking is done by now; a throw above this point destroys the local lines
    // with their beat trees.
    pattern.SetName(std::move(name));
    pattern.GetLines() = std::move(lines);
    // The pattern's beats per bar are not set on this path. The caller has to store them, which
    // CSongReader does once the song's tempo changes are known.
    if (schema == 1)
        return true;
    pattern.StoreBeatsPerBar(beatsPerBar);
    return false;
}

void CSongRecords::WriteTrack(CArchiveWriter& archive, const CSong& song, const CTrack& track)
{
    archive.WriteInt32(kRecordSchema);
    archive.WriteInt32(track.GetVolume());
    archive.WriteInt32(track.GetPan());
    WriteEnvelope(archive, track.GetEnvelope());
    archive.WriteInt32(track.GetBarCount());
    // A bar without a pattern is written as -1, which no list index can equal.
    for (const CPattern* pattern : track.GetBars())
        archive.WriteInt32(pattern ? song.GetPatternIndex(pattern) : -1);
}

// The bars keep plain pointers to patterns owned by the given list. Moving that list into the song
// afterwards, as CSongReader does, leaves the pointers good, since the pattern objects themselves
// do not move.
void CSongRecords::ReadTrack(CArchiveReader& archive, CTrack& track,
                             const std::vector<std::unique_ptr<CPattern>>& patterns)
{
    ReadSchema(archive);
    const int32_t volume = ClampLevel(archive.ReadInt32());
    const int32_t pan = ClampLevel(archive.ReadInt32());
    CVariableParameter envelope;
    ReadEnvelope(archive, envelope);
    const int32_t count = archive.ReadCount(kBarBytes);
    std::vector<CPattern*> bars;
    bars.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = archive.ReadInt32();
        // With three patterns, 0 to 2 pick one, -1 leaves the bar empty, and 3 or -2 throws.
        if (index == -1)
            bars.push_back(nullptr);
        else if (index >= 0 && index < static_cast<int32_t>(patterns.size()))
            bars.push_back(patterns[static_cast<std::size_t>(index)].get());
        else
            throw CFormatException();
    }
    track.SetVolume(volume);
    track.SetPan(pan);
    track.GetEnvelope() = std::move(envelope);
    track.SetBars(std::move(bars));
}

void CSongRecords::WriteCoda(CArchiveWriter& archive, const CCoda& coda)
{
    archive.WriteInt32(kRecordSchema);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        archive.WriteInt32(coda.GetRepeatStart(level));
        archive.WriteInt32(coda.GetRepeatCount(level));
    }
}

// The coda is built only after all levels have been read and their repeat counts checked. It is
// handed to the caller, who adds it to the song's list.
std::unique_ptr<CCoda> CSongRecords::ReadCoda(CArchiveReader& archive, CSong& song)
{
    ReadSchema(archive);
    CCoda::Levels starts{};
    CCoda::Levels counts{};
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        starts[static_cast<std::size_t>(level)] = archive.ReadInt32();
        const int32_t count = archive.ReadInt32();
        if (count < 0 || count > CSongReader::kMaxRepeatCount)
            throw CFormatException();
        counts[static_cast<std::size_t>(level)] = count;
    }
    return std::make_unique<CCoda>(&song, starts, counts);
}

void CSongRecords::WriteDisplayOrder(CArchiveWriter& archive, const std::vector<int32_t>& order)
{
    archive.WriteInt32(static_cast<int32_t>(order.size()));
    for (int32_t drum : order)
        archive.WriteInt32(drum);
}

std::vector<int32_t> CSongRecords::ReadDisplayOrder(CArchiveReader& archive)
{
    const int32_t count = archive.ReadCount(kDisplayValueBytes);
    std::vector<int32_t> order;
    order.reserve(static_cast<std::size_t>(count));
    std::vector<bool> used(static_cast<std::size_t>(count), false);
    for (int32_t i = 0; i < count; ++i)
    {
        // Positions index drums, so anything but a rearrangement of 0 .. count - 1 would send a
        // screen to a drum that does not exist.
        const int32_t drum = archive.ReadInt32();
        // The range tests come first because the drum then indexes the flags. With a count of 3,
        // the order 2, 0, 1 passes, 2, 0, 2 throws at the repeated 2, and a 3 throws as out of
        // range. An empty order is accepted.
        if (drum < 0 || drum >= count || used[static_cast<std::size_t>(drum)])
            throw CFormatException();
        used[static_cast<std::size_t>(drum)] = true;
        order.push_back(drum);
    }
    return order;
}

void CSongRecords::WriteTempoChange(CArchiveWriter& archive, const CTempoChange& change)
{
    archive.WriteInt32(kRecordSchema);
    archive.WriteInt32(change.GetTempo());
    archive.WriteInt32(change.GetBeatsPerBar());
}

std::unique_ptr<CTempoChange> CSongRecords::ReadTempoChange(CArchiveReader& archive, CSong& song)
{
    ReadSchema(archive);
    const int32_t tempo = archive.ReadInt32();
    const int32_t beatsPerBar = archive.ReadInt32();
    // Checked before the object exists, so a refused record creates nothing. A tempo of 0 gets
    // through as a bar without a change.
    CheckTempoChange(tempo, beatsPerBar);
    return std::make_unique<CTempoChange>(&song, tempo, beatsPerBar);
}
