#pragma once

#include <cstdint>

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

    // Holds the song lock throughout. The library decides, together with the song's embed-all
    // flag, which drums' audio travels inside the file.
    static void Write(CArchiveWriter& archive, CSong& song, const CSoundLibrary& library);
};
