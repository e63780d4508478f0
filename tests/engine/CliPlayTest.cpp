#include "CliTestSupport.h"
#include "engine/CPlayback.h"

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
    EXPECT_EQ(result.err.find("Bar 2 "), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Bar 4 "), std::string::npos) << result.err;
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
    const cli::Environment noSound = {{"SDL_AUDIODRIVER", "no-such-driver"}};
    EXPECT_EQ(Run({"play"}, {}, noSound).status, 2);
    EXPECT_EQ(Run({"play", cli::DemoSong("Shaped Kit").string(), "--loop", "twice"}, {}, noSound).status, 2);
    EXPECT_EQ(Run({"play", cli::DemoSong("Shaped Kit").string(), "--bars", "40"}, {}, noSound).status, 2);
    EXPECT_EQ(Run({"play", Scratch("missing.brixPulse2").string()}, {}, noSound).status, 3);
}
} // namespace
