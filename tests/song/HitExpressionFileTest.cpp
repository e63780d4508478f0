// The section after the version 4 records that carries each hit's expression and the chance
// seed: written only when needed, read back whole, invisible to a version 4 reader, and judged
// strictly when damaged.

#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CFormatException.h"
#include "song/CBeat.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongExtension.h"
#include "song/CSongHistory.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/HitExpression.h"
#include "song/HitExpressionFixture.h"
#include "song/RenderFixture.h"
#include "sound/SoundRecordFixture.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{
using records::Bytes;
using records::Layout;
using rendertest::Leaf;

Bytes SongFileOf(CSong& song, CSoundLibrary& library)
{
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library);
    return archive.GetData();
}

Bytes BytesOnDisc(const std::string& path)
{
    // Binary mode keeps the bytes from being translated on platforms that change line ends. A file
    // that cannot be opened gives an empty vector, which then fails the comparison with the
    // expected bytes.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ReadSongFrom(const Bytes& bytes, CSong& song, CSoundLibrary& library)
{
    CArchiveReader archive(bytes);
    CSongReader::Read(archive, song, library);
}

HitExpression MakeExpression(int32_t velocity, int32_t offset, int32_t chance, int32_t ratchet,
                             HitExpression::RatchetShape shape, int32_t flamMs, int32_t grace)
{
    return MakeHitExpression(velocity, offset, chance, ratchet, shape, flamMs, grace);
}

// Two drums, two patterns, a triplet in the first so that leaf indices are not the plain grid's,
// and accented and plain hits with every property away from its default somewhere.
struct Richness
{
    const char* what;
    int32_t pattern;
    int32_t line;
    int32_t leaf; // among the line's undivided beats in tree order
    bool accent;
    HitExpression expression;
};

const Richness kRichHits[] = {
    {"loud accent", 0, 0, 0, true, MakeExpression(127, 0, 100, 1, HitExpression::RatchetShape::Flat, 0, 50)},
    {"late and soft", 0, 0, 9, false,
     MakeExpression(1, 48, 100, 1, HitExpression::RatchetShape::Flat, 0, 50)},
    {"early", 0, 1, 17, false, MakeExpression(100, -48, 100, 1, HitExpression::RatchetShape::Flat, 0, 50)},
    {"rare", 1, 1, 3, true, MakeExpression(100, 0, 1, 1, HitExpression::RatchetShape::Flat, 0, 50)},
    {"ratchet rising", 1, 0, 63, false,
     MakeExpression(90, 5, 100, 8, HitExpression::RatchetShape::Rising, 0, 50)},
    {"ratchet falling", 1, 0, 20, false,
     MakeExpression(100, 0, 100, 2, HitExpression::RatchetShape::Falling, 0, 50)},
    {"flam", 0, 1, 30, true, MakeExpression(100, 0, 100, 1, HitExpression::RatchetShape::Flat, 60, 10)},
    {"everything", 0, 0, 50, false,
     MakeExpression(64, -7, 73, 4, HitExpression::RatchetShape::Rising, 5, 100)},
};

std::vector<CBeat*> LeavesOf(CPattern& pattern, int32_t line)
{
    std::vector<CBeat*> beats;
    std::vector<int32_t> starts, levels;
    // Makes sure the pattern has its lines before GetLine is used, so that tests can pass a
    // pattern straight from a new song. The beats returned belong to the pattern's tree; starts
    // and levels are needed by the call but not by the tests.
    pattern.EnsureLines();
    pattern.GetLine(line)->GetRoot()->ListUndividedBeats(beats, starts, levels, 0, 96 * 4, 0, 1);
    return beats;
}

class HitFile : public testing::Test
{
protected:
    void SetUp() override
    {
        song.AddSound();
        CPattern* first = song.GetPattern(0);
        CPattern* second = song.AddPattern();
        first->EnsureLines();
        second->EnsureLines();
        // A triplet in the first beat of the first pattern's first line: the three triplets
        // count as leaves 0 .. 11 there, and every later leaf is shifted by four.
        CBeat* beat = first->GetLine(0)->GetRoot()->GetChild(0);
        beat->MakeTriplet(beat->GetChild(0));
        // Puts the second pattern into bar 1, so that the track's list of bars names both patterns
        // and can be compared after reading.
        song.GetTrack(0)->SetPattern(1, second);
        // Set for plain hits as well: a seed alone must not make the writer add the section.
        song.SetChanceSeed(0xC0FFEEu);
    }

    // The hits of kRichHits, plainly or with their expressions.
    void PlaceHits(bool withExpression)
    {
        for (const Richness& hit : kRichHits)
        {
            CBeat* beat = LeavesOf(*song.GetPattern(hit.pattern), hit.line).at(static_cast<size_t>(hit.leaf));
            beat->SetHit(1);
            beat->SetAccent(hit.accent ? 1 : 0);
            if (withExpression)
            {
                // Checks that the expression is accepted, so that a table row out of range shows
                // up here. A failing ASSERT leaves just this helper, not the calling test, which
                // goes on although it is marked as failed.
                ASSERT_TRUE(beat->SetExpression(hit.expression));
            }
        }
    }

    records::Library library;
    CSong song;
};
} // namespace

