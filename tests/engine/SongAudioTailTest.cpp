// What a written file does with the sounds still ringing at the end of the selection: wrapped
// round into the start, rung out after the end, or cut.

#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"
#include "song/RenderFixture.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <cctype>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using namespace rendertest;
using fixtures::TempDir;

namespace
{
// Where the last beat of a four-beat bar at 120 beats per minute starts.
constexpr int32_t kLastBeat = 3 * kBar / 4;
// How far the hit on that beat rings past the end of its bar with a 30000-frame sample.
constexpr int32_t kTailPast = kLastBeat + 30000 - kBar;

// Two bars on track 0 at 120 beats per minute. Drum 0 "kick", whose every frame is 800 so that
// a hit adds 100, is hit at the start of bar 0 and on the last beat of bar 1; its 30000 frames
// ring kTailPast frames past the end of the selection. Drum 1 "snare" is hit at the start of bar
// 0 only and ends long before.
std::unique_ptr<CSong> MakeRingingSong(int32_t loop)
{
    auto song = EmptySong();
    CPattern* first = song->GetPattern(0);
    CPattern* second = song->AddPattern();
    song->GetTrack(0)->SetPattern(0, first);
    song->GetTrack(0)->SetPattern(1, second);
    AddDrum(*song, ConstantSample(30000, 800, 800), "kick.wav");
    AddDrum(*song, ConstantSample(1000, 1600, 1600), "snare.wav");
    Hit(*first, 0, 0);
    Hit(*first, 1, 0);
    Hit(*second, 0, 48);
    song->SetLoop(loop);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(2);
    return song;
}

CSampleBuffer ReadTailWav(const std::string& path)
{
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(path, frames), CWavFile::Return::Success) << path;
    return frames;
}

struct TailCase
{
    const char* name;
    int32_t loop;
    int32_t tail;
    int32_t copies;
    int32_t frames;
    // Frames of the kick's file with the left value each must hold.
    std::vector<std::pair<int32_t, int16_t>> probes;
};

void PrintTo(const TailCase& c, std::ostream* out)
{
    *out << c.name;
}

class SongAudioTail : public ::testing::TestWithParam<TailCase>
{
};
} // namespace

TEST_P(SongAudioTail, EachModeGivesItsLengthAndItsTails)
{
    const TailCase c = GetParam();
    auto song = MakeRingingSong(c.loop);
    TempDir dir;
    WriteRequest request{dir.File("out.wav"), c.copies, WriteRequest::kFilePerDrum, WriteRequest::kWav};
    request.tail = c.tail;
    CSongAudioWriter::WriteAudioFile(*song, request);

    const CSampleBuffer written = ReadTailWav(dir.File("out-kick.wav"));
    ASSERT_EQ(written.GetFrameCount(), c.frames);
    for (const auto& [frame, left] : c.probes)
    {
        EXPECT_EQ(written[frame].left, left) << "frame " << frame;
        EXPECT_EQ(written[frame].right, left) << "frame " << frame;
    }

    // The snare ends long before the selection does, so its own file never rings out.
    EXPECT_EQ(ReadTailWav(dir.File("out-snare.wav")).GetFrameCount(), c.copies * 2 * kBar);
}

