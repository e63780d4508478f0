#include "engine/CSongAudioWriter.h"
#include "engine/CWriteAudioError.h"
#include "engine/WriteRequest.h"
#include "song/RenderFixture.h"
#include "sound/CBuildCancel.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

using namespace rendertest;
using fixtures::TempDir;

namespace
{
// Two bars on track 0 and a third on track 2 (track 1 stays empty); drum 0 "kick" hits at the
// start of bar 0, drum 1 "snare" at the start of bar 1, drum 2 has no sample.
struct Kit
{
    std::unique_ptr<CSong> song = EmptySong();

    Kit()
    {
        CPattern* kick = song->GetPattern(0);
        CPattern* snare = song->AddPattern();
        CPattern* quiet = song->AddPattern();
        song->AddTrack();
        song->GetTrack(0)->SetPattern(0, kick);
        song->GetTrack(0)->SetPattern(1, snare);
        song->GetTrack(2)->SetPattern(2, quiet);
        AddDrum(*song, ConstantSample(1000, 800, 800), "kick.wav");
        AddDrum(*song, ConstantSample(1000, 1600, 1600), "snare.wav");
        song->AddSound();
        Hit(*kick, 0, 0);
        Hit(*snare, 1, 0);
        song->SetLoop(0);
        song->SetSelectionStartBar(0);
        song->SetSelectionEndBar(2);
    }
};

CSampleBuffer ReadWav(const std::string& path)
{
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(path, frames), CWavFile::Return::Success) << path;
    return frames;
}

std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Names(const std::vector<std::string>& paths)
{
    std::vector<std::string> names;
    for (const std::string& path : paths)
        names.push_back(std::filesystem::path(path).filename().string());
    return names;
}

// The selection rendered bar by bar through the renderer, as the reference for what a file holds.
std::vector<StereoFrame> RenderSelection(CSong& song, const SoloLists& solo)
{
    std::vector<StereoFrame> all;
    for (int32_t bar = song.GetSelectionStartBar(); bar < song.GetSelectionEndBar(); ++bar)
    {
        const auto frames = RenderBar(song, bar, solo);
        all.insert(all.end(), frames.begin(), frames.end());
    }
    return all;
}

bool SameFrames(const CSampleBuffer& buffer, size_t first, const std::vector<StereoFrame>& expected)
{
    if (first + expected.size() > static_cast<size_t>(buffer.GetFrameCount()))
        return false;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const StereoFrame& f = buffer[static_cast<int32_t>(first + i)];
        if (f.left != expected[i].left || f.right != expected[i].right)
            return false;
    }
    return true;
}

// A tone rather than a constant, so that comparisons and the encoder see real audio.
CSampleBuffer ToneSample(int32_t frames, double hertz, int32_t rightDivisor)
{
    CSampleBuffer tone;
    tone.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
    {
        const auto v = static_cast<int16_t>(20000 * std::sin(i * 2 * M_PI * hertz / 44100));
        tone[i] = {v, static_cast<int16_t>(-v / rightDivisor)};
    }
    return tone;
}
} // namespace

TEST(SongAudioWriter, TwoCopiesOfTwoBarsAreTheRenderTwice)
{
    Kit kit;
    // A tail from the bar before the selection must be in its first bar, as in playback.
    kit.song->SetSelectionStartBar(1);
    kit.song->SetSelectionEndBar(3);
    kit.song->GetSound(0)->SetSample(ConstantSample(3000, 800, 800));
    Hit(*kit.song->GetPattern(0), 0, 63);
    TempDir dir;
    const auto result = CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("mix.wav"), 2, 0, 0});
    ASSERT_EQ(result.files, std::vector<std::string>{dir.File("mix.wav")});
    EXPECT_FALSE(result.cancelled);

    const CSampleBuffer written = ReadWav(dir.File("mix.wav"));
    ASSERT_EQ(written.GetFrameCount(), 352800);
    EXPECT_EQ(std::filesystem::file_size(dir.File("mix.wav")), 46u + 4u * 352800u);
    const std::vector<StereoFrame> selection = RenderSelection(*kit.song, {});
    ASSERT_EQ(selection.size(), 176400u);
    EXPECT_EQ(selection[0].left, 100 + 200);
    EXPECT_TRUE(SameFrames(written, 0, selection));
    EXPECT_TRUE(SameFrames(written, 176400, selection));
}

