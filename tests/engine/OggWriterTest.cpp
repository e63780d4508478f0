#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

using fixtures::TempDir;
using Return = CWavFile::Return;

namespace
{
CSampleBuffer Ramp(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = {static_cast<int16_t>((i * 37) % 20000 - 10000), static_cast<int16_t>((i * 11) % 8000)};
    return buffer;
}

int64_t DecodedFrames(const std::string& path)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return -1;
    const int64_t frames = ov_pcm_total(&file, -1);
    ov_clear(&file);
    return frames;
}
} // namespace

TEST(OggWriter, AnEmptyWriteDoesNotEndTheStream)
{
    // The encoder takes a count of 0 as the end of the stream; a caller's empty write must not
    // cut off what follows it.
    TempDir dir;
    const std::string path = dir.File("out.ogg");
    const CSampleBuffer frames = Ramp(30000);
    CWavFile writer;
    ASSERT_EQ(writer.OpenOgg(path, 0.6f), Return::Success);
    ASSERT_EQ(writer.Write(frames), Return::Success);
    ASSERT_EQ(writer.Write(nullptr, 0), Return::Success);
    ASSERT_EQ(writer.Write(frames), Return::Success);
    EXPECT_EQ(writer.GetFramesWritten(), 60000);
    ASSERT_EQ(writer.Close(), Return::Success);
    EXPECT_EQ(DecodedFrames(path), 60000);
}

TEST(OggWriter, AStreamWithoutFramesIsStillAValidFile)
{
    TempDir dir;
    const std::string path = dir.File("empty.ogg");
    CWavFile writer;
    ASSERT_EQ(writer.OpenOgg(path, 0.2f), Return::Success);
    ASSERT_EQ(writer.Close(), Return::Success);
    EXPECT_EQ(DecodedFrames(path), 0);
}

TEST(OggWriter, AnAbandonedWriterFinishesItsFile)
{
    TempDir dir;
    const std::string path = dir.File("abandoned.ogg");
    {
        CWavFile writer;
        ASSERT_EQ(writer.OpenOgg(path, 0.6f), Return::Success);
        ASSERT_EQ(writer.Write(Ramp(5000)), Return::Success);
    }
    EXPECT_EQ(DecodedFrames(path), 5000);
}

TEST(OggWriter, OpenFailuresGiveTheirCodes)
{
    TempDir dir;
    CWavFile writer;
    EXPECT_EQ(writer.OpenOgg(dir.File("missing/out.ogg"), 0.6f), Return::CannotOpen);
    EXPECT_FALSE(writer.IsOpen());
    // A quality the encoder has no mode for.
    EXPECT_EQ(writer.OpenOgg(dir.File("out.ogg"), -1.0f), Return::BadFormat);
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.Write(Ramp(10)), Return::WriteError);
    // The writer can be used again after a failed open.
    ASSERT_EQ(writer.OpenWav(dir.File("out.wav")), Return::Success);
    EXPECT_EQ(writer.Close(), Return::Success);
}

TEST(OggWriter, OnlyARegularFileThatNoOtherProgramUsesIsOpened)
{
    // A stream sent into a FIFO or a device is lost, and a file that another program holds is
    // not ours to empty; each is refused with its own cause before anything is written.
    TempDir dir;
    const std::string pipe = dir.File("pipe.ogg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // With a reader at the far end even a blocking open comes back, so a writer that does not
    // look at what it opened would send its headers down the pipe rather than hang the test.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const std::string used = dir.File("used.ogg");
    std::ofstream(used) << "another program's file";
    const int holder = ::open(used.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    std::filesystem::create_directory(dir.File("folder.ogg"));

    struct Case
    {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{pipe, EINVAL}, Case{"/dev/null", EINVAL}, Case{used, EWOULDBLOCK},
                          Case{dir.File("folder.ogg"), EISDIR}})
    {
        CWavFile writer;
        EXPECT_EQ(writer.OpenOgg(c.path, 0.6f), Return::CannotOpen) << c.path;
        EXPECT_FALSE(writer.IsOpen()) << c.path;
        EXPECT_EQ(writer.GetLastError(), c.error) << c.path;
    }
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the pipe's reader got a stream";
    std::ifstream kept(used);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "another program's file");
    ::close(holder);
    ::close(reader);
}
