#pragma once

#include <cstdint>

class CArchiveReader;
class CSong;
class CSoundLibrary;

// Reads song files of every version this program ever wrote (1 to 4) into an existing song,
// replacing its lists wholesale. Files from elsewhere are not trusted: every count is checked
// against what the file can still hold before anything is made, and values that would break
// playback arithmetic (a start without a tempo, a zero-length bar, a display order that points
// past the kit) are refused as a format error instead of being loaded.
class CSongReader
{
public:
    static constexpr int32_t kOldestVersion = 1;
    static constexpr int32_t kNewestVersion = 4;
    // Far deeper than any grid the pattern editor can subdivide to, yet shallow enough that the
    // recursive walks over beat trees (layout, copying, destruction) stay well within the stack.
    static constexpr int32_t kMaxBeatDepth = 256;
    // The largest beats per bar for which a bar's length, beats x 2646000, still fits in 32 bits.
    static constexpr int32_t kMaxBeatsPerBar = 811;
    // Well above anything the tempo dialog accepts; keeps a bar at least a few hundred frames long.
    static constexpr int32_t kMaxTempo = 10000;
    // The arranger keeps repeat counts within this; larger ones would make the play order explode.
    static constexpr int32_t kMaxRepeatCount = 98;

    CSongReader() = delete;

    // Holds the song lock throughout. Raises CFormatException for unknown versions and schemas
    // and for refused values, CArchiveException for a file that ends early or names an unknown
    // effect class, and the drum's load error for a sample found neither inside the file nor in
    // the library. After an error the lists already read stay replaced and the rest is as before,
    // but no object refers to one that was destroyed. A version 4 file may go on with the
    // section of newer data (CSongExtension); its notices stay with the song.
    static void Read(CArchiveReader& archive, CSong& song, CSoundLibrary& library);
};