TEST_F(HitFile, ASongWithoutExpressionsOrChanceKeepsTheVersion4Bytes)
{
    PlaceHits(false);
    const Bytes plain = SongFileOf(song, library.Get());
    // Neither a seed nor an expression set back to its defaults asks for the section.
    song.SetChanceSeed(12345);
    CBeat* beat = LeavesOf(*song.GetPattern(0), 0)[9];
    HitExpression loud;
    loud.velocity = 120;
    beat->SetExpression(loud);
    // The writer must judge by the value a hit has now, not by whether an expression was ever set
    // on it.
    beat->SetExpression(HitExpression{});
    EXPECT_EQ(SongFileOf(song, library.Get()), plain);

    // The file ends with the last tempo change record.
    const CTempoChange& last = *song.GetTempoChanges().back();
    const Bytes tail = Layout().I32(1).I32(last.GetTempo()).I32(last.GetBeatsPerBar()).Get();
    // Comparing the very end of the file shows that nothing follows the last record, not even an
    // empty section. The size check comes first because the iterator below steps back by the
    // length of the tail.
    ASSERT_GE(plain.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), plain.end() - static_cast<std::ptrdiff_t>(tail.size())));
}

TEST_F(HitFile, EveryPropertyAndTheSeedComeBack)
{
    PlaceHits(true);
    const Bytes file = SongFileOf(song, library.Get());

    CSong read;
    ReadSongFrom(file, read, library.Get());
    EXPECT_EQ(read.GetChanceSeed(), 0xC0FFEEu);
    for (const Richness& hit : kRichHits)
    {
        SCOPED_TRACE(hit.what);
        const CBeat* beat =
            LeavesOf(*read.GetPattern(hit.pattern), hit.line).at(static_cast<size_t>(hit.leaf));
        EXPECT_EQ(beat->GetHit(), 1);
        EXPECT_EQ(beat->GetAccent(), hit.accent ? 1 : 0);
        EXPECT_EQ(beat->GetExpression(), hit.expression);
    }
    // Nothing else took an expression.
    int32_t expressive = 0;
    for (int32_t p = 0; p < 2; ++p)
        for (int32_t line = 0; line < 2; ++line)
            for (const CBeat* beat : LeavesOf(*read.GetPattern(p), line))
                expressive += beat->GetExpression().IsDefault() ? 0 : 1;
    EXPECT_EQ(expressive, static_cast<int32_t>(std::size(kRichHits)));
    EXPECT_TRUE(read.GetReadNotices().empty());
    EXPECT_FALSE(read.HoldsNewerData());
    // Writing the song just read must give the same bytes again, so reading loses nothing that the
    // writer stores.
    EXPECT_EQ(SongFileOf(read, library.Get()), file);
}

