/*
 * Runs the program's render command and checks the files it leaves, its messages and its exit
 * status. Demo songs are rendered twice, once by the program and once in this process through
 * CSongAudioWriter, and the two must agree bit for bit. Where a test needs exact numbers it builds
 * a small song with the rendertest helpers, saves it to the scratch folder and works out which
 * frames must sound. Refused options are checked for status 2, their message and, where an output
 * was named, that no such file appeared.
 */
#include "CliTestSupport.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CWriteAudioError.h"
#include "engine/WriteRequest.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CPatternLoop.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/GrooveSetting.h"
#include "song/HitExpression.h"
#include "song/RenderFixture.h"
#include "sound/COggReader.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSoundLibrary.h"
#include "sound/CWavFile.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sndfile.h>

namespace
{
// A demo song opened in this process, to compare the program's files with the core's own.
class COpenedDemo
{
public:
    // EXPECT rather than ASSERT, because ASSERT returns from the function and so cannot stand in a
    // constructor. A song that fails to open marks the test as failed, and the test runs on.
    explicit COpenedDemo(const std::string& title)
        : m_library(nullptr, cli::AppFolder()), m_document(m_library, std::filesystem::path())
    {
        const auto failure = m_document.OnOpenDocument(cli::DemoSong(title).string());
        EXPECT_FALSE(failure.has_value()) << (failure ? failure->text : "");
    }

    CSong& GetSong() { return m_document.GetSong(); }

    // The song's lock is held while the length is read and let go on return, so the caller gets a
    // plain number.
    int64_t SelectionLength()
    {
        CSynchLock lock(GetSong().GetLock());
        return GetSong().GetSelectionLengthInSamples();
    }

private:
    // Must stay above the document, which is constructed from it: members are made in this order
    // and destroyed in reverse.
    CSoundLibrary m_library;
    CBrixPulseDoc m_document;
};

// A failed read marks the test as failed but still returns the buffer, so callers that index into
// it assert the frame count first.
CSampleBuffer ReadWavFrames(const std::filesystem::path& path)
{
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(path.string(), frames), CWavFile::Return::Success) << path;
    return frames;
}

// Both channels count as one run of samples, hence the division by twice the frame count: 300 on
// both sides gives 300, 300 on the left alone about 212. The sum is kept in double because the
// squares of a whole song overflow an int. No frames count as silence, which also avoids dividing
// by zero.
double Rms(const CSampleBuffer& frames)
{
    double sum = 0;
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
        sum += double(frames[i].left) * frames[i].left + double(frames[i].right) * frames[i].right;
    return frames.IsEmpty() ? 0 : std::sqrt(sum / (2.0 * frames.GetFrameCount()));
}

// The counts are compared first, so memcmp reads no further than the shorter buffer. Two empty or
// two silent buffers also count as the same, which is why some callers check the length or the
// loudness as well.
bool SameFrames(const CSampleBuffer& a, const CSampleBuffer& b)
{
    return a.GetFrameCount() == b.GetFrameCount() &&
           std::memcmp(a.Data(), b.Data(), sizeof(StereoFrame) * static_cast<size_t>(a.GetFrameCount())) == 0;
}

class CliRenderTest : public cli::CliTest
{
};

class CliRenderDemoTest : public CliRenderTest, public ::testing::WithParamInterface<std::string>
{
};

