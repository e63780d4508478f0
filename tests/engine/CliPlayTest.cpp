/*
 * Runs the program's play command without a real sound card: SDL's disk driver keeps what it is
 * given in a file, and an unknown driver name makes opening fail. The exit status tells how far a
 * run got: 2 for wrong usage, 3 for a song that cannot be opened, 5 for the sound system. The
 * tests that compare sound first render the same music to a WAV file, then read both files into
 * packed 32-bit frames and trim the silence from their ends. The render is the reference, so it
 * has to succeed before playback is judged.
 */
#include "CliTestSupport.h"
#include "engine/CPlayback.h"
#include "platform/CArchiveWriter.h"
#include "song/CSongWriter.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/RenderFixture.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
class CliPlayTest : public cli::CliTest
{
};

TEST_F(CliPlayTest, PlaysTheChosenBarsOnceAndEnds)
{
    // The sound library's disk driver stands in for a sound card and keeps what it was given.
    const std::filesystem::path heard = Scratch("heard.raw");
    const cli::RunResult result =
        Run({"play", cli::DemoSong("Straight Groove").string(), "--bars", "3", "--loop", "off"}, {},
            {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", heard.string()}});
    ASSERT_EQ(result.status, 0) << result.err;
    // The bar being heard is shown as the arranger numbers it.
    EXPECT_NE(result.err.find("Bar 3  16th"), std::string::npos) << result.err;
    // The space after the number keeps it whole; without it the search would also match a bar such
    // as 20.
    EXPECT_EQ(result.err.find("Bar 2 "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Bar 4 "), std::string::npos) << result.err;
    // Multiplying by 4 before dividing matters: 4 * 2646000 / 124 is 85354 frames, while 4 *
    // (2646000 / 124) would give 85352. At four bytes a stereo frame the bar takes 341416 bytes.
    // The check is a lower bound because the driver may also be given silence around the bar.
    const int32_t barBytes = 4 * (4 * 2646000 / 124);
    EXPECT_GE(std::filesystem::file_size(heard), static_cast<uintmax_t>(barBytes));
}

TEST_F(CliPlayTest, SoundSystemThatCannotBeOpenedExitsWithFive)
{
    const cli::RunResult result =
        Run({"play", cli::DemoSong("Straight Groove").string()}, {}, {{"SDL_AUDIODRIVER", "no-such-driver"}});
    EXPECT_EQ(result.status, 5);
    EXPECT_NE(result.err.find(CPlayback::kOpenFailureCaption), std::string::npos) << result.err;
}

TEST_F(CliPlayTest, WrongUsageAndUnopenableSongsComeBeforeTheSoundCard)
{
    // With this driver a run that got as far as the sound card would end with 5, so a status of 2
    // or 3 shows that the complaint came earlier.
    const cli::Environment noSound = {{"SDL_AUDIODRIVER", "no-such-driver"}};
    EXPECT_EQ(Run({"play"}, {}, noSound).status, 2);
    EXPECT_EQ(Run({"play", cli::DemoSong("Shaped Kit").string(), "--loop", "twice"}, {}, noSound).status, 2);
    EXPECT_EQ(Run({"play", cli::DemoSong("Shaped Kit").string(), "--bars", "40"}, {}, noSound).status, 2);
    EXPECT_EQ(Run({"play", Scratch("missing.brixPulse2").string()}, {}, noSound).status, 3);
}

TEST_F(CliPlayTest, SoundOptionsInRangeReachTheSoundCard)
{
    // The environment's driver cannot start, so options the parser takes end at the sound card.
    const cli::Environment noSound = {{"SDL_AUDIODRIVER", "no-such-driver"}};
    const std::string song = cli::DemoSong("Shaped Kit").string();
    // Options are given both as two arguments and joined by an equals sign, since the parser has
    // to take either form.
    const std::vector<std::vector<std::string>> cases = {
        {"--latency", "low", "--block", "64"},
        {"--latency=standard", "--block=2048"},
        {"--driver", "default", "--device", "default"},
    };
    for (const auto& options : cases)
    {
        std::vector<std::string> arguments{"play", song};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const cli::RunResult result = Run(arguments, {}, noSound);
        // Status 5 is the success here: a refused option would have ended with 2 before the driver
        // was tried.
        EXPECT_EQ(result.status, 5) << options.front() << "\n" << result.err;
    }
}

TEST_F(CliPlayTest, UnknownDriverIsWrongUsageThatNamesTheDrivers)
{
    // The environment's dummy driver exists, so the refusal can come only from the name on the
    // command line.
    const cli::RunResult result = Run({"play", cli::DemoSong("Shaped Kit").string(), "--driver", "nosuch"},
                                      {}, {{"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(result.status, 2);
    // Just the first line is searched, so a driver name in any text after it cannot satisfy the
    // checks. Without a line break find gives npos and substr keeps the whole text.
    const std::string complaint = result.err.substr(0, result.err.find('\n'));
    EXPECT_NE(complaint.find("'nosuch'"), std::string::npos) << complaint;
    EXPECT_NE(complaint.find(" disk"), std::string::npos) << complaint;
    EXPECT_NE(complaint.find(" dummy"), std::string::npos) << complaint;
}

// The frames of a 16-bit stereo WAV file's data chunk.
std::vector<uint32_t> WavFrames(const std::filesystem::path& path)
{
    const std::string bytes = cli::ReadFile(path);
    // Each byte goes through uint8_t first because char may be signed: 0x80 would otherwise widen
    // to 0xFFFFFF80 and spoil the higher bytes. The caller must keep at + 4 within the bytes, as
    // both loops below do.
    const auto le32 = [&bytes](size_t at)
    {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    std::vector<uint32_t> frames;
    // The chunks start after the 12 bytes of RIFF, size and WAVE. Each has a four-byte name and a
    // four-byte size before its content, so at least 8 bytes must remain for a header to be read.
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = le32(at + 4);
        if (bytes.compare(at, 4, "data") == 0)
        {
            // Bounded by the chunk and by the file, so a size larger than what is there ends at
            // the last whole frame.
            for (size_t i = at + 8; i + 4 <= at + 8 + size && i + 4 <= bytes.size(); i += 4)
                frames.push_back(le32(i));
            break;
        }
        // RIFF pads a chunk of odd size with one byte that the size leaves out: a chunk of 5 bytes
        // moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return frames;
}

// The raw frames the disk driver wrote, 16-bit stereo as the device was given them.
std::vector<uint32_t> RawFrames(const std::filesystem::path& path)
{
    const std::string bytes = cli::ReadFile(path);
    // Starts as zeros, which the OR below relies on. The division drops a last frame that was not
    // written whole.
    std::vector<uint32_t> frames(bytes.size() / 4);
    for (size_t i = 0; i < frames.size(); ++i)
        for (size_t b = 0; b < 4; ++b)
            frames[i] |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[4 * i + b])) << (8 * b);
    return frames;
}

// Playback may have silence before and after the music that the file of the render lacks, so both
// sides are trimmed before they are compared. Silence inside stays: 0, 0, 5, 0, 7, 0 becomes 5, 0,
// 7.
std::vector<uint32_t> WithoutSilentEnds(const std::vector<uint32_t>& frames)
{
    auto first = std::find_if(frames.begin(), frames.end(), [](uint32_t f) { return f != 0; });
    // Turning the reverse iterator round with base() gives the place just after the last sounding
    // frame. If no frame sounds, first is the end and last the beginning, and the result is empty.
    auto last = std::find_if(frames.rbegin(), frames.rend(), [](uint32_t f) { return f != 0; }).base();
    return first < last ? std::vector<uint32_t>(first, last) : std::vector<uint32_t>();
}

TEST_F(CliPlayTest, ChosenDriverPlaysTheRendersFramesInEitherLatency)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::filesystem::path rendered = Scratch("bar.wav");
    ASSERT_EQ(Run({"render", song, "-o", rendered.string(), "--bars", "3", "--quiet"}).status, 0);
    const std::vector<uint32_t> expected = WithoutSilentEnds(WavFrames(rendered));
    // Over a second of sound is required, because two empty results would compare as equal.
    ASSERT_GT(expected.size(), 44100u);

    // The latency must stay the second entry of each mode, as mode[1] names both the trace and the
    // raw file.
    const std::vector<std::vector<std::string>> modes = {
        {"--latency", "standard"},
        {"--latency", "low", "--block", "256"},
    };
    for (const auto& mode : modes)
    {
        SCOPED_TRACE(mode[1]);
        const std::filesystem::path heard = Scratch("heard-" + mode[1] + ".raw");
        std::vector<std::string> arguments{"play", song, "--bars", "3", "--loop", "off", "--driver", "disk"};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        // The environment names another driver: the one on the command line must win.
        const cli::RunResult result =
            Run(arguments, {}, {{"SDL_AUDIODRIVER", "dummy"}, {"SDL_DISKAUDIOFILE", heard.string()}});
        ASSERT_EQ(result.status, 0) << result.err;
        // The line break before the words makes the count start a line of its own instead of
        // running on from the bar display.
        EXPECT_NE(result.err.find("\nlate blocks: "), std::string::npos) << result.err;
        const std::vector<uint32_t> played = WithoutSilentEnds(RawFrames(heard));
        EXPECT_EQ(played.size(), expected.size());
        EXPECT_TRUE(played == expected) << "the bar must be heard as it is rendered, frame for frame";
    }
}

// Swing, a template and humanise are laid out alike by playback in either latency and by render:
// the disk driver keeps what the card was given, frame for frame the rendered file.
TEST_F(CliPlayTest, AGroovedSongIsHeardAsItIsRenderedInEitherLatency)
{
    const std::filesystem::path song = Scratch("grooved.brixPulse2");
    {
        using namespace rendertest;
        CSoundLibrary library(nullptr, m_scratch);
        auto grooved = EmptySong();
        grooved->GetTrack(0)->SetPattern(0, grooved->GetPattern(0));
        grooved->GetTrack(0)->SetPattern(1, grooved->GetPattern(0));
        CSampleBuffer ramp;
        ramp.Allocate(300);
        // The left side falls from 3000 to 309 and the right rises from -2000 to -505. No frame is
        // zero and no two are alike, so trimming cannot eat into a hit, and a shift by one frame
        // or a wrong level shows.
        for (int32_t i = 0; i < 300; ++i)
            ramp[i] = {static_cast<int16_t>(3000 - 9 * i), static_cast<int16_t>(-2000 + 5 * i)};
        AddDrum(*grooved, std::move(ramp), "Ramp.wav");
        for (int32_t i = 0; i < 64; i += 4)
            Hit(*grooved->GetPattern(0), 0, i);
        GrooveSetting groove;
        groove.swing = 623;
        groove.templateIndex = grooved->AddGrooveTemplate(GrooveTemplate::Shipped().at(1));
        groove.humaniseMs = 7;
        groove.humaniseVelocity = 15;
        grooved->SetGroove(groove);
        // Saved with the song, so the render and both playbacks start from the same seed.
        grooved->SetChanceSeed(0xD15Cu);
        grooved->SetSelectionStartBar(0);
        grooved->SetSelectionEndBar(2);
        // The song has to be complete on disc before the program is run on it, so it is written
        // and committed inside this block.
        CArchiveWriter archive(song);
        CSongWriter::Write(archive, *grooved, library);
        archive.Commit();
    }
    const std::filesystem::path rendered = Scratch("grooved.wav");
    // Cutting matches playing once: a sound still ringing at the end must not be mixed into the
    // start, as a wrapped render would do.
    ASSERT_EQ(Run({"render", song.string(), "-o", rendered.string(), "--quiet", "--tail", "cut"}).status, 0);
    const std::vector<uint32_t> expected = WithoutSilentEnds(WavFrames(rendered));
    // A bar of this song is 88200 frames, so more than that means the second bar is heard too.
    ASSERT_GT(expected.size(), 88200u);

    for (const std::string latency : {"standard", "low"})
    {
        SCOPED_TRACE(latency);
        const std::filesystem::path heard = Scratch("grooved-" + latency + ".raw");
        const cli::RunResult result =
            Run({"play", song.string(), "--loop", "off", "--driver", "disk", "--latency", latency}, {},
                {{"SDL_DISKAUDIOFILE", heard.string()}});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(WithoutSilentEnds(RawFrames(heard)) == expected)
            << "the grooved bars must be heard as they are rendered, frame for frame";
    }
}
} // namespace

TEST_F(CliPlayTest, PatternLoopsOnTheCardAsItsRenderWithCopies)
{
    // "Groove B" first plays in bar 5 of the demo: a bar of four beats at 124, 85354 frames.
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::filesystem::path rendered = Scratch("loop.wav");
    ASSERT_EQ(
        Run({"render", song, "-o", rendered.string(), "--pattern", "Groove B", "--copies", "3", "--quiet"})
            .status,
        0);
    const std::vector<uint32_t> expected = WithoutSilentEnds(WavFrames(rendered));
    // The reference must outlast what is played before the stop. At 44100 frames a second, 3500 ms
    // is at most about 154350 frames, between one round of 85354 and three of 256062.
    ASSERT_GT(expected.size(), 2u * 85354u);

    const std::filesystem::path heard = Scratch("heard.raw");
    // Stopped by Ctrl+C after the first round and into the second, since a loop never ends.
    const cli::RunResult result = cli::Run({"play", song, "--pattern", "Groove B", "--driver", "disk"},
                                           Scratch(""), {}, {{"SDL_DISKAUDIOFILE", heard.string()}}, 3500);
    ASSERT_EQ(result.status, 130) << result.err;
    EXPECT_NE(result.err.find("Pattern Groove B"), std::string::npos) << result.err;
    const std::vector<uint32_t> played = WithoutSilentEnds(RawFrames(heard));
    ASSERT_GT(played.size(), 85354u) << "the loop must go round at least once";
    // Also guards the comparison below, which reads as many frames from expected as played holds.
    ASSERT_LE(played.size(), expected.size());
    // Just the beginning of the render is compared, since the stop may fall anywhere in a round.
    EXPECT_TRUE(std::equal(played.begin(), played.end(), expected.begin()))
        << "the loop must be heard as its render, frame for frame";
}
