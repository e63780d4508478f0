// A hit's expression as the sound card hears it: songs of one-frame clicks played through the real
// sound output into the sound library's disk driver, in both playback modes, strike for strike
// as the written file has them, and both where the expression puts them.

#include "AudioTestSupport.h"
#include "audio/CAudioSystem.h"
#include "audio/CSoundOutput.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/MidiFileReader.h"
#include "engine/PlaybackTestSupport.h"
#include "engine/WriteRequest.h"
#include "song/HitExpression.h"
#include "song/HitExpressionFixture.h"
#include "song/RenderFixture.h"
#include "sound/CWavFile.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace playbacktest;

namespace
{
using Shape = HitExpression::RatchetShape;

// Bars of two beats at 240 beats per minute: 22050 frames, each beat 11025, each of its sixteen
// undivided beats 689.0625. Leaf 16 starts the second beat.
constexpr int32_t kDiskBar = 22050;
constexpr int32_t kSecondBeat = 11025;

// The click is 8000, mixed as 1000 at the drum's default level; the marker drum's 16000 mixes as
// 2000 on the frame where the song starts, so that the recording can be lined up with the song
// without trusting any strike that an expression moves.
constexpr int16_t kClick = 8000;
constexpr int16_t kMarker = 16000;
constexpr int32_t kMarkerLevel = 2000;

struct DiskStrikeCase
{
    const char* what;
    int32_t leaf;
    HitExpression expression;
    // Frame of the song and left level of every strike of the click's drum.
    std::map<int32_t, int32_t> struck;
};

HitExpression Expressed(int32_t velocity = 100, int32_t offset = 0, int32_t ratchet = 1,
                        Shape shape = Shape::Flat, int32_t flamMs = 0, int32_t grace = 50)
{
    return MakeHitExpression(velocity, offset, HitExpression::kMaxChance, ratchet, shape, flamMs, grace);
}

const DiskStrikeCase kDiskStrikeCases[] = {
    {"plain", 16, Expressed(), {{kSecondBeat, 1000}}},
    {"velocity 127", 16, Expressed(127), {{kSecondBeat, 1562}}},
    {"velocity 64", 16, Expressed(64), {{kSecondBeat, 437}}},
    {"velocity 1 is silent at the default level", 16, Expressed(1), {}},
    {"offset plus 48", 16, Expressed(100, 48), {{kSecondBeat + 344, 1000}}},
    {"offset minus 48", 16, Expressed(100, -48), {{kSecondBeat - 344, 1000}}},
    // Leaf 31 starts at 21361 (31/32 of the bar, rounded): its strikes moved half a span late run
    // past the bar's end from the fifth on, and those are held at its last frame.
    {"ratchet 8 moved late past the bar's end",
     31,
     Expressed(100, 48, 8),
     {{21705, 1000}, {21791, 1000}, {21877, 1000}, {21963, 1000}, {kDiskBar - 1, 4000}}},
    {"ratchet 3 flat",
     16,
     Expressed(100, 0, 3),
     {{kSecondBeat, 1000}, {kSecondBeat + 229, 1000}, {kSecondBeat + 459, 1000}}},
    {"ratchet 4 rising",
     16,
     Expressed(100, 0, 4, Shape::Rising),
     {{kSecondBeat, 93}, {kSecondBeat + 172, 281}, {kSecondBeat + 344, 562}, {kSecondBeat + 516, 1000}}},
    {"ratchet 2 falling",
     16,
     Expressed(100, 0, 2, Shape::Falling),
     {{kSecondBeat, 1000}, {kSecondBeat + 344, 281}}},
    {"flam 20 ms at half level",
     16,
     Expressed(100, 0, 1, Shape::Flat, 20),
     {{kSecondBeat - 882, 281}, {kSecondBeat, 1000}}},
    {"flam 60 ms at 30 percent",
     16,
     Expressed(100, 0, 1, Shape::Flat, 60, 30),
     {{kSecondBeat - 2646, 93}, {kSecondBeat, 1000}}},
};

// The frames that sound, with their left value; the clicks are the same on both sides.
std::map<int32_t, int32_t> Strikes(const std::vector<Frame>& frames)
{
    std::map<int32_t, int32_t> struck;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (!IsSilent(frames[i]))
        {
            EXPECT_EQ(frames[i].left, frames[i].right) << "frame " << i;
            struck[static_cast<int32_t>(i)] = frames[i].left;
        }
    }
    return struck;
}

