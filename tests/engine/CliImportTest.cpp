/*
 * Runs the import command on MIDI files in a scratch folder and checks its exit status, messages
 * and results. One test goes round a loop, song to MIDI to song to MIDI, and compares the notes at
 * both ends; the others feed it files built byte by byte. Status 0 is success, 2 a request the
 * command refuses, and 3 an input it cannot use.
 */
#include "CliTestSupport.h"
#include "MidiFileBytes.h"
#include "MidiFileReader.h"

#include <fstream>
#include <gtest/gtest.h>

namespace cliimporttest
{
class CliImportTest : public cli::CliTest
{
protected:
    // Binary mode keeps bytes equal to a newline from being translated on some platforms. The
    // stream is a temporary, so the file is closed before the next command reads it.
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(Scratch(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Every note of every track of a MIDI file, by key, in order.
    static std::vector<midiread::Note> AllNotes(const std::filesystem::path& path)
    {
        std::vector<midiread::Note> notes;
        for (const midiread::Track& track : midiread::ReadFile(path.string()).tracks)
        {
            const auto some = midiread::Notes(track);
            notes.insert(notes.end(), some.begin(), some.end());
        }
        // Sorting by key, then by start, makes the comparison independent of which track a note
        // came from. Notes equal in both keep their file order, which the stable sort guarantees.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const midiread::Note& a, const midiread::Note& b)
                         { return std::tie(a.key, a.on) < std::tie(b.key, b.on); });
        return notes;
    }
};

TEST_F(CliImportTest, ADemoSongWrittenAsMidiAndImportedIntoItsKitWritesTheSameNotesAgain)
{
    for (const std::string& title : cli::DemoTitles())
    {
        const std::string demo = cli::DemoSong(title).string();
        const auto first = Scratch("first.mid");
        const auto second = Scratch("second.mid");
        const auto song = Scratch("imported.brixPulse2");
        ASSERT_EQ(Run({"render", demo, "-o", first.string(), "--quiet"}).status, 0) << title;
        // The scratch names are reused for each title, so a song left by the previous round is in
        // the way and import would refuse it without --force.
        const cli::RunResult import =
            Run({"import", first.string(), "-o", song.string(), "--kit", demo, "--force"});
        ASSERT_EQ(import.status, 0) << title << ": " << import.err;
        EXPECT_NE(import.out.find("imported.brixPulse2: "), std::string::npos) << import.out;
        ASSERT_EQ(Run({"render", song.string(), "-o", second.string(), "--quiet"}).status, 0) << title;
        const auto before = AllNotes(first);
        const auto after = AllNotes(second);
        ASSERT_EQ(before.size(), after.size()) << title;
        for (size_t n = 0; n < before.size(); ++n)
        {
            EXPECT_EQ(before[n].key, after[n].key) << title << " " << n;
            // A start may move by one tick on the way through the song; key and velocity must come
            // back exactly.
            EXPECT_NEAR(static_cast<double>(before[n].on), static_cast<double>(after[n].on), 1.0)
                << title << " " << n;
            EXPECT_EQ(before[n].velocity, after[n].velocity) << title << " " << n;
        }
    }
}

TEST_F(CliImportTest, RefusesToReplaceASongWithoutForceAndWritesAtomically)
{
    // At 96 ticks to the quarter, 384 ticks make one bar of 4/4. Channel 9 counts from 0, so it is
    // the channel 10 that import reads by default.
    midibytes::Track track;
    track.Tempo(0, 500'000)
        .NoteOn(0, 9, 36, 100)
        .NoteOff(48, 9, 36)
        .NoteOn(96, 9, 38, 90)
        .NoteOff(144, 9, 38);
    WriteBytes("beat.mid", midibytes::File(0, 96, {track.End(384)}));
    {
        // The braces close the stream, so the text is on disk before the command looks at the
        // file.
        std::ofstream(Scratch("song.brixPulse2")) << "keep me";
    }
    const cli::RunResult refused =
        Run({"import", Scratch("beat.mid").string(), "-o", Scratch("song.brixPulse2").string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(cli::ReadFile(Scratch("song.brixPulse2")), "keep me");

    const cli::RunResult forced = Run({"import", Scratch("beat.mid").string(), "-o",
                                       Scratch("song.brixPulse2").string(), "--force", "--quiet"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(forced.out, "");
    // The exact listing also shows that no temporary file stays behind after the replacement.
    EXPECT_EQ(ScratchFiles(), (std::vector<std::string>{"beat.mid", "song.brixPulse2"}));
    const cli::RunResult info = Run({"info", Scratch("song.brixPulse2").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    const cli::Json json = cli::Json::Parse(info.out);
    EXPECT_EQ(json["patterns"][0]["name"].String(), "beat 1");
    EXPECT_EQ(json["drums"][0]["name"].String(), "Kick");
    EXPECT_EQ(json["drums"][1]["name"].String(), "Snare");
}

TEST_F(CliImportTest, DamagedFilesAndBadOptionsEndWithTheirMessage)
{
    WriteBytes("type2.mid", midibytes::File(2, 96, {midibytes::Track().End(0)}));
    // The file does hold a note, but on channel 1: the default channel finds nothing, while
    // --channel all does. It lasts one quarter, so bar 3 lies past its end.
    WriteBytes("empty.mid", midibytes::File(0, 96, {midibytes::Track().NoteOn(0, 0, 60, 100).End(96)}));
    struct Case
    {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    };
    const std::string out = Scratch("out.brixPulse2").string();
    const std::vector<Case> cases = {
        {{"import", Scratch("type2.mid").string(), "-o", out}, 3, "type 2"},
        {{"import", Scratch("missing.mid").string(), "-o", out}, 3, "missing.mid\" cannot be opened"},
        {{"import", Scratch("empty.mid").string(), "-o", out}, 3, "no notes on channel 10"},
        {{"import", Scratch("empty.mid").string(), "-o", out, "--channel", "17"},
         2,
         "a channel from 1 to 16 or all"},
        {{"import", Scratch("empty.mid").string(), "-o", out, "--eighths", "four"}, 2, "grouped or beats"},
        {{"import", Scratch("empty.mid").string()}, 2, "needs an output song"},
        {{"import", Scratch("empty.mid").string(), "-o", out, "--channel", "all", "--bars", "3-4"},
         3,
         "bar 3 is past its end"},
    };
    for (const Case& c : cases)
    {
        const cli::RunResult result = Run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.message << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    // No failed run may leave a song behind. That is also why the last import succeeds without
    // --force.
    EXPECT_FALSE(std::filesystem::exists(out));
    const cli::RunResult all = Run({"import", Scratch("empty.mid").string(), "-o", out, "--channel", "all"});
    EXPECT_EQ(all.status, 0) << all.err;
}
} // namespace cliimporttest
