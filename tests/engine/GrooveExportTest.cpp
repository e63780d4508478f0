// A grooved song is heard alike everywhere: the MIDI export places every note within a
// millisecond of its click in the written audio, and live playback in either latency mode plays
// the written file's frames, looseness included.

#include "MidiFileReader.h"
#include "PlaybackTestSupport.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/RenderFixture.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>
#include <set>

using namespace playbacktest;

namespace
{
// Two drums of one-frame clicks over three bars at 107 bpm, one of them in 3/4: the first
// pattern follows the song's swing on sixteenths with a template and looseness, the second has
// eighths swing of its own.
std::unique_ptr<CSong> GroovedClickSong()
{
    auto song = rendertest::EmptySong();
    CSampleBuffer click;
    // With a sample of one frame, a hit is a single nonzero frame in the audio, and that frame's
    // index is the hit's exact start.
    click.Allocate(1);
    click[0] = {20000, 20000};
    rendertest::AddDrum(*song, click, "kick.wav");
    rendertest::AddDrum(*song, click, "snare.wav");
    // At 107 bpm a beat is 60 * 44100 / 107, about 24728.97 frames, so beats do not fall on whole
    // frames and rounding is put to the test.
    song->GetTempoChange(0)->SetTempo(107);
    CPattern* a = song->GetPattern(0);
    CPattern* b = song->AddPattern();
    b->SetBeatsPerBar(3);
    for (CPattern* p : {a, b})
        p->EnsureLines();
    // A beat has 16 leaves, so a step of 4 gives sixteen sixteenths. The second drum starts at
    // leaf 2, between two sixteenths, and has 8 hits; the 3/4 pattern has 48 leaves and gets 6
    // eighths.
    for (int32_t leaf = 0; leaf < 64; leaf += 4)
        rendertest::Hit(*a, 0, leaf);
    for (int32_t leaf = 2; leaf < 64; leaf += 8)
        rendertest::Hit(*a, 1, leaf);
    for (int32_t leaf = 0; leaf < 48; leaf += 8)
        rendertest::Hit(*b, 0, leaf);
    GrooveSetting songGroove;
    songGroove.swing = 612;
    // The song keeps the template and the setting refers to it by index, so it is added before the
    // setting is handed over.
    songGroove.templateIndex = song->AddGrooveTemplate(GrooveTemplate::Shipped().at(0));
    songGroove.timingAmount = 70;
    songGroove.humaniseMs = 8;
    songGroove.humaniseVelocity = 20;
    song->SetGroove(songGroove);
    GrooveSetting own;
    own.swing = 700;
    own.grid = GrooveSetting::Grid::Eighths;
    b->SetOwnGroove(own);
    song->GetTrack(0)->SetPattern(0, a);
    song->GetTrack(0)->SetPattern(1, b);
    song->GetTrack(0)->SetPattern(2, a);
    // Bar 1 needs the three beats of its pattern; bar 2 then goes back to four for the first
    // pattern.
    song->GetTempoChange(1)->SetBeatsPerBar(3);
    song->GetTempoChange(2)->SetBeatsPerBar(4);
    song->SetChanceSeed(0x600Fu);
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    // The end bar is exclusive: 0 to 3 selects bars 0, 1 and 2.
    song->SetSelectionEndBar(3);
    // Comes last, once the patterns, metres and selection that make up the song are in place.
    song->RebuildPlayOrder();
    return song;
}

// Turns a tick into seconds by adding up the stretches between the tempo events of track 0, which
// must be in order of time. Ticks are 960 a quarter and tempos microseconds a quarter, hence the
// division by 960e6: at 560748 microseconds, 960 ticks last 0.560748 s.
double GrooveSeconds(const midiread::File& file, int64_t tick)
{
    double seconds = 0;
    int64_t at = 0;
    // A MIDI file runs at 120 bpm until its first tempo event.
    int64_t micros = 500000;
    for (const midiread::Event& e : file.tracks.at(0).events)
    {
        if (e.metaType != 0x51 || e.tick > tick)
            continue;
        seconds += static_cast<double>(e.tick - at) * micros / 960e6;
        at = e.tick;
        // The tempo is three bytes, highest first: 08 8E 6C gives 560748, which is 107 bpm.
        micros = e.data[0] << 16 | e.data[1] << 8 | e.data[2];
    }
    return seconds + static_cast<double>(tick - at) * micros / 960e6;
}

std::vector<std::pair<int64_t, int32_t>> GrooveClicks(const std::string& wav)
{
    CSampleBuffer frames;
    // ASSERT cannot be used in a function that returns a value; after a failed read the caller's
    // comparison of counts is left to stop the test.
    EXPECT_EQ(CWavFile::ReadWav(wav, frames), CWavFile::Return::Success) << wav;
    std::vector<std::pair<int64_t, int32_t>> clicks;
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
    {
        if (frames[i].left != 0)
            clicks.emplace_back(i, frames[i].left);
    }
    return clicks;
}
} // namespace