TEST(SongAudioWriter, LongBarsWithLevelRampsAreWrittenAsTheyRenderWhole)
{
    // At tempo 10 a bar lasts 1058400 frames, more than any block the writer renders at once;
    // the level ramps of both tracks run across the block edges, the last one across 2^20.
    Kit kit;
    kit.song->GetTempoChange(0)->SetTempo(10);
    kit.song->GetSound(0)->SetSample(ConstantSample(120000, 800, -600));
    kit.song->GetSound(1)->SetSample(ConstantSample(200000, -1500, 1100));
    for (int32_t i = 2; i < 64; i += 9)
        Hit(*kit.song->GetPattern(0), i % 2, i);
    Hit(*kit.song->GetPattern(1), 0, 60);
    kit.song->GetTrack(1)->SetPattern(1, kit.song->GetPattern(0));
    kit.song->GetTrack(1)->SetPan(60);
    CVariableParameter& first = kit.song->GetTrack(0)->GetEnvelope();
    first.SetPoint(0, 7, 256);
    first.SetPoint(0, 100, 30);
    first.SetPoint(0, 250, 200);
    first.SetPoint(1, 120, 256);
    first.SetPoint(1, 255, 15);
    CVariableParameter& second = kit.song->GetTrack(1)->GetEnvelope();
    second.SetPoint(1, 3, 0);
    second.SetPoint(1, 201, 256);
    TempDir dir;
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("slow.wav"), 1, 0, 0});

    const CSampleBuffer written = ReadWav(dir.File("slow.wav"));
    const std::vector<StereoFrame> selection = RenderSelection(*kit.song, {});
    ASSERT_EQ(selection.size(), 2u * 1058400u);
    EXPECT_EQ(written.GetFrameCount(), 2 * 1058400);
    EXPECT_TRUE(SameFrames(written, 0, selection));
}

TEST(SongAudioWriter, OggFilesKeepTheBytesOfAnEncoderFedWholeBars)
{
    // The encoder shapes the start of the stream from its first write, so the writer's blocks
    // must not reach it before a whole bar has: files stay byte for byte what they were.
    Kit kit;
    kit.song->GetSound(0)->SetSample(ToneSample(30000, 330, 3));
    Hit(*kit.song->GetPattern(0), 0, 21);
    kit.song->GetTrack(0)->GetEnvelope().SetPoint(0, 40, 256);
    kit.song->GetTrack(0)->GetEnvelope().SetPoint(1, 200, 20);
    TempDir dir;
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("blocks.ogg"), 1, 0, WriteRequest::kOggHigh});

    CWavFile whole;
    ASSERT_EQ(whole.OpenOgg(dir.File("whole.ogg"), 0.6f), CWavFile::Return::Success);
    for (int32_t bar = 0; bar < 2; ++bar)
    {
        const std::vector<StereoFrame> frames = RenderBar(*kit.song, bar);
        ASSERT_EQ(whole.Write(frames.data(), static_cast<int32_t>(frames.size())), CWavFile::Return::Success);
    }
    ASSERT_EQ(whole.Close(), CWavFile::Return::Success);
    EXPECT_TRUE(fixtures::ReadFile(dir.File("blocks.ogg")) == fixtures::ReadFile(dir.File("whole.ogg")));
}

TEST(SongAudioWriter, SingleFileIgnoresTheSongsSoloLists)
{
    Kit kit;
    kit.song->SetSoloTracks({2});
    kit.song->SetSoloDrums({2});
    TempDir dir;
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("mix.wav"), 1, 0, 0});
    const CSampleBuffer written = ReadWav(dir.File("mix.wav"));
    ASSERT_EQ(written.GetFrameCount(), 2 * kBar);
    EXPECT_EQ(written[0].left, 100);
    EXPECT_EQ(written[kBar].left, 200);
}

