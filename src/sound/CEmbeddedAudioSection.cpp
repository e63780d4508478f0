/*
 * Gathers the kit's distinct samples as shared pointers, then stores them as a version, a count
 * and, for each entry, folder, name, frame count and interleaved 16-bit frames. The entry list
 * from Collect is all that Write needs, so gathering and writing can happen at different times.
 * Read takes the fields in the same order and moves each sample into the store, so a change of
 * layout has to be made on both sides.
 */
#include "sound/CEmbeddedAudioSection.h"

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CFormatException.h"
#include "sound/CEmbeddedAudioStore.h"
#include "sound/CSound.h"
#include "sound/CSoundPath.h"

#include <mutex>
#include <string>
#include <utility>

namespace
{
// A folder and a name of one byte each and a frame count.
constexpr std::uint64_t kSmallestEntryBytes = 1 + 1 + 4;
constexpr std::uint64_t kFrameBytes = 4;

// The frames in the file's order, which for a reversed drum is the opposite of the buffer's.
void WriteFrames(CArchiveWriter& archive, const CSampleBuffer& sample, bool reversed)
{
    const int32_t count = sample.GetFrameCount();
    archive.WriteInt32(count);
    if (!reversed)
    {
        // The count is widened before it is doubled, so that a very long sample cannot overflow 32
        // bits.
        archive.WriteInt16s(std::span<const std::int16_t>(
            reinterpret_cast<const std::int16_t*>(sample.Data()), static_cast<std::size_t>(count) * 2));
        return;
    }
    // With three frames a, b, c in the buffer, i = 0 takes index 2 and the file gets c, b, a. Left
    // and right keep their places within a frame, so reversing the raw values instead would swap
    // the channels.
    for (int32_t i = 0; i < count; ++i)
    {
        const StereoFrame& frame = sample[count - 1 - i];
        archive.WriteInt16(frame.left);
        archive.WriteInt16(frame.right);
    }
}
} // namespace

std::vector<CEmbeddedAudioSection::Entry>
CEmbeddedAudioSection::Collect(const std::vector<std::unique_ptr<CSound>>& sounds,
                               const LibraryLookup& isInLibrary, bool embedAll)
{
    std::vector<Entry> entries;
    for (const std::unique_ptr<CSound>& sound : sounds)
    {
        std::string fileName = sound->GetFileName();
        if (fileName.empty())
            continue;
        std::string folder = CSoundPath::WithTrailingSeparator(sound->GetFolder());
        if (!embedAll && isInLibrary(sound->GetFolder(), fileName))
            continue;
        // The comparison is exact, so names that differ only in case get an entry each; the store
        // folds case on reading and keeps the first.
        bool duplicate = false;
        for (const Entry& entry : entries)
            duplicate = duplicate || (entry.folder == folder && entry.fileName == fileName);
        if (duplicate)
            continue;
        Entry entry{std::move(folder), std::move(fileName), nullptr, false};
        entry.sample = sound->GetSharedSample(entry.reversed);
        entries.push_back(std::move(entry));
    }
    return entries;
}

void CEmbeddedAudioSection::Write(CArchiveWriter& archive, const std::vector<Entry>& entries)
{
    static const CSampleBuffer kNoSample;
    archive.WriteInt32(kVersion);
    archive.WriteInt32(static_cast<int32_t>(entries.size()));
    for (const Entry& entry : entries)
    {
        archive.WriteString(entry.folder);
        archive.WriteString(entry.fileName);
        // An entry without a sample is written with a frame count of 0, which Read turns into an
        // entry with an empty buffer.
        WriteFrames(archive, entry.sample ? *entry.sample : kNoSample, entry.reversed);
    }
}

void CEmbeddedAudioSection::Write(CArchiveWriter& archive, const std::vector<std::unique_ptr<CSound>>& sounds,
                                  const LibraryLookup& isInLibrary, bool embedAll)
{
    Write(archive, Collect(sounds, isInLibrary, embedAll));
}

void CEmbeddedAudioSection::Read(CArchiveReader& archive, CEmbeddedAudioStore& store)
{
    // Checked before the store is cleared, so an unknown version leaves the earlier entries in
    // place.
    if (archive.ReadInt32() != kVersion)
        throw CFormatException();
    store.Clear();
    const int32_t count = archive.ReadCount(kSmallestEntryBytes);
    for (int32_t i = 0; i < count; ++i)
    {
        std::string folder = archive.ReadString();
        std::string fileName = archive.ReadString();
        const int32_t frameCount = archive.ReadCount(kFrameBytes);
        CSampleBuffer frames;
        if (frameCount > 0)
        {
            frames.Allocate(frameCount);
            archive.ReadInt16s(std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(frames.Data()),
                                                       static_cast<std::size_t>(frameCount) * 2));
        }
        store.Add(std::move(folder), std::move(fileName), std::move(frames));
    }
}
