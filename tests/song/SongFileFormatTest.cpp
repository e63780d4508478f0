// The song file's bytes: what a new song writes, how effects share class tags, which codas are
// stored, how files of the older versions load, and how damaged or hostile files are refused.

#include "effects/CEffectClassList.h"
#include "effects/EffectArchive.h"
#include "platform/CArchiveException.h"
#include "platform/CFormatException.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "sound/SoundRecordFixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace
{
using records::Bytes;
using records::Layout;

// Serializes into memory, so that tests can compare, search or cut the exact bytes the writer
// produces.
Bytes WriteSong(CSong& song, CSoundLibrary& library)
{
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library);
    return archive.GetData();
}

// Errors from the reader pass straight through to the caller, which is what the refusal tests
// catch. After a throw the song keeps whatever had been read up to that point.
void ReadSong(const Bytes& bytes, CSong& song, CSoundLibrary& library)
{
    CArchiveReader archive(bytes);
    CSongReader::Read(archive, song, library);
}

// The parts of a default song after its drum records, with each schema number replaceable so
// that a table of damaged files can be made from it.
struct Schemas
{
    // The defaults are the numbers of an intact file. A test overrides one by name, as in
    // {.pattern = 3}, and the others stay valid, so the refusal can be put down to that one
    // number.
    int32_t pattern = 2;
    int32_t track = 1;
    int32_t envelope = 1;
    int32_t coda = 1;
    int32_t tempo = 1;
    int32_t beat = 1;
};

// Appends one pattern (name "1", no lines, 4 beats per bar) and two tracks. A track is its schema,
// volume, pan, envelope schema, point count and points, then a bar count and one pattern index per
// bar. The first track plays pattern 0 in bar 0; the second has no bars.
Layout& DefaultPatternsAndTracks(Layout& layout, const Schemas& s = {})
{
    layout.I32(1).I32(s.pattern).Str("1").I32(0).I32(4);
    layout.I32(2);
    layout.I32(s.track).I32(128).I32(128).I32(s.envelope).I32(0).I32(1).I32(0);
    layout.I32(s.track).I32(128).I32(128).I32(s.envelope).I32(0).I32(0);
    return layout;
}

// Differs from what a new song really writes by its one coda: with a coda count of 0 there would
// be no coda schema number in the file to damage.
Layout NewSongFile(const Schemas& s = {})
{
    Layout layout;
    layout.I32(4).I32(128).I32(1).I32(0).I32(1);
    layout.I32(1).I32(0);
    layout.I32(1);
    records::DefaultSoundRecord(layout);
    DefaultPatternsAndTracks(layout, s);
    layout.I32(1).I32(s.coda).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0); // one coda: bar 0 opens level 0
    layout.I32(0);
    layout.I32(1).I32(s.tempo).I32(120).I32(4);
    return layout;
}
} // namespace

// Pins the whole layout byte for byte, so an added, dropped or reordered field fails here even if
// the reader was changed to match the writer.
TEST(SongFileFormat, NewSongWritesTheDocumentedBytes)
{
    records::Library library;
    CSong song;
    Layout expected;
    expected.I32(4).I32(128).I32(1).I32(0).I32(1); // version, volume, loop, selection 0 .. 1
    expected.I32(1).I32(0);                        // embedded audio section, no entries
    expected.I32(1);
    records::DefaultSoundRecord(expected);
    DefaultPatternsAndTracks(expected);
    expected.I32(0);                        // codas
    expected.I32(0);                        // display order
    expected.I32(1).I32(1).I32(120).I32(4); // tempo change of bar 0
    EXPECT_EQ(WriteSong(song, library.Get()), expected.Get());
}

