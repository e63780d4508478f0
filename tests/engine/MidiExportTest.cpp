#include "MidiFileReader.h"
#include "engine/CMidiNoteMap.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CSongMidiWriter.h"
#include "engine/WriteRequest.h"
#include "song/CCoda.h"
#include "song/HitExpression.h"
#include "song/RenderFixture.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>

using namespace rendertest;
using fixtures::TempDir;

namespace
{
constexpr int32_t kKick = 0;
constexpr int32_t kSnare = 1;
constexpr int32_t kHat = 2;
constexpr int32_t kTom = 3;

// A hit the test places, with its loudness against a plain hit (Q12: 4096 is velocity 100): the
// accent raises it by the drum's accent level (384/256), the drum's own level is not in it.
struct PlacedHit
{
    int32_t drum;
    int64_t tick;
    int64_t factor;
};

constexpr int64_t kPlain = 4096;
constexpr int64_t kAccented = 6144;

CBeat* FirstLeaf(CBeat* beat)
{
    while (beat->GetChildCount() > 0)
        beat = beat->GetChild(0);
    return beat;
}

// A song with a tempo change, a 3/4 bar, repeats nested on two levels, triplets, a hit deeper
// than the tick grid, accents, a muted drum, two tracks whose hits meet, and a track envelope.
// Every drum plays a one-frame click, so a hit's frame can be read off its audio.
struct MidiSong
{
    std::unique_ptr<CSong> song = EmptySong();
    // Per pattern, what it places on track 0 (level 256 envelope, volume 128); track 1 plays at
    // volume 192 under an envelope of 128, which scales the gains by 3/4.
    std::map<const CPattern*, std::vector<PlacedHit>> hits;

