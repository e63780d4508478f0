// The demo songs sound exactly as they did before hits had dynamics of their own: none of their hits
// uses them, so every sample of their renders must be what the program made then.

#include "CliTestSupport.h"
#include "sound/CSampleBuffer.h"
#include "sound/CWavFile.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace
{
struct DemoDigest
{
    std::string title;
    uint64_t frames;
    uint64_t digest;
};

// FNV-1a (64-bit) of the rendered PCM, each sample as two bytes little-endian, left before right.
uint64_t PcmDigest(const CSampleBuffer& frames)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    const auto add = [&hash](int16_t sample)
    {
        const auto bits = static_cast<uint16_t>(sample);
        for (const uint8_t byte : {static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>(bits >> 8)})
        {
            hash ^= byte;
            hash *= 0x100000001B3ull;
        }
    };
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
    {
        add(frames[i].left);
        add(frames[i].right);
    }
    return hash;
}

// Made with the program built from the commit just before hits carried dynamics (b379aa8, whose
// only mixing loop was the baseline one), with `brixpulse render "<demo>.brixPulse2" --bars 1-8
// -o demo.wav` on the demo songs that build made, and the FNV-1a above taken over the WAV's data
// chunk. The test runs on both mixing loops, so each must give these very samples.
const DemoDigest kDemoDigests[] = {
    {"Straight Groove", 682832, 0xA71B7109E3517A18ull},
    {"Triplet Journey", 1675967, 0xD20981ED3A1990C5ull},
    {"Shaped Kit", 814152, 0x7C3E11930645551Cull},
};

class CliRenderDemoDigestTest : public cli::CliTest, public ::testing::WithParamInterface<DemoDigest>
{
};
} // namespace

TEST_P(CliRenderDemoDigestTest, TheFirstBarsRenderBitForBitAsBeforeHitsHadDynamics)
{
    const DemoDigest& demo = GetParam();
    const std::filesystem::path out = Scratch("demo.wav");
    const cli::RunResult result =
        Run({"render", cli::DemoSong(demo.title).string(), "--bars", "1-8", "-o", out.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    CSampleBuffer frames;
    ASSERT_EQ(CWavFile::ReadWav(out.string(), frames), CWavFile::Return::Success);
    EXPECT_EQ(static_cast<uint64_t>(frames.GetFrameCount()), demo.frames);
    EXPECT_EQ(PcmDigest(frames), demo.digest) << std::hex << PcmDigest(frames);
}

INSTANTIATE_TEST_SUITE_P(Demos, CliRenderDemoDigestTest, ::testing::ValuesIn(kDemoDigests),
                         [](const ::testing::TestParamInfo<DemoDigest>& info)
                         {
                             std::string name;
                             for (const char c : info.param.title)
                                 name += c == ' ' ? '_' : c;
                             return name;
                         });