// An effect slot is a flag, 1 when filled, followed by a class tag and the parameter table. The
// first use of a class spells out its name; a later use points back to it.
TEST(SongFileFormat, SecondEffectOfAClassIsWrittenAsAReferenceToTheFirst)
{
    records::Library library;
    CSong song;
    const CEffectClassList::Record* delay = CEffectClassList::FindByName("CDelay");
    ASSERT_NE(delay, nullptr);
    song.GetSound(0)->SetEffect(0, delay);
    song.GetSound(0)->SetEffect(1, delay);

    // The table is serialized separately and pasted into the expected bytes, so this test pins the
    // tags and does not depend on the delay's default parameters. Both effects are freshly set, so
    // one table serves for both.
    CArchiveWriter table;
    WriteEffectTable(table, song.GetSound(0)->GetEffect(0)->GetTable());

    Layout expected;
    expected.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(1);
    expected.I32(3).Str("").Str("").I32(0).I32(0).I32(16).I32(0).I32(16);
    expected.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(128).I32(384).I32(128).I32(0);
    // 0xFFFF announces a class not met before in the archive, and 6 is the length of the name
    // "CDelay" that follows.
    expected.I32(1).U16(0xFFFF).U16(1).U16(6).Raw("CDelay").Append(table.GetData());
    // 0x8001 is the class flag 0x8000 plus 1, the number the archive gave to CDelay. The name is
    // not repeated.
    expected.I32(1).U16(0x8001).Append(table.GetData());
    DefaultPatternsAndTracks(expected);
    expected.I32(0).I32(0).I32(1).I32(1).I32(120).I32(4);
    EXPECT_EQ(WriteSong(song, library.Get()), expected.Get());
}

TEST(SongFileFormat, TrailingEmptyCodasAreNotWritten)
{
    records::Library library;
    CSong song;
    song.GetCoda(1)->SetRepeatStart(0, 1);
    song.GetCoda(3)->SetRepeatCount(0, 2);
    song.GetCoda(7); // an empty record past the last mark
    // Asking for coda 7 creates the records up to it. Without these eight records in memory the
    // smaller count after loading would prove nothing.
    ASSERT_EQ(song.GetCodaCount(), 8);

    CSong loaded;
    ReadSong(WriteSong(song, library.Get()), loaded, library.Get());
    // The last mark is at index 3, so 4 records are stored. The empty records 0 and 2 must be
    // kept, because a coda belongs to a bar by its place in the list; 4 to 7 are dropped.
    EXPECT_EQ(loaded.GetCodaCount(), 4);
    EXPECT_EQ(loaded.GetCoda(1)->GetRepeatStart(0), 1);
    EXPECT_EQ(loaded.GetCoda(3)->GetRepeatCount(0), 2);

    // Now all eight records are empty and none is stored. The same loaded song is read into again,
    // so the check also shows that reading replaces its four earlier codas.
    song.GetCoda(1)->SetRepeatStart(0, 0);
    song.GetCoda(3)->SetRepeatCount(0, 0);
    ReadSong(WriteSong(song, library.Get()), loaded, library.Get());
    EXPECT_EQ(loaded.GetCodaCount(), 0);
}

TEST(SongFileFormat, UndividedBeatsStoreTwoFlagsAndDividedOnesNone)
{
    records::Library library;
    CSong song;
    CPattern* pattern = song.GetPattern(0);
    auto line = std::make_unique<CPatternLine>(pattern);
    // The tree is built by hand to get a small uneven shape. The leaf pointer stays valid when the
    // root moves into the line, since moving a unique_ptr does not move the beat it owns.
    auto root = std::make_unique<CBeat>(line.get());
    CBeat* leaf = root->AddChild();
    leaf->SetHit(1);
    leaf->SetAccent(1);
    root->AddChild()->SetTriplet(1);
    line->SetRoot(std::move(root));
    pattern->GetLines().clear();
    pattern->GetLines().push_back(std::move(line));

    // A beat is its schema, triplet flag and child count; hit and accent follow when the child
    // count is 0. The first child reads 1, 0, 0, 1, 1 (hit and accented), the second 1, 1, 0, 0, 0
    // (a silent triplet).
    Layout expected;
    expected.I32(2).Str("1").I32(1);
    expected.I32(1).I32(0).I32(2); // root: no flags, two children
    expected.I32(1).I32(0).I32(0).I32(1).I32(1);
    expected.I32(1).I32(1).I32(0).I32(0).I32(0);
    expected.I32(4);
    const Bytes file = WriteSong(song, library.Get());
    // Looks for the pattern's bytes anywhere in the file, so changes to the header or drum records
    // do not disturb this test.
    EXPECT_NE(std::search(file.begin(), file.end(), expected.Get().begin(), expected.Get().end()),
              file.end());
}

// Files of the older versions, laid out by hand: the header carries the start tempo and beats per
// bar, and the records after the tracks arrive one version at a time.
class OldSongVersion : public testing::TestWithParam<int32_t>
{
};

