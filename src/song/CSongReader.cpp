#include "song/CSongReader.h"

#include "platform/CArchiveReader.h"
#include "platform/CFormatException.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "sound/CEmbeddedAudioSection.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <memory>
#include <utility>
#include <vector>

namespace
{
// The smallest size of each record, so that a count can be checked against the bytes left.
constexpr std::uint64_t kSoundRecordBytes = 4 + 1 + 1 + 14 * 4 + 2 * 4; // version 1, no effects
constexpr std::uint64_t kPatternRecordBytes = 4 + 1 + 4;                // schema 1, no lines
constexpr std::uint64_t kBeatRecordBytes = 5 * 4;                       // an undivided beat
constexpr std::uint64_t kTrackRecordBytes = 3 * 4 + 2 * 4 + 4;          // empty envelope, no bars
constexpr std::uint64_t kEnvelopePointBytes = 3 * 4;
constexpr std::uint64_t kBarBytes = 4;
constexpr std::uint64_t kCodaRecordBytes = 7 * 4;
constexpr std::uint64_t kDisplayValueBytes = 4;
constexpr std::uint64_t kTempoChangeRecordBytes = 3 * 4;

constexpr int32_t kRecordSchema = 1;

// Levels, volumes and pans run from 0 to 256 everywhere; the mix shifts them into 16.16 gains, so
// a value far outside would overflow there. A file from elsewhere is pulled into range.
constexpr int32_t kMaxLevel = 256;

int32_t ClampLevel(int32_t value)
{
    return value < 0 ? 0 : (value > kMaxLevel ? kMaxLevel : value);
}

void ReadSchema(CArchiveReader& archive)
{
    if (archive.ReadInt32() != kRecordSchema)
        throw CFormatException();
}

bool IsValidBeatsPerBar(int32_t beatsPerBar)
{
    return beatsPerBar >= 1 && beatsPerBar <= CSongReader::kMaxBeatsPerBar;
}

// A tempo of 0 marks a bar without a change, whose beats per bar are never used.
void CheckTempoChange(int32_t tempo, int32_t beatsPerBar)
{
    if (tempo == 0)
        return;
    if (tempo < 0 || tempo > CSongReader::kMaxTempo || !IsValidBeatsPerBar(beatsPerBar))
        throw CFormatException();
}

void ReadBeat(CArchiveReader& archive, CBeat& beat, int32_t depth)
{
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

// Returns whether the record was of the old schema, which leaves beats per bar to the song.
bool ReadPattern(CArchiveReader& archive, CPattern& pattern)
{
    const int32_t schema = archive.ReadInt32();
    if (schema != 1 && schema != 2)
        throw CFormatException();
    pattern.SetName(archive.ReadString());
    const int32_t lines = archive.ReadCount(kBeatRecordBytes);
    std::vector<std::unique_ptr<CPatternLine>>& list = pattern.GetLines();
    list.clear();
    list.reserve(static_cast<std::size_t>(lines));
    for (int32_t i = 0; i < lines; ++i)
    {
        auto line = std::make_unique<CPatternLine>(&pattern);
        auto root = std::make_unique<CBeat>(line.get());
        ReadBeat(archive, *root, 0);
        line->SetRoot(std::move(root));
        list.push_back(std::move(line));
    }
    if (schema == 1)
        return true;
    const int32_t beatsPerBar = archive.ReadInt32();
    if (!IsValidBeatsPerBar(beatsPerBar))
        throw CFormatException();
    pattern.StoreBeatsPerBar(beatsPerBar);
    return false;
}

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
        values.push_back(ClampLevel(archive.ReadInt32()));
    }
    envelope.SetPoints(std::move(bars), std::move(positions), std::move(values));
    envelope.SetDefaultValue(256);
}

std::unique_ptr<CTrack> ReadTrack(CArchiveReader& archive, CSong& song,
                                  const std::vector<std::unique_ptr<CPattern>>& patterns)
{
    ReadSchema(archive);
    auto track = std::make_unique<CTrack>(&song);
    track->SetVolume(ClampLevel(archive.ReadInt32()));
    track->SetPan(ClampLevel(archive.ReadInt32()));
    ReadEnvelope(archive, track->GetEnvelope());
    const int32_t count = archive.ReadCount(kBarBytes);
    std::vector<CPattern*> bars;
    bars.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = archive.ReadInt32();
        if (index == -1)
            bars.push_back(nullptr);
        else if (index >= 0 && index < static_cast<int32_t>(patterns.size()))
            bars.push_back(patterns[static_cast<std::size_t>(index)].get());
        else
            throw CFormatException();
    }
    track->SetBars(std::move(bars));
    return track;
}

std::unique_ptr<CCoda> ReadCoda(CArchiveReader& archive, CSong& song)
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

std::vector<int32_t> ReadDisplayOrder(CArchiveReader& archive)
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
        if (drum < 0 || drum >= count || used[static_cast<std::size_t>(drum)])
            throw CFormatException();
        used[static_cast<std::size_t>(drum)] = true;
        order.push_back(drum);
    }
    return order;
}

