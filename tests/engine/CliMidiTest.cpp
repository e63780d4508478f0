/*
 * Checks MIDI output from the render command and the note maps that render and info both accept. A
 * rendered file is read back and compared with the notes the core computes in this process, while
 * the expected keys come from the info command, so the two commands must agree. The remaining
 * tests cover the choice of format by file name, a map that cannot be parsed or read, which ends
 * with status 2, and a map with unknown drum names, which only brings warnings.
 */
#include "CliTestSupport.h"
#include "MidiFileReader.h"
#include "engine/CSongMidiWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <fstream>
#include <gtest/gtest.h>

using cli::Json;

namespace
{
class CliMidiTest : public cli::CliTest
{
protected:
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // command reads it.
    void WriteText(const std::string& name, const std::string& text) { std::ofstream(Scratch(name)) << text; }
};

TEST_F(CliMidiTest, RenderWritesATrackPerSoundingDrumWithTheNotesInfoReports)
{
    const std::filesystem::path song = cli::DemoSong("Straight Groove");
    // The name is in lower case on purpose: it has to match the drum "Closed Hat" all the same.
    WriteText("notes.map", "# my sampler\nclosed hat = 100\n");
    const std::filesystem::path out = Scratch("groove.mid");
    const cli::RunResult render = Run({"render", song.string(), "-o", out.string(), "--format", "mid",
                                       "--midi-map", Scratch("notes.map").string(), "--quiet"});
    ASSERT_EQ(render.status, 0) << render.err;
    const cli::RunResult info = Run({"info", song.string(), "--midi-map", Scratch("notes.map").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    // Copied by value, because the parsed document it is taken from is gone at the end of the
    // statement.
    const Json drums = Json::Parse(info.out)["drums"];

    // What the core makes of the song in this process, drum by drum.
    CSoundLibrary library(nullptr, cli::AppFolder());
    CBrixPulseDoc document(library, {});
    ASSERT_FALSE(document.OnOpenDocument(song.string()).has_value());
    CSong& expected = document.GetSong();
    CSynchLock lock(expected.GetLock());

    const midiread::File file = midiread::ReadFile(out.string());
    EXPECT_EQ(file.format, 1);
    // Drum tracks are expected from index 1. In a format 1 file the first track by convention
    // carries tempo and metre.
    size_t track = 1;
    bool sawHat = false;
    for (int32_t drum = 0; drum < expected.GetSoundCount(); ++drum)
    {
        const std::vector<CSongMidiWriter::Note> notes = CSongMidiWriter::DrumNotes(expected, drum, 1, {});
        // A drum without notes gets no track, so the track index stays where it is. If the second
        // drum is silent, the third one is found in track 2.
        if (notes.empty())
            continue;
        ASSERT_LT(track, file.tracks.size());
        const std::string name = expected.GetSound(drum)->GetDisplayName();
        EXPECT_EQ(file.tracks[track].Name(), name);
        const std::vector<midiread::Note> written = midiread::Notes(file.tracks[track]);
        ASSERT_EQ(written.size(), notes.size()) << name;
        // Taken from info by drum index, not by track index, since silent drums are listed there
        // too.
        const int64_t key = drums[static_cast<size_t>(drum)]["midiNote"].Int();
        for (size_t n = 0; n < notes.size(); ++n)
        {
            EXPECT_EQ(written[n].on, notes[n].tick) << name << " " << n;
            EXPECT_EQ(written[n].velocity, notes[n].velocity) << name << " " << n;
            EXPECT_EQ(written[n].key, key) << name;
        }
        if (name == "Closed Hat")
        {
            sawHat = true;
            EXPECT_EQ(key, 100);
        }
        ++track;
    }
    // Catches a surplus track at the end, which the loop would not visit.
    EXPECT_EQ(track, file.tracks.size());
    // Without this the check of the mapped key could be passed over in silence if no sounding drum
    // had that name.
    EXPECT_TRUE(sawHat);
}

TEST_F(CliMidiTest, AnOutputNamedMidIsAMidiFile)
{
    // The upper-case extension is deliberate. With no --format given, the name alone must select
    // MIDI, whatever its case; "MThd" opens each standard MIDI file.
    const std::filesystem::path out = Scratch("groove.MID");
    const cli::RunResult result =
        Run({"render", cli::DemoSong("Triplet Journey").string(), "-o", out.string(), "--quiet"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(cli::ReadFile(out).substr(0, 4), "MThd");
}

TEST_F(CliMidiTest, ABadNoteMapIsAUsageErrorThatNamesTheLine)
{
    WriteText("bad.map", "kick = 36\nsnare: 38\n");
    const std::string song = cli::DemoSong("Straight Groove").string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"render", song, "-o", Scratch("x.mid").string(), "--midi-map",
                                   Scratch("bad.map").string()},
          std::vector<std::string>{"info", song, "--midi-map", Scratch("bad.map").string()}})
    {
        const cli::RunResult result = Run(arguments);
        EXPECT_EQ(result.status, 2) << arguments[0];
        EXPECT_NE(result.err.find("bad.map line 2: expected 'drum name = note'"), std::string::npos)
            << result.err;
        // The error stays in sight: a pointer to the help follows it, not the help itself.
        EXPECT_TRUE(result.err.ends_with("\nTry 'brixpulse --help' for more information.\n")) << result.err;
        EXPECT_EQ(result.err.find("Usage:"), std::string::npos) << result.err;
    }
    // A map that cannot be opened also gives status 2, as it is an option's value and not the song
    // itself.
    const cli::RunResult missing = Run({"info", song, "--midi-map", Scratch("none.map").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read the MIDI note map"), std::string::npos) << missing.err;
    // The refused render must not have created its output.
    EXPECT_FALSE(std::filesystem::exists(Scratch("x.mid")));
}
TEST_F(CliMidiTest, AMapLineNamingNoDrumIsWarnedOfAndTheOthersStillCount)
{
    // "Cowbel" is a slip of the pen; "snare" names a drum whatever its case.
    WriteText("slip.map", "# my sampler\nCowbel = 80\nsnare = 90\nNo Such Drum = 81\n");
    const std::string song = cli::DemoSong("Straight Groove").string();
    const std::string map = Scratch("slip.map").string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"info", song, "--midi-map", map},
          std::vector<std::string>{"render", song, "-o", Scratch("x.mid").string(), "--midi-map", map,
                                   "--quiet"}})
    {
        SCOPED_TRACE(arguments[0]);
        const cli::RunResult result = Run(arguments);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "brixpulse: warning: " + map +
                                  " line 2: no drum of the song is called 'Cowbel'\n" +
                                  "brixpulse: warning: " + map +
                                  " line 4: no drum of the song is called 'No Such Drum'\n");
        if (arguments[0] == "info")
        {
            const Json info = Json::Parse(result.out);
            for (const Json& drum : info["drums"].Items())
            {
                if (drum["name"].String() == "Snare")
                {
                    // The entry between the two unknown names still takes effect.
                    EXPECT_EQ(drum["midiNote"].Int(), 90);
                }
            }
        }
    }
    // A map whose every line names a drum says nothing.
    WriteText("good.map", "Snare = 90\n");
    const cli::RunResult quiet = Run({"info", song, "--midi-map", Scratch("good.map").string()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
}
} // namespace