// What a reader of version 4 sees: it stops after the tempo changes, where the section begins.
TEST_F(HitFile, AVersion4ReaderStoppingAtTheTempoChangesGetsTheSameHitsAndAccents)
{
    PlaceHits(false);
    const Bytes plain = SongFileOf(song, library.Get());
    // The same song is written a second time with nothing but the expressions added, so any
    // difference between the two files comes from them.
    for (const Richness& hit : kRichHits)
        LeavesOf(*song.GetPattern(hit.pattern), hit.line)
            .at(static_cast<size_t>(hit.leaf))
            ->SetExpression(hit.expression);
    const Bytes extended = SongFileOf(song, library.Get());

    ASSERT_GT(extended.size(), plain.size());
    // The section may only be added behind the old records: the version 4 part must stay the same
    // byte for byte, with no count or version in it changed.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), extended.begin()));
    EXPECT_EQ(std::string(extended.begin() + static_cast<std::ptrdiff_t>(plain.size()),
                          extended.begin() + static_cast<std::ptrdiff_t>(plain.size()) + 4),
              "BXPX");

    CSong old;
    // Cutting the bytes where the plain file ends plays the part of the old reader, which would
    // stop there by itself.
    ReadSongFrom(Bytes(extended.begin(), extended.begin() + static_cast<std::ptrdiff_t>(plain.size())), old,
                 library.Get());
    // The bars hold pointers, so they must point at the patterns of the song just read, in the
    // order pattern 0, pattern 1.
    EXPECT_EQ(old.GetTrack(0)->GetBars(), (std::vector<CPattern*>{old.GetPattern(0), old.GetPattern(1)}));
    for (int32_t p = 0; p < 2; ++p)
    {
        for (int32_t line = 0; line < 2; ++line)
        {
            const std::vector<CBeat*> was = LeavesOf(*song.GetPattern(p), line);
            const std::vector<CBeat*> now = LeavesOf(*old.GetPattern(p), line);
            // The loop below indexes both lists by the size of one, so a different number of
            // leaves has to end the test here.
            ASSERT_EQ(now.size(), was.size());
            for (size_t i = 0; i < was.size(); ++i)
            {
                EXPECT_EQ(now[i]->GetHit(), was[i]->GetHit()) << p << "/" << line << "/" << i;
                EXPECT_EQ(now[i]->GetAccent(), was[i]->GetAccent()) << p << "/" << line << "/" << i;
                EXPECT_TRUE(now[i]->GetExpression().IsDefault());
            }
        }
    }
}

