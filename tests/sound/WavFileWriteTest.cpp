/*
 * Checks the writing side of CWavFile: OpenWav creates or truncates the file, Write appends stereo
 * frames, and Close completes the sizes in the header. Results are checked both as raw bytes and
 * by reading them back with ReadWav. The header takes 46 bytes and each frame 4, and the expected
 * sizes here rest on those two numbers. Other tests cover a writer destroyed without Close,
 * targets that cannot be opened, a file locked by someone else, and a disc that fills up during a
 * write.
 */
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace fixtures;
using Return = CWavFile::Return;

TEST(WavFileWrite, TwoFramesGiveTheExactFile)
{
    TempDir dir;
    const std::string path = dir.File("out.wav");
    CSampleBuffer buffer;
    buffer.Allocate(2);
    buffer[0] = {1, -1};
    buffer[1] = {0x1234, -32768};
    {
        CWavFile writer;
        ASSERT_EQ(writer.OpenWav(path), Return::Success);
        ASSERT_EQ(writer.Write(buffer), Return::Success);
        EXPECT_EQ(writer.GetFramesWritten(), 2);
        ASSERT_EQ(writer.Close(), Return::Success);
    }
    // The RIFF size leaves out the first 8 bytes of the file: 4 for "WAVE", 8 + 18 for the format
    // chunk and 8 + 8 for the data chunk give 46, in a file of 54 bytes.
    const Bytes expected = {
        'R',  'I',  'F',  'F',  46,   0,    0,    0,    // 38 + 8 data bytes
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',  //
        18,   0,    0,    0,                            // format record with its extra-size field
        1,    0,    2,    0,                            // PCM, stereo
        0x44, 0xAC, 0,    0,                            // 44100
        0x10, 0xB1, 0x02, 0,                            // 176400
        4,    0,    16,   0,    0,    0,                // block alignment, bits, extra size
        'd',  'a',  't',  'a',  8,    0,    0,    0,    //
        1,    0,    0xFF, 0xFF, 0x34, 0x12, 0x00, 0x80, // the frames
    };
    EXPECT_EQ(ReadFile(path), expected);
}