INSTANTIATE_TEST_SUITE_P(
    SongAudioWriter, SongAudioTail,
    ::testing::Values(
        // The tail of the last beat wraps into the start, ahead of the first hit's own 100.
        TailCase{"wrap, looping",
                 1,
                 WriteRequest::kTailWrap,
                 1,
                 2 * kBar,
                 {{0, 200},
                  {kTailPast - 1, 200},
                  {kTailPast, 100},
                  {29999, 100},
                  {30000, 0},
                  {kBar + kLastBeat, 100},
                  {2 * kBar - 1, 100}}},
        // Chosen, the seamless loop wraps whatever the loop switch says.
        TailCase{"wrap, not looping",
                 0,
                 WriteRequest::kTailWrap,
                 1,
                 2 * kBar,
                 {{0, 200}, {kTailPast - 1, 200}, {kTailPast, 100}}},
        // Every copy of a loop file is the same.
        TailCase{"wrap, two copies",
                 1,
                 WriteRequest::kTailWrap,
                 2,
                 4 * kBar,
                 {{0, 200}, {2 * kBar, 200}, {2 * kBar + kTailPast, 100}, {4 * kBar - 1, 100}}},
        // The exact length starts in silence but for the first hit, and cuts the tail.
        TailCase{"cut, looping",
                 1,
                 WriteRequest::kTailCut,
                 1,
                 2 * kBar,
                 {{0, 100}, {kTailPast - 1, 100}, {29999, 100}, {30000, 0}, {2 * kBar - 1, 100}}},
        // Copies are the passes of playback: after the first they follow a pass that rang on.
        TailCase{"cut, two copies, looping",
                 1,
                 WriteRequest::kTailCut,
                 2,
                 4 * kBar,
                 {{0, 100}, {2 * kBar, 200}, {2 * kBar + kTailPast - 1, 200}, {2 * kBar + kTailPast, 100}}},
        // Playback does not go round without the loop switch, and neither do the copies.
        TailCase{"cut, two copies, not looping",
                 0,
                 WriteRequest::kTailCut,
                 2,
                 4 * kBar,
                 {{0, 100}, {2 * kBar, 100}, {2 * kBar + kTailPast - 1, 100}}},
        // Ringing out runs on exactly until the tail ends; a sound that ends by itself is not
        // faded, down to the file's last frame.
        TailCase{"ring, looping",
                 1,
                 WriteRequest::kTailRing,
                 1,
                 2 * kBar + kTailPast,
                 {{0, 100}, {2 * kBar - 1, 100}, {2 * kBar, 100}, {2 * kBar + kTailPast - 1, 100}}},
        TailCase{"ring, two copies, looping",
                 1,
                 WriteRequest::kTailRing,
                 2,
                 4 * kBar + kTailPast,
                 {{0, 100}, {2 * kBar, 200}, {4 * kBar, 100}, {4 * kBar + kTailPast - 1, 100}}},
        // Unchosen, the loop switch chooses: a seamless loop when on, the exact length when off.
        TailCase{"from the loop switch, on",
                 1,
                 WriteRequest::kTailFromLoop,
                 1,
                 2 * kBar,
                 {{0, 200}, {kTailPast, 100}}},
        TailCase{"from the loop switch, off",
                 0,
                 WriteRequest::kTailFromLoop,
                 1,
                 2 * kBar,
                 {{0, 100}, {kTailPast - 1, 100}}}),
    [](const ::testing::TestParamInfo<TailCase>& info)
    {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

TEST(SongAudioWriter, DefaultTailsWriteTheSelectionAsTheRendererAlwaysHas)
{
    // Files written without a choice stay bit for bit what they were: each bar visit as the
    // renderer mixes it, with the look-back going round the play order as the loop switch says.
    for (const int32_t loop : {0, 1})
    {
        SCOPED_TRACE(loop != 0 ? "looping" : "not looping");
        auto song = MakeRingingSong(loop);
        TempDir dir;
        CSongAudioWriter::WriteAudioFile(
            *song, {dir.File("mix.wav"), 2, WriteRequest::kSingleFile, WriteRequest::kWav});
        const CSampleBuffer written = ReadTailWav(dir.File("mix.wav"));
        std::vector<StereoFrame> expected;
        for (int32_t copy = 0; copy < 2; ++copy)
        {
            for (int32_t bar = 0; bar < 2; ++bar)
            {
                const std::vector<StereoFrame> frames = RenderBar(*song, bar);
                expected.insert(expected.end(), frames.begin(), frames.end());
            }
        }
        ASSERT_EQ(written.GetFrameCount(), static_cast<int32_t>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const StereoFrame& f = written[static_cast<int32_t>(i)];
            ASSERT_TRUE(f.left == expected[i].left && f.right == expected[i].right) << "frame " << i;
        }
    }
}

TEST(SongAudioWriter, RingOutFadesOnlyWhereASoundIsStillSounding)
{
    // A hit rings on for as long as the look-back reaches it: nine more bars after its own.
    // Here, at 240 beats per minute in 2/4 (bars of 22050 frames), a 250000-frame sample hit at
    // the start of the only bar is still sounding when that reach ends.
    constexpr int32_t kShortBar = 22050;
    auto song = EmptySong();
    song->GetTempoChange(0)->SetTempo(240);
    song->GetTempoChange(0)->SetBeatsPerBar(2);
    song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
    AddDrum(*song, ConstantSample(250000, 800, 800), "long.wav");
    Hit(*song->GetPattern(0), 0, 0);
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(1);
    TempDir dir;
    WriteRequest request{dir.File("long.wav"), 1, WriteRequest::kSingleFile, WriteRequest::kWav};
    request.tail = WriteRequest::kTailRing;
    CSongAudioWriter::WriteAudioFile(*song, request);

    const CSampleBuffer written = ReadTailWav(dir.File("long.wav"));
    constexpr int32_t kLength = 10 * kShortBar;
    ASSERT_EQ(written.GetFrameCount(), kLength);
    constexpr int32_t kFade = CSongAudioWriter::kFadeFrames;
    EXPECT_EQ(written[kLength - kFade - 1].left, 100) << "the fade is only the last 10 ms";
    for (int32_t i = 0; i < kFade; ++i)
    {
        // Linear to silence: each frame keeps the share of the fade still to come after it.
        const auto faded = static_cast<int16_t>(100 * (kFade - 1 - i) / kFade);
        ASSERT_EQ(written[kLength - kFade + i].left, faded) << "fade frame " << i;
        ASSERT_EQ(written[kLength - kFade + i].right, faded) << "fade frame " << i;
    }
}

TEST(SongAudioWriter, RingOutStopsAtTheLongestSampleAndFadesWhatIsCut)
{
    // Tuned an octave down, a 40000-frame sample sounds for about 80000 frames; the ring-out
    // stops after 40000, the longest sample, and fades the cut sound out.
    auto song = EmptySong();
    song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
    CSound* drum = AddDrum(*song, ConstantSample(40000, 800, 800), "low.wav");
    drum->SetTuning(-288);
    Hit(*song->GetPattern(0), 0, 48);
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(1);
    ASSERT_GT(drum->GetProcessedLength(120), kBar - kLastBeat + 40000 + CSongAudioWriter::kFadeFrames);
    TempDir dir;
    WriteRequest request{dir.File("low.wav"), 1, WriteRequest::kSingleFile, WriteRequest::kWav};
    request.tail = WriteRequest::kTailRing;
    CSongAudioWriter::WriteAudioFile(*song, request);

    const CSampleBuffer written = ReadTailWav(dir.File("low.wav"));
    const int32_t length = kBar + 40000;
    ASSERT_EQ(written.GetFrameCount(), length);
    const int32_t beforeFade = written[length - CSongAudioWriter::kFadeFrames - 1].left;
    EXPECT_GT(beforeFade, 50);
    EXPECT_NEAR(written[length - CSongAudioWriter::kFadeFrames / 2 - 1].left, beforeFade / 2, 2);
    EXPECT_EQ(written[length - 1].left, 0);
    EXPECT_EQ(written[length - 1].right, 0);
}

TEST(SongAudioWriter, MidiFilesIgnoreTheTailMode)
{
    auto song = MakeRingingSong(1);
    TempDir dir;
    WriteRequest ring{dir.File("ring.mid"), 1, WriteRequest::kSingleFile, WriteRequest::kMidi};
    ring.tail = WriteRequest::kTailRing;
    CSongAudioWriter::WriteAudioFile(*song, ring);
    CSongAudioWriter::WriteAudioFile(
        *song, {dir.File("plain.mid"), 1, WriteRequest::kSingleFile, WriteRequest::kMidi});
    EXPECT_TRUE(fixtures::ReadFile(dir.File("ring.mid")) == fixtures::ReadFile(dir.File("plain.mid")));
}