    MidiSong()
    {
        CSampleBuffer click;
        click.Allocate(1);
        click[0] = {20000, 20000};
        AddDrum(*song, click, "kick.wav");
        AddDrum(*song, click, "Snare 1.wav")->SetVolume(200);
        AddDrum(*song, click, "closed hat.wav");
        AddDrum(*song, click, "low tom.wav")->SetMuted(true);

        CPattern* a = song->GetPattern(0);
        CPattern* b = song->AddPattern();
        b->SetBeatsPerBar(3);
        CPattern* c = song->AddPattern();
        for (CPattern* p : {a, b, c})
            p->EnsureLines();

        // A: kick on 1 and 3, snare on 2 and an accented 4, the tom (muted) on 2, the hat on 1,
        // a 1024th after it (3.75 ticks, so the nearest tick 4), and quarter triplets over 3-4.
        rendertest::Hit(*a, kKick, 0);
        rendertest::Hit(*a, kKick, 32);
        rendertest::Hit(*a, kSnare, 16);
        rendertest::Hit(*a, kSnare, 48, true);
        rendertest::Hit(*a, kTom, 16);
        CBeat* hatStart = Leaf(*a, kHat, 0);
        hatStart->Subdivide(2);
        hatStart->GetChild(0)->GetChild(0)->SetHit(1);
        hatStart->GetChild(0)->GetChild(1)->SetHit(1);
        CBeat* hatRoot = a->GetLine(kHat)->GetRoot();
        hatRoot->MakeTriplet(hatRoot->GetChild(2));
        for (int32_t i = 2; i < 5; ++i)
            FirstLeaf(hatRoot->GetChild(i))->SetHit(1);
        hits[a] = {{kKick, 0, kPlain},        {kKick, 1920, kPlain}, {kSnare, 960, kPlain},
                   {kSnare, 2880, kAccented}, {kHat, 0, kPlain},     {kHat, 4, kPlain},
                   {kHat, 1920, kPlain},      {kHat, 2560, kPlain},  {kHat, 3200, kPlain}};

        // B (3 beats): kick on 1, snare on the "and" of 1, sixteenth triplets at the start of 2.
        rendertest::Hit(*b, kKick, 0);
        rendertest::Hit(*b, kSnare, 8);
        CBeat* beat = b->GetLine(kHat)->GetRoot()->GetChild(1);
        beat->MakeTriplet(beat->GetChild(0));
        for (int32_t i = 0; i < 3; ++i)
            FirstLeaf(beat->GetChild(i))->SetHit(1);
        hits[b] = {{kKick, 0, kPlain},
                   {kSnare, 480, kPlain},
                   {kHat, 960, kPlain},
                   {kHat, 1120, kPlain},
                   {kHat, 1280, kPlain}};

        // C: a kick on 1 only.
        rendertest::Hit(*c, kKick, 0);
        hits[c] = {{kKick, 0, kPlain}};

        CTrack* first = song->GetTrack(0);
        CTrack* second = song->GetTrack(1);
        for (int32_t bar : {0, 1, 2, 4})
            first->SetPattern(bar, a);
        first->SetPattern(3, b);
        second->SetPattern(0, c);
        second->SetPattern(3, a);
        second->SetVolume(192);
        second->GetEnvelope().SetPoint(0, 0, 128);

        song->GetTempoChange(3)->SetTempo(100);
        song->GetTempoChange(3)->SetBeatsPerBar(3);
        song->GetTempoChange(4)->SetTempo(133);
        song->GetTempoChange(4)->SetBeatsPerBar(4);
        song->GetCoda(1)->SetRepeatStart(0, 1);
        song->GetCoda(3)->SetRepeatCount(0, 1);
        song->GetCoda(2)->SetRepeatStart(1, 1);
        song->GetCoda(2)->SetRepeatCount(1, 1);
        song->SetLoop(0);
        song->SetSelectionStartBar(0);
        song->SetSelectionEndBar(5);
    }
};

// The velocity whose factor in the velocity law's table is nearest, worked out by hand for the
// loudnesses this file meets: track 1 scales by 3/4 (volume 192/128, envelope 128/256), hits of
// both tracks at one tick add up.
int32_t VelocityOf(int64_t factor)
{
    const std::pair<int64_t, int32_t> known[] = {
        {kPlain, 100},                  // exactly the table's 100
        {kAccented, 123},               // 6100 (123) is nearer than 6197 (124)
        {kPlain * 3 / 4, 86},           // 3072: 3081 (86) against 3014 (85)
        {kAccented * 3 / 4, 106},       // 4608: 4578 (106) against 4661 (107)
        {kPlain + kPlain * 3 / 4, 127}, // past the table's top, 6492
    };
    for (const auto& [f, velocity] : known)
    {
        if (f == factor)
            return velocity;
    }
    ADD_FAILURE() << "no velocity worked out for factor " << factor;
    return 0;
}

// The notes each drum should play, from the hits placed above: visit by visit, copies back to
// back, a hit kept only when it starts inside the bar it is played in, hits at one tick added.
std::map<int32_t, std::vector<std::pair<int64_t, int32_t>>> ExpectedNotes(MidiSong& s, int32_t copies)
{
    std::map<int32_t, std::map<int64_t, int64_t>> gains;
    int64_t barStart = 0;
    const std::vector<SongPosition> visits = CSongAudioWriter::SelectedVisits(*s.song);
    for (int32_t copy = 0; copy < copies; ++copy)
    {
        for (const SongPosition& v : visits)
        {
            const int64_t barTicks = v.beatsPerBar * 960LL;
            for (int32_t t = 0; t < 2; ++t)
            {
                const CPattern* pattern = s.song->GetTrack(t)->GetPattern(v.bar);
                if (!pattern)
                    continue;
                for (const PlacedHit& h : s.hits[pattern])
                {
                    if (h.tick < barTicks && h.drum != kTom)
                        gains[h.drum][barStart + h.tick] += t == 0 ? h.factor : h.factor * 3 / 4;
                }
            }
            barStart += barTicks;
        }
    }
    std::map<int32_t, std::vector<std::pair<int64_t, int32_t>>> notes;
    for (const auto& [drum, byTick] : gains)
    {
        for (const auto& [tick, gain] : byTick)
            notes[drum].emplace_back(tick, VelocityOf(gain));
    }
    return notes;
}

// Seconds from the start of the file to the tick, through the file's tempo map.
double Seconds(const midiread::File& file, int64_t tick)
{
    double seconds = 0;
    int64_t at = 0;
    int64_t micros = 500000;
    for (const midiread::Event& e : file.tracks.at(0).events)
    {
        if (e.metaType != 0x51 || e.tick > tick)
            continue;
        seconds += static_cast<double>(e.tick - at) * micros / 960e6;
        at = e.tick;
        micros = e.data[0] << 16 | e.data[1] << 8 | e.data[2];
    }
    return seconds + static_cast<double>(tick - at) * micros / 960e6;
}

std::vector<int64_t> ClickFrames(const std::string& wav)
{
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(wav, frames), CWavFile::Return::Success) << wav;
    std::vector<int64_t> clicks;
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
    {
        if (frames[i].left != 0)
            clicks.push_back(i);
    }
    return clicks;
}
} // namespace