std::unique_ptr<CTempoChange> ReadTempoChange(CArchiveReader& archive, CSong& song)
{
    ReadSchema(archive);
    const int32_t tempo = archive.ReadInt32();
    const int32_t beatsPerBar = archive.ReadInt32();
    CheckTempoChange(tempo, beatsPerBar);
    return std::make_unique<CTempoChange>(&song, tempo, beatsPerBar);
}
} // namespace

void CSongReader::Read(CArchiveReader& archive, CSong& song, CSoundLibrary& library)
{
    CSynchLock lock(song.GetLock());
    song.SetLibrary(&library);

    const int32_t version = archive.ReadInt32();
    if (version < kOldestVersion || version > kNewestVersion)
        throw CFormatException();

    int32_t startTempo = 0;
    int32_t startBeatsPerBar = 0;
    if (version < 4)
        startTempo = archive.ReadInt32();
    const int32_t masterVolume = archive.ReadInt32();
    if (version < 4)
        startBeatsPerBar = archive.ReadInt32();
    const int32_t loop = archive.ReadInt32();
    const int32_t selectionStart = archive.ReadInt32();
    const int32_t selectionEnd = archive.ReadInt32();
    if (version < 4)
    {
        if (startTempo == 0)
            throw CFormatException();
        CheckTempoChange(startTempo, startBeatsPerBar);
    }
    song.SetMasterVolume(ClampLevel(masterVolume));
    song.SetLoop(loop);
    song.SetSelectionStartBar(selectionStart);
    song.SetSelectionEndBar(selectionEnd);

    // Nothing derived may point into the lists while they are replaced.
    song.ClearPlayOrder();
    song.GetClipboard().Clear();

    if (version < 4)
    {
        std::vector<std::unique_ptr<CTempoChange>>& tempoChanges = song.GetTempoChanges();
        tempoChanges.clear();
        tempoChanges.push_back(std::make_unique<CTempoChange>(&song, startTempo, startBeatsPerBar));
    }

    CEmbeddedAudioSection::Read(archive, library.GetEmbeddedStore());

    std::vector<std::unique_ptr<CSound>>& sounds = song.GetSounds();
    sounds.clear();
    const int32_t soundCount = archive.ReadCount(kSoundRecordBytes);
    for (int32_t i = 0; i < soundCount; ++i)
    {
        auto sound = std::make_unique<CSound>(&library);
        sound->SetVersionBudget(&song.GetVersionBudget());
        sound->Serialize(archive, true);
        sounds.push_back(std::move(sound));
    }

    // Patterns are read aside and put in place together with the tracks that point at them, so
    // a failure half way never leaves a track holding a destroyed pattern.
    std::vector<std::unique_ptr<CPattern>> patterns;
    std::vector<CPattern*> oldSchemaPatterns;
    const int32_t patternCount = archive.ReadCount(kPatternRecordBytes);
    patterns.reserve(static_cast<std::size_t>(patternCount));
    for (int32_t i = 0; i < patternCount; ++i)
    {
        auto pattern = std::make_unique<CPattern>(&song);
        if (ReadPattern(archive, *pattern))
            oldSchemaPatterns.push_back(pattern.get());
        patterns.push_back(std::move(pattern));
    }

    std::vector<std::unique_ptr<CTrack>> tracks;
    const int32_t trackCount = archive.ReadCount(kTrackRecordBytes);
    tracks.reserve(static_cast<std::size_t>(trackCount));
    for (int32_t i = 0; i < trackCount; ++i)
        tracks.push_back(ReadTrack(archive, song, patterns));
    song.GetTracks() = std::move(tracks);
    song.GetPatterns() = std::move(patterns);

    std::vector<std::unique_ptr<CCoda>>& codas = song.GetCodas();
    codas.clear();
    if (version >= 2)
    {
        const int32_t count = archive.ReadCount(kCodaRecordBytes);
        for (int32_t i = 0; i < count; ++i)
            codas.push_back(ReadCoda(archive, song));
    }

    song.SetDrumDisplayOrder({});
    if (version >= 3)
        song.SetDrumDisplayOrder(ReadDisplayOrder(archive));

    if (version >= 4)
    {
        // Kept aside until complete: a song must never be left without a start tempo.
        std::vector<std::unique_ptr<CTempoChange>> tempoChanges;
        const int32_t count = archive.ReadCount(kTempoChangeRecordBytes);
        tempoChanges.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            tempoChanges.push_back(ReadTempoChange(archive, song));
        // Every bar length divides by the tempo, and bar 0 is where playback takes it from first.
        if (tempoChanges.empty() || tempoChanges.front()->GetTempo() == 0)
            throw CFormatException();
        song.GetTempoChanges() = std::move(tempoChanges);
    }

    // A pattern of the old schema takes the song's start beats per bar, known only now for a
    // file whose tempo changes come last.
    for (CPattern* pattern : oldSchemaPatterns)
        pattern->StoreBeatsPerBar(song.GetStartBeatsPerBar());

    song.ClearPlayOrder();
    song.GetClipboard().Clear();
}