TEST_P(OldSongVersion, LoadsWithTheHeaderTempoAndTheRecordsOfItsVersion)
{
    const int32_t version = GetParam();
    records::Library library;
    Layout file;
    // The old header in order: version, start tempo 95, master volume 200, beats per bar 3, loop
    // 0, selection 2 to 5. Version 4 has no tempo or beats here and keeps them in the tempo
    // changes at the end.
    file.I32(version).I32(95).I32(200).I32(3).I32(0).I32(2).I32(5);
    file.I32(1).I32(0);
    file.I32(2);
    // Drum records of version 1: no reversed and no muted field.
    for (int drum = 0; drum < 2; ++drum)
    {
        file.I32(1).Str("").Str("").I32(0).I32(16).I32(0).I32(16);
        file.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(100 + drum).I32(384).I32(128);
        file.I32(0).I32(0);
    }
    // A schema-1 pattern whose one line still has four first-level beats.
    file.I32(1).I32(1).Str("Old").I32(1);
    file.I32(1).I32(0).I32(4);
    for (int beat = 0; beat < 4; ++beat)
        file.I32(1).I32(0).I32(0).I32(beat == 1 ? 1 : 0).I32(0);
    // One track with volume 64 and pan 192, then one envelope point (bar 2, position 0, value
    // 100), then two bars: -1 for an empty bar and 0 for the first pattern.
    file.I32(1).I32(1).I32(64).I32(192).I32(1).I32(1).I32(2).I32(0).I32(100).I32(2).I32(-1).I32(0);
    // Codas arrive with version 2 and the display order with version 3. A version 1 file ends
    // right after its tracks, so the reader must not look for either.
    if (version >= 2)
        file.I32(1).I32(1).I32(1).I32(0).I32(0).I32(0).I32(0).I32(0);
    if (version >= 3)
        file.I32(2).I32(1).I32(0);

    CSong song;
    // Puts a block on the clipboard before loading, so that the final IsEmpty check depends on the
    // load clearing it.
    song.GetClipboard().CopyBlock(song, 0, 0, 0, 0);
    ReadSong(file.Get(), song, library.Get());

    // The header's tempo and beats must end up as the single tempo change of bar 0, the form the
    // current version uses.
    ASSERT_EQ(song.GetTempoChangeCount(), 1);
    EXPECT_EQ(song.GetStartTempo(), 95);
    EXPECT_EQ(song.GetStartBeatsPerBar(), 3);
    EXPECT_EQ(song.GetMasterVolume(), 200);
    EXPECT_EQ(song.GetLoop(), 0);
    EXPECT_EQ(song.GetSelectionStartBar(), 2);
    EXPECT_EQ(song.GetSelectionEndBar(), 5);
    ASSERT_EQ(song.GetSoundCount(), 2);
    EXPECT_EQ(song.GetSound(1)->GetVolume(), 101);
    EXPECT_FALSE(song.GetSound(0)->IsReversed());
    EXPECT_FALSE(song.GetSound(0)->IsMuted());
    ASSERT_EQ(song.GetPatternCount(), 1);
    EXPECT_EQ(song.GetPattern(0)->GetName(), "Old");
    // A schema 1 pattern stores no beats per bar, so it takes the 3 from the header. Its line
    // keeps all four first-level beats all the same; loading does not trim them.
    EXPECT_EQ(song.GetPattern(0)->GetBeatsPerBar(), 3);
    EXPECT_EQ(song.GetPattern(0)->GetLine(0)->GetRoot()->GetChildCount(), 4);
    EXPECT_EQ(song.GetPattern(0)->GetLine(0)->GetRoot()->GetChild(1)->GetHit(), 1);
    ASSERT_EQ(song.GetTrackCount(), 1);
    const CTrack& track = *song.GetTrack(0);
    EXPECT_EQ(track.GetVolume(), 64);
    EXPECT_EQ(track.GetPan(), 192);
    EXPECT_EQ(track.GetEnvelope().GetPointCount(), 1);
    // The only point is in bar 2, so bar 5 shows that the last value is held from there on.
    EXPECT_EQ(track.GetEnvelope().GetValue(5, 0), 100);
    EXPECT_EQ(track.GetBars(), (std::vector<CPattern*>{nullptr, song.GetPattern(0)}));
    EXPECT_EQ(song.GetCodaCount(), version >= 2 ? 1 : 0);
    // The stored order 1, 0 puts drum 1 first. Without a stored order the drums show in kit order.
    EXPECT_EQ(song.GetDrumAtDisplayPosition(0), version >= 3 ? 1 : 0);
    EXPECT_EQ(song.GetDrumAtDisplayPosition(1), version >= 3 ? 0 : 1);
    EXPECT_TRUE(song.GetClipboard().IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Versions, OldSongVersion, testing::Values(1, 2, 3));

// Here the beats per bar stand in the tempo change at the very end, after the pattern has been
// read. The reader can fill in the pattern's 7 only once the tempo changes are known.
TEST(SongFileFormat, OldSchemaPatternInACurrentFileTakesTheStartBeatsPerBar)
{
    records::Library library;
    Layout file;
    file.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0);
    file.I32(1).I32(1).Str("P").I32(0);
    file.I32(0).I32(0).I32(0);
    file.I32(1).I32(1).I32(100).I32(7);
    CSong song;
    ReadSong(file.Get(), song, library.Get());
    EXPECT_EQ(song.GetPattern(0)->GetBeatsPerBar(), 7);
}