TEST(MidiExport, TheFileHoldsTheTempoMapAndEveryHitTheAudioPlays)
{
    MidiSong s;
    // The nested repeats: bars 1-3 twice, bar 2 twice on each pass. A repeat keeps the tempo and
    // beats of the bar it jumps back from, as the audio does.
    std::vector<std::pair<int32_t, int32_t>> barsAndBeats;
    for (const SongPosition& v : CSongAudioWriter::SelectedVisits(*s.song))
        barsAndBeats.emplace_back(v.bar, v.beatsPerBar);
    ASSERT_EQ(barsAndBeats,
              (std::vector<std::pair<int32_t, int32_t>>{
                  {0, 4}, {1, 4}, {2, 4}, {2, 4}, {3, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 3}, {4, 4}}));

    TempDir dir;
    WriteRequest request;
    request.fileName = dir.File("groove.mid");
    request.copies = 2;
    request.format = WriteRequest::kMidi;
    const CSongAudioWriter::Result result = CSongAudioWriter::WriteAudioFile(*s.song, request);
    ASSERT_EQ(result.files, std::vector<std::string>{request.fileName});

    const midiread::File file = midiread::ReadFile(request.fileName);
    EXPECT_EQ(file.format, 1);
    EXPECT_EQ(file.division, 960);
    // The tempo map and the three drums that sound; the muted tom has no track.
    ASSERT_EQ(file.tracks.size(), 4u);
    EXPECT_EQ(file.declaredTracks, 4);

    // A bar of 4 beats is 3840 ticks; a copy is 5 bars of 4 beats and 5 of 3.
    const int64_t copy = 5 * 3840 + 5 * 2880;
    std::vector<std::tuple<int64_t, int32_t, std::vector<uint8_t>>> tempoMap;
    for (const midiread::Event& e : file.tracks[0].events)
    {
        if (e.metaType == 0x51 || e.metaType == 0x58)
            tempoMap.emplace_back(e.tick, e.metaType, e.data);
    }
    const std::vector<uint8_t> at120 = {0x07, 0xA1, 0x20}; // 500000 us a quarter
    const std::vector<uint8_t> at100 = {0x09, 0x27, 0xC0}; // 600000
    const std::vector<uint8_t> at133 = {0x06, 0xE2, 0x38}; // 451128, the nearest to 451127.8
    const std::vector<uint8_t> fourFour = {4, 2, 24, 8};
    const std::vector<uint8_t> threeFour = {3, 2, 24, 8};
    const int64_t bar3 = 4 * 3840;
    const int64_t bar4 = copy - 3840;
    EXPECT_EQ(tempoMap, (std::vector<std::tuple<int64_t, int32_t, std::vector<uint8_t>>>{
                            {0, 0x51, at120},
                            {0, 0x58, fourFour},
                            {bar3, 0x51, at100},
                            {bar3, 0x58, threeFour},
                            {bar4, 0x51, at133},
                            {bar4, 0x58, fourFour},
                            {copy, 0x51, at120},
                            {copy + bar3, 0x51, at100},
                            {copy + bar3, 0x58, threeFour},
                            {copy + bar4, 0x51, at133},
                            {copy + bar4, 0x58, fourFour},
                        }));
    EXPECT_EQ(file.tracks[0].events.back().tick, 2 * copy);

    const auto expected = ExpectedNotes(s, 2);
    const std::pair<const char*, int32_t> drums[] = {{"kick", 36}, {"Snare 1", 38}, {"closed hat", 42}};
    for (size_t i = 0; i < std::size(drums); ++i)
    {
        const midiread::Track& track = file.tracks[i + 1];
        EXPECT_EQ(track.Name(), drums[i].first);
        const std::vector<midiread::Note> notes = midiread::Notes(track);
        const auto& want = expected.at(static_cast<int32_t>(i));
        ASSERT_EQ(notes.size(), want.size()) << drums[i].first;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            SCOPED_TRACE(std::string(drums[i].first) + " note " + std::to_string(n));
            EXPECT_EQ(notes[n].on, want[n].first);
            EXPECT_EQ(notes[n].velocity, want[n].second);
            EXPECT_EQ(notes[n].key, drums[i].second);
            EXPECT_EQ(notes[n].channel, 9);
            // A 32nd long, or up to the drum's next note when that comes first.
            const int64_t next = n + 1 < notes.size() ? notes[n + 1].on : INT64_MAX;
            EXPECT_EQ(notes[n].off, std::min(notes[n].on + 120, next));
        }
    }

    // The hat's 1024th lands on the nearest tick and cuts the note before it short; the hits the
    // two tracks share at the start of bar 0 are one louder note; the accent is louder than the
    // plain snare; the hits of the 4-beat pattern past the end of a 3-beat bar are gone.
    const std::vector<midiread::Note> hat = midiread::Notes(file.tracks[3]);
    EXPECT_EQ(hat[0].off, 4);
    EXPECT_EQ(hat[1].on, 4);
    const std::vector<midiread::Note> kick = midiread::Notes(file.tracks[1]);
    EXPECT_EQ(kick[0].velocity, 127);
    const std::vector<midiread::Note> snare = midiread::Notes(file.tracks[2]);
    EXPECT_GT(snare[1].velocity, snare[0].velocity);
    const int64_t cutAccent = bar3 + 2880;
    EXPECT_TRUE(
        std::none_of(snare.begin(), snare.end(), [&](const midiread::Note& n) { return n.on == cutAccent; }));

    // Every note lies within a millisecond of its hit in the audio render.
    request.fileName = dir.File("groove.wav");
    request.format = WriteRequest::kWav;
    request.mode = WriteRequest::kFilePerDrum;
    const CSongAudioWriter::Result audio = CSongAudioWriter::WriteAudioFile(*s.song, request);
    ASSERT_EQ(audio.files.size(), 4u);
    for (size_t i = 0; i < std::size(drums); ++i)
    {
        const std::vector<int64_t> clicks = ClickFrames(audio.files[i]);
        const std::vector<midiread::Note> notes = midiread::Notes(file.tracks[i + 1]);
        ASSERT_EQ(notes.size(), clicks.size()) << drums[i].first;
        for (size_t n = 0; n < notes.size(); ++n)
            EXPECT_NEAR(Seconds(file, notes[n].on), static_cast<double>(clicks[n]) / 44100, 0.001)
                << drums[i].first << " note " << n;
    }
    EXPECT_TRUE(ClickFrames(audio.files[kTom]).empty());
}

