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

#include <cstdint>
#include <memory>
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
} // namespace

void CSongWriter::Write(CArchiveWriter& archive, CSong& song, const CSoundLibrary& library)
{
    CSynchLock lock(song.GetLock());

    archive.WriteInt32(kVersion);
    archive.WriteInt32(song.GetMasterVolume());
    archive.WriteInt32(song.GetLoop());
    archive.WriteInt32(song.GetSelectionStartBar());
    archive.WriteInt32(song.GetSelectionEndBar());

    CEmbeddedAudioSection::Write(archive, song.GetSounds(), library, song.GetEmbedAllAudio() != 0);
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
