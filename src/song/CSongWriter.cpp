#include "song/CSongWriter.h"

#include "platform/CArchiveWriter.h"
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

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int32_t kPatternSchema = 2;
constexpr int32_t kRecordSchema = 1;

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

void WritePattern(CArchiveWriter& archive, const CPattern& pattern)
{
    archive.WriteInt32(kPatternSchema);
    archive.WriteString(pattern.GetName());
    archive.WriteInt32(pattern.GetLineCount());
    for (const std::unique_ptr<CPatternLine>& line : pattern.GetLines())
        WriteBeat(archive, *line->GetRoot());
    archive.WriteInt32(pattern.GetBeatsPerBar());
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

void WriteTrack(CArchiveWriter& archive, const CSong& song, const CTrack& track)
{
    archive.WriteInt32(kRecordSchema);
    archive.WriteInt32(track.GetVolume());
    archive.WriteInt32(track.GetPan());
    WriteEnvelope(archive, track.GetEnvelope());
    archive.WriteInt32(track.GetBarCount());
    for (const CPattern* pattern : track.GetBars())
        archive.WriteInt32(pattern ? song.GetPatternIndex(pattern) : -1);
}

void WriteCoda(CArchiveWriter& archive, const CCoda& coda)
{
    archive.WriteInt32(kRecordSchema);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        archive.WriteInt32(coda.GetRepeatStart(level));
        archive.WriteInt32(coda.GetRepeatCount(level));
    }
}

void WriteTempoChange(CArchiveWriter& archive, const CTempoChange& change)
{
    archive.WriteInt32(kRecordSchema);
    archive.WriteInt32(change.GetTempo());
    archive.WriteInt32(change.GetBeatsPerBar());
}

void WriteRecords(CArchiveWriter& archive, CSong& song,
                  const CEmbeddedAudioSection::LibraryLookup& isInLibrary, bool embedAll)
{
    archive.WriteInt32(CSongWriter::kVersion);
    archive.WriteInt32(song.GetMasterVolume());
    archive.WriteInt32(song.GetLoop());
    archive.WriteInt32(song.GetSelectionStartBar());
    archive.WriteInt32(song.GetSelectionEndBar());

    CEmbeddedAudioSection::Write(archive, song.GetSounds(), isInLibrary, embedAll);
    archive.WriteInt32(song.GetSoundCount());
    for (const std::unique_ptr<CSound>& sound : song.GetSounds())
        sound->Serialize(archive);

    archive.WriteInt32(song.GetPatternCount());
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
        WritePattern(archive, *pattern);

    archive.WriteInt32(song.GetTrackCount());
    for (const std::unique_ptr<CTrack>& track : song.GetTracks())
        WriteTrack(archive, song, *track);

    // Bars past the last repeat mark need no record; clearing marks leaves empty records behind,
    // and they should not make the file grow.
    const std::vector<std::unique_ptr<CCoda>>& codas = song.GetCodas();
    std::size_t codaCount = codas.size();
    while (codaCount > 0 && codas[codaCount - 1]->IsEmpty())
        --codaCount;
    archive.WriteInt32(static_cast<int32_t>(codaCount));
    for (std::size_t i = 0; i < codaCount; ++i)
        WriteCoda(archive, *codas[i]);

    const std::vector<int32_t>& order = song.GetDrumDisplayOrder();
    archive.WriteInt32(static_cast<int32_t>(order.size()));
    for (int32_t drum : order)
        archive.WriteInt32(drum);

    archive.WriteInt32(song.GetTempoChangeCount());
    for (const std::unique_ptr<CTempoChange>& change : song.GetTempoChanges())
        WriteTempoChange(archive, *change);
}
} // namespace

void CSongWriter::Write(CArchiveWriter& archive, CSong& song, const CSoundLibrary& library)
{
    bool embedAll = false;
    {
        CSynchLock lock(song.GetLock());
        embedAll = song.GetEmbedAllAudio() != 0;
    }
    Write(archive, song, library, embedAll);
}

void CSongWriter::Write(CArchiveWriter& archive, CSong& song, const CSoundLibrary& library, bool embedAll)
{
    Write(
        archive, song,
        [&library](const std::string& folder, const std::string& fileName)
        { return library.FindFile(folder, fileName); },
        embedAll);
}

void CSongWriter::Write(CArchiveWriter& archive, CSong& song, const LibraryLookup& isInLibrary, bool embedAll)
{
    // The samples are looked up first, without the lock; a drum whose sample changes before the
    // records are made is simply not in the answer and has its audio carried, which loses nothing.
    std::set<std::pair<std::string, std::string>> inLibrary;
    if (!embedAll)
    {
        std::vector<std::pair<std::string, std::string>> names;
        {
            CSynchLock lock(song.GetLock());
            for (const std::unique_ptr<CSound>& sound : song.GetSounds())
            {
                if (!sound->GetFileName().empty())
                    names.emplace_back(sound->GetFolder(), sound->GetFileName());
            }
        }
        for (auto& name : names)
        {
            if (isInLibrary(name.first, name.second))
                inLibrary.insert(std::move(name));
        }
    }

    CArchiveWriter records;
    {
        CSynchLock lock(song.GetLock());
        WriteRecords(
            records, song,
            [&inLibrary](const std::string& folder, const std::string& fileName) {
                return inLibrary.count({folder, fileName}) != 0;
            },
            embedAll);
    }
    archive.WriteBytes(records.GetData().data(), records.GetData().size());
}