struct NamingCase
{
    std::string name;
    int32_t mode;
    int32_t format;
    std::vector<std::string> files;
};

void PrintTo(const NamingCase& c, std::ostream* out)
{
    *out << c.name << " in mode " << c.mode << ", format " << c.format;
}

class SongAudioWriterNaming : public ::testing::TestWithParam<NamingCase>
{
};

TEST_P(SongAudioWriterNaming, WritesOneFilePerDrumWithASampleOrPerTrackWithPatterns)
{
    const NamingCase c = GetParam();
    Kit kit;
    TempDir dir;
    const auto result = CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File(c.name), 1, c.mode, c.format});
    EXPECT_EQ(Names(result.files), c.files);
    EXPECT_EQ(FilesIn(dir.File("")), c.files);
}

INSTANTIATE_TEST_SUITE_P(SongAudioWriter, SongAudioWriterNaming,
                         ::testing::Values(NamingCase{"kit.ogg", 1, 1, {"kit-kick.ogg", "kit-snare.ogg"}},
                                           NamingCase{"kit.wav", 1, 2, {"kit-kick.ogg", "kit-snare.ogg"}},
                                           NamingCase{"song.wav", 2, 0, {"song-1.wav", "song-3.wav"}},
                                           NamingCase{"song.ogg", 2, 0, {"song-1.wav", "song-3.wav"}},
                                           NamingCase{"song", 2, 0, {"song-1.wav", "song-3.wav"}},
                                           NamingCase{
                                               "mix.WAV", 1, 0, {"mix.WAV-kick.wav", "mix.WAV-snare.wav"}},
                                           NamingCase{"mix.ogg", 0, 0, {"mix.ogg"}},
                                           NamingCase{"kit.flac", 1, 3, {"kit-kick.flac", "kit-snare.flac"}},
                                           NamingCase{"song.wav", 2, 3, {"song-1.flac", "song-3.flac"}},
                                           NamingCase{"song.flac", 2, 0, {"song-1.wav", "song-3.wav"}},
                                           NamingCase{"mix.flac", 0, 3, {"mix.flac"}}));

// Drums named by their samples' names, "" for a drum without a sample, and the per-drum files
// planned for the base name "d".
struct SharedNameCase
{
    const char* title;
    std::vector<std::string> samples;
    std::vector<std::string> files;
};

void PrintTo(const SharedNameCase& c, std::ostream* out)
{
    *out << c.title;
}

class SongAudioWriterSharedNames : public ::testing::TestWithParam<SharedNameCase>
{
};