TEST(GrooveExport, EveryMidiNoteLiesWithinAMillisecondOfItsClickInTheAudio)
{
    auto song = GroovedClickSong();
    fixtures::TempDir dir;
    WriteRequest request;
    request.fileName = dir.File("groove.mid");
    request.copies = 2;
    request.format = WriteRequest::kMidi;
    ASSERT_EQ(CSongAudioWriter::WriteAudioFile(*song, request).files.size(), 1u);
    const midiread::File file = midiread::ReadFile(request.fileName);
    // Track 0 carries the tempos and the drums follow, which is why drum 0 is read from track 1
    // below.
    ASSERT_EQ(file.tracks.size(), 3u);

    request.fileName = dir.File("groove.wav");
    request.format = WriteRequest::kWav;
    // One file per drum keeps the clicks of the two apart, so that they can be matched with one
    // track's notes.
    request.mode = WriteRequest::kFilePerDrum;
    const CSongAudioWriter::Result audio = CSongAudioWriter::WriteAudioFile(*song, request);
    ASSERT_EQ(audio.files.size(), 2u);
    for (size_t drum : {0u, 1u})
    {
        SCOPED_TRACE("drum " + std::to_string(drum));
        const auto clicks = GrooveClicks(audio.files[drum]);
        const std::vector<midiread::Note> notes = midiread::Notes(file.tracks[drum + 1]);
        // Has to stop the test, as the loop reads both lists with one index. The first drum has 16
        // + 6 + 16 hits a copy, so 76 in two copies.
        ASSERT_EQ(notes.size(), clicks.size());
        std::set<int32_t> velocities;
        int32_t offGrid = 0;
        for (size_t n = 0; n < notes.size(); ++n)
        {
            // A tick at 107 bpm lasts about 0.58 ms, so rounding to the nearest tick uses up at
            // most 0.3 ms of the tolerance.
            EXPECT_NEAR(GrooveSeconds(file, notes[n].on), static_cast<double>(clicks[n].first) / 44100, 0.001)
                << "note " << n;
            velocities.insert(notes[n].velocity);
            // A 64th is 960 / 16 = 60 ticks, and a bar of either metre is a multiple of that, so a
            // remainder means that the note was moved.
            offGrid += notes[n].on % 60 != 0;
        }
        // The groove is in the file: looseness spreads the velocities, swing and template move
        // most notes off the plain grid of 64ths.
        EXPECT_GT(velocities.size(), 5u);
        EXPECT_GT(offGrid, static_cast<int32_t>(notes.size()) / 2);
    }
}

TEST(GroovePlayback, EitherLatencyModePlaysTheWrittenFramesOfAGroovedLoop)
{
    auto song = GroovedClickSong();
    // Live playback has to go round for a second time; its rounds are then compared with the
    // copies in the file.
    song->SetLoop(1);
    constexpr int32_t kRounds = 2;
    fixtures::TempDir dir;
    const std::string path = dir.File("copies.wav");
    CSongAudioWriter::WriteAudioFile(*song, {path, kRounds, WriteRequest::kSingleFile, WriteRequest::kWav});
    CSampleBuffer frames;
    ASSERT_EQ(CWavFile::ReadWav(path, frames), CWavFile::Return::Success);
    std::vector<int16_t> written;
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
    {
        written.push_back(frames[i].left);
        written.push_back(frames[i].right);
    }
    // The two rounds differ by their looseness, or the test could not tell them apart.
    const size_t round = written.size() / kRounds;
    ASSERT_FALSE(std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(round),
                            written.begin() + static_cast<std::ptrdiff_t>(round)));

    const PlaybackMode modes[] = {{}, {LatencyMode::Low, 256}};
    for (const PlaybackMode& mode : modes)
    {
        SCOPED_TRACE(mode.latency == LatencyMode::Low ? "low latency" : "standard");
        // The log and the clock are declared before the playback, which uses them by reference and
        // so must be destroyed first.
        COutputLog log;
        CSimulatedClock clock;
        CPlayback playback(
            *song,
            [&] {
                return std::make_unique<CFakeOutput>(clock, log, FakeFaults{}, FakeDevice{256, true});
            },
            nullptr, &clock, SimulatedOptions(mode));
        ASSERT_TRUE(playback.StartPlayback());
        // Two samples make a frame and 256 frames a block; the extra block covers the remainder.
        // For 1000 frames, 3 + 1 blocks hold 1024.
        ASSERT_TRUE(log.WaitForBlocks(written.size() / 2 / 256 + 1));
        playback.StopPlayback();
        const std::vector<int16_t> heard = log.Audio();
        // Playback may run on past the written length, but less would make the comparison read
        // beyond the end of what was heard.
        ASSERT_GE(heard.size(), written.size());
        EXPECT_TRUE(std::equal(written.begin(), written.end(), heard.begin()));
    }
}
