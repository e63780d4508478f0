#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CArchiveReader;
class CArchiveWriter;
class CCoda;
class CPattern;
class CSong;
class CTempoChange;
class CTrack;

// The records a song is made of, one function pair each, shared by the song file (CSongReader,
// CSongWriter) and the edit history (CSongHistory), which keeps each part of a song apart so that
// an undo rewrites only what changed. Readers check what they read as the file reader always has:
// a record from elsewhere is never trusted.
class CSongRecords
{
public:
    // The smallest size of each record, so that a count can be checked against the bytes left.
    static constexpr std::uint64_t kSoundRecordBytes = 4 + 1 + 1 + 14 * 4 + 2 * 4; // version 1, no effects
    static constexpr std::uint64_t kPatternRecordBytes = 4 + 1 + 4;                // schema 1, no lines
    static constexpr std::uint64_t kTrackRecordBytes = 3 * 4 + 2 * 4 + 4;          // empty envelope, no bars
    static constexpr std::uint64_t kCodaRecordBytes = 7 * 4;
    static constexpr std::uint64_t kDisplayValueBytes = 4;
    static constexpr std::uint64_t kTempoChangeRecordBytes = 3 * 4;

    CSongRecords() = delete;

    static void WritePattern(CArchiveWriter& archive, const CPattern& pattern);
    // Replaces the pattern's name and lines (and beats per bar, for the newer schema). Returns
    // whether the record was of the old schema, which leaves beats per bar to the song.
    static bool ReadPattern(CArchiveReader& archive, CPattern& pattern);

    // Bars name patterns by their index in the song's list.
    static void WriteTrack(CArchiveWriter& archive, const CSong& song, const CTrack& track);
    // Replaces the track's levels, envelope and bars; a bar's index picks from `patterns`.
    static void ReadTrack(CArchiveReader& archive, CTrack& track,
                          const std::vector<std::unique_ptr<CPattern>>& patterns);

    static void WriteCoda(CArchiveWriter& archive, const CCoda& coda);
    static std::unique_ptr<CCoda> ReadCoda(CArchiveReader& archive, CSong& song);

    // The count first, then the drums in display order.
    static void WriteDisplayOrder(CArchiveWriter& archive, const std::vector<int32_t>& order);
    static std::vector<int32_t> ReadDisplayOrder(CArchiveReader& archive);

    static void WriteTempoChange(CArchiveWriter& archive, const CTempoChange& change);
    static std::unique_ptr<CTempoChange> ReadTempoChange(CArchiveReader& archive, CSong& song);
    // Throws CFormatException for a tempo and beats per bar that playback cannot use; a tempo of
    // 0 marks a bar without a change and is accepted.
    static void CheckTempoChange(int32_t tempo, int32_t beatsPerBar);

    // Levels, volumes and pans run from 0 to 256 everywhere; the mix shifts them into 16.16
    // gains, so a value far outside would overflow there. A file from elsewhere is pulled into
    // range.
    static int32_t ClampLevel(int32_t value);
};
