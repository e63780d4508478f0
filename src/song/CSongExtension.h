#pragma once

#include <array>
#include <cstdint>
#include <string>

class CArchiveReader;
class CArchiveWriter;
class CPattern;
class CSong;

// The song file's one place for what came after version 4: a section after the tempo changes,
// which a version 4 reader never reaches. It is written only when the song holds something that
// needs it, so a song without such data keeps the bytes it always had.
//
// Layout: the magic "BXPX", a uint32 section version, then chunks to the end of the file, each a
// four-letter id, a uint32 byte length and that many bytes of payload:
// - "HITS" (required): one pattern's hits whose expression is not the default: the uint32 pattern
//   index, then the pattern's hit list (WritePatternHits); one chunk per pattern at most. A bad
//   length, a key naming no hit, a value out of range or a hit or pattern named twice refuse the
//   file ("Unexpected file format.").
// - "SEED" (optional): the song's uint32 chance seed, written when some hit has a chance below
//   100 %. A bad length is skipped with a notice, and the seed stays 0.
// - Any other id is skipped; the song then holds data from a newer brixPulse (HoldsNewerData) and
//   says so once among its read notices.
class CSongExtension
{
public:
    static constexpr std::array<char, 4> kMagic{'B', 'X', 'P', 'X'};
    static constexpr uint32_t kSectionVersion = 1;
    static constexpr std::array<char, 4> kHitsId{'H', 'I', 'T', 'S'};
    static constexpr std::array<char, 4> kSeedId{'S', 'E', 'E', 'D'};
    // One hit of a hit list: line and leaf (uint32 each) and seven bytes of expression.
    static constexpr uint32_t kHitEntryBytes = 4 + 4 + 7;

    static constexpr const char* kNewerDataNotice =
        "This song holds data from a newer version of brixPulse. That data is not used here, and it "
        "will not be kept when the song is saved.";
    static constexpr const char* kTrailingDataNotice =
        "The song file ends with data that brixPulse does not know. The song opened without it, and "
        "it will not be kept when the song is saved.";
    static constexpr const char* kSeedSkippedNotice =
        "The song's chance seed could not be read, so hits with a chance below 100 % may not play as "
        "they did.";
    // The question asked before a save drops the newer data.
    static constexpr const char* kDropQuestion =
        "This song holds data from a newer version of brixPulse that this version cannot keep.\n\n"
        "Save it anyway, without that data?";

    CSongExtension() = delete;

    // Whether the song holds anything that only the section can carry.
    static bool IsNeeded(const CSong& song);
    // Writes the section when it is needed, otherwise nothing. The caller holds the song lock.
    static void Write(CArchiveWriter& archive, const CSong& song);
    // Reads the section when the archive has bytes left after the version 4 records. Raises
    // CArchiveException for a damaged section or required chunk and CFormatException for a
    // section version this program does not know.
    static void Read(CArchiveReader& archive, CSong& song);

    // A pattern's hit list: a uint32 count, then per hit the line index, the hit's index among
    // the line's undivided beats in tree order, velocity, offset (signed), chance, ratchet,
    // ratchet shape, flam in ms and grace level. Only hits whose expression is not the default.
    // The edit history keeps it beside the pattern's record.
    static void WritePatternHits(CArchiveWriter& archive, const CPattern& pattern);
    // Sets every hit of the list on the pattern's beats, after checking the whole list; the hits
    // it does not name keep their expression. Raises CArchiveException for a list that does not
    // fit the pattern.
    static void ReadPatternHits(CArchiveReader& archive, CPattern& pattern);
};
