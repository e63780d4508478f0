/*
 * Checks the import of MIDI files into songs, mostly by round trips. A song is built in code or
 * opened from a demo and exported, or a track is written event by event; CMidiFileReader then
 * parses the bytes, and CMidiImporter fills a kit song with patterns, tempos and metres. The
 * result is judged by the note lists of CSongMidiWriter::DrumNotes, by rendered audio or by the
 * beats themselves. An import changes the song it is given, so each one gets a newly made kit or
 * document. Drums are compared by index, so both sides of a round trip need their sounds in the
 * same order.
 */
#include "CliTestSupport.h"
#include "MidiFileBytes.h"
#include "engine/CMidiFileReader.h"
#include "engine/CMidiImporter.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CSongMidiWriter.h"
#include "engine/WriteRequest.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/HitExpression.h"
#include "song/RenderFixture.h"
#include "sound/CSoundLibrary.h"
#include "sound/SampleFixtures.h"

#include <chrono>
#include <gtest/gtest.h>

namespace midiimporttest
{
using midibytes::Bytes;
using MidiTrackBytes = midibytes::Track;

// Drum indices in the kit below. They follow the order in which ClickKit adds its sounds, so the
// two must change together.
constexpr int32_t kKick = 0;
constexpr int32_t kSnare = 1;
constexpr int32_t kHat = 2;

// A kit of three one-frame clicks of different heights, named so that the export gives them the
// General MIDI keys of a kick, a snare and a closed hat.
std::unique_ptr<CSong> ClickKit()
{
    auto song = rendertest::EmptySong();
    const char* names[] = {"Kick.wav", "Snare.wav", "Closed Hat.wav"};
    // Heights of 1000, 2000 and 3000 make a note that lands on the wrong drum change the rendered
    // bytes, not just the note lists.
    for (int i = 0; i < 3; ++i)
        rendertest::AddDrum(*song, rendertest::ConstantSample(1, static_cast<int16_t>(1000 * (i + 1)), 500),
                            names[i]);
    return song;
}

// Follows child 0 down to a beat without children, which starts where the given beat starts. A
// beat that is not divided is returned as it is.
CBeat* FirstLeaf(CBeat* beat)
{
    while (beat->GetChildCount() > 0)
        beat = beat->GetChild(0);
    return beat;
}

// Hits one leaf of the drum's line and gives it its velocity and offset in one expression. Leaves
// count 64ths from the start of the bar, 16 to a beat: leaf 40 is 2 * 16 + 8, halfway through the
// third beat.
CBeat* HitAt(CPattern& pattern, int32_t drum, int32_t leaf, int32_t velocity = 100, int32_t offset = 0)
{
    CBeat* beat = rendertest::Hit(pattern, drum, leaf);
    HitExpression expression;
    expression.velocity = velocity;
    expression.offset = offset;
    beat->SetExpression(expression);
    return beat;
}

// Turns beat `beat` of the drum's line into eighth triplets, as the editor makes them, and hits
// the given triplets (0 to 2).
void TripletHits(CPattern& pattern, int32_t drum, int32_t beatIndex, std::initializer_list<int32_t> hits,
                 int32_t velocity = 100)
{
    pattern.EnsureLines();
    CBeat* beat = pattern.GetLine(drum)->GetRoot()->GetChild(beatIndex);
    // The division is changed before any leaf is looked up, since a leaf fetched earlier could
    // belong to a child that is then removed. The loop below relies on children 0 to 2 being the
    // three triplets.
    beat->MakeTriplet(beat->GetChild(0));
    beat->RemoveLastChild();
    beat->RemoveLastChild();
    for (const int32_t t : hits)
    {
        // The hit has to sit on a leaf, and the first one starts together with its triplet.
        CBeat* leaf = FirstLeaf(beat->GetChild(t));
        leaf->SetHit(1);
        HitExpression expression;
        expression.velocity = velocity;
        leaf->SetExpression(expression);
    }
}

// Bars on the grids the importer chooses: sixteenths, 32nds, 64ths, eighth triplets, velocities,
// a 3/4 bar, a 5/4 bar and tempo changes. `expressive` adds what leaves the grid: offsets and
// accents.
std::unique_ptr<CSong> GridSong(bool expressive)
{
    auto song = ClickKit();
    CPattern* a = song->GetPattern(0);
    a->EnsureLines();
    // Sixteen sixteenths whose velocities climb from 40 to 115, all different, so a hit that is
    // lost or moved shows up in the comparison.
    for (int32_t s = 0; s < 16; ++s)
        HitAt(*a, kHat, s * 4, 40 + s * 5);
    HitAt(*a, kKick, 0, 127);
    HitAt(*a, kKick, 40, 90);
    HitAt(*a, kSnare, 16);
    HitAt(*a, kSnare, 48, 100);
    HitAt(*a, kSnare, 62, 30); // a 64th before the bar's end
    HitAt(*a, kSnare, 58, 50); // a 32nd

    CPattern* b = song->AddPattern();
    b->SetName("b");
    b->SetBeatsPerBar(3);
    b->EnsureLines();
    // The hat plays triplets in the first two beats while the kick below needs 64ths in the third,
    // so one bar calls for different divisions.
    TripletHits(*b, kHat, 0, {0, 1, 2}, 70);
    TripletHits(*b, kHat, 1, {0, 2});
    HitAt(*b, kKick, 0);
    HitAt(*b, kKick, 33, 64); // a 64th after beat 3
    HitAt(*b, kSnare, 16, 110);

    CPattern* c = song->AddPattern();
    c->SetName("c");
    c->SetBeatsPerBar(5);
    c->EnsureLines();
    // Ten eighths of 8 leaves fill the 80 leaves of a 5/4 bar, with velocities falling from 100 to
    // 37.
    for (int32_t s = 0; s < 10; ++s)
        HitAt(*c, kHat, s * 8, 100 - s * 7);
    HitAt(*c, kKick, 0);
    HitAt(*c, kKick, 72);
    // A run of 64ths, whose frames show how the beat is divided.
    for (const int32_t leaf : {33, 35, 37, 38, 41, 43, 46, 47})
        HitAt(*a, kKick, leaf, 20 + leaf);
    if (expressive)
    {
        HitAt(*c, kSnare, 20, 90, 13);  // late
        HitAt(*c, kSnare, 52, 80, -30); // early
        HitAt(*c, kSnare, 36, 100, 48); // as late as it goes
        rendertest::Hit(*a, kSnare, 32, true)->SetAccent(1);
        rendertest::Hit(*b, kKick, 24, true);
    }

    // The bars run a b a c b a, so patterns come back later in the song and the metre changes at
    // every bar line: 4, 3, 4, 5, 3, 4 beats.
    CTrack* track = song->GetTrack(0);
    const CPattern* order[] = {a, b, a, c, b, a};
    for (int32_t bar = 0; bar < 6; ++bar)
        track->SetPattern(bar, const_cast<CPattern*>(order[bar]));
    // Tempo changes are indexed by bar, and the beats set here have to agree with those of the
    // pattern in that bar. Bar 0 keeps the metre the empty song came with. Bars 0 and 1, and 3 and
    // 4, share a tempo, so a metre change without a tempo change is covered too.
    song->GetTempoChange(0)->SetTempo(120);
    song->GetTempoChange(1)->SetTempo(120);
    song->GetTempoChange(1)->SetBeatsPerBar(3);
    song->GetTempoChange(2)->SetTempo(97);
    song->GetTempoChange(2)->SetBeatsPerBar(4);
    song->GetTempoChange(3)->SetTempo(140);
    song->GetTempoChange(3)->SetBeatsPerBar(5);
    song->GetTempoChange(4)->SetTempo(140);
    song->GetTempoChange(4)->SetBeatsPerBar(3);
    song->GetTempoChange(5)->SetTempo(66);
    song->GetTempoChange(5)->SetBeatsPerBar(4);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(6);
    // Comes after the bars and their metres are set, so that the play order is built from the
    // finished song.
    song->RebuildPlayOrder();
    return song;
}

// Exports through the same WriteAudioFile that RenderBytes uses for audio; the format field is
// what selects MIDI.
void Export(CSong& song, const std::string& path)
{
    WriteRequest request;
    request.fileName = path;
    request.format = WriteRequest::kMidi;
    CSongAudioWriter::WriteAudioFile(song, request);
}

// Reads the file and imports it into `kit`, which is changed in place. The path is also handed to
// the importer as the name of the source.
CMidiImporter::Summary Import(const std::string& path, CSong& kit, MidiImportOptions options = {})
{
    return CMidiImporter::Import(CMidiFileReader::ReadFile(path), kit, options, path);
}

// Does the same for bytes in memory, so the reader and the importer are both given a made-up file
// name.
CMidiImporter::Summary ImportBytes(const Bytes& bytes, CSong& kit, MidiImportOptions options = {})
{
    return CMidiImporter::Import(CMidiFileReader::Read(bytes.data(), bytes.size(), "groove.mid"), kit,
                                 options, "groove.mid");
}

// The notes each drum of the two songs plays, compared: the same count, ticks within one, the
// same velocities.
void ExpectSameNotes(CSong& original, CSong& imported, const std::string& what)
{
    // A failed ASSERT leaves only this helper, not the calling test. It still keeps the loops
    // below from indexing a drum or a note that the imported song lacks. Extra drums in the
    // imported song are accepted.
    ASSERT_GE(imported.GetSoundCount(), original.GetSoundCount()) << what;
    for (int32_t drum = 0; drum < original.GetSoundCount(); ++drum)
    {
        const auto before = CSongMidiWriter::DrumNotes(original, drum, 1, {});
        const auto after = CSongMidiWriter::DrumNotes(imported, drum, 1, {});
        ASSERT_EQ(before.size(), after.size()) << what << ", drum " << drum;
        for (size_t n = 0; n < before.size(); ++n)
        {
            EXPECT_NEAR(static_cast<double>(before[n].tick), static_cast<double>(after[n].tick), 1.0)
                << what << ", drum " << drum << ", note " << n;
            EXPECT_EQ(before[n].velocity, after[n].velocity) << what << ", drum " << drum << ", note " << n;
        }
    }
}

TEST(MidiImport, TestSongsComeBackWithTheSameNotes)
{
    fixtures::TempDir dir;
    for (const bool expressive : {false, true})
    {
        auto original = GridSong(expressive);
        Export(*original, dir.File("song.mid"));
        // Has the same sounds at the same indices as the original, which the comparison by drum
        // index needs.
        auto imported = ClickKit();
        const CMidiImporter::Summary summary = Import(dir.File("song.mid"), *imported);
        EXPECT_EQ(summary.bars, 6);
        EXPECT_EQ(summary.merged, 0);
        ExpectSameNotes(*original, *imported, expressive ? "expressive" : "on the grid");
        // Tempos must come back exactly, although a MIDI file stores whole microseconds per
        // quarter: 97 becomes 618557, which is 96.99995 a minute until it is rounded.
        for (int32_t bar = 0; bar < 6; ++bar)
        {
            EXPECT_EQ(imported->GetTempoChange(bar)->GetTempo(), original->GetTempoChange(bar)->GetTempo())
                << bar;
            EXPECT_EQ(imported->GetBarBeatsPerBar(bar), original->GetBarBeatsPerBar(bar)) << bar;
        }
    }
}

TEST(MidiImport, DemoSongsComeBackWithTheSameNotes)
{
    fixtures::TempDir dir;
    // Declared before the documents that are built on it, so that it is destroyed after them.
    CSoundLibrary library(nullptr, cli::AppFolder());
    for (const std::string& title : cli::DemoTitles())
    {
        CBrixPulseDoc original(library);
        // OnOpenDocument returns a value only when opening fails, so an empty result is the good
        // case.
        ASSERT_FALSE(original.OnOpenDocument(cli::DemoSong(title).string()).has_value()) << title;
        Export(original.GetSong(), dir.File("demo.mid"));
        // Into the demo's own kit, as --kit does.
        CBrixPulseDoc kit(library);
        ASSERT_FALSE(kit.OnOpenDocument(cli::DemoSong(title).string()).has_value()) << title;
        Import(dir.File("demo.mid"), kit.GetSong());
        ExpectSameNotes(original.GetSong(), kit.GetSong(), title);
    }
}

// Returns the whole file, header included, so two renders are equal only if their length and
// format agree as well.
std::vector<uint8_t> RenderBytes(CSong& song, const std::string& path)
{
    CSongAudioWriter::WriteAudioFile(song, {path, 1, 0, 0});
    return fixtures::ReadFile(path);
}

TEST(MidiImport, ASongOnTheChosenGridsRendersToTheBit)
{
    fixtures::TempDir dir;
    // Takes the song without offsets and accents, as equal bytes leave no room for the one tick
    // that ExpectSameNotes allows.
    auto original = GridSong(false);
    Export(*original, dir.File("song.mid"));
    auto imported = ClickKit();
    Import(dir.File("song.mid"), *imported);
    const std::vector<uint8_t> expected = RenderBytes(*original, dir.File("original.wav"));
    // Keeps two empty or nearly empty renders from passing as equal.
    ASSERT_GT(expected.size(), 1000u);
    EXPECT_TRUE(RenderBytes(*imported, dir.File("imported.wav")) == expected);
}

TEST(MidiImport, IdenticalBarsSharePatternsNamedAfterTheFileAndTheirFirstBar)
{
    // Bars A A B A B B C, with the file's note-offs as note-ons of velocity 0 and running status.
    MidiTrackBytes track(true);
    const int q = 96;
    const char form[] = "AABABBC";
    for (int bar = 0; bar < 7; ++bar)
    {
        const int64_t at = int64_t{bar} * 4 * q;
        // C uses key 40 as B does, so the crash added below is all that sets it apart. Without
        // that crash the last bar would share B's pattern and the count would be two.
        const int snare = form[bar] == 'A' ? 38 : 40;
        // B plays the other snare key, softer.
        track.NoteOn(at, 9, 36, 100).NoteOn(at + q, 9, snare, snare == 38 ? 90 : 70);
        track.NoteOn(at + 2 * q, 9, 36, 0).NoteOn(at + 3 * q, 9, snare, 0);
        if (form[bar] == 'C')
            track.NoteOn(at + 3 * q + q / 2, 9, 49, 127);
    }
    const Bytes bytes = midibytes::File(0, q, {track.End(7 * 4 * q)});
    auto song = rendertest::EmptySong();
    CSoundLibrary library(nullptr, cli::AppFolder());
    // The song starts without any drum, so every sound checked at the end was added by the import
    // from this library.
    song->SetLibrary(&library);
    MidiImportOptions options;
    options.name = "Funk";
    const CMidiImporter::Summary summary = ImportBytes(bytes, *song, options);
    EXPECT_EQ(summary.bars, 7);
    ASSERT_EQ(summary.patterns, 3);
    std::vector<std::string> names;
    for (const CPattern* bar : song->GetTrack(0)->GetBars())
        names.push_back(bar ? bar->GetName() : "-");
    EXPECT_EQ(names, (std::vector<std::string>{"Funk 1", "Funk 1", "Funk 3", "Funk 1", "Funk 3", "Funk 3",
                                               "Funk 7"}));
    // Keys 38 and 40 (acoustic and electric snare) both find the default kit's snare, and the
    // crash its crash: three drums from the kit folder.
    std::vector<std::string> drums;
    for (int32_t d = 0; d < song->GetSoundCount(); ++d)
        drums.push_back(song->GetSound(d)->GetDisplayName());
    EXPECT_EQ(drums, (std::vector<std::string>{"Kick", "Snare", "Crash"}));
}

TEST(MidiImport, ASixEightGrooveIsTwoBeatsOfTripletsOrSixBeats)
{
    // Two bars of 6/8 at 90 quarters a minute, 480 ticks a quarter: kick on 1 and 4, hats on
    // every eighth, a ghost snare on the last sixteenth.
    MidiTrackBytes tempo;
    // The metre's lower number is given as a power of two, so 3 means eighths. The tempo is in
    // microseconds per quarter: 60,000,000 / 666,667 is 90 a minute.
    tempo.Metre(0, 6, 3).Tempo(0, 666'667).End(0);
    MidiTrackBytes drums;
    const int e = 240;
    for (int n = 0; n < 12; ++n)
    {
        const int64_t at = int64_t{n} * e;
        if (n % 3 == 0)
            drums.NoteOn(at, 9, 36, 110);
        // The velocity carries the number of the eighth, so the checks below can tell each hat
        // from the others.
        drums.NoteOn(at, 9, 42, 60 + n);
        // True for n = 5 and n = 11, which puts the snares at ticks 1320 and 2760.
        if (n % 6 == 5)
            drums.NoteOn(at + e / 2, 9, 38, 35);
    }
    const Bytes bytes = midibytes::File(1, 480, {tempo, drums.End(12 * e)});

    for (const bool eighthsAsBeats : {false, true})
    {
        auto song = ClickKit();
        MidiImportOptions options;
        options.eighthsAsBeats = eighthsAsBeats;
        ImportBytes(bytes, *song, options);
        CSynchLock lock(song->GetLock());
        ASSERT_EQ(song->GetTrack(0)->GetBarCount(), 2);
        // The beat is either an eighth, six to the bar, or a dotted quarter, two to the bar. 90
        // quarters a minute are 180 eighths or 60 dotted quarters.
        EXPECT_EQ(song->GetBarBeatsPerBar(0), eighthsAsBeats ? 6 : 2);
        EXPECT_EQ(song->GetTempoChange(0)->GetTempo(), eighthsAsBeats ? 180 : 60);
        const CBeat* hatBeat = song->GetPattern(0)->GetLine(kHat)->GetRoot()->GetChild(0);
        if (eighthsAsBeats)
        {
            // With eighths as beats each hat falls on the start of a beat, so the beat needs no
            // division.
            EXPECT_EQ(hatBeat->GetChildCount(), 0);
        }
        else
        {
            ASSERT_EQ(hatBeat->GetChildCount(), 3);
            for (int32_t t = 0; t < 3; ++t)
                EXPECT_EQ(hatBeat->GetChild(t)->GetTriplet(), 1);
        }
        // The same notes at the same times: 6/8 at 90 is 6/4 (or 2/4) at the tempo given.
        const auto hats = CSongMidiWriter::DrumNotes(*song, kHat, 1, {});
        const auto snares = CSongMidiWriter::DrumNotes(*song, kSnare, 1, {});
        ASSERT_EQ(hats.size(), 12u);
        ASSERT_EQ(snares.size(), 2u);
        // DrumNotes counts 960 ticks to a beat of the song, whichever note value that beat stands
        // for. A beat lasts a third of a second at 180 and a whole second at 60, so the two
        // readings can be compared only in seconds.
        const double secondsPerTick = eighthsAsBeats ? 60.0 / 180 / 960 : 60.0 / 60 / 960;
        for (int n = 0; n < 12; ++n)
        {
            EXPECT_NEAR(hats[static_cast<size_t>(n)].tick * secondsPerTick, n / 3.0, 1e-3) << n;
            EXPECT_EQ(hats[static_cast<size_t>(n)].velocity, 60 + n);
        }
        // The last snare lies at tick 2760 of the file, which is 5.75 quarters, or 3.833 seconds
        // at 1.5 quarters a second.
        EXPECT_NEAR(snares[1].tick * secondsPerTick, (11 * 240 + 120) / 480.0 / 1.5, 1e-3);
    }
}

TEST(MidiImport, LooseNotesKeepTheirTimeAsOffsetsUnlessQuantized)
{
    // Sixteenths played a little early and late at 480 ticks a quarter.
    const int jitter[] = {0, 9, -7, 14, 3, -12, 6, -3};
    MidiTrackBytes track;
    // A sixteenth is 120 ticks. Each release comes 60 ticks after the grid, later than the largest
    // delay of 14 and before the next strike, so no notes overlap.
    for (int n = 0; n < 8; ++n)
        track.NoteOn(120 * n + jitter[n], 9, 42, 80).NoteOff(120 * n + 60, 9, 42);
    const Bytes bytes = midibytes::File(0, 480, {track.End(1920)});
    for (const bool quantize : {false, true})
    {
        auto song = ClickKit();
        MidiImportOptions options;
        options.quantize = quantize;
        ImportBytes(bytes, *song, options);
        // Note 3 is played at 3 * 120 + 14 = 374, which is 748 in export ticks. Unquantized it
        // must come back within 2 of that; quantized it must lie on a multiple of 240, a
        // sixteenth.
        const auto hats = CSongMidiWriter::DrumNotes(*song, kHat, 1, {});
        ASSERT_EQ(hats.size(), 8u);
        for (int n = 0; n < 8; ++n)
        {
            // The export counts 960 ticks a quarter.
            const double played = 2.0 * (120 * n + jitter[n]);
            if (quantize)
                EXPECT_EQ(hats[static_cast<size_t>(n)].tick % 240, 0) << n;
            else
                EXPECT_NEAR(static_cast<double>(hats[static_cast<size_t>(n)].tick), played, 2.0) << n;
        }
    }
}

TEST(MidiImport, ChannelsBarsAndKeysTheKitLacks)
{
    // Channel 10 and channel 1 play at once in a type 0 file; a vibraslap has no sample anywhere.
    MidiTrackBytes track(true);
    for (int bar = 0; bar < 4; ++bar)
    {
        const int64_t at = int64_t{bar} * 384;
        // The velocity of the kick tells its bar, so the test can see which bars were taken.
        // Channels count from 0 here, so 9 is channel 10.
        track.NoteOn(at, 9, 36, 100 + bar).NoteOn(at, 0, 60, 50);
        track.NoteOff(at + 48, 9, 36).NoteOff(at + 48, 0, 60).NoteOn(at + 96, 9, 58, 70);
    }
    const Bytes bytes = midibytes::File(0, 96, {track.End(4 * 384)});
    auto song = ClickKit();
    MidiImportOptions options;
    // Bars count from 1 and the last one is included, so 2 to 3 picks the kicks of velocity 101
    // and 102. The imported song starts anew at tick 0, with its second bar at 4 * 960 = 3840.
    options.firstBar = 2;
    options.lastBar = 3;
    const CMidiImporter::Summary summary = ImportBytes(bytes, *song, options);
    EXPECT_EQ(summary.bars, 2);
    ASSERT_EQ(song->GetSoundCount(), 3); // the click kit has no library, so nothing was added
    const auto kicks = CSongMidiWriter::DrumNotes(*song, kKick, 1, {});
    EXPECT_EQ(kicks, (std::vector<CSongMidiWriter::Note>{{0, 101}, {3840, 102}}));
    // A single notice also shows that the default options leave channel 1 out, as its key 60 is
    // not reported.
    ASSERT_EQ(summary.notices.size(), 1u);
    EXPECT_NE(summary.notices[0].find("key 58 (Vibraslap)"), std::string::npos) << summary.notices[0];

    options = {};
    options.channel = MidiImportOptions::kAllChannels;
    auto all = ClickKit();
    // Sends key 60, which only channel 1 plays, to the snare. The options were reset, so all four
    // bars count and four snares are expected.
    CMidiNoteMap map = CMidiNoteMap::Parse("snare = 60\n", "map");
    options.notes = map;
    ImportBytes(bytes, *all, options);
    EXPECT_EQ(CSongMidiWriter::DrumNotes(*all, kSnare, 1, {}).size(), 4u);

    options = {};
    options.channel = 3;
    try
    {
        // The temporary kit lives until the end of this statement. The same bytes were read twice
        // above, so the error comes from the importer, which throws the reader's error type.
        ImportBytes(bytes, *ClickKit(), options);
        ADD_FAILURE() << "a file without notes on the channel was imported";
    }
    catch (const CMidiFileReader::CError& error)
    {
        EXPECT_NE(std::string(error.what()).find("no notes on channel 4"), std::string::npos) << error.what();
    }
}

TEST(MidiImport, AMillionNotesOnOneTickAndAFileThatRunsOnForeverEndPromptly)
{
    MidiTrackBytes track(true);
    // Even turns strike key 36 and odd ones key 38, while the velocity cycles through 1 to 127.
    // Both keys reach 127: the kick first at i = 126, the snare at i = 253.
    for (int i = 0; i < 1'000'000; ++i)
        track.NoteOn(0, 9, 36 + i % 2 * 2, 1 + i % 127);
    // The end of the track lies some 2^33 ticks later, reached by the longest delta times a file
    // can hold.
    int64_t end = 0;
    // Each round moves `end` on before the event is written there. The sum is 32 * 268,435,455 =
    // 8,589,934,560, which needs 64 bits.
    for (int i = 0; i < 32; ++i)
        track.Meta(end += 0x0FFFFFFF, 0x01, {});
    const Bytes bytes = midibytes::File(0, 96, {track.End(end)});
    auto song = ClickKit();
    const auto started = std::chrono::steady_clock::now();
    const CMidiImporter::Summary summary = ImportBytes(bytes, *song);
    // The time is printed for the reader of the log; no limit is asserted.
    std::printf("a million notes on one tick imported in %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    // The length comes from the notes rather than from the far end of the track. The summary
    // counts the notes of the file, although each drum keeps just one of them.
    EXPECT_EQ(summary.bars, 1);
    EXPECT_EQ(summary.notes, 1'000'000);
    // Strikes of one drum on the same tick become one hit with the loudest velocity.
    for (const int32_t drum : {kKick, kSnare})
        EXPECT_EQ(CSongMidiWriter::DrumNotes(*song, drum, 1, {}),
                  (std::vector<CSongMidiWriter::Note>{{0, 127}}));
    ASSERT_FALSE(summary.notices.empty());
    EXPECT_NE(summary.notices[0].find("runs on"), std::string::npos) << summary.notices[0];
}
} // namespace midiimporttest
