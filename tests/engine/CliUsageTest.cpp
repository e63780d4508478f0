#include "CliTestSupport.h"
#include "song/CBrixPulseDoc.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>

namespace
{
class CliUsageTest : public cli::CliTest
{
};

TEST_F(CliUsageTest, HelpAndVersionSucceed)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"render", "--help"}, {"info", "x", "-h"}})
    {
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << arguments.front();
        EXPECT_NE(result.out.find("brixpulse render SONG -o OUT"), std::string::npos);
    }
    const cli::RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("brixPulse ", 0), 0u) << version.out;
}

struct UsageCase
{
    std::vector<std::string> arguments;
    const char* complaint;
};

TEST_F(CliUsageTest, WrongUsageExitsWithTwoAndShowsTheUsage)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::string out = Scratch("out.wav").string();
    const std::vector<UsageCase> cases = {
        {{"render"}, "needs a song"},
        {{"render", song}, "needs an output"},
        {{"render", song, "-o"}, "-o needs a value"},
        {{"render", song, "-o", out, "--copies", "0"}, "--copies '0'"},
        {{"render", song, "-o", out, "--copies", "100"}, "--copies '100'"},
        {{"render", song, "-o", out, "--copies", "2x"}, "--copies '2x'"},
        {{"render", song, "-o", out, "--split", "bars"}, "--split 'bars'"},
        {{"render", song, "-o", out, "--format", "mp3"}, "--format 'mp3'"},
        {{"render", song, "-o", out, "--bars", "0-3"}, "--bars '0-3'"},
        {{"render", song, "-o", out, "--bars", "5-2"}, "--bars '5-2'"},
        {{"render", song, "-o", out, "--bars", "3-"}, "--bars '3-'"},
        {{"render", song, "-o", out, "--loud"}, "unknown option '--loud'"},
        {{"render", song, song, "-o", out}, "more than one song"},
        {{"render", song, "-o", out, "--quiet=yes"}, "--quiet takes no value"},
        {{"info"}, "needs a song"},
        {{"info", song, "--library"}, "--library needs a value"},
        {{"play", song, "--latency", "medium"}, "--latency 'medium': expected standard or low"},
        {{"play", song, "--latency", "Low"}, "--latency 'Low'"},
        {{"play", song, "--block", "63"}, "--block '63': expected a number of frames from 64 to 2048"},
        {{"play", song, "--block", "2049"}, "--block '2049'"},
        {{"play", song, "--block", "-256"}, "--block '-256'"},
        {{"play", song, "--block", "256x"}, "--block '256x'"},
        {{"play", song, "--block="}, "--block ''"},
        {{"play", song, "--driver", "nosuch"}, "--driver 'nosuch': expected default, "},
        {{"play", song, "--device="}, "--device needs a name"},
        {{"devices", song}, "devices takes no arguments"},
    };
    for (const UsageCase& usage : cases)
    {
        const cli::RunResult result = Run(usage.arguments);
        std::string shown;
        for (const std::string& argument : usage.arguments)
            shown += argument + " ";
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find(usage.complaint), std::string::npos) << shown << "\n" << result.err;
        EXPECT_NE(result.err.find("Usage:"), std::string::npos) << shown;
        EXPECT_TRUE(result.out.empty()) << shown;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

struct OpenCase
{
    const char* name;
    std::optional<std::string> content; // no file at all when unset
    const char* message;
};

TEST_F(CliUsageTest, SongsThatCannotBeOpenedExitWithThreeAndTheWindowsMessage)
{
    const std::vector<OpenCase> cases = {
        {"missing.brixPulse2", std::nullopt, "missing.brixPulse2"},
        {"drum.wav", std::string("RIFF"), CBrixPulseDoc::kNotSongText},
        // Version 9 in the first four bytes.
        {"future.brixPulse2", std::string("\x09\x00\x00\x00\x80\x00\x00\x00", 8),
         "File format not supported. Make sure this is a valid file and you are using the latest version"},
        // A version 4 file that ends inside its header.
        {"short.brixPulse2", std::string("\x04\x00\x00\x00\x80\x00", 6), "Unexpected file format."},
    };
    for (const OpenCase& open : cases)
    {
        const std::filesystem::path path = Scratch(open.name);
        if (open.content)
        {
            std::ofstream file(path, std::ios::binary);
            file << *open.content;
        }
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"info", path.string()},
              std::vector<std::string>{"render", path.string(), "-o", Scratch("out.wav").string()}})
        {
            const cli::RunResult result = Run(arguments);
            EXPECT_EQ(result.status, 3) << open.name << " " << arguments.front();
            EXPECT_NE(result.err.find(open.message), std::string::npos) << open.name << "\n" << result.err;
            EXPECT_TRUE(result.out.empty()) << open.name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Scratch("out.wav")));
}
} // namespace
