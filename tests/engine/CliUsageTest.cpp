/*
 * Starts the brixpulse program with good, wrong and odd command lines and checks its exit status,
 * standard output and standard error. Three statuses are told apart: 0 for help and version, 2 for
 * wrong usage, 3 for a song that cannot be opened. The larger tests walk a table that pairs
 * arguments or file bytes with a fragment of the expected message. Command lines that might open
 * the window go through RunAtMost, since a window does not end by itself.
 */
#include "CliTestSupport.h"
#include "song/CBrixPulseDoc.h"

#include <algorithm>
#include <chrono>
#include <csignal>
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
    // Help must win wherever it stands: "info x -h" succeeds without a complaint about the song x.
    // The first element spells out its type because the loop deduces the list's type from it; the
    // bare braces then convert to that type.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"-h"}, {"render", "--help"}, {"info", "x", "-h"}})
    {
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 0) << arguments.front();
        EXPECT_NE(result.out.find("brixpulse render SONG -o OUT"), std::string::npos);
    }
    const cli::RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    // Searching backwards from position 0 can match at position 0 alone, so this means "starts
    // with".
    EXPECT_EQ(version.out.rfind("brixPulse ", 0), 0u) << version.out;
}

struct UsageCase
{
    // Must not be empty: the first word is taken as the verb that opens the expected message.
    std::vector<std::string> arguments;
    // A fragment looked for anywhere in the error output, so a case can pin just the rejected
    // value or the accepted range as well.
    const char* complaint;
};

// What follows every usage error's message: a pointer to the help, which would bury the message.
const std::string kTryHelp = "Try 'brixpulse --help' for more information.\n";

TEST_F(CliUsageTest, WrongUsageExitsWithTwoWithTheMessageAndAPointerToTheHelp)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::string out = Scratch("out.wav").string();
    // Numbers are tried just outside their limits: 63 and 2049 frames enclose the accepted 64 to
    // 2048. "--block -256" must be read as a bad value, not as an unknown option, and "--block="
    // as an empty value, unlike a trailing "-o", which has none. The "--no-default-library=1" case
    // also passes a library folder, so that the complaint about having no folder to search cannot
    // take the place of the one under test.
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
        {{"info", song, "--json=yes"}, "--json takes no value"},
        {{"info", song, "--no-default-library"}, "--no-default-library leaves no folder to search"},
        {{"render", song, "-o", out, "--no-default-library=1", "--library", "x"},
         "--no-default-library takes no value"},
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
        // The message is the first line, the pointer the second and last.
        EXPECT_EQ(result.err.rfind("brixpulse " + usage.arguments.front() + ": ", 0), 0u) << shown << "\n"
                                                                                          << result.err;
        EXPECT_NE(result.err.find(usage.complaint), std::string::npos) << shown << "\n" << result.err;
        // The newline in front proves that the pointer starts a line of its own.
        EXPECT_TRUE(result.err.ends_with("\n" + kTryHelp)) << shown << "\n" << result.err;
        // Two newlines in all, one ending the message and one the pointer, so neither a longer
        // message nor the full help can slip in.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << shown << "\n" << result.err;
        EXPECT_TRUE(result.out.empty()) << shown;
    }
    // The output path was valid in the render cases, so a file here would mean that writing began
    // before the arguments were fully checked.
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The window's environment kept inside the scratch folder, so that a window started by mistake
// finds no running window to hand its song to and leaves nothing behind; offscreen, it would run
// until stopped, as it does on a machine without a display.
cli::Environment WindowSandbox(const std::filesystem::path& scratch)
{
    // Qt's offscreen platform needs no display and SDL's dummy driver opens no sound device. The
    // XDG variables replace the user's own folders for settings, state and runtime files.
    return {{"QT_QPA_PLATFORM", "offscreen"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"XDG_CONFIG_HOME", scratch.string()},
            {"XDG_STATE_HOME", scratch.string()},
            {"XDG_RUNTIME_DIR", scratch.string()}};
}

// Runs the program and kills it when it is still running after the given time.
cli::RunResult RunAtMost(const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
                         std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    // The check ignores the text it is handed and looks at the clock alone, so output from the
    // program does not extend its time. SIGKILL cannot be caught, so a window has no chance to
    // stay open or ask about closing.
    return cli::Run(arguments, scratch, {}, WindowSandbox(scratch), 0, SIGKILL, 0,
                    [start, limit](const std::string&)
                    { return std::chrono::steady_clock::now() - start > limit; });
}

TEST_F(CliUsageTest, AFirstWordThatIsNoVerbFollowedByMoreIsAUsageErrorNamingTheVerbs)
{
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::string out = Scratch("out.wav").string();
    // Verbs are case sensitive, a song as first word is accepted only when it stands alone, and
    // "--help" does not rescue an unknown verb. Each case needs two words or more, as the trace
    // below reads the second.
    const std::vector<std::vector<std::string>> cases = {
        {"rendr", song, "-o", out}, {"export", song}, {"Render", song, "-o", out},
        {song, "--bars", "1-2"},    {song, song},     {"rendr", "--help"},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        SCOPED_TRACE(arguments.front() + " " + arguments[1]);
        // The 20 seconds are spent only when a window does open; a refusal ends the program by
        // itself and leaves killedBy at 0.
        const cli::RunResult result = RunAtMost(arguments, m_scratch, std::chrono::seconds(20));
        EXPECT_EQ(result.killedBy, 0) << "the window started";
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("'" + arguments.front() +
                                  "' is not a verb (render, info, play, import, devices or groove)"),
                  std::string::npos)
            << result.err;
        EXPECT_TRUE(result.err.ends_with(kTryHelp)) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(CliUsageTest, ASongAloneStillOpensTheWindow)
{
    // Still running when killed: the window, not a verb's refusal.
    const cli::RunResult result =
        RunAtMost({cli::DemoSong("Straight Groove").string()}, m_scratch, std::chrono::seconds(3));
    EXPECT_EQ(result.killedBy, SIGKILL) << result.status << "\n" << result.err;
}

struct OpenCase
{
    const char* name;
    std::optional<std::string> content; // no file at all when unset
    const char* message;
};

TEST_F(CliUsageTest, SongsThatCannotBeOpenedExitWithThreeAndTheWindowsMessage)
{
    // The byte strings carry their length because they contain zeros: built from the literal
    // alone, the version 9 file would stop after its first byte. The version is stored lowest byte
    // first.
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
        // The stream closes at the end of this block, which puts the bytes on disk before the
        // program reads them.
        if (open.content)
        {
            std::ofstream file(path, std::ios::binary);
            file << *open.content;
        }
        // Both verbs must refuse alike, with status 3 rather than 2, because the command line
        // itself is correct.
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