TEST_P(SongAudioWriterSharedNames, GiveEveryDrumAFileOfItsOwn)
{
    const SharedNameCase& c = GetParam();
    auto song = EmptySong();
    for (const std::string& sample : c.samples)
    {
        if (sample.empty())
            song->AddSound();
        else
            AddDrum(*song, ConstantSample(10, 1, 1), sample);
    }
    std::vector<std::string> files;
    for (const auto& file : CSongAudioWriter::PlanFiles(*song, {"d.wav", 1, 1, 0}))
        files.push_back(file.name);
    EXPECT_EQ(files, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    SongAudioWriter, SongAudioWriterSharedNames,
    ::testing::Values(
        SharedNameCase{
            "TwoDrumsOfOneSample", {"Kick-4.wav", "Kick-4.wav"}, {"d-Kick-4-1.wav", "d-Kick-4-2.wav"}},
        // The number is the drum's place in the list, counting drums without a file; Kick.ogg is
        // named Kick too; names that no other drum has stay as they were.
        SharedNameCase{"AmongOtherDrums",
                       {"hat.wav", "Kick.wav", "", "snare.wav", "Kick.wav", "Kick.ogg"},
                       {"d-hat.wav", "d-Kick-2.wav", "d-snare.wav", "d-Kick-5.wav", "d-Kick-6.wav"}},
        // "Kick" numbered 2 would be the file of the drum whose sample is Kick-2.
        SharedNameCase{"NumberedNameMeetsAnotherDrumsName",
                       {"Kick.wav", "Kick.wav", "Kick-2.wav"},
                       {"d-Kick-1.wav", "d-Kick-2-2.wav", "d-Kick-2.wav"}},
        SharedNameCase{"NoSharedNames", {"Kick-1.wav", "Kick.wav"}, {"d-Kick-1.wav", "d-Kick.wav"}}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(SongAudioWriter, DrumsOfOneSampleEachKeepTheirOwnFile)
{
    // The second drum plays the same sample and is silent in the first bar; written under the
    // first drum's name it used to replace that file with its own.
    Kit kit;
    kit.song->GetSound(1)->SetSource("kick.wav", "Other Kit/");
    TempDir dir;
    const auto result = CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("d.wav"), 1, 1, 0});

    EXPECT_EQ(Names(result.files), (std::vector<std::string>{"d-kick-1.wav", "d-kick-2.wav"}));
    EXPECT_EQ(FilesIn(dir.File("")), (std::vector<std::string>{"d-kick-1.wav", "d-kick-2.wav"}));
    const CSampleBuffer first = ReadWav(dir.File("d-kick-1.wav"));
    const CSampleBuffer second = ReadWav(dir.File("d-kick-2.wav"));
    ASSERT_EQ(first.GetFrameCount(), 2 * kBar);
    ASSERT_EQ(second.GetFrameCount(), 2 * kBar);
    EXPECT_EQ(first[0].left, 100);
    EXPECT_EQ(first[kBar].left, 0);
    EXPECT_EQ(second[0].left, 0);
    EXPECT_EQ(second[kBar].left, 200);
}

TEST(SongAudioWriter, EachPerDrumAndPerTrackFileHoldsOnlyItsOwnPart)
{
    Kit kit;
    // A hit of the snare on track 2 lets the per-track files differ from the per-drum ones.
    kit.song->SetSelectionEndBar(3);
    Hit(*kit.song->GetPattern(2), 1, 0);
    TempDir dir;
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("d"), 1, 1, 0});
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("t"), 1, 2, 0});

    struct Expected
    {
        const char* file;
        int16_t bar0, bar1, bar2;
    };
    for (const Expected& e : {Expected{"d-kick.wav", 100, 0, 0}, Expected{"d-snare.wav", 0, 200, 200},
                              Expected{"t-1.wav", 100, 200, 0}, Expected{"t-3.wav", 0, 0, 200}})
    {
        const CSampleBuffer written = ReadWav(dir.File(e.file));
        ASSERT_EQ(written.GetFrameCount(), 3 * kBar) << e.file;
        EXPECT_EQ(written[0].left, e.bar0) << e.file;
        EXPECT_EQ(written[kBar].left, e.bar1) << e.file;
        EXPECT_EQ(written[2 * kBar].left, e.bar2) << e.file;
    }
}

TEST(SongAudioWriter, ASelectionPastTheEndStopsAtTheEndOfThePlayOrder)
{
    Kit kit;
    kit.song->SetSelectionStartBar(1);
    kit.song->SetSelectionEndBar(40);
    TempDir dir;
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("tail.wav"), 1, 0, 0});
    EXPECT_EQ(ReadWav(dir.File("tail.wav")).GetFrameCount(), 2 * kBar);
}

TEST(SongAudioWriter, ProgressCountsEveryBarOfEveryFileAndCancelStopsBeforeTheNext)
{
    Kit kit;
    TempDir dir;
    std::vector<std::pair<int64_t, int64_t>> reports;
    std::atomic<bool> cancel{false};
    CSongAudioWriter::Progress progress;
    progress.report = [&](int64_t done, int64_t total) { reports.emplace_back(done, total); };
    progress.cancel = &cancel;
    const auto whole = CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("p.wav"), 3, 2, 0}, progress);
    EXPECT_FALSE(whole.cancelled);
    // Two files, three copies of two bars each.
    ASSERT_EQ(reports.size(), 12u);
    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ(reports[i], std::make_pair(static_cast<int64_t>(i + 1), int64_t{12}));

    progress.report = [&](int64_t done, int64_t) { cancel = done == 7; };
    const auto cut = CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("c.wav"), 3, 2, 0}, progress);
    EXPECT_TRUE(cut.cancelled);
    // The second file was cut short, so neither took its name (the first waits for the whole
    // split) and no temporary file is left.
    EXPECT_TRUE(cut.files.empty());
    EXPECT_EQ(FilesIn(dir.File("")), (std::vector<std::string>{"p-1.wav", "p-3.wav"}));
}

