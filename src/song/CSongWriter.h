#pragma once

#include <cstdint>
#include <functional>
#include <string>

class CArchiveWriter;
class CSong;
class CSoundLibrary;

// Writes a song in the current file form (version 4). Only what the user made is stored; the play
// order, layout caches, clipboard and solo lists are derived or passing state and are rebuilt.
class CSongWriter
{
public:
    static constexpr int32_t kVersion = 4;

    CSongWriter() = delete;

    // Whether the library holds a drum's sample (folder, file name); a sample it does not hold
    // travels inside the file.
    using LibraryLookup = std::function<bool(const std::string& folder, const std::string& fileName)>;

    // Writes the whole song into a fresh archive, with audio as the song's embed-all flag says.
    static void Write(CArchiveWriter& archive, CSong& song, const CSoundLibrary& library);
    // The same with the embed-all choice given, whatever the song's flag says.
    static void Write(CArchiveWriter& archive, CSong& song, const CSoundLibrary& library, bool embedAll);
    // The song lock is held only while the records are put into memory: looking samples up lists
    // folders and writing the file waits on the disc, and playback must not wait with them. The
    // archive must be fresh, since the records are made in an archive of their own.
    static void Write(CArchiveWriter& archive, CSong& song, const LibraryLookup& isInLibrary, bool embedAll);
};
