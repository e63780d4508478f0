#include "song/CSongReader.h"

#include "platform/CArchiveReader.h"
#include "platform/CFormatException.h"
#include "platform/CSynchLock.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CSongExtension.h"
#include "song/CSongRecords.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CEmbeddedAudioSection.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <memory>
#include <utility>
#include <vector>

namespace
{
// The records of a song's drums come first and fetch their audio; the rest are CSongRecords.
constexpr std::uint64_t kSoundRecordBytes = CSongRecords::kSoundRecordBytes;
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
        CSongRecords::CheckTempoChange(startTempo, startBeatsPerBar);
    }
    song.SetMasterVolume(CSongRecords::ClampLevel(masterVolume));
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
    const int32_t patternCount = archive.ReadCount(CSongRecords::kPatternRecordBytes);
    patterns.reserve(static_cast<std::size_t>(patternCount));
    for (int32_t i = 0; i < patternCount; ++i)
    {
        auto pattern = std::make_unique<CPattern>(&song);
        if (CSongRecords::ReadPattern(archive, *pattern))
            oldSchemaPatterns.push_back(pattern.get());
        patterns.push_back(std::move(pattern));
    }

    std::vector<std::unique_ptr<CTrack>> tracks;
    const int32_t trackCount = archive.ReadCount(CSongRecords::kTrackRecordBytes);
    tracks.reserve(static_cast<std::size_t>(trackCount));
    for (int32_t i = 0; i < trackCount; ++i)
    {
        auto track = std::make_unique<CTrack>(&song);
        CSongRecords::ReadTrack(archive, *track, patterns);
        tracks.push_back(std::move(track));
    }
    song.GetTracks() = std::move(tracks);
    song.GetPatterns() = std::move(patterns);

    std::vector<std::unique_ptr<CCoda>>& codas = song.GetCodas();
    codas.clear();
    if (version >= 2)
    {
        const int32_t count = archive.ReadCount(CSongRecords::kCodaRecordBytes);
        for (int32_t i = 0; i < count; ++i)
            codas.push_back(CSongRecords::ReadCoda(archive, song));
    }

    song.SetDrumDisplayOrder({});
    if (version >= 3)
        song.SetDrumDisplayOrder(CSongRecords::ReadDisplayOrder(archive));

    if (version >= 4)
    {
        // Kept aside until complete: a song must never be left without a start tempo.
        std::vector<std::unique_ptr<CTempoChange>> tempoChanges;
        const int32_t count = archive.ReadCount(CSongRecords::kTempoChangeRecordBytes);
        tempoChanges.reserve(static_cast<std::size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            tempoChanges.push_back(CSongRecords::ReadTempoChange(archive, song));
        // Every bar length divides by the tempo, and bar 0 is where playback takes it from first.
        if (tempoChanges.empty() || tempoChanges.front()->GetTempo() == 0)
            throw CFormatException();
        song.GetTempoChanges() = std::move(tempoChanges);
    }

    // A pattern of the old schema takes the song's start beats per bar, known only now for a
    // file whose tempo changes come last.
    for (CPattern* pattern : oldSchemaPatterns)
        pattern->StoreBeatsPerBar(song.GetStartBeatsPerBar());

    if (version >= 4)
        CSongExtension::Read(archive, song);

    song.ClearPlayOrder();
    song.GetClipboard().Clear();
}
