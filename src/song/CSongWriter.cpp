#include "song/CSongWriter.h"

#include "platform/CArchiveWriter.h"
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

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
// What comes before the embedded audio.
void WriteHead(CArchiveWriter& archive, CSong& song)
{
    archive.WriteInt32(CSongWriter::kVersion);
    archive.WriteInt32(song.GetMasterVolume());
    archive.WriteInt32(song.GetLoop());
    archive.WriteInt32(song.GetSelectionStartBar());
    archive.WriteInt32(song.GetSelectionEndBar());
}

// What comes after it: the drum records and the rest of the song.
void WriteRecords(CArchiveWriter& archive, CSong& song)
{
    archive.WriteInt32(song.GetSoundCount());
    for (const std::unique_ptr<CSound>& sound : song.GetSounds())
        sound->Serialize(archive);

    archive.WriteInt32(song.GetPatternCount());
    for (const std::unique_ptr<CPattern>& pattern : song.GetPatterns())
        CSongRecords::WritePattern(archive, *pattern);

    archive.WriteInt32(song.GetTrackCount());
    for (const std::unique_ptr<CTrack>& track : song.GetTracks())
        CSongRecords::WriteTrack(archive, song, *track);

    // Bars past the last repeat mark need no record; clearing marks leaves empty records behind,
    // and they should not make the file grow.
    const std::vector<std::unique_ptr<CCoda>>& codas = song.GetCodas();
    std::size_t codaCount = codas.size();
    while (codaCount > 0 && codas[codaCount - 1]->IsEmpty())
        --codaCount;
    archive.WriteInt32(static_cast<int32_t>(codaCount));
    for (std::size_t i = 0; i < codaCount; ++i)
        CSongRecords::WriteCoda(archive, *codas[i]);

    CSongRecords::WriteDisplayOrder(archive, song.GetDrumDisplayOrder());

    archive.WriteInt32(song.GetTempoChangeCount());
    for (const std::unique_ptr<CTempoChange>& change : song.GetTempoChanges())
        CSongRecords::WriteTempoChange(archive, *change);

    // A version 4 reader stops at the tempo changes, so whatever is newer goes after them.
    CSongExtension::Write(archive, song);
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

    // The records are made under the lock, so that they show one state of the song; the audio
    // they carry is written after it is released, since samples never change once made and
    // copying seconds of audio would keep the renderer waiting.
    CArchiveWriter head;
    CArchiveWriter records;
    std::vector<CEmbeddedAudioSection::Entry> embedded;
    {
        CSynchLock lock(song.GetLock());
        WriteHead(head, song);
        embedded = CEmbeddedAudioSection::Collect(
            song.GetSounds(),
            [&inLibrary](const std::string& folder, const std::string& fileName) {
                return inLibrary.count({folder, fileName}) != 0;
            },
            embedAll);
        WriteRecords(records, song);
    }
    archive.WriteBytes(head.GetData().data(), head.GetData().size());
    CEmbeddedAudioSection::Write(archive, embedded);
    archive.WriteBytes(records.GetData().data(), records.GetData().size());
}