TEST(SongAudioWriter, AnInterruptedSplitLeavesEveryOldFileAndACompleteOneReplacesThemAll)
{
    // Stems of a song, then the song changed and written again: stopped in the second file, the
    // first must not already be the new one beside the old second.
    const auto contents = [](const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const char* name : {"stem.wav", "stem.mid"})
    {
        SCOPED_TRACE(name);
        Kit kit;
        TempDir dir;
        const int32_t format = std::string(name).ends_with(".mid") ? WriteRequest::kMidi : WriteRequest::kWav;
        const WriteRequest request{dir.File(name), 1, WriteRequest::kFilePerDrum, format};
        const auto old = CSongAudioWriter::WriteAudioFile(*kit.song, request);
        ASSERT_EQ(old.files.size(), 2u);
        std::vector<std::string> before;
        for (const std::string& file : old.files)
            before.push_back(contents(file));

        kit.song->GetSound(0)->SetVolume(40);
        kit.song->GetSound(1)->SetVolume(40);
        std::atomic<bool> cancel{false};
        int64_t firstFileBars = 0;
        CSongAudioWriter::Progress progress;
        progress.cancel = &cancel;
        progress.report = [&](int64_t done, int64_t total)
        {
            // Every report of the first file comes before any of the second; stop one bar into it.
            if (firstFileBars == 0)
                firstFileBars = total / 2;
            cancel = done == firstFileBars + 1;
        };
        const auto cut = CSongAudioWriter::WriteAudioFile(*kit.song, request, progress);
        ASSERT_TRUE(cut.cancelled);
        EXPECT_TRUE(cut.files.empty());
        for (size_t i = 0; i < old.files.size(); ++i)
            EXPECT_TRUE(contents(old.files[i]) == before[i]) << old.files[i] << " is no longer the old file";
        EXPECT_EQ(FilesIn(dir.File("")).size(), 2u);

        const auto complete = CSongAudioWriter::WriteAudioFile(*kit.song, request);
        ASSERT_EQ(complete.files, old.files);
        for (size_t i = 0; i < old.files.size(); ++i)
            EXPECT_FALSE(contents(old.files[i]) == before[i]) << old.files[i] << " is still the old file";
        EXPECT_EQ(FilesIn(dir.File("")).size(), 2u);
    }
}

TEST(SongAudioWriter, AWriteRemovesWhatAKilledWriteLeftInTheFolder)
{
    // A process that has ended stands for a render killed with SIGKILL: its hidden file stays.
    const pid_t ended = ::fork();
    ASSERT_NE(ended, -1);
    if (ended == 0)
        std::_Exit(0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
    Kit kit;
    TempDir dir;
    const std::string leftover = dir.File(".mix.wav.part-" + std::to_string(ended) + "-0");
    std::ofstream(leftover) << "half a render";

    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("other.wav"), 1, 0, 0});
    EXPECT_EQ(FilesIn(dir.File("")), std::vector<std::string>{"other.wav"});
}

namespace
{
// A drum stretched over 64 sixteenths in a one-beat bar at tempo 1: its one version is 16 minutes
// of audio, hundreds of chunks to build, all inside the first block.
std::unique_ptr<CSong> SongWithALongBuild()
{
    auto song = EmptySong();
    CPattern* pattern = song->GetPattern(0);
    pattern->SetBeatsPerBar(1);
    AddDrum(*song, ConstantSample(500, 100, 100), "long.wav")->SetStretch(64, 0, 64);
    Hit(*pattern, 0, 0);
    song->GetTrack(0)->SetPattern(0, pattern);
    song->GetTempoChange(0)->SetTempo(1);
    song->GetTempoChange(0)->SetBeatsPerBar(1);
    song->SetLoop(0);
    return song;
}

// Sets the hook for the life of the test and takes it away again.
struct ChunkHookForTest
{
    explicit ChunkHookForTest(std::function<void()> hook) { CBuildCancel::SetChunkHook(std::move(hook)); }
    ~ChunkHookForTest() { CBuildCancel::SetChunkHook({}); }
};
} // namespace