std::string NameOf(const char* what)
{
    std::string name;
    for (const char* c = what; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

std::string NameOf(const PlaybackMode& mode)
{
    const std::string name = PlaybackMode::GetLatencyName(mode.latency);
    return mode.latency == LatencyMode::Low ? name + std::to_string(mode.blockFrames) : name;
}

// The smallest blocks are left out, as in the other disk tests: a late block on a loaded machine
// would show as a gap.
const PlaybackMode kDiskModes[] = {PlaybackMode{}, PlaybackMode{LatencyMode::Low, 256}};

// The song, the disk driver pointed at a file of the test's own, and what it recorded.
class DiskHitPlayer
{
public:
    DiskHitPlayer()
    {
        static std::atomic<int> counter{0};
        const auto name =
            "brix-hit-audio-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".raw";
        m_path = (std::filesystem::temp_directory_path() / name).string();
        m_driver.emplace("SDL_AUDIODRIVER", "disk");
        m_file.emplace("SDL_DISKAUDIOFILE", m_path);
        m_system = std::make_unique<CAudioSystem>();

        rendertest::AddDrum(*song, rendertest::ConstantSample(1, kClick, kClick));
        rendertest::AddDrum(*song, rendertest::ConstantSample(1, kMarker, kMarker), "marker.wav");
        pattern = song->GetPattern(0);
        song->GetTempoChange(0)->SetTempo(240);
        song->GetTempoChange(0)->SetBeatsPerBar(2);
        song->GetTrack(0)->SetPattern(0, pattern);
        rendertest::Hit(*pattern, 1, 0);
        song->SetSelectionStartBar(0);
        song->SetSelectionEndBar(1);
        song->RebuildPlayOrder();
    }

    ~DiskHitPlayer()
    {
        m_system.reset();
        std::filesystem::remove(m_path);
    }
    DiskHitPlayer(const DiskHitPlayer&) = delete;
    DiskHitPlayer& operator=(const DiskHitPlayer&) = delete;

    // What the card heard of the selection played once to its end, or, looping, for about the
    // given time: the first of a few plays that the machine kept fed, none when it was too loaded
    // every time. A late block is a gap in the sound that says nothing about where strikes fall;
    // whether playback keeps up is the benchmarks' business.
    std::optional<std::vector<Frame>> PlayUnbroken(const PlaybackMode& mode, int32_t loopingMs = 0)
    {
        for (int32_t attempt = 0; attempt < 4; ++attempt)
        {
            bool late = false;
            std::vector<Frame> recording = PlayOnce(mode, loopingMs, late);
            if (!late)
                return recording;
        }
        return std::nullopt;
    }

    // The file the writer makes of the selection.
    std::vector<Frame> Written(int32_t copies)
    {
        const std::string path = m_path + ".wav";
        CSongAudioWriter::WriteAudioFile(*song,
                                         {path, copies, WriteRequest::kSingleFile, WriteRequest::kWav});
        CSampleBuffer written;
        EXPECT_EQ(CWavFile::ReadWav(path, written), CWavFile::Return::Success);
        std::filesystem::remove(path);
        std::vector<Frame> frames;
        for (int32_t i = 0; i < written.GetFrameCount(); ++i)
            frames.push_back({written[i].left, written[i].right});
        return frames;
    }

    midiread::File WrittenMidi(int32_t copies)
    {
        WriteRequest request;
        request.fileName = m_path + ".mid";
        request.copies = copies;
        request.format = WriteRequest::kMidi;
        CSongAudioWriter::WriteAudioFile(*song, request);
        midiread::File file = midiread::ReadFile(request.fileName);
        std::filesystem::remove(request.fileName);
        return file;
    }

    std::unique_ptr<CSong> song = rendertest::EmptySong();
    CPattern* pattern = nullptr;

private:
    std::vector<Frame> PlayOnce(const PlaybackMode& mode, int32_t loopingMs, bool& late)
    {
        const CSoundOutput::Config config{"", mode.latency == LatencyMode::Low ? mode.blockFrames
                                                                               : CSoundOutput::DeviceFrames};
        CPlayback::Options options;
        options.mode = mode;
        CRecordingObserver observer;
        CPlayback playback(
            *song, [this, config] { return std::make_unique<CSoundOutput>(*m_system, config); }, &observer,
            nullptr, options);
        EXPECT_TRUE(playback.StartPlayback());
        if (loopingMs > 0)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(loopingMs));
            playback.StopPlayback();
        }
        else
        {
            playback.WaitUntilEnded();
        }
        EXPECT_TRUE(observer.Errors().empty()) << observer.Errors()[0].first;
        late = !observer.LateBlocks().empty();
        const auto bytes = ReadFile(m_path);
        return DecodeFrames(bytes.data(), bytes.size());
    }

    std::string m_path;
    std::optional<ScopedEnvironment> m_driver;
    std::optional<ScopedEnvironment> m_file;
    std::unique_ptr<CAudioSystem> m_system;
};

// Where the song starts in a recording: its first sound is the marker.
size_t SongStart(const std::vector<Frame>& recording)
{
    size_t i = 0;
    while (i < recording.size() && IsSilent(recording[i]))
        ++i;
    return i;
}

size_t SoundEnd(const std::vector<Frame>& recording)
{
    size_t end = recording.size();
    while (end > 0 && IsSilent(recording[end - 1]))
        --end;
    return end;
}

std::vector<Frame> Slice(const std::vector<Frame>& frames, size_t start, size_t count)
{
    return {frames.begin() + static_cast<std::ptrdiff_t>(start),
            frames.begin() + static_cast<std::ptrdiff_t>(start + count)};
}

