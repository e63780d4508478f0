#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>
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