namespace
{
enum class Outcome
{
    Refused,     // the archive's "Unexpected file format."
    Unsupported, // the format error: a section version this program does not know
    Loads,
};

struct Damage
{
    const char* what;
    std::function<void(Layout&)> section;
    Outcome outcome;
    // Looked at only when the outcome is Loads. Rows that are refused leave it empty, and so may a
    // row that merely has to load.
    std::function<void(const CSong&)> check = {};
};

Layout& AppendOctets(Layout& layout, const std::vector<uint8_t>& values)
{
    return layout.Append(values);
}

// A HITS chunk for pattern 0 with one entry; the default entry names the hit at line 0, leaf 2.
Layout& HitsChunk(Layout& layout, int32_t pattern = 0, int32_t line = 0, int32_t leaf = 2,
                  std::vector<uint8_t> values = {80, 0, 100, 1, 0, 0, 50}, int32_t lengthChange = 0)
{
    layout.Raw("HITS").I32(4 + 4 + 15 + lengthChange).I32(pattern).I32(1).I32(line).I32(leaf);
    return AppendOctets(layout, values);
}

Layout& SectionHead(Layout& layout, int32_t version = 1)
{
    return layout.Raw("BXPX").I32(version);
}

// One octet for each property, in the order velocity, offset, chance, ratchet, shape, flam, grace;
// PlainWith takes an index into this order. The offset is signed and stored in two's complement,
// so -49 is written as 207.
const std::vector<uint8_t> kPlainValues = {80, 0, 100, 1, 0, 0, 50};

std::vector<uint8_t> PlainWith(size_t index, uint8_t value)
{
    // Works on a copy and changes a single octet, so that a refusal can be put down to that one
    // property.
    std::vector<uint8_t> values = kPlainValues;
    values[index] = value;
    return values;
}

void HasVelocity80At2(const CSong& song)
{
    EXPECT_EQ(LeavesOf(*song.GetPattern(0), 0)[2]->GetExpression().velocity, 80);
}

void HasNoSectionButTheVersion4Hit(const CSong& song)
{
    const CBeat& beat = *LeavesOf(*song.GetPattern(0), 0)[2];
    EXPECT_NE(beat.GetHit(), 0);
    EXPECT_TRUE(beat.GetExpression().IsDefault());
    // Exactly one notice is expected, and the song does not count as holding newer data: bytes
    // without the section's magic are treated as stray, so saving need not ask about them.
    EXPECT_EQ(song.GetReadNotices(), std::vector<std::string>{CSongExtension::kTrailingDataNotice});
    EXPECT_FALSE(song.HoldsNewerData());
}

// The rows show three degrees of strictness. A faulty HITS chunk refuses the whole file, a SEED
// chunk of a wrong length is skipped with a notice, and an unknown chunk is skipped and marks the
// song as holding newer data. The rows with bad values use the first value outside the range, such
// as velocity 0 and 128, chance 0 and 101, or flam 4 and 61.
const Damage kDamages[] = {
    {"a whole section", [](Layout& l) { HitsChunk(SectionHead(l)); }, Outcome::Loads, HasVelocity80At2},
    // Bytes that are no section were always ignored after the version 4 records: they still are,
    // with a notice, and the hits of the version 4 records stay.
    {"bytes that are no section", [](Layout& l) { HitsChunk(l.Raw("BXPY").I32(1)); }, Outcome::Loads,
     HasNoSectionButTheVersion4Hit},
    {"fewer bytes than a magic", [](Layout& l) { l.Raw("BX"); }, Outcome::Loads,
     HasNoSectionButTheVersion4Hit},
    {"version cut short", [](Layout& l) { l.Raw("BXPX").Raw("\x01"); }, Outcome::Refused},
    {"newer section version", [](Layout& l) { HitsChunk(SectionHead(l, 2)); }, Outcome::Unsupported},
    {"chunk header cut short", [](Layout& l) { SectionHead(l).Raw("HIT"); }, Outcome::Refused},
    {"chunk longer than the file", [](Layout& l) { SectionHead(l).Raw("HITS").I32(100).I32(0); },
     Outcome::Refused},
    {"hits chunk a byte longer than its list",
     [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, kPlainValues, 1).Raw("x"); }, Outcome::Refused},
    {"hits chunk a byte shorter than its list",
     [](Layout& l) {
         // The length 22 agrees with the bytes present, since the grace octet is left out. What is
         // wrong is inside: one entry needs 15 octets after the pattern and the count, and 14 are
         // there.
         AppendOctets(SectionHead(l).Raw("HITS").I32(22).I32(0).I32(1).I32(0).I32(2), {80, 0, 100, 1, 0, 0});
     },
     Outcome::Refused},
    {"pattern that does not exist", [](Layout& l) { HitsChunk(SectionHead(l), 1); }, Outcome::Refused},
    {"line that does not exist", [](Layout& l) { HitsChunk(SectionHead(l), 0, 2); }, Outcome::Refused},
    {"leaf past the line's beats", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 64); }, Outcome::Refused},
    {"leaf that is not hit", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 3); }, Outcome::Refused},
    {"the same hit twice", [](Layout& l) { HitsChunk(HitsChunk(SectionHead(l))); }, Outcome::Refused},
    {"velocity 0", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(0, 0)); }, Outcome::Refused},
    {"velocity 128", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(0, 128)); },
     Outcome::Refused},
    {"offset plus 49", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(1, 49)); },
     Outcome::Refused},
    {"offset minus 49",
     [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(1, static_cast<uint8_t>(-49))); },
     Outcome::Refused},
    {"chance 0", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(2, 0)); }, Outcome::Refused},
    {"chance 101", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(2, 101)); },
     Outcome::Refused},
    {"ratchet 0", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(3, 0)); }, Outcome::Refused},
    {"ratchet 9", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(3, 9)); }, Outcome::Refused},
    {"unknown ratchet shape", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(4, 3)); },
     Outcome::Refused},
    {"flam 4 ms", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(5, 4)); }, Outcome::Refused},
    {"flam 61 ms", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(5, 61)); }, Outcome::Refused},
    {"grace 9 %", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(6, 9)); }, Outcome::Refused},
    {"grace 101 %", [](Layout& l) { HitsChunk(SectionHead(l), 0, 0, 2, PlainWith(6, 101)); },
     Outcome::Refused},
    {"seed", [](Layout& l) { HitsChunk(SectionHead(l)).Raw("SEED").I32(4).I32(777); }, Outcome::Loads,
     [](const CSong& song)
     {
         EXPECT_EQ(song.GetChanceSeed(), 777u);
         EXPECT_TRUE(song.GetReadNotices().empty());
     }},
    {"seed of a bad length", [](Layout& l) { HitsChunk(SectionHead(l).Raw("SEED").I32(3).Raw("abc")); },
     Outcome::Loads,
     [](const CSong& song)
     {
         // The chunk of length 3 is stepped over by its stated length, so the HITS chunk behind it
         // is still found and read. The seed keeps the value 0.
         HasVelocity80At2(song);
         EXPECT_EQ(song.GetChanceSeed(), 0u);
         EXPECT_EQ(song.GetReadNotices(), std::vector<std::string>{CSongExtension::kSeedSkippedNotice});
         EXPECT_FALSE(song.HoldsNewerData());
     }},
    {"unknown chunks",
     [](Layout& l) { HitsChunk(SectionHead(l).Raw("NEW1").I32(2).Raw("ab")).Raw("NEW2").I32(0); },
     Outcome::Loads,
     [](const CSong& song)
     {
         // One unknown chunk stands before HITS and an empty one after it: both are stepped over,
         // the hits between them are read, and the notice comes once, not once for each chunk.
         HasVelocity80At2(song);
         EXPECT_TRUE(song.HoldsNewerData());
         EXPECT_EQ(song.GetReadNotices(), std::vector<std::string>{CSongExtension::kNewerDataNotice});
     }},
};