TEST_P(CliRenderDemoTest, WavHoldsExactlyTheSelectionAsTheWriteCommandMakesIt)
{
    const std::filesystem::path out = Scratch("song.wav");
    const cli::RunResult result = Run({"render", cli::DemoSong(GetParam()).string(), "-o", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Standard output holds the path of the written file and nothing more, so a script can use it
    // as it is.
    EXPECT_EQ(result.out, out.string() + "\n");

    COpenedDemo demo(GetParam());
    const CSampleBuffer written = ReadWavFrames(out);
    // Without --bars the program must use the selection saved in the song, which is what the
    // opened demo reports.
    EXPECT_EQ(written.GetFrameCount(), demo.SelectionLength());
    EXPECT_GT(Rms(written), 300.0) << "the demo should be clearly audible";

    // Apart from the name the request keeps its defaults, which must mean the same as a render
    // without options.
    WriteRequest request;
    request.fileName = Scratch("reference.wav").string();
    CSongAudioWriter::WriteAudioFile(demo.GetSong(), request, {});
    EXPECT_TRUE(SameFrames(written, ReadWavFrames(request.fileName)));
}

INSTANTIATE_TEST_SUITE_P(Demos, CliRenderDemoTest, ::testing::ValuesIn(cli::DemoTitles()),
                         [](const auto& info)
                         {
                             std::string name = info.param;
                             // GoogleTest allows no spaces in a test's name, so "Shaped Kit"
                             // becomes "ShapedKit".
                             std::erase(name, ' ');
                             return name;
                         });

TEST_F(CliRenderTest, BarsAreNumberedAsTheArrangerShowsThem)
{
    // Bars 3 to 6 as shown are bars 2 to 5 counted from 0: the selection starts at 2, ends at 6.
    const std::filesystem::path out = Scratch("bars.wav");
    const cli::RunResult result = Run({"render", cli::DemoSong("Straight Groove").string(), "--bars", "3-6",
                                       "-o", out.string(), "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;

    COpenedDemo demo("Straight Groove");
    demo.GetSong().SetSelectionStartBar(2);
    demo.GetSong().SetSelectionEndBar(6);
    WriteRequest request;
    request.fileName = Scratch("reference.wav").string();
    CSongAudioWriter::WriteAudioFile(demo.GetSong(), request, {});

    const CSampleBuffer written = ReadWavFrames(out);
    // Each bar is rounded down to whole frames by itself: 4 x 85354 = 341416. Rounding the four
    // bars together would give 341419.
    EXPECT_EQ(written.GetFrameCount(), 4 * (4 * 2646000 / 124));
    EXPECT_TRUE(SameFrames(written, ReadWavFrames(request.fileName)));
}

TEST_F(CliRenderTest, SingleBarAndRangesPastTheEnd)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const int32_t bar = 4 * 2646000 / 124;

    // Bar 12 is the last of this demo. The cases below follow from that: 11-40 leaves two bars,
    // and 13-14 none.
    ASSERT_EQ(Run({"render", song, "--bars", "12", "-o", Scratch("last.wav").string()}).status, 0);
    EXPECT_EQ(ReadWavFrames(Scratch("last.wav")).GetFrameCount(), bar);

    // An end past the song writes up to the end of the play order.
    ASSERT_EQ(Run({"render", song, "--bars", "11-40", "-o", Scratch("tail.wav").string()}).status, 0);
    EXPECT_EQ(ReadWavFrames(Scratch("tail.wav")).GetFrameCount(), 2 * bar);

    // A start past the song has nothing to write.
    const cli::RunResult past = Run({"render", song, "--bars", "13-14", "-o", Scratch("none.wav").string()});
    EXPECT_EQ(past.status, 2);
    EXPECT_NE(past.err.find("past the song"), std::string::npos) << past.err;
    EXPECT_FALSE(std::filesystem::exists(Scratch("none.wav")));
}

TEST_F(CliRenderTest, CopiesRepeatTheSelectionBackToBack)
{
    const cli::RunResult result = Run({"render", cli::DemoSong("Shaped Kit").string(), "--bars", "2-3",
                                       "--copies", "3", "-o", Scratch("copies.wav").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const CSampleBuffer written = ReadWavFrames(Scratch("copies.wav"));
    // A bar at 104 is 10584000 / 104 = 101769 frames, so a copy of two bars is 203538.
    const int32_t copy = 2 * (4 * 2646000 / 104);
    ASSERT_EQ(written.GetFrameCount(), 3 * copy);
    // The first copy is held against the third, which starts at 2 * copy. A gap or an overlap at
    // either seam would shift the third and show here. ASSERT stops at the first difference
    // instead of reporting every frame after it.
    for (int32_t i = 0; i < copy; ++i)
    {
        ASSERT_EQ(written[i].left, written[i + 2 * copy].left) << i;
        ASSERT_EQ(written[i].right, written[i + 2 * copy].right) << i;
    }
}

TEST_F(CliRenderTest, SplitByDrumNamesEachFileAfterItsDrum)
{
    const cli::RunResult result = Run({"render", cli::DemoSong("Triplet Journey").string(), "--split",
                                       "drums", "-o", Scratch("kit.ogg").string(), "--bars", "6"});
    ASSERT_EQ(result.status, 0) << result.err;
    // The ".ogg" ending is dropped from the base name and the drums' files are Ogg too.
    const std::vector<std::string> expected = {"kit-Closed Hat.ogg", "kit-Crash.ogg",   "kit-High Tom.ogg",
                                               "kit-Kick.ogg",       "kit-Low Tom.ogg", "kit-Ride.ogg",
                                               "kit-Rim Shot.ogg",   "kit-Snare.ogg"};
    // The whole folder is compared, so a stray kit.ogg or a leftover temporary file would fail the
    // test as well.
    EXPECT_EQ(ScratchFiles(), expected);
    CSampleBuffer decoded;
    ASSERT_EQ(COggReader::Read(Scratch("kit-Kick.ogg").string(), decoded), CWavFile::Return::Success);
    // The bar has three beats at 132: 7938000 / 132 = 60136 frames. The Ogg file must decode to
    // that exact length, with no padding from the encoder.
    EXPECT_EQ(decoded.GetFrameCount(), 3 * 2646000 / 132);
}

TEST_F(CliRenderTest, SplitByDrumGivesDrumsOfOneSampleTheirOwnFiles)
{
    // Two drums of one sample, carried in the song; only the first is ever hit, so the file the
    // second writes would be silent.
    const std::filesystem::path song = Scratch("shared.brixPulse2");
    {
        using namespace rendertest;
        CSoundLibrary library(nullptr, m_scratch);
        auto shared = EmptySong();
        shared->GetTrack(0)->SetPattern(0, shared->GetPattern(0));
        // Both drums get the same sound and the same name, so neither the content nor the file
        // name can tell them apart.
        AddDrum(*shared, ConstantSample(1000, 800, 800), "Kick-4.wav");
        AddDrum(*shared, ConstantSample(1000, 800, 800), "Kick-4.wav");
        Hit(*shared->GetPattern(0), 0, 0);
        shared->SetSelectionStartBar(0);
        shared->SetSelectionEndBar(1);
        CArchiveWriter archive(song);
        CSongWriter::Write(archive, *shared, library);
        archive.Commit();
    }

    const cli::RunResult result =
        Run({"render", song.string(), "--split", "drums", "-o", Scratch("d.wav").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // The shared name would make the two files collide, so each gets a number in the order of the
    // drums. The drum that is never hit has its file listed too.
    EXPECT_EQ(result.out,
              Scratch("d-Kick-4-1.wav").string() + "\n" + Scratch("d-Kick-4-2.wav").string() + "\n");
    EXPECT_GT(Rms(ReadWavFrames(Scratch("d-Kick-4-1.wav"))), 0.0);
    // An exact zero is a fair demand: the sum of squares is zero only if each sample is.
    EXPECT_EQ(Rms(ReadWavFrames(Scratch("d-Kick-4-2.wav"))), 0.0);
}

TEST_F(CliRenderTest, SplitByTrackNumbersFilesFromOneAndSkipsEmptyTracks)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const cli::RunResult result =
        Run({"render", song, "--split", "tracks", "-o", Scratch("song.wav").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    // Tracks with nothing in them leave no file behind, so the list ends at the two that this demo
    // uses.
    const std::vector<std::string> expected = {"song-1.wav", "song-2.wav"};
    EXPECT_EQ(ScratchFiles(), expected);
    EXPECT_EQ(result.out, Scratch("song-1.wav").string() + "\n" + Scratch("song-2.wav").string() + "\n");

    // Track 2 holds only the crashes of bars 3 and 9: silent in bar 1, loud in bar 3.
    const CSampleBuffer crashes = ReadWavFrames(Scratch("song-2.wav"));
    COpenedDemo demo("Straight Groove");
    // A track's file is as long as the whole selection, however little it plays, so that the files
    // line up when laid side by side. The loop below also needs three full bars to read from.
    ASSERT_EQ(crashes.GetFrameCount(), demo.SelectionLength());
    const int32_t bar = 4 * 2646000 / 124;
    int32_t firstBarPeak = 0;
    int32_t thirdBarPeak = 0;
    for (int32_t i = 0; i < bar; ++i)
    {
        firstBarPeak = std::max(firstBarPeak, std::abs(int32_t{crashes[i].left}));
        // The third bar starts at 2 x 85354 = frame 170708.
        thirdBarPeak = std::max(thirdBarPeak, std::abs(int32_t{crashes[2 * bar + i].left}));
    }
    EXPECT_EQ(firstBarPeak, 0);
    EXPECT_GT(thirdBarPeak, 1000);
}

TEST_F(CliRenderTest, OggDecodesToTheSameMusicAsTheWav)
{
    const std::string song = cli::DemoSong("Shaped Kit").string();
    ASSERT_EQ(Run({"render", song, "-o", Scratch("song.wav").string(), "--bars", "5-6"}).status, 0);
    ASSERT_EQ(Run({"render", song, "-o", Scratch("song.ogg").string(), "--bars", "5-6"}).status, 0);
    ASSERT_EQ(Run({"render", song, "-o", Scratch("web.ogg").string(), "--bars", "5-6", "--format", "ogg-web"})
                  .status,
              0);
    // The format follows the option, whatever the name says.
    ASSERT_EQ(
        Run({"render", song, "-o", Scratch("forced.wav").string(), "--bars", "5-6", "--format=ogg"}).status,
        0);

    const CSampleBuffer wav = ReadWavFrames(Scratch("song.wav"));
    CSampleBuffer ogg;
    ASSERT_EQ(COggReader::Read(Scratch("song.ogg").string(), ogg), CWavFile::Return::Success);
    // Asserted because the loop below reads both buffers at the same index, and because a shift in
    // length would make the difference meaningless.
    ASSERT_EQ(ogg.GetFrameCount(), wav.GetFrameCount());
    // Lossy, but the same music: the difference is far quieter than the signal.
    double error = 0;
    double signal = 0;
    for (int32_t i = 0; i < wav.GetFrameCount(); ++i)
    {
        const double d = double(wav[i].left) - ogg[i].left;
        error += d * d;
        signal += double(wav[i].left) * wav[i].left;
    }
    // The energy of the difference must stay under a twentieth of the signal's, about 13 dB below
    // it. Music shifted or swapped for another would miss that by far.
    EXPECT_LT(error, signal / 20);

    // The web format has to be the smaller of the two for the same bars.
    EXPECT_LT(std::filesystem::file_size(Scratch("web.ogg")),
              std::filesystem::file_size(Scratch("song.ogg")));
    CSampleBuffer forced;
    // The file is called .wav but must open as Ogg, which shows that --format won over the ending.
    EXPECT_EQ(COggReader::Read(Scratch("forced.wav").string(), forced), CWavFile::Return::Success);
    EXPECT_EQ(forced.GetFrameCount(), wav.GetFrameCount());
}

// The frames of a FLAC file as libsndfile decodes them, so that the check does not lean on the
// program's own reader.
CSampleBuffer DecodeFlac(const std::filesystem::path& path)
{
    // libsndfile expects this struct to be zeroed before a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    CSampleBuffer frames;
    EXPECT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // An ASSERT cannot be used in a function that returns a value, so a file that did not open
    // gives an empty buffer after the failure is recorded.
    if (file == nullptr)
        return frames;
    // The mask leaves just the container type; the sample format is held in the other bits.
    EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_FLAC) << path;
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    frames.Allocate(static_cast<int32_t>(info.frames));
    // The call counts in frames, not samples, and writes left and right in turn, which relies on
    // StereoFrame being two 16-bit samples with nothing between them.
    EXPECT_EQ(sf_readf_short(file, reinterpret_cast<short*>(frames.Data()), info.frames), info.frames);
    sf_close(file);
    return frames;
}

TEST_F(CliRenderTest, FlacDecodesToExactlyTheWav)
{
    const std::string song = cli::DemoSong("Shaped Kit").string();
    ASSERT_EQ(Run({"render", song, "-o", Scratch("song.wav").string(), "--bars", "5-6"}).status, 0);
    // The ending picks FLAC in any case, and the option picks it whatever the name says.
    const cli::RunResult byName = Run({"render", song, "-o", Scratch("song.FLAC").string(), "--bars", "5-6"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    EXPECT_EQ(byName.out, Scratch("song.FLAC").string() + "\n");
    ASSERT_EQ(
        Run({"render", song, "-o", Scratch("forced.wav").string(), "--bars", "5-6", "--format=flac"}).status,
        0);

    const CSampleBuffer wav = ReadWavFrames(Scratch("song.wav"));
    // Guards the comparisons below, which three silent files would pass.
    EXPECT_GT(Rms(wav), 300.0);
    EXPECT_TRUE(SameFrames(DecodeFlac(Scratch("song.FLAC")), wav));
    EXPECT_TRUE(SameFrames(DecodeFlac(Scratch("forced.wav")), wav));
}

TEST_F(CliRenderTest, SplitFlacFilesEndInFlac)
{
    const cli::RunResult result =
        Run({"render", cli::DemoSong("Straight Groove").string(), "--split", "tracks", "--format", "flac",
             "-o", Scratch("song.flac").string(), "--bars", "3"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<std::string> expected = {"song-1.flac", "song-2.flac"};
    // The ending is not doubled: song.flac gives song-1.flac and not song.flac-1.flac.
    EXPECT_EQ(ScratchFiles(), expected);
    EXPECT_EQ(DecodeFlac(Scratch("song-2.flac")).GetFrameCount(), 4 * 2646000 / 124);
}

TEST_F(CliRenderTest, WriteFailureExitsWithFourAndTheWriteMessage)
{
    const cli::RunResult result = Run({"render", cli::DemoSong("Straight Groove").string(), "-o",
                                       Scratch("no such folder/out.wav").string()});
    EXPECT_EQ(result.status, 4);
    // The match starts at the end of the path, so it does not depend on where the scratch folder
    // lies.
    EXPECT_NE(result.err.find("out.wav\": No such file or directory. The folder does not exist"),
              std::string::npos)
        << result.err;
    // Paths are printed for files that were written, so a failed render must print none.
    EXPECT_TRUE(result.out.empty());
}

TEST_F(CliRenderTest, InterruptStopsBetweenBarsAndRemovesTheUnfinishedFile)
{
    // Ninety-nine copies of the longest demo take far longer to write than the wait below.
    const std::filesystem::path out = Scratch("long.wav");
    // Ctrl+C comes once the render writes its temporary file, by which time it has taken over the
    // signal; earlier, the default action would end it without a word.
    const auto writing = [this](const std::string&)
    {
        // Looks for .part anywhere in a name, so the check does not depend on how the rest of a
        // temporary name is made up.
        for (const std::string& name : ScratchFiles())
            if (name.find(".part") != std::string::npos)
                return true;
        return false;
    };
    const cli::RunResult result =
        cli::Run({"render", cli::DemoSong("Triplet Journey").string(), "--copies", "99", "-o", out.string()},
                 m_scratch, {}, {}, 400, SIGINT, 0, writing);
    // 128 plus the signal's number, the shell's convention: SIGINT is 2, so 130. The program has
    // to return this itself after cleaning up.
    EXPECT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CliRenderTest, QuietPrintsNothing)
{
    const cli::RunResult result =
        Run({"render", cli::DemoSong("Straight Groove").string(), "-o", Scratch("q.wav").string(), "-q"});
    EXPECT_EQ(result.status, 0);
    // Even the path of the file, which a render otherwise prints, is held back.
    EXPECT_TRUE(result.out.empty());
    EXPECT_TRUE(result.err.empty());
    EXPECT_TRUE(std::filesystem::exists(Scratch("q.wav")));
}
TEST_F(CliRenderTest, TailChoosesWhatRingsAtTheEndsAndTheLoopSwitchChoosesWithout)
{
    // Two bars: a hit at the start of the first and on the last beat of the second, whose
    // 30000 frames (each adding 100) ring 7950 frames past the selection's end.
    constexpr int32_t kRingPast = 3 * 22050 + 30000 - 88200;
    // Writes the same two bars with the song's loop switch set as given, since that switch decides
    // the tail when no option does. The value goes into the name so that both songs can lie side
    // by side.
    const auto writeSong = [this](int32_t loop)
    {
        using namespace rendertest;
        const std::filesystem::path path = Scratch("ring-" + std::to_string(loop) + ".brixPulse2");
        CSoundLibrary library(nullptr, m_scratch);
        auto song = EmptySong();
        CPattern* second = song->AddPattern();
        song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
        song->GetTrack(0)->SetPattern(1, second);
        AddDrum(*song, ConstantSample(30000, 800, 800), "Ring.wav");
        Hit(*song->GetPattern(0), 0, 0);
        // Position 48 of the bar's 64 is its fourth beat, at frame 66150 of 88200.
        Hit(*second, 0, 48);
        song->SetLoop(loop);
        song->SetSelectionStartBar(0);
        song->SetSelectionEndBar(2);
        CArchiveWriter archive(path);
        CSongWriter::Write(archive, *song, library);
        archive.Commit();
        return path.string();
    };
    struct Case
    {
        const char* what;
        int32_t loop;
        std::vector<std::string> options;
        int32_t frames;
        // Shows where the ring went: 100 is the first hit alone, and 200 is that hit plus the last
        // hit's ring wrapped round to the start.
        int16_t first;
    };
    const Case cases[] = {
        {"looping song, no choice: wrap", 1, {}, 2 * 88200, 200},
        {"song without loop, no choice: cut", 0, {}, 2 * 88200, 100},
        {"wrap chosen without loop", 0, {"--tail=wrap"}, 2 * 88200, 200},
        {"cut chosen while looping", 1, {"--tail", "cut"}, 2 * 88200, 100},
        {"ring", 1, {"--tail", "ring"}, 2 * 88200 + kRingPast, 100},
    };
    // Indexed by a case's loop value, so the song without loop has to come first.
    const std::string songs[2] = {writeSong(0), writeSong(1)};
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::filesystem::path out = Scratch("tail-" + std::to_string(n++) + ".wav");
        std::vector<std::string> arguments = {"render", songs[c.loop], "-o", out.string(), "--quiet"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const cli::RunResult result = Run(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        const CSampleBuffer written = ReadWavFrames(out);
        // Asserted before the first and last frames are read, as a shorter file would put the last
        // index outside the buffer.
        ASSERT_EQ(written.GetFrameCount(), c.frames);
        EXPECT_EQ(written[0].left, c.first);
        // The last hit is still sounding at the end of the selection, so 100 is right for wrap and
        // cut. For ring it shows that the file ends on the ring's last frame and not in silence
        // after it.
        EXPECT_EQ(written[c.frames - 1].left, 100);
    }

    const cli::RunResult wrong = Run({"render", songs[1], "-o", Scratch("x.wav").string(), "--tail", "loop"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("invalid --tail 'loop': expected wrap, ring or cut"), std::string::npos)
        << wrong.err;
    EXPECT_FALSE(std::filesystem::exists(Scratch("x.wav")));
}

TEST_F(CliRenderTest, SeedChoosesTheChanceHitsForOneRenderAndLeavesTheSongAlone)
{
    // Sixteen clicks at 50 %: two seeds agreeing on all of them is a one-in-65536 accident.
    const std::filesystem::path song = Scratch("chance.brixPulse2");
    {
        using namespace rendertest;
        CSoundLibrary library(nullptr, m_scratch);
        auto chance = EmptySong();
        chance->GetTrack(0)->SetPattern(0, chance->GetPattern(0));
        AddDrum(*chance, ConstantSample(1, 800, 800), "Click.wav");
        HitExpression half;
        half.chance = 50;
        for (int32_t i = 0; i < 64; i += 4)
            Hit(*chance->GetPattern(0), 0, i)->SetExpression(half);
        // Saved in the song, so a render without --seed must match one with --seed 7.
        chance->SetChanceSeed(7);
        chance->SetSelectionStartBar(0);
        chance->SetSelectionEndBar(1);
        CArchiveWriter archive(song);
        CSongWriter::Write(archive, *chance, library);
        archive.Commit();
    }
    const auto songBytes = [&song]
    {
        std::ifstream in(song, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = songBytes();
    // Returns the bytes of the finished file, so renders are compared whole, header included.
    const auto render = [&](const std::string& name, std::vector<std::string> options)
    {
        std::vector<std::string> arguments = {"render", song.string(), "-o", Scratch(name).string(),
                                              "--quiet"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        std::ifstream in(Scratch(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };

    const std::string own = render("own.wav", {});
    const std::string ownAgain = render("own-again.wav", {"--seed", "7"});
    const std::string first = render("first.wav", {"--seed", "1"});
    const std::string firstAgain = render("first-again.wav", {"--seed=1"});
    // The largest 32-bit value must be taken as it is; the checks below show that it gives neither
    // the song's own result nor that of seed 1.
    const std::string largest = render("largest.wav", {"--seed", "4294967295"});
    // Two files that could not be read would both be empty and compare as equal.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(ownAgain, own);
    EXPECT_EQ(firstAgain, first);
    EXPECT_NE(first, own);
    EXPECT_NE(largest, own);
    EXPECT_NE(largest, first);
    // The seed is for one render and must not find its way into the song file.
    EXPECT_EQ(songBytes(), before);

    // A minus sign, one past the largest value, a letter, nothing at all, a fraction and a plus
    // sign: the whole text has to be plain digits within range.
    for (const char* bad : {"-1", "4294967296", "x", "", "1.5", "+3"})
    {
        SCOPED_TRACE(bad);
        const cli::RunResult wrong =
            Run({"render", song.string(), "-o", Scratch("bad.wav").string(), "--seed", bad});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_NE(wrong.err.find("invalid --seed '" + std::string(bad) +
                                 "': expected a number from 0 to 4294967295"),
                  std::string::npos)
            << wrong.err;
        EXPECT_FALSE(std::filesystem::exists(Scratch("bad.wav")));
    }
}

TEST_F(CliRenderTest, SwingMovesTheSongsGrooveForOneRenderAndLeavesTheSongAlone)
{
    // Clicks on every sixteenth of one bar at 120 bpm; a pattern of its own groove in bar 2
    // keeps it.
    const std::filesystem::path song = Scratch("swing.brixPulse2");
    {
        using namespace rendertest;
        CSoundLibrary library(nullptr, m_scratch);
        auto swung = EmptySong();
        CPattern* own = swung->AddPattern();
        swung->GetTrack(0)->SetPattern(0, swung->GetPattern(0));
        swung->GetTrack(0)->SetPattern(1, own);
        AddDrum(*swung, ConstantSample(1, 800, 800), "Click.wav");
        for (int32_t i = 0; i < 64; i += 4)
        {
            Hit(*swung->GetPattern(0), 0, i);
            Hit(*own, 0, i);
        }
        // A groove set on the pattern itself, left at its defaults, takes the place of the song's.
        // Without this line --swing would move the second bar as well.
        own->SetOwnGroove(GrooveSetting{});
        swung->SetSelectionStartBar(0);
        swung->SetSelectionEndBar(2);
        CArchiveWriter archive(song);
        CSongWriter::Write(archive, *swung, library);
        archive.Commit();
    }
    const std::string before = cli::ReadFile(song);
    // Renders with the given options and returns the frames at which a click sounds. This works
    // because the click is a single frame long, so each frame that is not zero is one hit.
    const auto clicks = [&](const std::string& name, std::vector<std::string> options)
    {
        std::vector<std::string> arguments = {"render", song.string(), "-o", Scratch(name).string(),
                                              "--quiet"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        const CSampleBuffer frames = ReadWavFrames(Scratch(name));
        std::vector<int32_t> at;
        for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
        {
            if (frames[i].left != 0)
                at.push_back(i);
        }
        return at;
    };
    const std::vector<int32_t> straight = clicks("straight.wav", {});
    // Sixteen clicks in each of two bars. Asserted since the checks below index into the list.
    ASSERT_EQ(straight.size(), 32u);
    EXPECT_EQ(straight[2], 11025);
    // At 50 % both halves of a pair are equally long, which is no swing at all.
    EXPECT_EQ(clicks("fifty.wav", {"--swing", "50"}), straight);

    // 66.7 % on eighths puts the second eighth at 2 x 11025 x 0.667; on sixteenths (the song's
    // grid when none is given) the second sixteenth at 2 x 5512 x 0.667.
    const std::vector<int32_t> eighths = clicks("eighths.wav", {"--swing", "66.7/8"});
    const std::vector<int32_t> sixteenths = clicks("sixteenths.wav", {"--swing=66.7/16"});
    ASSERT_EQ(eighths.size(), 32u);
    ASSERT_EQ(sixteenths.size(), 32u);
    // Entry 2 is the second eighth: 22050 x 0.667 = 14707.35, cut to 14707.
    EXPECT_EQ(eighths[2], 14707);
    EXPECT_EQ(sixteenths[1], 7353);
    // With swing on sixteenths the same click opens a new pair, so it stays where it was.
    EXPECT_EQ(sixteenths[2], 11025);
    EXPECT_EQ(clicks("default-grid.wav", {"--swing", "66.7"}), sixteenths);
    // The second bar's pattern keeps its own straight groove.
    EXPECT_TRUE(std::equal(straight.begin() + 16, straight.end(), eighths.begin() + 16));
    EXPECT_EQ(cli::ReadFile(song), before);

    // Values just outside the range on either side, a second decimal, a grid that is not offered,
    // a slash without a grid, and text that is not a plain number. The last, 6o, ends in a letter,
    // so reading must not stop at the 6.
    for (const char* bad : {"49.9", "75.1", "66.67", "60/4", "60/", "x", "", "-60", "6o"})
    {
        SCOPED_TRACE(bad);
        const cli::RunResult wrong =
            Run({"render", song.string(), "-o", Scratch("bad.wav").string(), "--swing", bad});
        EXPECT_EQ(wrong.status, 2);
        EXPECT_NE(wrong.err.find("invalid --swing '" + std::string(bad) + "'"), std::string::npos)
            << wrong.err;
        EXPECT_FALSE(std::filesystem::exists(Scratch("bad.wav")));
    }
}
} // namespace

TEST_F(CliRenderTest, PatternWritesThatPatternsLoopAtItsFirstBarsTempo)
{
    const cli::RunResult result =
        Run({"render", cli::DemoSong("Shaped Kit").string(), "--pattern", "Breakdown", "--copies", "3", "-o",
             Scratch("loop.wav").string(), "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;

    COpenedDemo demo("Shaped Kit");
    WriteRequest request;
    request.fileName = Scratch("reference.wav").string();
    request.copies = 3;
    int32_t firstBarFrames = 0;
    {
        CSynchLock lock(demo.GetSong().GetLock());
        const std::vector<CPattern*> named = CPatternLoop::FindByName(demo.GetSong(), "Breakdown");
        // Pattern names need not be unique, so the reference is made only if exactly one pattern
        // has this name. That also keeps front() off an empty list.
        ASSERT_EQ(named.size(), 1u);
        // The request names its pattern by index, which is read along with the bar length while
        // the lock is held. Both are plain numbers and can be used after the block.
        request.pattern = demo.GetSong().GetPatternIndex(named.front());
        firstBarFrames = CPatternLoop(demo.GetSong(), named.front()).GetBarLength();
    }
    CSongAudioWriter::WriteAudioFile(demo.GetSong(), request, {});
    const CSampleBuffer written = ReadWavFrames(Scratch("loop.wav"));
    // The pattern is one bar long, so three copies are three times the bar length that its loop
    // reports.
    EXPECT_EQ(written.GetFrameCount(), 3 * firstBarFrames);
    EXPECT_GT(Rms(written), 100.0);
    EXPECT_TRUE(SameFrames(written, ReadWavFrames(request.fileName)));
}

TEST_F(CliRenderTest, PatternNamesAreCheckedAndClashesRefusedBeforeWriting)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::string out = Scratch("refused.wav").string();
    struct Case
    {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    // The first two cases differ on purpose: a near miss is answered with the names that come
    // close, while Bridge is like none of them and gets the full list. The others pair --pattern
    // with options that have no meaning for a single loop, for render and play alike.
    const Case cases[] = {
        {{"render", song, "-o", out, "--pattern", "Grove A"}, "did you mean 'Groove A' or 'Groove B'?"},
        {{"render", song, "-o", out, "--pattern", "Bridge"},
         "its patterns are 'Intro', 'Groove A', 'Groove B', 'Fill', 'Crash'"},
        {{"render", song, "-o", out, "--pattern", ""}, "--pattern needs a pattern name"},
        {{"render", song, "-o", out, "--pattern", "Fill", "--bars", "2"}, "give one of them"},
        {{"render", song, "-o", out, "--pattern", "Fill", "--split", "tracks"}, "no tracks to split by"},
        {{"render", song, "-o", Scratch("refused.mid").string(), "--pattern", "Fill"}, "not MIDI"},
        {{"play", song, "--pattern", "Fil"}, "did you mean 'Fill'?"},
        {{"play", song, "--pattern", "Fill", "--loop", "on"}, "a pattern always loops"},
        {{"play", song, "--pattern", "Fill", "--bars", "1-2"}, "give one of them"},
        {{"play", song, "--driver", "jack", "--pattern", "Fill", "--midi-clock"}, "not with --pattern"},
        {{"play", song, "--driver", "jack", "--pattern", "Fill", "--transport", "follow"},
         "not with --pattern"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments.back());
        // No sound card is reached: every case is refused before one is opened.
        const cli::RunResult result = Run(c.arguments, {}, {{"SDL_AUDIODRIVER", "no-such-driver"}});
        // Had a case got as far as the sound card, the missing driver would have made it 5.
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(c.complaint), std::string::npos) << result.err;
    }
    // The render cases share this output, so one check after the loop covers them; the MIDI case
    // has a name of its own.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(Scratch("refused.mid")));
}
