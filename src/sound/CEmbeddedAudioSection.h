#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CArchiveReader;
class CArchiveWriter;
class CEmbeddedAudioStore;
class CSampleBuffer;
class CSound;
class CSoundLibrary;

// The part of a song file that carries drum audio, so that a song opens on a machine without its
// sample files. It comes right before the drum records, which look here first when they load.
class CEmbeddedAudioSection
{
public:
    static constexpr int32_t kVersion = 1;

    // Whether the library holds a sample (folder, file name).
    using LibraryLookup = std::function<bool(const std::string& folder, const std::string& fileName)>;

    CEmbeddedAudioSection() = delete;

    // One sample to carry, as a drum held it. Samples never change once made, so the entry can
    // be written after every lock is released.
    struct Entry
    {
        std::string folder;
        std::string fileName;
        std::shared_ptr<const CSampleBuffer> sample;
        bool reversed = false;
    };

    // One entry per distinct sample of the kit that needs carrying: every sample with
    // `embedAll`, otherwise only those the lookup says the library does not hold. Quick: it
    // copies no audio, so the song's writer calls it under the song's lock.
    static std::vector<Entry> Collect(const std::vector<std::unique_ptr<CSound>>& sounds,
                                      const LibraryLookup& isInLibrary, bool embedAll);
    // Writes the section. A reversed drum's frames are turned back into the file's order, so the
    // entry is the sample as anyone else would load it.
    static void Write(CArchiveWriter& archive, const std::vector<Entry>& entries);
    static void Write(CArchiveWriter& archive, const std::vector<std::unique_ptr<CSound>>& sounds,
                      const LibraryLookup& isInLibrary, bool embedAll);

    // Empties the store and fills it from the section. Entries read before an error stay, which
    // is harmless because the next song load empties the store again.
    static void Read(CArchiveReader& archive, CEmbeddedAudioStore& store);
};