struct RefusedFile
{
    // Becomes the last part of the test's name, so it must be letters and digits only and unique
    // in the list.
    const char* name;
    // A function, so that the bytes are built when the test runs and not while the parameter list
    // is being set up.
    std::function<Layout()> make;
};

class SongFileRefused : public testing::TestWithParam<RefusedFile>
{
};

TEST_P(SongFileRefused, RaisesTheFormatError)
{
    records::Library library;
    CSong song;
    const Bytes file = GetParam().make().Get();
    try
    {
        ReadSong(file, song, library.Get());
        // Reached only when nothing was thrown. An exception of an unrelated type passes the catch
        // below and fails the test too, so running out of data does not count as a refusal.
        FAIL() << "no error";
    }
    catch (const CFormatException& error)
    {
        EXPECT_STREQ(error.what(), CFormatException::DefaultMessage);
    }
}

namespace
{
// A version-4 file with no drums and a custom tail after the tracks.
Layout WithTail(const std::function<void(Layout&)>& tail, int32_t barIndex = 0)
{
    Layout file;
    file.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0);
    file.I32(1).I32(2).Str("1").I32(0).I32(4);
    // One track with one bar. The file has a single pattern, so barIndex may be 0, or -1 for an
    // empty bar; 1 and -2 are the nearest values outside that range.
    file.I32(1).I32(1).I32(128).I32(128).I32(1).I32(0).I32(1).I32(barIndex);
    // The tail has to supply the codas, the display order and the tempo changes, in this order,
    // each list starting with its count.
    tail(file);
    return file;
}