class DamagedSection : public testing::TestWithParam<Damage>
{
};
} // namespace

TEST_P(DamagedSection, IsRefusedOrSkippedAsItsChunkDeserves)
{
    const Damage& damage = GetParam();
    records::Library library;
    CSong source;
    // The hit has no expression, so the writer adds no section of its own and the one appended by
    // the table row is the only one in the file.
    LeavesOf(*source.GetPattern(0), 0)[2]->SetHit(1);
    Layout file;
    file.Append(SongFileOf(source, library.Get()));
    damage.section(file);

    CSong song;
    switch (damage.outcome)
    {
    case Outcome::Refused:
        EXPECT_THROW(ReadSongFrom(file.Get(), song, library.Get()), CArchiveException);
        break;
    case Outcome::Unsupported:
        EXPECT_THROW(ReadSongFrom(file.Get(), song, library.Get()), CFormatException);
        break;
    case Outcome::Loads:
        // An ASSERT, because the check must not look at a song whose reading broke off halfway.
        ASSERT_NO_THROW(ReadSongFrom(file.Get(), song, library.Get()));
        if (damage.check)
            damage.check(song);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedSection, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& info)
                         {
                             std::string name;
                             // GoogleTest allows letters, digits and underscores in these names
                             // and wants them unique, so "velocity 0" becomes velocity_0. Two
                             // texts that differ in punctuation alone would clash. The cast is
                             // needed because isalnum is undefined for negative char values.
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Opening says so once; saving asks first, and only a yes writes the song, without that data.
TEST(HitFileDocument, NewerDataIsToldOnOpenAndDroppedOnlyWithConsent)
{
    records::Library library;
    CSong source;
    LeavesOf(*source.GetPattern(0), 0)[2]->SetHit(1);
    Layout file;
    file.Append(SongFileOf(source, library.Get()));
    SectionHead(file).Raw("NEW1").I32(2).Raw("ab");
    const std::string path = (library.Folder() / "newer.brixPulse2").string();
    {
        // The inner block closes the stream, so that all bytes are on disc before the document
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.Get().data()),
                  static_cast<std::streamsize>(file.Get().size()));
    }

    CBrixPulseDoc document(library.Get(), std::filesystem::path());
    // The optional carries a value when opening fails, so an empty one means the song was opened.
    ASSERT_FALSE(document.OnOpenDocument(path).has_value());
    EXPECT_EQ(document.GetOpenNotices(), std::vector<std::string>{CSongExtension::kNewerDataNotice});
    EXPECT_TRUE(document.HoldsNewerData());

    // Without a question to ask, and with a no, nothing is written.
    EXPECT_FALSE(document.OnSaveDocument(path));
    int32_t asked = 0;
    document.SetDropQuestion(
        [&asked](const std::string& question)
        {
            ++asked;
            EXPECT_EQ(question, CSongExtension::kDropQuestion);
            return false;
        });
    EXPECT_FALSE(document.OnSaveDocument(path));
    EXPECT_EQ(asked, 1);
    // A no must change nothing: the song still counts as holding newer data, so the next save asks
    // again, and the file on disc keeps its old bytes.
    EXPECT_TRUE(document.HoldsNewerData());
    EXPECT_EQ(BytesOnDisc(path), file.Get());

    document.SetDropQuestion(
        [&asked](const std::string&)
        {
            ++asked;
            return true;
        });
    EXPECT_TRUE(document.OnSaveDocument(path));
    EXPECT_TRUE(document.OnSaveDocument(path));
    // Three saves were tried with a question set, but it was asked twice, once for the no and once
    // for the yes. The yes dropped the unknown data, so the save after it had nothing left to ask
    // about.
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(document.HoldsNewerData());
    // What was written is the song without the unknown chunk: the plain version 4 file.
    EXPECT_EQ(BytesOnDisc(path), SongFileOf(source, library.Get()));
}