TEST(WavFileWrite, SeveralWritesReadBackAsOneSample)
{
    TempDir dir;
    const std::string path = dir.File("out.wav");
    CWavFile writer;
    ASSERT_EQ(writer.OpenWav(path), Return::Success);
    std::vector<StereoFrame> all;
    for (int part = 0; part < 3; ++part)
    {
        std::vector<StereoFrame> frames;
        // The parts have 1000, 1077 and 1154 frames, 3231 in all. Large products wrap when cast to
        // 16 bits, which is harmless because the wrapped values are the ones stored and compared.
        for (int i = 0; i < 1000 + part * 77; ++i)
            frames.push_back({static_cast<int16_t>(i * 31 + part), static_cast<int16_t>(-i * 17 - part)});
        ASSERT_EQ(writer.Write(frames.data(), static_cast<int32_t>(frames.size())), Return::Success);
        all.insert(all.end(), frames.begin(), frames.end());
    }
    // With a count of 0 the null pointer is accepted, and the total must not change.
    ASSERT_EQ(writer.Write(nullptr, 0), Return::Success);
    EXPECT_EQ(writer.GetFramesWritten(), static_cast<int64_t>(all.size()));
    ASSERT_EQ(writer.Close(), Return::Success);

    EXPECT_EQ(std::filesystem::file_size(path), 46 + 4 * all.size());
    CSampleBuffer back;
    ASSERT_EQ(CWavFile::ReadWav(path, back), Return::Success);
    ASSERT_EQ(back.GetFrameCount(), static_cast<int32_t>(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
    {
        ASSERT_EQ(back[static_cast<int32_t>(i)].left, all[i].left) << i;
        ASSERT_EQ(back[static_cast<int32_t>(i)].right, all[i].right) << i;
    }
}

TEST(WavFileWrite, AbandonedWriterStillLeavesACompleteFile)
{
    TempDir dir;
    const std::string path = dir.File("out.wav");
    // The inner scope ends without Close, so the destructor has to finish the header.
    const StereoFrame frames[] = {{5, 6}, {7, 8}, {9, 10}};
    {
        CWavFile writer;
        ASSERT_EQ(writer.OpenWav(path), Return::Success);
        ASSERT_EQ(writer.Write(frames, 3), Return::Success);
    }
    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 46u + 12u);
    // The low bytes of the two sizes: 38 + 12 = 50 for RIFF at offset 4, and 12 for the data at
    // offset 42, just after the "data" name. Sizes left unpatched would fail here.
    EXPECT_EQ(file[4], 50);
    EXPECT_EQ(file[42], 12);
}

TEST(WavFileWrite, OpeningTruncatesAnOlderLongerFile)
{
    TempDir dir;
    const std::string path = dir.File("out.wav");
    WriteFile(path, Bytes(5000, 0x77));
    CWavFile writer;
    ASSERT_EQ(writer.OpenWav(path), Return::Success);
    ASSERT_EQ(writer.Close(), Return::Success);
    CSampleBuffer back;
    // One frame is allocated beforehand, so the count of 0 below comes from the read and not from
    // a fresh buffer.
    back.Allocate(1);
    EXPECT_EQ(std::filesystem::file_size(path), 46u);
    ASSERT_EQ(CWavFile::ReadWav(path, back), Return::Success);
    EXPECT_EQ(back.GetFrameCount(), 0);
}

TEST(WavFileWrite, UncreatableFileCannotBeOpened)
{
    TempDir dir;
    CWavFile writer;
    EXPECT_EQ(writer.OpenWav(dir.File("no/such/folder/out.wav")), Return::CannotOpen);
    EXPECT_FALSE(writer.IsOpen());
    std::filesystem::create_directory(dir.File("folder.wav"));
    // The same writer is used again, so a failed open must leave it fit for another try.
    EXPECT_EQ(writer.OpenWav(dir.File("folder.wav")), Return::CannotOpen);
}

TEST(WavFileWrite, FileInUseIsRefusedAndKeepsItsContents)
{
    TempDir dir;
    const std::string path = dir.File("used.wav");
    const Bytes original = Wav(Format{}, Pcm16({1, 2}));
    WriteFile(path, original);
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    // An flock lock belongs to the open file description, so this one conflicts with the writer's
    // even though both are in the same process. Closing the descriptor releases it.
    ASSERT_EQ(::flock(reader, LOCK_SH), 0);
    CWavFile writer;
    EXPECT_EQ(writer.OpenWav(path), Return::CannotOpen);
    ::close(reader);
    // Truncating before the lock is won would already have destroyed the contents, so the order
    // inside OpenWav matters here.
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_EQ(writer.OpenWav(path), Return::Success);
}

TEST(WavFileWrite, WritingWithoutAnOpenFileFails)
{
    CWavFile writer;
    const StereoFrame frame{1, 1};
    EXPECT_EQ(writer.Write(&frame, 1), Return::WriteError);
    // Closing a writer that was never opened counts as success.
    EXPECT_EQ(writer.Close(), Return::Success);
}

TEST(WavFileWrite, DeviceIsNotAFileToWrite)
{
    // The sizes are patched into the header at the end, which only a regular file allows.
    CWavFile writer;
    EXPECT_EQ(writer.OpenWav("/dev/null"), Return::CannotOpen);
}

TEST(WavFileWrite, ShortWriteIsAWriteErrorAndTheFileKeepsWholeFrames)
{
    TempDir dir;
    const std::string path = dir.File("limited.wav");
    // A file size limit makes the disk "fill" after 1000 bytes.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going past the limit raises SIGXFSZ, which would end the process by default. When it is
    // ignored, the write fails with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be put back
    // afterwards.
    limited.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    std::vector<StereoFrame> frames(1000, StereoFrame{3, -3});
    CWavFile writer;
    // The three results are only stored here and checked once the limit and handler are restored.
    // A failing ASSERT returns at once and would leave the limit on for later tests.
    const Return opened = writer.OpenWav(path);
    const Return wrote = writer.Write(frames.data(), 1000);
    const Return closed = writer.Close();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(opened, Return::Success);
    EXPECT_EQ(wrote, Return::WriteError);
    // The failed call adds nothing to the count, although some of its frames did reach the disc.
    EXPECT_EQ(writer.GetFramesWritten(), 0);
    EXPECT_EQ(closed, Return::Success);
    CSampleBuffer back;
    ASSERT_EQ(CWavFile::ReadWav(path, back), Return::Success);
    // After the header 954 bytes remain, enough for 238 whole frames with 2 bytes left over, which
    // must not count as a frame.
    EXPECT_EQ(back.GetFrameCount(), (1000 - 46) / 4);
    EXPECT_EQ(back[0].right, -3);
}