Layout DeepBeats(int32_t depth, int32_t leafSchema = 1)
{
    Layout file;
    file.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0);
    file.I32(1).I32(2).Str("1").I32(1);
    // Writes depth beats with one child each, nested because a child directly follows its parent.
    // The leaf then lies depth levels below the root; with depth 0 it would be the root itself.
    for (int32_t i = 0; i < depth; ++i)
        file.I32(1).I32(0).I32(1);
    file.I32(leafSchema).I32(0).I32(0).I32(1).I32(0);
    file.I32(4).I32(0).I32(0).I32(0).I32(1).I32(1).I32(120).I32(4);
    return file;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(
    Schemas, SongFileRefused,
    testing::Values(
        RefusedFile{"Version0",
                    []
                    {
                        Layout l;
                        // Nothing follows the version number, so the refusal has to come from the
                        // version itself.
                        l.I32(0);
                        return l;
                    }},
        RefusedFile{"Version5",
                    []
                    {
                        Layout l;
                        l.I32(5);
                        return l;
                    }},
        RefusedFile{"PatternSchema3", [] { return NewSongFile({.pattern = 3}); }},
        RefusedFile{"PatternSchema0", [] { return NewSongFile({.pattern = 0}); }},
        RefusedFile{"TrackSchema2", [] { return NewSongFile({.track = 2}); }},
        RefusedFile{"EnvelopeSchema0", [] { return NewSongFile({.envelope = 0}); }},
        RefusedFile{"CodaSchema2", [] { return NewSongFile({.coda = 2}); }},
        RefusedFile{"TempoSchema2", [] { return NewSongFile({.tempo = 2}); }},
        RefusedFile{"SectionVersion2",
                    []
                    {
                        Layout l;
                        l.I32(4).I32(128).I32(1).I32(0).I32(1).I32(2).I32(0);
                        return l;
                    }},
        RefusedFile{"SoundRecordVersion4",
                    []
                    {
                        Layout l;
                        l.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(1).I32(4);
                        // The zeros give a reader that ignored the record version something to
                        // read, so an early end of data cannot stand in for the version check.
                        l.Append(Bytes(80, 0));
                        return l;
                    }},
        RefusedFile{"BeatSchema2", [] { return DeepBeats(1, 2); }},
        RefusedFile{"PatternIndexPastTheList", [] { return WithTail([](Layout&) {}, 1); }},
        RefusedFile{"PatternIndexBelowMinusOne", [] { return WithTail([](Layout&) {}, -2); }},
        RefusedFile{"NoTempoChange", [] { return WithTail([](Layout& l) { l.I32(0).I32(0).I32(0); }); }},
        RefusedFile{"StartWithoutTempo",
                    [] { return WithTail([](Layout& l) { l.I32(0).I32(0).I32(1).I32(1).I32(0).I32(4); }); }},
        RefusedFile{"ZeroBeatsPerBar", []
                    { return WithTail([](Layout& l) { l.I32(0).I32(0).I32(1).I32(1).I32(120).I32(0); }); }},
        RefusedFile{"NegativeTempoLater",
                    [] {
                        // The first tempo change, 120 with 4 beats, is valid; the second has tempo
                        // -5. Checking bar 0 alone would let this file through.
                        return WithTail(
                            [](Layout& l)
                            { l.I32(0).I32(0).I32(2).I32(1).I32(120).I32(4).I32(1).I32(-5).I32(4); });
                    }},
        RefusedFile{"DisplayOrderPastTheKit",
                    [] {
                        return WithTail([](Layout& l)
                                        { l.I32(0).I32(2).I32(0).I32(2).I32(1).I32(1).I32(120).I32(4); });
                    }},
        RefusedFile{"DisplayOrderTwice",
                    [] {
                        return WithTail([](Layout& l)
                                        { l.I32(0).I32(2).I32(1).I32(1).I32(1).I32(1).I32(120).I32(4); });
                    }},
        RefusedFile{"RepeatCountPastTheArranger",
                    []
                    {
                        return WithTail(
                            [](Layout& l)
                            {
                                // One coda of schema 1 with six values, 99 among them. The empty
                                // display order and the tempo change after it are intact, leaving
                                // the 99 as the damage.
                                l.I32(1).I32(1).I32(1).I32(99).I32(0).I32(0).I32(0).I32(0);
                                l.I32(0).I32(1).I32(1).I32(120).I32(4);
                            });
                    }},
        RefusedFile{"BeatTreeDeeperThanTheLimit", [] { return DeepBeats(CSongReader::kMaxBeatDepth + 1); }}),
    [](const testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

// Together with the refused file one level deeper, this fixes the limit exactly: kMaxBeatDepth
// loads and kMaxBeatDepth + 1 does not.
TEST(SongFileFormat, BeatTreeAtTheDepthLimitLoads)
{
    records::Library library;
    CSong song;
    ReadSong(DeepBeats(CSongReader::kMaxBeatDepth).Get(), song, library.Get());
    const CBeat* beat = song.GetPattern(0)->GetLine(0)->GetRoot();
    int32_t depth = 0;
    // Counts the steps from the root to the undivided beat. Following the first child is enough,
    // since DeepBeats gives a divided beat just one.
    while (beat->GetChildCount() > 0)
    {
        beat = beat->GetChild(0);
        ++depth;
    }
    EXPECT_EQ(depth, CSongReader::kMaxBeatDepth);
    EXPECT_EQ(beat->GetHit(), 1);
}

// Every cut-off version of a file with drums, effects, audio and all record kinds fails with the
// archive's error, and the song it was read into stays usable: no track points at a pattern
// that is not in the song.
TEST(SongFileFormat, EveryTruncatedPrefixFailsCleanly)
{
    records::Library library;
    // The sample is tiny on purpose of cost: the loop below reads the file once per byte of its
    // length, so the work grows with the square of the size.
    library.AddSample("Kit/", "a.wav", records::Ramp(6, 10));
    CSong song;
    song.GetSound(0)->SetLibrary(&library.Get());
    song.GetSound(0)->Load("a.wav", "Kit/", true);
    song.GetSound(0)->SetEffect(1, CEffectClassList::FindByName("CChorus"));
    // Puts the sample's audio into the file, so that cuts inside the embedded section are tried as
    // well.
    song.SetEmbedAllAudio(1);
    CPattern* second = song.AddPattern();
    // Gives the patterns lines, so that beat trees are written and some cuts fall inside them.
    second->EnsureLines();
    song.GetPattern(0)->EnsureLines();
    song.GetTrack(1)->SetPattern(2, second);
    song.GetTrack(0)->GetEnvelope().SetPoint(1, 128, 64);
    song.GetCoda(0)->SetRepeatStart(1, 1);
    song.GetCoda(1)->SetRepeatCount(1, 1);
    song.SetDrumDisplayOrder({0});
    song.GetTempoChange(1)->SetTempo(90);
    song.GetTempoChange(1)->SetBeatsPerBar(3);
    const Bytes file = WriteSong(song, library.Get());

    // Starts with the empty file and stops one byte short of the whole, which is expected to load.
    for (std::size_t size = 0; size < file.size(); ++size)
    {
        CSong target;
        const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(ReadSong(prefix, target, library.Get()), CArchiveException) << "prefix of " << size;
        // Looks at what the failed read left behind. A bar must be empty or point into the song's
        // own pattern list; a pointer to a pattern dropped during the failure would dangle.
        for (const auto& track : target.GetTracks())
        {
            for (const CPattern* pattern : track->GetBars())
                EXPECT_TRUE(pattern == nullptr || target.GetPatternIndex(pattern) >= 0)
                    << "prefix of " << size;
        }
    }
    CSong whole;
    // The control: the uncut file loads, so the failures above come from the cuts and not from
    // something else in the file.
    EXPECT_NO_THROW(ReadSong(file, whole, library.Get()));
}

TEST(SongFileFormat, HugeCountsAreRefusedBeforeAnythingIsMade)
{
    records::Library library;
    const std::vector<Layout> files = {
        []
        {
            Layout l;
            // The number of embedded audio entries is the largest 32-bit integer, with no entry
            // behind it.
            l.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0x7FFFFFFF);
            return l;
        }(),
        []
        {
            Layout l;
            // One audio entry with two empty strings, whose own count is then far beyond the bytes
            // left.
            l.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(1).Str("").Str("").I32(0x7FFFFFFF);
            return l;
        }(),
        []
        {
            Layout l;
            // The drum count is 2^30. Multiplied by 4 bytes it gives 2^32, which is 0 in 32 bits,
            // so a size check done in 32 bits would let it pass.
            l.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0x40000000);
            return l;
        }(),
        []
        {
            Layout l;
            // No drums, then a pattern count of -1: a negative count must be refused too, as it
            // would turn into a huge one when made unsigned.
            l.I32(4).I32(128).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0).I32(-1);
            return l;
        }(),
    };
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        CSong song;
        EXPECT_THROW(ReadSong(files[i].Get(), song, library.Get()), CArchiveException) << "file " << i;
    }
}