// The seed is part of the song's settings in the edit history, so taking back a reroll brings the
// old set of chance hits back.
TEST(HitHistory, UndoingASeedChangeBringsTheOldSeedBack)
{
    records::Library library;
    CSong song;
    CBeat* beat = LeavesOf(*song.GetPattern(0), 0)[2];
    beat->SetHit(1);
    HitExpression rare;
    // The chance is what gets the section written, and the seed with it. With a default expression
    // the files for seeds 5 and 6 would be equal and the byte comparisons would show nothing.
    rare.chance = 30;
    beat->SetExpression(rare);
    song.SetChanceSeed(5);
    CSongHistory history;
    history.Reset(song);
    const Bytes before = SongFileOf(song, library.Get());
    song.SetChanceSeed(6);
    ASSERT_TRUE(history.Commit(song));
    const Bytes after = SongFileOf(song, library.Get());
    // Makes sure that the seed really shows in the file; without that, the comparisons after Undo
    // and Redo would pass even if neither did anything.
    ASSERT_NE(before, after);
    history.Undo(song);
    EXPECT_EQ(song.GetChanceSeed(), 5u);
    EXPECT_EQ(SongFileOf(song, library.Get()), before);
    history.Redo(song);
    EXPECT_EQ(song.GetChanceSeed(), 6u);
    EXPECT_EQ(SongFileOf(song, library.Get()), after);
}

// The autosave copy is a song file like any other, so recovered work keeps its dynamics.
TEST(HitFileDocument, TheAutosaveCopyCarriesTheExpressionsAndTheSeed)
{
    records::Library library;
    CBrixPulseDoc document(library.Get(), library.Folder() / "state");
    CSong& song = document.GetSong();
    CBeat* beat = LeavesOf(*song.GetPattern(0), 0)[7];
    beat->SetHit(1);
    // All seven properties differ from their defaults, so the single comparison at the end notices
    // the loss of any one of them.
    const HitExpression lively = MakeExpression(45, 12, 60, 2, HitExpression::RatchetShape::Falling, 30, 80);
    beat->SetExpression(lively);
    song.SetChanceSeed(4242);
    document.SetModifiedFlag(true);
    document.Autosave();

    CSong recovered;
    // Reads the copy with the plain song reader instead of a document, which shows that the
    // autosave file is complete without help from the document's state.
    ReadSongFrom(BytesOnDisc(document.GetAutosavePath().string()), recovered, library.Get());
    EXPECT_EQ(LeavesOf(*recovered.GetPattern(0), 0)[7]->GetExpression(), lively);
    EXPECT_EQ(recovered.GetChanceSeed(), 4242u);
}