TEST(SongAudioWriter, ACancelStopsAVersionBuildAtItsNextChunk)
{
    auto song = SongWithALongBuild();
    TempDir dir;
    std::atomic<bool> cancel{false};
    int chunks = 0;
    // The stop arrives while the third chunk is about to be built.
    const ChunkHookForTest hook([&] { cancel = ++chunks == 3; });
    CSongAudioWriter::Progress progress;
    progress.cancel = &cancel;
    const auto result = CSongAudioWriter::WriteAudioFile(*song, {dir.File("long.wav"), 1, 0, 0}, progress);
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(result.files.empty());
    // The build saw the flag at once, out of the hundreds of chunks it had to make.
    EXPECT_EQ(chunks, 3);
    EXPECT_TRUE(FilesIn(dir.File("")).empty());
    // Nothing half built was kept: the next write builds the version afresh and in full.
    EXPECT_EQ(song->GetSound(0)->GetVersionUses().size(), 0u);
}

TEST(SongAudioWriter, EachFailureCauseHasItsOwnMessageNamingTheFile)
{
    Kit kit;
    TempDir dir;
    std::filesystem::create_directory(dir.File("folder.wav"));
    struct Case
    {
        std::string output;
        int32_t format;
        const char* reason;
    };
    const Case cases[] = {
        {dir.File("no-such-folder/mix.wav"), 0, "folder does not exist"},
        {dir.File("no-such-folder/mix.ogg"), 1, "folder does not exist"},
        {dir.File("no-such-folder/mix.flac"), 3, "folder does not exist"},
        {dir.File("folder.wav"), 3, "is a folder"},
        {dir.File("folder.wav"), 0, "is a folder"},
        {dir.File("no-such-folder/mix.mid"), 4, "folder does not exist"},
        {dir.File("folder.wav"), 4, "is a folder"},
    };
    for (const Case& c : cases)
    {
        try
        {
            CSongAudioWriter::WriteAudioFile(*kit.song, {c.output, 1, 0, c.format});
            ADD_FAILURE() << c.output << ": the write did not fail";
        }
        catch (const CWriteAudioError& error)
        {
            const std::string message = error.what();
            EXPECT_NE(message.find("\"" + c.output + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_EQ(message.find("disk space"), std::string::npos) << message;
        }
    }
}

TEST(SongAudioWriter, AFullDiskGivesTheDiskSpaceMessageAndKeepsTheOlderFile)
{
    // A file size limit stands in for a full disk: writes past it fail instead of raising a signal.
    // FLAC squeezes the kit's steady samples to little, so its limit is far lower; a MIDI file of
    // the kit's two hits is smaller still.
    const struct
    {
        int32_t format;
        const char* extension;
        rlim_t limit;
    } cases[] = {{0, ".wav", 600000}, {3, ".flac", 600}, {4, ".mid", 40}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.extension);
        Kit kit;
        TempDir dir;
        const std::vector<std::string> older = {std::string("t-1") + c.extension,
                                                std::string("t-3") + c.extension};
        for (const std::string& name : older)
        {
            std::ofstream file(dir.File(name));
            file << "older";
        }
        struct rlimit old
        {
        };
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        limited.rlim_cur = c.limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        std::string message;
        try
        {
            CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("t.wav"), 2, 2, c.format});
        }
        catch (const CWriteAudioError& error)
        {
            message = error.what();
        }
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(message, CWriteAudioError::kMessage);
        // The write that failed left nothing of its own: the older files are as they were and no
        // temporary file stays behind.
        EXPECT_EQ(FilesIn(dir.File("")), older);
        std::ifstream kept(dir.File(older[0]));
        std::string text;
        kept >> text;
        EXPECT_EQ(text, "older");
    }
}

