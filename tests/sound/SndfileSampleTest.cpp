#include "sound/CSampleLoadError.h"
#include "sound/CSoundPath.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace fixtures;
using Return = CWavFile::Return;

namespace
{
// Integer samples at the full scale of the depth, written through libsndfile as 32-bit values so
// that a 24-bit file keeps its low bits (a reader that dropped them would show here).
void WriteInts(const std::string& path, int format, int channels, int rate,
               const std::vector<int32_t>& samples)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf_writef_int(file, samples.data(), static_cast<sf_count_t>(samples.size() / channels)),
              static_cast<sf_count_t>(samples.size() / channels));
    sf_close(file);
}

// A sine per channel (a different pitch on each side of a stereo file) at 16 or 24 bits, every
// value shifted into the top of a 32-bit word as libsndfile's int interface expects.
std::vector<int32_t> Tone(int channels, int bits, int rate, size_t frames)
{
    const std::vector<double> pitches =
        channels == 1 ? std::vector<double>{440.0} : std::vector<double>{440.0, 1250.0};
    const double scale = bits == 16 ? 32767.0 : 8388607.0;
    std::vector<int32_t> samples;
    for (float s : Sines(pitches, rate, frames, 0.7))
        samples.push_back(static_cast<int32_t>(std::lrint(s * scale)) << (32 - bits));
    return samples;
}

Bytes FlipFrom(Bytes bytes, size_t first)
{
    for (size_t i = first; i < bytes.size(); i += 7)
        bytes[i] ^= 0xFF;
    return bytes;
}

bool SameFrames(const CSampleBuffer& a, const CSampleBuffer& b)
{
    if (a.GetFrameCount() != b.GetFrameCount())
        return false;
    for (int32_t i = 0; i < a.GetFrameCount(); ++i)
        if (a[i].left != b[i].left || a[i].right != b[i].right)
            return false;
    return true;
}

struct ContainerCase
{
    const char* name;
    const char* fileName;
    int container;
    int bits;
    int channels;
};

void PrintTo(const ContainerCase& c, std::ostream* out)
{
    *out << c.name;
}

class SndfileSample : public ::testing::TestWithParam<ContainerCase>
{
};

// The same audio as a WAV file and in the other container must load to the same frames: both go
// through one converter, which resamples the 48 kHz and spreads mono to both sides.
TEST_P(SndfileSample, LoadsExactlyAsTheSameAudioInAWavFile)
{
    const ContainerCase& c = GetParam();
    TempDir dir;
    const int subtype = c.bits == 16 ? SF_FORMAT_PCM_16 : SF_FORMAT_PCM_24;
    const std::vector<int32_t> tone = Tone(c.channels, c.bits, 48000, 4800);
    WriteInts(dir.File("reference.wav"), SF_FORMAT_WAV | subtype, c.channels, 48000, tone);
    WriteInts(dir.File(c.fileName), c.container | subtype, c.channels, 48000, tone);

    const CSampleBuffer wav = CWavFile::LoadSampleFile(dir.File("reference.wav"));
    const CSampleBuffer other = CWavFile::LoadSampleFile(dir.File(c.fileName));
    ASSERT_EQ(wav.GetFrameCount(), 4410);
    EXPECT_TRUE(SameFrames(wav, other));
    EXPECT_NEAR(MeasureFrequency(other, 441, 3528), 440.0, 15.0);
    EXPECT_NEAR(MeasureFrequency(other, 441, 3528, true), c.channels == 1 ? 440.0 : 1250.0, 15.0);
}

INSTANTIATE_TEST_SUITE_P(Containers, SndfileSample,
                         ::testing::Values(ContainerCase{"Flac16Mono", "kick.flac", SF_FORMAT_FLAC, 16, 1},
                                           ContainerCase{"Flac16Stereo", "kick.FLAC", SF_FORMAT_FLAC, 16, 2},
                                           ContainerCase{"Flac24Mono", "kick.Flac", SF_FORMAT_FLAC, 24, 1},
                                           ContainerCase{"Flac24Stereo", "kick.flac", SF_FORMAT_FLAC, 24, 2},
                                           ContainerCase{"Aiff16Mono", "kick.aiff", SF_FORMAT_AIFF, 16, 1},
                                           ContainerCase{"Aiff16Stereo", "kick.AIF", SF_FORMAT_AIFF, 16, 2},
                                           ContainerCase{"Aiff24Mono", "kick.aif", SF_FORMAT_AIFF, 24, 1},
                                           ContainerCase{"Aiff24Stereo", "kick.AIFF", SF_FORMAT_AIFF, 24, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be decoded is reported with the path after the fixed text, so the user
// knows which of a kit's samples is at fault.
TEST(SndfileSampleDamage, DamagedFilesAreReadErrorsNamingTheFile)
{
    TempDir dir;
    const std::vector<int32_t> tone = Tone(2, 16, 44100, 4410);
    WriteInts(dir.File("whole.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 44100, tone);
    WriteInts(dir.File("whole.aiff"), SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 44100, tone);
    const Bytes flac = ReadFile(dir.File("whole.flac"));
    const Bytes aiff = ReadFile(dir.File("whole.aiff"));
    Bytes flacBadHeader = flac;
    for (size_t i = 8; i < 42; ++i)
        flacBadHeader[i] ^= 0xA5;

    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"cut.flac", Bytes(flac.begin(), flac.begin() + 20)},
        {"half.flac", Bytes(flac.begin(), flac.begin() + static_cast<std::ptrdiff_t>(flac.size() / 2))},
        {"frames.flac", FlipFrom(flac, flac.size() / 2)},
        {"half.aiff", Bytes(aiff.begin(), aiff.begin() + static_cast<std::ptrdiff_t>(aiff.size() / 2))},
        {"header.flac", flacBadHeader},
        {"noise.flac", Bytes(300, 0x5A)},
        {"cut.aiff", Bytes(aiff.begin(), aiff.begin() + 30)},
        {"noise.aif", Bytes(300, 0x5A)},
        // A WAV file named as another container is as unreadable as a damaged one.
        {"wav.flac", Wav(Format{}, Pcm16({1, 2, 3, 4}))},
        {"empty.aiff", Bytes{}},
    };
    for (const auto& c : cases)
    {
        const std::string path = dir.File(c.name);
        WriteFile(path, c.bytes);
        try
        {
            (void)CWavFile::LoadSampleFile(path);
            ADD_FAILURE() << "no error for " << c.name;
        }
        catch (const CSampleLoadError& error)
        {
            EXPECT_EQ(error.GetCode(), Return::ReadError) << c.name;
            const std::string kind = std::string(c.name).ends_with(".flac") ? "FLAC file" : "AIFF file";
            EXPECT_EQ(std::string(error.what()), "There was an error reading data from the " + kind +
                                                     ". Ensure that the file is a valid " + kind +
                                                     " and has not been corrupted.\n\n" + path);
        }
    }
}

TEST(SndfileSampleDamage, AMissingFileCannotBeOpened)
{
    TempDir dir;
    try
    {
        (void)CWavFile::LoadSampleFile(dir.File("gone.flac"));
        FAIL();
    }
    catch (const CSampleLoadError& error)
    {
        EXPECT_EQ(error.GetCode(), Return::CannotOpen);
        EXPECT_EQ(error.GetPath(), dir.File("gone.flac"));
    }
}
} // namespace
