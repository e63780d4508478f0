/*
 * Checks how CMidiFileReader turns bytes into a MidiFile, and how it refuses what it cannot read.
 * Well-formed files are put together with the midibytes helpers and compared as whole lists of
 * notes, tempos and metres. Damaged ones are built by hand from Header and WithTrack, and must end
 * in a CError whose message names the file and the fault. The last tests cover the limits on the
 * number of notes and the size of a file, and reading from disk.
 */
#include "MidiFileBytes.h"
#include "engine/CMidiFileReader.h"
#include "sound/SampleFixtures.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace midireadertest
{
using midibytes::Bytes;
using MidiTrackBytes = midibytes::Track;

MidiFile ReadBytes(const Bytes& bytes, const std::string& name = "groove.mid")
{
    return CMidiFileReader::Read(bytes.data(), bytes.size(), name);
}

// Returns the message of the refusal. A file that is read after all yields a text that holds
// neither a file name nor a reason, so the searches of the callers fail and print it.
std::string ReadError(const Bytes& bytes, const std::string& name = "groove.mid")
{
    try
    {
        ReadBytes(bytes, name);
    }
    catch (const CMidiFileReader::CError& error)
    {
        return error.what();
    }
    return "(read without a message)";
}

// One bar of a rock beat at the given division, as one sequencer or another writes it.
struct ReaderShape
{
    const char* name;
    int division;
    bool runningStatus;
    bool offsAsZeroVelocity;
    // Chooses a type 1 file with tempos and metres in a track of their own; otherwise they are
    // mixed into the single track of a type 0 file.
    bool tempoTrackApart;
};

class MidiReaderShapes : public testing::TestWithParam<ReaderShape>
{
};

TEST_P(MidiReaderShapes, ReadsTheSameNotesTemposAndMetres)
{
    const ReaderShape shape = GetParam();
    const int q = shape.division;
    MidiTrackBytes tempo;
    // The 6/8 bar at the end lasts three quarters, so this track ends at 4 + 3 = 7 quarters, later
    // than the drums.
    tempo.Name("Tempo").Metre(0, 4, 2).Tempo(0, 500'000).Tempo(2 * q, 400'000).Metre(4 * q, 6, 3).End(7 * q);
    MidiTrackBytes drums(shape.runningStatus);
    drums.Name("Drums");
    if (!shape.tempoTrackApart)
        drums.Metre(0, 4, 2).Tempo(0, 500'000);
    // Events that are not notes come before the first strike, to show that they neither add notes
    // nor shift their ticks.
    drums.Program(0, 9, 0).Controller(0, 9, 7, 100).Sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    // Releases a key in the way the shape asks for: a note-on of velocity 0 means the same as a
    // note-off.
    const auto off = [&](int64_t tick, int key)
    {
        if (shape.offsAsZeroVelocity)
            drums.NoteOn(tick, 9, key, 0);
        else
            drums.NoteOff(tick, 9, key);
    };
    // Kick and hat together, hat, snare and hat, with a note-off after each.
    for (int beat = 0; beat < 4; ++beat)
    {
        const int64_t at = int64_t{beat} * q;
        // Events go into a track in order of time, so in a single track the second tempo has to be
        // written here, between the notes of beats 2 and 3.
        if (beat == 2 && !shape.tempoTrackApart)
            drums.Tempo(at, 400'000);
        drums.NoteOn(at, 9, beat % 2 == 0 ? 36 : 38, 90 + beat).NoteOn(at, 9, 42, 70);
        off(at + q / 4, beat % 2 == 0 ? 36 : 38);
        off(at + q / 4, 42);
        drums.NoteOn(at + q / 2, 9, 42, 50);
        off(at + q / 2 + q / 8, 42);
    }
    if (!shape.tempoTrackApart)
        drums.Metre(4 * q, 6, 3);
    drums.Meta(4 * q, 0x7F, {0x00, 0x00, 0x41}).End(4 * q);

    const MidiFile file = ReadBytes(shape.tempoTrackApart ? midibytes::File(1, q, {tempo, drums})
                                                          : midibytes::File(0, q, {drums}));
    EXPECT_EQ(file.format, shape.tempoTrackApart ? 1 : 0);
    EXPECT_EQ(file.ticksPerQuarter, q);
    ASSERT_EQ(file.tracks.size(), shape.tempoTrackApart ? 2u : 1u);
    // The drum track is the last one in both layouts.
    const MidiTrack& track = file.tracks.back();
    EXPECT_EQ(track.name, "Drums");
    std::vector<MidiNote> expected;
    // The notes are expected in the order of their strikes, kick or snare before the hat on the
    // same tick. The divisions of 96, 480 and 960 are all multiples of 8, so the lengths of q / 4
    // and q / 8 are exact.
    for (int beat = 0; beat < 4; ++beat)
    {
        const int64_t at = int64_t{beat} * q;
        expected.push_back({at, at + q / 4, 9, beat % 2 == 0 ? 36 : 38, 90 + beat});
        expected.push_back({at, at + q / 4, 9, 42, 70});
        expected.push_back({at + q / 2, at + q / 2 + q / 8, 9, 42, 50});
    }
    EXPECT_EQ(track.notes, expected);
    EXPECT_EQ(file.tempos, (std::vector<MidiTempo>{{0, 500'000}, {2 * q, 400'000}}));
    // The lower number is stored as the note value, not as the power of two found in the file: 2
    // becomes 4 and 3 becomes 8.
    EXPECT_EQ(file.metres, (std::vector<MidiMetre>{{0, 4, 4}, {4 * q, 6, 8}}));
    // The file ends with its longest track: 7 quarters with the tempo track, 4 without it.
    EXPECT_EQ(file.endTick, shape.tempoTrackApart ? 7 * q : 4 * q);
}

// The last argument turns the name of each shape into the name of its test, so the names must be
// unique and consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Shapes, MidiReaderShapes,
                         testing::Values(ReaderShape{"Type0At96", 96, false, false, false},
                                         ReaderShape{"Type0RunningStatusZeroOffs", 96, true, true, false},
                                         ReaderShape{"Type1TempoTrackAt480", 480, false, false, true},
                                         ReaderShape{"Type1RunningStatusAt480", 480, true, true, true},
                                         ReaderShape{"Type1At960ZeroOffs", 960, false, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MidiReader, KeepsTheChannelOfEveryNote)
{
    MidiTrackBytes track(true);
    // Key, velocity and tick all depend on the channel, so a note put on the wrong channel cannot
    // match another one. The velocities run from 1 to 121, within the 127 that MIDI allows.
    for (int channel = 0; channel < 16; ++channel)
        track.NoteOn(channel * 10, channel, 40 + channel, 1 + channel * 8)
            .NoteOff(channel * 10 + 5, channel, 40 + channel);
    const MidiFile file = ReadBytes(midibytes::File(0, 96, {track.End(200)}));
    ASSERT_EQ(file.tracks.size(), 1u);
    ASSERT_EQ(file.tracks[0].notes.size(), 16u);
    for (int channel = 0; channel < 16; ++channel)
    {
        const MidiNote& note = file.tracks[0].notes[static_cast<size_t>(channel)];
        EXPECT_EQ(note, (MidiNote{channel * 10, channel * 10 + 5, channel, 40 + channel, 1 + channel * 8}));
    }
    // A file without tempo or metre events gives empty lists; the reader adds no defaults of its
    // own.
    EXPECT_TRUE(file.tempos.empty());
    EXPECT_TRUE(file.metres.empty());
}

TEST(MidiReader, PairsRepeatedKeysEarliestFirstAndEndsHeldNotesWithTheirTrack)
{
    // Two overlapping strikes of one key: the first release ends the first strike. A strike of the
    // same key on another channel is not ended by it; a strike never released lasts to the end.
    MidiTrackBytes track;
    track.NoteOn(0, 9, 38, 100).NoteOn(10, 9, 38, 80).NoteOn(12, 3, 38, 60).NoteOff(20, 9, 38);
    // The release at tick 35 finds no strike of the key still held, and is ignored.
    track.NoteOff(30, 9, 38).NoteOff(35, 9, 38).NoteOn(40, 9, 36, 127).End(50);
    const MidiFile file = ReadBytes(midibytes::File(0, 96, {track}));
    EXPECT_EQ(file.tracks[0].notes,
              (std::vector<MidiNote>{
                  {0, 20, 9, 38, 100}, {10, 30, 9, 38, 80}, {12, 50, 3, 38, 60}, {40, 50, 9, 36, 127}}));
    EXPECT_EQ(file.endTick, 50);
}

TEST(MidiReader, SkipsForeignChunksAndToleratesAMissingEndOfTrack)
{
    MidiTrackBytes track;
    track.NoteOn(0, 9, 36, 100).NoteOff(24, 9, 36);
    // The header declares one track but none is written here, so that the chunks can be added by
    // hand.
    Bytes bytes = midibytes::File(1, 96, {}, 1);
    // An unknown chunk with three bytes of content comes first. The reader has to step over it by
    // its length and must not count it as the declared track.
    midibytes::Append(bytes, {'X', 'Y', 'Z', 'W', 0, 0, 0, 3, 1, 2, 3, 'M', 'T', 'r', 'k'});
    midibytes::Be(bytes, static_cast<uint32_t>(track.GetBytes().size()), 4);
    bytes.insert(bytes.end(), track.GetBytes().begin(), track.GetBytes().end());
    const MidiFile file = ReadBytes(bytes);
    ASSERT_EQ(file.tracks.size(), 1u);
    EXPECT_EQ(file.tracks[0].notes, (std::vector<MidiNote>{{0, 24, 9, 36, 100}}));
    // Without an end of track event, the track ends at its last event.
    EXPECT_EQ(file.tracks[0].endTick, 24);
}

// Bytes that open like a MIDI file, for the damaged ones below.
Bytes Header(int format, int tracks, int division)
{
    return midibytes::File(format, division, {}, tracks);
}

// Adds a track chunk whose stated length may differ from the real one, for files that lie about
// their size.
Bytes WithTrack(Bytes bytes, const Bytes& body, uint32_t claimedLength)
{
    midibytes::Append(bytes, {'M', 'T', 'r', 'k'});
    midibytes::Be(bytes, claimedLength, 4);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// States the true length, so any fault lies in the header or in the body.
Bytes WithTrack(const Bytes& bytes, const Bytes& body)
{
    return WithTrack(bytes, body, static_cast<uint32_t>(body.size()));
}

struct RefusedFile
{
    const char* name;
    Bytes bytes;
    // Part of the message expected; the rest of the wording is free to change.
    const char* reason;
};

class MidiReaderRefuses : public testing::TestWithParam<RefusedFile>
{
};

TEST_P(MidiReaderRefuses, WithAMessageNamingTheFileAndTheFault)
{
    // The name has a space in it, and is expected in quotes.
    const std::string message = ReadError(GetParam().bytes, "My Groove.mid");
    EXPECT_NE(message.find("\"My Groove.mid\""), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
}

// The smallest complete track: an end of track event with no delay. It serves the files whose
// fault lies outside the track's content.
const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// Each file has one fault, and the reason asks for the message of that very fault. Numbers in the
// reasons follow from the bytes: the length FF FF FF 7F has seven bits in each byte, so it is
// 268435455, and the delta 0x60 puts the zero tempo at tick 96. Lengths like these must be checked
// against the bytes that are left.
INSTANTIATE_TEST_SUITE_P(
    Files, MidiReaderRefuses,
    testing::Values(
        RefusedFile{"Type2", WithTrack(Header(2, 1, 96), kEnd), "type 2"},
        RefusedFile{"Type7", WithTrack(Header(7, 1, 96), kEnd), "type is 7"},
        RefusedFile{"Smpte", WithTrack(Header(1, 1, 0xE728), kEnd), "SMPTE"},
        RefusedFile{"NoTicks", WithTrack(Header(1, 1, 0), kEnd), "0 ticks per quarter"},
        RefusedFile{"Wave", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E', 0, 0}, "header"},
        RefusedFile{"ShortHeader", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0, 0, 1, 0, 96}, "header claims 2"},
        RefusedFile{
            "HugeHeader", {'M', 'T', 'h', 'd', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 0, 96}, "header claims"},
        RefusedFile{"MissingTracks", WithTrack(Header(1, 65535, 96), kEnd),
                    "declares 65535 tracks but holds 1"},
        RefusedFile{"NoTracks", Header(1, 0, 96), "no tracks"},
        RefusedFile{"TrackLengthPastTheEnd", WithTrack(Header(0, 1, 96), kEnd, 0xFFFFFFFF),
                    "track 1 is cut short"},
        RefusedFile{"TruncatedTrack", WithTrack(Header(0, 1, 96), {0x00, 0x99, 0x24}),
                    "ends inside a channel"},
        RefusedFile{"TruncatedDelta", WithTrack(Header(0, 1, 96), {0x81}), "ends inside a delta time"},
        RefusedFile{"DeltaWithoutEvent", WithTrack(Header(0, 1, 96), {0x10}), "ends inside an event"},
        RefusedFile{"HugeMetaLength", WithTrack(Header(0, 1, 96), {0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}),
                    "meta event of 268435455 bytes"},
        RefusedFile{"HugeSysexLength",
                    WithTrack(Header(0, 1, 96), {0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0xF7}),
                    "system exclusive message of"},
        RefusedFile{"FiveByteDelta",
                    WithTrack(Header(0, 1, 96), {0x81, 0x81, 0x81, 0x81, 0x01, 0xFF, 0x2F, 0x00}),
                    "longer than four bytes"},
        RefusedFile{"RunningStatusWithoutStatus",
                    WithTrack(Header(0, 1, 96), {0x00, 0x24, 0x64, 0xFF, 0x2F, 0x00}),
                    "without a status byte"},
        RefusedFile{"StatusInsteadOfData",
                    WithTrack(Header(0, 1, 96), {0x00, 0x99, 0x24, 0x89, 0xFF, 0x2F, 0x00}),
                    "status byte 0x89"},
        RefusedFile{"SystemCommon", WithTrack(Header(0, 1, 96), {0x00, 0xF3, 0x01, 0xFF, 0x2F, 0x00}),
                    "status byte 0xF3"},
        RefusedFile{"TempoZero",
                    WithTrack(Header(0, 1, 96), {0x60, 0xFF, 0x51, 0x03, 0, 0, 0, 0x00, 0xFF, 0x2F, 0x00}),
                    "tempo of 0 microseconds per quarter note at tick 96"},
        RefusedFile{"ShortTempo",
                    WithTrack(Header(0, 1, 96), {0x00, 0xFF, 0x51, 0x01, 0x07, 0x00, 0xFF, 0x2F, 0x00}),
                    "tempo event of 1 bytes"},
        RefusedFile{
            "ZeroBeatMetre",
            WithTrack(Header(0, 1, 96), {0x00, 0xFF, 0x58, 0x04, 0, 2, 24, 8, 0x00, 0xFF, 0x2F, 0x00}),
            "time signature of 0/2^2"},
        RefusedFile{
            "TinyNoteMetre",
            WithTrack(Header(0, 1, 96), {0x00, 0xFF, 0x58, 0x04, 4, 200, 24, 8, 0x00, 0xFF, 0x2F, 0x00}),
            "time signature of 4/2^200"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every cut of a file that uses every kind of event ends in a file read or a message, never
// in a read past the bytes given (which the sanitizer build and the fuzzer would catch).
TEST(MidiReader, EveryTruncationEndsReadOrRefused)
{
    MidiTrackBytes tempo;
    tempo.Name("T").Tempo(0, 600'000).Metre(0, 3, 2).End(300);
    MidiTrackBytes drums(true);
    drums.Sysex(0, {1, 2, 3, 0xF7}).NoteOn(0, 9, 36, 100).NoteOn(0, 9, 42, 60).Program(10, 9, 5);
    drums.NoteOn(20, 9, 36, 0).NoteOff(200, 9, 42).End(288);
    const Bytes whole = midibytes::File(1, 96, {tempo, drums});
    // Makes sure that the uncut file is good, as otherwise the cuts below would be refused for
    // some other reason.
    ASSERT_EQ(ReadBytes(whole).tracks[1].notes.size(), 2u);
    // No cut can be a whole file. One between the tracks leaves one track of the two declared, and
    // any other ends inside the header or a chunk. So every size from 0 on has to be refused, and
    // a successful read is a failure.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        try
        {
            const MidiFile file = CMidiFileReader::Read(whole.data(), size, "cut.mid");
            ADD_FAILURE() << "a cut at " << size << " bytes read as a file of " << file.tracks.size()
                          << " tracks";
        }
        catch (const CMidiFileReader::CError& error)
        {
            EXPECT_NE(std::string(error.what()).find("\"cut.mid\""), std::string::npos) << error.what();
        }
    }
}

TEST(MidiReader, AMillionNotesOnOneTickAreReadAndOneMoreIsRefused)
{
    MidiTrackBytes track(true);
    // Strikes of the same key on the same tick stay separate notes, so all of them count towards
    // the limit.
    for (size_t i = 0; i < CMidiFileReader::kMaxEvents; ++i)
        track.NoteOn(0, 9, static_cast<int>(35 + i % 12), 100);
    // Ends a copy of the track, so that the original stays open for the one note more added below.
    const Bytes atCap = midibytes::File(0, 96, {MidiTrackBytes(track).End(96)});
    const MidiFile file = ReadBytes(atCap);
    ASSERT_EQ(file.tracks[0].notes.size(), CMidiFileReader::kMaxEvents);
    // The last strike is number 999,999, whose remainder by 12 is 3, so its key is 38. It is never
    // released and lasts to the end at tick 96.
    EXPECT_EQ(file.tracks[0].notes.back(), (MidiNote{0, 96, 9, 35 + (1'000'000 - 1) % 12, 100}));

    track.NoteOn(0, 9, 36, 100);
    const std::string message = ReadError(midibytes::File(0, 96, {track.End(96)}));
    EXPECT_NE(message.find("more than 1000000 notes"), std::string::npos) << message;
}

TEST(MidiReader, NamesAFileItCannotOpenOrThatIsTooLarge)
{
    fixtures::TempDir dir;
    const std::string missing = dir.File("gone.mid");
    try
    {
        CMidiFileReader::ReadFile(missing);
        ADD_FAILURE() << "a missing file was read";
    }
    catch (const CMidiFileReader::CError& error)
    {
        EXPECT_NE(std::string(error.what()).find("\"" + missing + "\" cannot be opened"), std::string::npos)
            << error.what();
    }

    const std::string large = dir.File("large.mid");
    // Creates the file empty, as resize_file needs one that exists. It is then extended to one
    // byte over the limit without writing its content from here.
    std::ofstream{large}.close();
    std::filesystem::resize_file(large, CMidiFileReader::kMaxFileBytes + 1);
    try
    {
        CMidiFileReader::ReadFile(large);
        ADD_FAILURE() << "an oversized file was read";
    }
    catch (const CMidiFileReader::CError& error)
    {
        // The extended file holds only zeros and would fail as a MIDI file too, so this message
        // shows that the size is checked before the content.
        EXPECT_NE(std::string(error.what()).find("larger than 64 MB"), std::string::npos) << error.what();
    }

    MidiTrackBytes track;
    const Bytes bytes = midibytes::File(0, 480, {track.NoteOn(0, 9, 36, 100).End(480)});
    const std::string good = dir.File("good.mid");
    // Binary mode keeps the bytes as they are on platforms that translate line ends. The stream is
    // a temporary, closed at the end of the statement, so the file is complete before it is read.
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(CMidiFileReader::ReadFile(good).tracks[0].notes, (std::vector<MidiNote>{{0, 480, 9, 36, 100}}));
}
} // namespace midireadertest
