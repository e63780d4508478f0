// What a render may and may not do to the files around it: never write over what it reads,
// never leave a half-written file under a name, and never lose an older file by failing.

#include "CliTestSupport.h"
#include "engine/CWriteAudioError.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
class CliOutputSafetyTest : public cli::CliTest
{
protected:
    // A copy of the demo song beside a library of its own, so that a render that wrongly writes
    // over them cannot harm the build's shared files.
    void SetUp() override
    {
        cli::CliTest::SetUp();
        std::filesystem::copy(cli::AppFolder() / "Sounds", Scratch("Sounds"),
                              std::filesystem::copy_options::recursive);
        std::filesystem::copy_file(cli::DemoSong("Triplet Journey"), Scratch("song.brixPulse2"));
    }

    cli::RunResult Render(const std::string& output, const cli::Environment& environment = {},
                          int stopAfterMs = -1, int stopSignal = SIGINT, rlim_t fileSizeLimit = 0,
                          const std::vector<std::string>& more = {})
    {
        std::vector<std::string> arguments{"render",    Scratch("song.brixPulse2").string(),
                                           "--library", Scratch("Sounds").string(),
                                           "-o",        output,
                                           "-q"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        // A stop is sent once the render writes its temporary file, which it opens only after
        // it has taken over the stop signals.
        const auto writing = [this](const std::string&)
        {
            for (const std::string& name : ScratchFiles())
                if (name.find(".part") != std::string::npos)
                    return true;
            return false;
        };
        return cli::Run(arguments, m_scratch, {}, environment, stopAfterMs, stopSignal, fileSizeLimit,
                        writing);
    }

    void WriteOlderFile(const std::filesystem::path& path)
    {
        std::ofstream(path) << "an older file the user keeps";
    }

    // The scratch folder holds no temporary file of a render.
    void ExpectNoTemporaryFiles()
    {
        for (const std::string& name : ScratchFiles())
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
    }
};

TEST_F(CliOutputSafetyTest, TheSongItsSamplesAndNonRegularFilesAreRefusedAsOutput)
{
    const std::filesystem::path sample = Scratch("Sounds") / "Default Kit" / "Kick.wav";
    ASSERT_TRUE(std::filesystem::exists(sample));
    std::filesystem::create_symlink(Scratch("song.brixPulse2"), Scratch("link.wav"));
    std::filesystem::create_directory(Scratch("folder.wav"));
    ASSERT_EQ(::mkfifo(Scratch("pipe.ogg").c_str(), 0600), 0);
    const std::string songBytes = cli::ReadFile(Scratch("song.brixPulse2"));
    const std::string sampleBytes = cli::ReadFile(sample);
    struct Case
    {
        std::string output;
        const char* reason;
    };
    const Case cases[] = {
        {Scratch("song.brixPulse2").string(), "the song itself"},
        {Scratch("link.wav").string(), "the song itself"},
        {sample.string(), "a sample that the song plays"},
        {Scratch("folder.wav").string(), "is a folder"},
        {Scratch("pipe.ogg").string(), "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const Case& c : cases)
    {
        const cli::RunResult result = Render(c.output);
        EXPECT_EQ(result.status, 2) << c.output << ": " << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << c.output << ": " << result.err;
    }
    EXPECT_EQ(cli::ReadFile(Scratch("song.brixPulse2")), songBytes);
    EXPECT_EQ(cli::ReadFile(sample), sampleBytes);
}

TEST_F(CliOutputSafetyTest, AFullDiscGivesItsMessageAndKeepsTheOlderFile)
{
    // A file-size limit makes the disc full for the render alone.
    for (const char* name : {"out.wav", "out.ogg"})
    {
        WriteOlderFile(Scratch(name));
        const cli::RunResult result = Render(Scratch(name).string(), {}, -1, SIGINT, 200000);
        EXPECT_EQ(result.status, 4) << name << ": " << result.err;
        EXPECT_NE(result.err.find(CWriteAudioError::kMessage), std::string::npos)
            << name << ": " << result.err;
        EXPECT_EQ(cli::ReadFile(Scratch(name)), "an older file the user keeps") << name;
    }
    ExpectNoTemporaryFiles();
}

TEST_F(CliOutputSafetyTest, AStopSignalRemovesThePartialFileAndKeepsTheOlderOne)
{
    struct Case
    {
        int signal;
        int status;
    };
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}})
    {
        const std::filesystem::path out = Scratch("long.wav");
        WriteOlderFile(out);
        // Ninety-nine copies take far longer to write than the wait below.
        const cli::RunResult result = Render(out.string(), {}, 400, c.signal, 0, {"--copies", "99"});
        EXPECT_EQ(result.status, c.status) << strsignal(c.signal) << ": " << result.err;
        EXPECT_EQ(result.killedBy, 0) << strsignal(c.signal);
        EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
        EXPECT_EQ(cli::ReadFile(out), "an older file the user keeps") << strsignal(c.signal);
        ExpectNoTemporaryFiles();
    }
}

TEST_F(CliOutputSafetyTest, ARenderReplacesTheFileALinkPointsAt)
{
    // The link stays a link: the new audio goes where it points, as writing through it always did.
    WriteOlderFile(Scratch("target.wav"));
    std::filesystem::create_symlink(Scratch("target.wav"), Scratch("link.wav"));
    const cli::RunResult result = Render(Scratch("link.wav").string());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::filesystem::is_symlink(Scratch("link.wav")));
    EXPECT_EQ(cli::ReadFile(Scratch("target.wav")).substr(0, 4), "RIFF");
}

TEST_F(CliOutputSafetyTest, AStopSignalEndsPlayWithItsStatusAndHelpListsEveryStatus)
{
    struct Case
    {
        int signal;
        int status;
    };
    for (const Case c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}})
    {
        const cli::RunResult played =
            cli::Run({"play", cli::DemoSong("Straight Groove").string(), "--loop", "on"}, m_scratch, {},
                     {{"SDL_AUDIODRIVER", "dummy"}}, 500, c.signal, 0,
                     // Playing shows its place on stderr, and it plays only once it has taken
                     // over the stop signals.
                     [](const std::string& err) { return err.find("Bar ") != std::string::npos; });
        EXPECT_EQ(played.status, c.status) << strsignal(c.signal) << ": " << played.err;
        // The sound stopped between blocks rather than being cut off by the signal.
        EXPECT_EQ(played.killedBy, 0) << strsignal(c.signal);
    }

    const cli::RunResult help = Run({"--help"});
    for (const char* status : {" 1 ", " 2 ", " 3 ", " 4 ", " 5 ", "129", "130", "143"})
        EXPECT_NE(help.out.find(status), std::string::npos) << status;
}
} // namespace