TEST(MidiExport, DrumNamesGiveTheirGeneralMidiNotes)
{
    const std::pair<const char*, int32_t> cases[] = {
        {"Kick", 36},
        {"808 bass drum", 36},
        {"rimshot", 37},
        {"Side Stick", 37},
        {"SNARE tight", 38},
        {"handclap", 39},
        {"Floor Tom", 41},
        {"closed hat", 42},
        {"HH closed", 42},
        {"pedal hat", 44},
        {"Pedal HH", 44},
        {"open hat", 46},
        {"Open HH 2", 46},
        {"low tom", 45},
        {"mid tom", 47},
        {"high tom", 50},
        {"Hi Tom", 50},
        {"tom 3", 47},
        {"crash 18", 49},
        {"China", 52},
        {"splash", 55},
        {"ride bell", 51},
        {"tambourine", 54},
        {"cowbell", 56},
        {"conga hi", 63},
        {"bongo", 60},
        {"shaker", 70},
        {"maracas", 70},
        {"claves", 75},
        {"wood block", 76},
        {"triangle", 81},
        {"zap", -1},
        // The first rule that matches decides: a "hat" with "open" is open even with "snare" in it.
        {"open hat over snare", 46},
    };
    for (const auto& [name, note] : cases)
        EXPECT_EQ(CMidiNoteMap::GeneralMidiNote(name), note) << name;
}