// Levels outside 0 .. 256 never come from this program; from elsewhere they would overflow the
// mix's 16.16 gains, so they are pulled into range.
TEST(SongFileFormat, LevelsFromElsewhereArePulledIntoRange)
{
    records::Library library;
    Layout file;
    file.I32(4).I32(100000).I32(1).I32(0).I32(1).I32(1).I32(0).I32(0);
    file.I32(0);
    // Volume -5 and pan 999 should load as 0 and 256. The two envelope points, 5000 in bar 0 and
    // -70 in bar 1, should load as 256 and 0, so both ends of the range are tried on the track and
    // on its envelope.
    file.I32(1).I32(1).I32(-5).I32(999).I32(1).I32(2).I32(0).I32(0).I32(5000).I32(1).I32(0).I32(-70).I32(0);
    file.I32(0).I32(0).I32(1).I32(1).I32(120).I32(4);
    CSong song;
    ReadSong(file.Get(), song, library.Get());
    EXPECT_EQ(song.GetMasterVolume(), 256);
    EXPECT_EQ(song.GetTrack(0)->GetVolume(), 0);
    EXPECT_EQ(song.GetTrack(0)->GetPan(), 256);
    EXPECT_EQ(song.GetTrack(0)->GetEnvelope().GetPointValue(0), 256);
    EXPECT_EQ(song.GetTrack(0)->GetEnvelope().GetPointValue(1), 0);
}