TEST(SongAudioWriter, AWavPastFourGigabytesIsRefusedBeforeWriting)
{
    Kit kit;
    TempDir dir;
    // Slow bars of many beats: 99 copies of them pass what a RIFF size field can describe.
    kit.song->SetSelectionEndBar(3);
    ASSERT_NE(kit.song->GetTempoChange(0), nullptr);
    kit.song->GetTempoChange(0)->SetTempo(1);
    try
    {
        CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("big.wav"), 99, 0, 0});
        FAIL() << "the write was not refused";
    }
    catch (const CWriteAudioError& error)
    {
        EXPECT_NE(std::string(error.what()).find("Ogg"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(FilesIn(dir.File("")).empty());
}

TEST(SongAudioWriter, OggFilesDecodeToTheRightLengthAndCloseToTheRender)
{
    Kit kit;
    kit.song->GetSound(0)->SetSample(ToneSample(40000, 440, 2));
    const std::vector<StereoFrame> reference = RenderSelection(*kit.song, {});

    for (int32_t format : {1, 2})
    {
        TempDir dir;
        const std::string path = dir.File("mix.ogg");
        CSongAudioWriter::WriteAudioFile(*kit.song, {path, 1, 0, format});

        const fixtures::Bytes bytes = fixtures::ReadFile(path);
        ASSERT_GE(bytes.size(), 18u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "OggS");
        EXPECT_EQ(bytes[14] | bytes[15] << 8 | bytes[16] << 16 | bytes[17] << 24, 42);

        OggVorbis_File file;
        ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
        const vorbis_info* info = ov_info(&file, -1);
        EXPECT_EQ(info->channels, 2);
        EXPECT_EQ(info->rate, 44100);
        EXPECT_EQ(ov_pcm_total(&file, -1), 2 * kBar);
        std::vector<int16_t> decoded;
        char chunk[8192];
        int section = 0;
        long got = 0;
        while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0)
        {
            const auto* samples = reinterpret_cast<const int16_t*>(chunk);
            decoded.insert(decoded.end(), samples, samples + got / 2);
        }
        ov_clear(&file);
        ASSERT_EQ(decoded.size(), reference.size() * 2);

        double signal = 0;
        double noise = 0;
        for (size_t i = 0; i < reference.size(); ++i)
        {
            for (int side = 0; side < 2; ++side)
            {
                const double want = side == 0 ? reference[i].left : reference[i].right;
                const double difference = decoded[2 * i + side] - want;
                signal += want * want;
                noise += difference * difference;
            }
        }
        const double snr = 10 * std::log10(signal / noise);
        EXPECT_GT(snr, format == 1 ? 20.0 : 12.0) << "format " << format;
    }
}

// FLAC is lossless: decoded by libsndfile itself, the file holds exactly the frames of the WAV
// file written from the same selection.
TEST(SongAudioWriter, FlacFilesDecodeToExactlyTheWavFrames)
{
    Kit kit;
    kit.song->GetSound(0)->SetSample(ToneSample(40000, 440, 2));
    kit.song->GetSound(1)->SetSample(ToneSample(30000, 1500, 3));
    TempDir dir;
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("mix.wav"), 2, 0, WriteRequest::kWav});
    CSongAudioWriter::WriteAudioFile(*kit.song, {dir.File("mix.flac"), 2, 0, WriteRequest::kFlac});
    const CSampleBuffer wav = ReadWav(dir.File("mix.wav"));
    ASSERT_EQ(wav.GetFrameCount(), 4 * kBar);

    SF_INFO info{};
    SNDFILE* file = sf_open(dir.File("mix.flac").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    ASSERT_EQ(info.frames, wav.GetFrameCount());
    std::vector<int16_t> decoded(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(file, decoded.data(), info.frames), info.frames);
    sf_close(file);
    for (int32_t i = 0; i < wav.GetFrameCount(); ++i)
    {
        ASSERT_EQ(decoded[2 * i], wav[i].left) << "frame " << i;
        ASSERT_EQ(decoded[2 * i + 1], wav[i].right) << "frame " << i;
    }
    // Lossless yet smaller: the tones and the silence between the hits compress.
    EXPECT_LT(std::filesystem::file_size(dir.File("mix.flac")),
              std::filesystem::file_size(dir.File("mix.wav")) / 2);
}