TEST(MidiExport, DrumsWithoutANoteOfTheirOwnTakeTheLowestFreeFromSixty)
{
    auto song = EmptySong();
    CSampleBuffer click;
    click.Allocate(1);
    for (const char* name : {"kick.wav", "zap.wav", "second kick.wav", "bongo.wav", "boom.wav"})
        AddDrum(*song, click, name);
    song->AddSound(); // an empty slot takes no note

    // The second kick finds 36 taken; the bongo's 60 went to "zap" first.
    EXPECT_EQ(CMidiNoteMap().ChooseNotes(*song), (std::vector<int32_t>{36, 60, 61, 62, 63, -1}));

    // The user's notes win and are reserved before any guess: "boom" takes the kick's 36, so the
    // kick itself moves to the first free note.
    const CMidiNoteMap map =
        CMidiNoteMap::Parse("# my sampler\n\n  BOOM = 36 # the big one\nzap=40\n", "map.txt");
    EXPECT_EQ(map.ChooseNotes(*song), (std::vector<int32_t>{60, 40, 61, 62, 36, -1}));
}

TEST(MidiExport, ABadLineOfTheNoteMapIsNamed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"kick = 36\nsnare 38\n", "map.txt line 2: expected 'drum name = note'"},
        {"= 36\n", "map.txt line 1: no drum name"},
        {"kick = 128\n", "map.txt line 1: the note '128' is not a number from 0 to 127"},
        {"kick = -1\n", "map.txt line 1: the note '-1'"},
        {"\n\n# fine\nkick = 3 6\n", "map.txt line 4: the note '3 6'"},
        {"kick =\n", "map.txt line 1: the note ''"},
    };
    for (const auto& [text, message] : cases)
    {
        try
        {
            CMidiNoteMap::Parse(text, "map.txt");
            ADD_FAILURE() << "accepted: " << text;
        }
        catch (const CMidiNoteMap::CError& error)
        {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(MidiExport, SplitsWriteOneFilePerDrumOrTrackWithTheTempoMapInEach)
{
    MidiSong s;
    TempDir dir;
    WriteRequest request;
    request.fileName = dir.File("groove.mid");
    request.format = WriteRequest::kMidi;
    request.mode = WriteRequest::kFilePerDrum;
    const CSongAudioWriter::Result drums = CSongAudioWriter::WriteAudioFile(*s.song, request);
    ASSERT_EQ(drums.files,
              (std::vector<std::string>{dir.File("groove-kick.mid"), dir.File("groove-Snare 1.mid"),
                                        dir.File("groove-closed hat.mid"), dir.File("groove-low tom.mid")}));
    const auto expected = ExpectedNotes(s, 1);
    for (int32_t drum : {kKick, kSnare, kHat})
    {
        const midiread::File file = midiread::ReadFile(drums.files[static_cast<size_t>(drum)]);
        ASSERT_EQ(file.tracks.size(), 2u);
        EXPECT_EQ(midiread::Notes(file.tracks[1]).size(), expected.at(drum).size());
    }
    // The muted drum's file holds the tempo map alone.
    EXPECT_EQ(midiread::ReadFile(drums.files[kTom]).tracks.size(), 1u);

    request.mode = WriteRequest::kFilePerTrack;
    const CSongAudioWriter::Result tracks = CSongAudioWriter::WriteAudioFile(*s.song, request);
    ASSERT_EQ(tracks.files, (std::vector<std::string>{dir.File("groove-1.mid"), dir.File("groove-2.mid")}));
    // Track 2 plays pattern C's kick in bar 0 and pattern A in the two visits of bar 3.
    const midiread::File second = midiread::ReadFile(tracks.files[1]);
    ASSERT_EQ(second.tracks.size(), 4u);
    EXPECT_EQ(midiread::Notes(second.tracks[1]).size(), 1u + 2u * 2u);
    EXPECT_EQ(midiread::Notes(second.tracks[1])[0].velocity, 86);
}

TEST(MidiExport, EveryStrikeOfAHitsExpressionIsANoteWithItsOwnDynamicsWhereTheAudioPlaysIt)
{
    constexpr int32_t kMuted = 2;
    auto song = EmptySong();
    CSampleBuffer click;
    click.Allocate(1);
    click[0] = {20000, 20000};
    CSound* kick = AddDrum(*song, click, "kick.wav");
    kick->SetVolume(200);
    kick->SetPan(40);
    AddDrum(*song, click, "snare.wav");
    AddDrum(*song, click, "low tom.wav")->SetMuted(true);

    CPattern* a = song->GetPattern(0);
    CPattern* b = song->AddPattern();
    a->EnsureLines();
    b->EnsureLines();
    // At 120 a leaf here is a 64th: 60 ticks, 1378 frames.
    const auto express = [](CBeat* beat, auto&& change)
    {
        HitExpression expression;
        change(expression);
        ASSERT_TRUE(beat->SetExpression(expression));
    };
    express(rendertest::Hit(*a, kKick, 0, true), [](HitExpression& e) { e.velocity = 60; });
    express(rendertest::Hit(*a, kKick, 16), [](HitExpression& e) { e.offset = 48; });
    express(rendertest::Hit(*a, kKick, 32),
            [](HitExpression& e)
            {
                e.ratchet = 4;
                e.shape = HitExpression::RatchetShape::Rising;
            });
    express(rendertest::Hit(*a, kKick, 48),
            [](HitExpression& e)
            {
                e.velocity = 80;
                e.flamMs = 30;
                e.grace = 50;
            });
    rendertest::Hit(*a, kKick, 56);
    for (int32_t i = 4; i < 64; i += 8)
        express(rendertest::Hit(*a, kSnare, i), [](HitExpression& e) { e.chance = 50; });
    rendertest::Hit(*a, kMuted, 0);
    rendertest::Hit(*b, kKick, 8);

    song->GetTrack(0)->SetPattern(0, a);
    CTrack* second = song->GetTrack(1);
    second->SetPattern(0, b);
    second->SetVolume(256);
    second->GetEnvelope().SetPoint(0, 0, 64);
    song->SetChanceSeed(0x5EEDu);
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(1);

    TempDir dir;
    WriteRequest request;
    request.fileName = dir.File("expression.mid");
    request.copies = 2;
    request.format = WriteRequest::kMidi;
    ASSERT_EQ(CSongAudioWriter::WriteAudioFile(*song, request).files.size(), 1u);
    const midiread::File file = midiread::ReadFile(request.fileName);
    // The tempo map, the kick and the snare; the muted drum has no track.
    ASSERT_EQ(file.tracks.size(), 3u);

    // The kick's level 200 and pan 40 of 0..256 as controllers 7 and 10 (n x 127 / 256, rounded),
    // before its first note and only there.
    std::vector<std::tuple<int64_t, int32_t, int32_t>> controllers;
    for (const midiread::Event& e : file.tracks[1].events)
    {
        if (e.status == 0xB9)
            controllers.emplace_back(e.tick, e.data.at(0), e.data.at(1));
    }
    EXPECT_EQ(controllers, (std::vector<std::tuple<int64_t, int32_t, int32_t>>{{0, 7, 99}, {0, 10, 20}}));

    // Velocities by the law's table, nearest factor: the accented 60 is 1597 x 384/256 = 2395,
    // nearest 2390 (75); the second track's plain hit is 4096 x 256/128 x 64/256 = 2048, nearest
    // 2052 (69); the drum's level 200 is in none of them.
    struct Expected
    {
        const char* what;
        int64_t tick;
        int32_t velocity;
    };
    const Expected bar[] = {
        {"accented velocity 60", 0, 75},
        {"second track, volume 256, envelope 64", 480, 69},
        {"offset by half its span", 960 + 30, 100},
        {"ratchet, rising 1/4", 1920, 25},
        {"ratchet, rising 2/4", 1935, 50},
        {"ratchet, rising 3/4", 1950, 75},
        {"ratchet, rising 4/4", 1965, 100},
        {"flam's grace, 30 ms (1323 frames, 57.6 ticks) early, at half", 2880 - 58, 40},
        {"flammed hit", 2880, 80},
        {"plain hit", 3360, 100},
    };
    const std::vector<midiread::Note> kicks = midiread::Notes(file.tracks[1]);
    ASSERT_EQ(kicks.size(), 2 * std::size(bar));
    for (size_t n = 0; n < kicks.size(); ++n)
    {
        const Expected& e = bar[n % std::size(bar)];
        SCOPED_TRACE(std::string(e.what) + (n < std::size(bar) ? ", first copy" : ", second copy"));
        EXPECT_EQ(kicks[n].on, e.tick + (n < std::size(bar) ? 0 : 3840));
        EXPECT_EQ(kicks[n].velocity, e.velocity);
    }

    // The chance hits: some of the 16 over the two copies play, not all, each copy its own way,
    // and exactly those the audio plays (checked below).
    const std::vector<midiread::Note> snares = midiread::Notes(file.tracks[2]);
    EXPECT_GT(snares.size(), 0u);
    EXPECT_LT(snares.size(), 16u);
    std::vector<int64_t> firstCopy, secondCopy;
    for (const midiread::Note& note : snares)
        (note.on < 3840 ? firstCopy : secondCopy).push_back(note.on % 3840);
    EXPECT_NE(firstCopy, secondCopy);

    request.fileName = dir.File("expression.wav");
    request.format = WriteRequest::kWav;
    request.mode = WriteRequest::kFilePerDrum;
    const CSongAudioWriter::Result audio = CSongAudioWriter::WriteAudioFile(*song, request);
    ASSERT_EQ(audio.files.size(), 3u);
    for (size_t drum : {0u, 1u})
    {
        const std::vector<int64_t> clicks = ClickFrames(audio.files[drum]);
        const std::vector<midiread::Note> notes = midiread::Notes(file.tracks[drum + 1]);
        ASSERT_EQ(notes.size(), clicks.size()) << drum;
        for (size_t n = 0; n < notes.size(); ++n)
            EXPECT_NEAR(Seconds(file, notes[n].on), static_cast<double>(clicks[n]) / 44100, 0.001)
                << drum << " note " << n;
    }
    EXPECT_TRUE(ClickFrames(audio.files[kMuted]).empty());
}