class HitExpressionDiskTest : public testing::TestWithParam<std::tuple<DiskStrikeCase, PlaybackMode>>
{
};
} // namespace

TEST_P(HitExpressionDiskTest, TheCardHearsEachStrikeWhereAndAsLoudAsTheWrittenFile)
{
    const auto& [c, mode] = GetParam();
    DiskHitPlayer player;
    rendertest::Hit(*player.pattern, 0, c.leaf)->SetExpression(c.expression);
    player.song->SetLoop(0);

    std::map<int32_t, int32_t> expected = c.struck;
    expected[0] = kMarkerLevel;
    const std::vector<Frame> written = player.Written(1);
    ASSERT_EQ(written.size(), static_cast<size_t>(kDiskBar));
    EXPECT_EQ(Strikes(written), expected) << "the written file";

    const std::optional<std::vector<Frame>> played = player.PlayUnbroken(mode);
    if (!played)
        GTEST_SKIP() << "every play had late blocks: the machine is too loaded to judge what was heard";
    const std::vector<Frame>& recording = *played;
    const size_t start = SongStart(recording);
    ASSERT_LE(start + written.size(), recording.size()) << "the card heard less than the song";
    const std::vector<Frame> heard = Slice(recording, start, written.size());
    EXPECT_EQ(Strikes(heard), expected) << "what the card heard";
    EXPECT_TRUE(heard == written) << "the card must hear the written file frame for frame";
    EXPECT_LE(SoundEnd(recording), start + written.size()) << "nothing may sound after the song";
}

INSTANTIATE_TEST_SUITE_P(Table, HitExpressionDiskTest,
                         testing::Combine(testing::ValuesIn(kDiskStrikeCases), testing::ValuesIn(kDiskModes)),
                         [](const testing::TestParamInfo<std::tuple<DiskStrikeCase, PlaybackMode>>& info) {
                             return NameOf(std::get<0>(info.param).what) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

namespace
{
class HitChanceDiskTest : public testing::TestWithParam<PlaybackMode>
{
};
} // namespace

// Fifteen clicks left to an even chance, played round a looped bar: each round the card hears is
// the copy of that number in the written file, and the MIDI file of as many copies has a note
// for exactly the clicks that sound, within a millisecond of them.
TEST_P(HitChanceDiskTest, PlaybackTheWrittenFileAndTheMidiFileAgreeHitForHit)
{
    constexpr int32_t kRounds = 2;
    DiskHitPlayer player;
    HitExpression even;
    even.chance = 50;
    for (int32_t leaf = 2; leaf < 32; leaf += 2)
        rendertest::Hit(*player.pattern, 0, leaf)->SetExpression(even);
    player.song->SetChanceSeed(0xD15Cu);
    player.song->SetLoop(1);

    const std::vector<Frame> written = player.Written(kRounds);
    ASSERT_EQ(written.size(), static_cast<size_t>(kRounds * kDiskBar));
    const std::vector<Frame> first = Slice(written, 0, kDiskBar);
    const std::vector<Frame> second = Slice(written, kDiskBar, kDiskBar);
    // The rounds differ, and neither plays every click (with the marker, 16 strikes) nor none, or
    // the test could not tell.
    ASSERT_NE(Strikes(first), Strikes(second));
    for (const auto& round : {first, second})
    {
        EXPECT_GT(Strikes(round).size(), 2u);
        EXPECT_LT(Strikes(round).size(), 16u);
    }

    // Two rounds of half a second and some more, for the device to start.
    const std::optional<std::vector<Frame>> played = player.PlayUnbroken(GetParam(), 1700);
    if (!played)
        GTEST_SKIP() << "every play had late blocks: the machine is too loaded to judge what was heard";
    const std::vector<Frame>& recording = *played;
    const size_t start = SongStart(recording);
    ASSERT_LE(start + written.size(), recording.size()) << "the card heard less than two rounds";
    EXPECT_TRUE(Slice(recording, start, written.size()) == written)
        << "round k heard must be copy k written, frame for frame";

    const midiread::File midi = player.WrittenMidi(kRounds);
    ASSERT_GE(midi.tracks.size(), 2u);
    const std::vector<midiread::Note> notes = midiread::Notes(midi.tracks[1]);
    std::vector<int32_t> clicks;
    for (const auto& [frame, level] : Strikes(written))
        if (level != kMarkerLevel)
            clicks.push_back(frame);
    ASSERT_EQ(notes.size(), clicks.size());
    // 240 beats per minute throughout: a quarter note of the file's division is 11025 frames.
    for (size_t n = 0; n < notes.size(); ++n)
    {
        const double frame = static_cast<double>(notes[n].on) * kSecondBeat / midi.division;
        EXPECT_NEAR(frame / 44100, static_cast<double>(clicks[n]) / 44100, 0.001) << "note " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, HitChanceDiskTest, testing::ValuesIn(kDiskModes),
                         [](const testing::TestParamInfo<PlaybackMode>& info) { return NameOf(info.param); });
