#pragma once

#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"

#include <array>
#include <cstdint>
#include <optional>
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
// - "GRVT" (required): one groove template (WriteGrooveTemplate); the song's templates in order,
//   so the n-th chunk is template n. Anything out of bounds refuses the file.
// - "GRVS" (optional): the song's default groove (WriteGrooveSetting), when it is not straight.
// - "GRVP" (optional): the uint32 index of a pattern with a groove of its own, then the setting.
//   A groove chunk with a bad length, a value out of range, a template that no GRVT chunk gave or
//   a pattern that is not there or named twice is skipped with a notice: the pattern then follows
//   the song, the song plays straight.
// - Any other id is skipped; the song then holds data from a newer brixPulse (HoldsNewerData) and
//   says so once among its read notices.
class CSongExtension
{
public:
    static constexpr std::array<char, 4> kMagic{'B', 'X', 'P', 'X'};
    static constexpr uint32_t kSectionVersion = 1;
    static constexpr std::array<char, 4> kHitsId{'H', 'I', 'T', 'S'};
    static constexpr std::array<char, 4> kSeedId{'S', 'E', 'E', 'D'};
    static constexpr std::array<char, 4> kGrooveTemplateId{'G', 'R', 'V', 'T'};
    static constexpr std::array<char, 4> kSongGrooveId{'G', 'R', 'V', 'S'};
    static constexpr std::array<char, 4> kPatternGrooveId{'G', 'R', 'V', 'P'};
    static constexpr uint32_t kGrooveSettingBytes = 9;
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
    static constexpr const char* kGrooveSkippedNotice =
        "A groove setting of the song could not be read, so some patterns play straight or follow the "
        "song's groove.";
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
    // A groove setting in kGrooveSettingBytes: uint16 swing (tenths of a percent), grid byte (0
    // eighths, 1 sixteenths), uint16 template index (0xFFFF for none), timing and velocity
    // amounts, humanise ms and humanise steps, a byte each. Reading returns nothing for values
    // out of range.
    static void WriteGrooveSetting(CArchiveWriter& archive, const GrooveSetting& groove);
    static std::optional<GrooveSetting> ReadGrooveSetting(CArchiveReader& archive);
    // A template: its name (a string), a byte of slots per beat (4 or 12), then per slot of the
    // bar an int16 timing in 1/960 beat and a byte of velocity percent. Reading raises
    // CArchiveException for a template out of bounds.
    static void WriteGrooveTemplate(CArchiveWriter& archive, const GrooveTemplate& groove);
    static GrooveTemplate ReadGrooveTemplate(CArchiveReader& archive);

    // Sets every hit of the list on the pattern's beats, after checking the whole list; the hits
    // it does not name keep their expression. Raises CArchiveException for a list that does not
    // fit the pattern.
    static void ReadPatternHits(CArchiveReader& archive, CPattern& pattern);
};
