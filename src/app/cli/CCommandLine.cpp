/*
 * Turns the program's arguments into one finished run of a verb, or hands the start back to the
 * caller. Run splits off the first word and answers help and version requests itself; for a known
 * verb, RunVerb has that verb's Parse function fill an Options object and passes it to the command
 * class. The Parse functions walk their arguments with a CArgumentReader and share the Take
 * helpers for options that several verbs accept. Wrong input is thrown as a CCliError, which Run
 * turns into a line on stderr and the exit status. An empty optional from Run means that no verb
 * was run and the window is to open.
 */
#include "app/cli/CCommandLine.h"

#include "app/cli/CCliError.h"
#include "app/cli/CDevicesCommand.h"
#include "app/cli/CGrooveCommand.h"
#include "app/cli/CImportCommand.h"
#include "app/cli/CInfoCommand.h"
#include "app/cli/CPlayCommand.h"
#include "app/cli/CRenderCommand.h"
#include "audio/CAudioSystem.h"
#include "engine/CMidiNoteMap.h"
#include "engine/PlaybackMode.h"
#include "engine/WriteRequest.h"
#include "song/CGrooveFile.h"
#include "song/GrooveTemplate.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <stdexcept>

#ifndef BRIX_VERSION
// Stands in when the build defines no version, so that --version still prints a line.
#define BRIX_VERSION "unknown"
#endif

// The literals join into one string, which help requests print to stdout. The ranges and words in
// it are typed by hand and repeated in the parsers below: a new limit for --copies, for instance,
// has to be changed both here and in ParseRender. The limits of --block come from PlaybackMode, so
// this text has to follow those constants too.
const char* const CCommandLine::kUsage =
    "Usage: brixpulse [SONG]\n"
    "       brixpulse render SONG -o OUT [--split none|drums|tracks]\n"
    "                        [--format wav|ogg|ogg-web|flac|mid] [--midi-map FILE]\n"
    "                        [--copies N] [--bars FIRST-LAST] [--tail wrap|ring|cut]\n"
    "                        [--seed N] [--swing PCT[/8|/16]] [--pattern NAME]\n"
    "                        [--library DIR]... [--no-default-library] [--quiet]\n"
    "       brixpulse info SONG [--json] [--midi-map FILE] [--library DIR]...\n"
    "                      [--no-default-library]\n"
    "       brixpulse play SONG [--bars FIRST-LAST] [--loop on|off] [--driver NAME]\n"
    "                      [--device NAME] [--latency standard|low] [--block FRAMES]\n"
    "                      [--drum-outputs] [--transport follow|off]\n"
    "                      [--midi-in PORT] [--midi-map FILE] [--midi-clock]\n"
    "                      [--pattern NAME] [--library DIR]... [--no-default-library]\n"
    "                      [--library DIR]... [--no-default-library]\n"
    "       brixpulse import FILE.mid -o SONG [--kit SONG] [--midi-map FILE]\n"
    "                        [--channel N|all] [--quantize] [--eighths grouped|beats]\n"
    "                        [--bars FIRST-LAST] [--force] [--library DIR]...\n"
    "                        [--no-default-library] [--quiet]\n"
    "       brixpulse devices\n"
    "       brixpulse groove extract FILE.mid -o NAME.brixGroove [--grid 16|48]\n"
    "       brixpulse --help | --version\n"
    "\n"
    "brixPulse is a drum machine and rhythm sequencer. Without a verb it opens its window, with\n"
    "SONG loaded when one is named; a first word that is not a verb must then stand alone.\n"
    "\n"
    "render   writes the song's selected bars to audio or MIDI files, as the window's write\n"
    "         command does.\n"
    "  -o, --output OUT  the file to write; with --split, the base name of the files\n"
    "  --split MODE      none: one mixed file (default); drums: OUT-<drum>.wav for every drum\n"
    "                    with a sample; tracks: OUT-<n>.wav for every track with a pattern\n"
    "                    (.ogg, .flac or .mid in place of .wav for those formats)\n"
    "  --format FORMAT   wav, ogg (high quality), ogg-web, flac (lossless, 16-bit) or mid (a\n"
    "                    Standard MIDI File: a tempo map and a track of notes per drum that\n"
    "                    sounds, on channel 10); by default ogg when OUT ends in .ogg, flac\n"
    "                    when it ends in .flac, mid when it ends in .mid, otherwise wav\n"
    "  --midi-map FILE   the drums' MIDI notes, one 'drum name = note' line each (0 to 127,\n"
    "                    # starts a comment). Other drums take their General MIDI note from\n"
    "                    their name (kick 36, snare 38, closed hat 42, open hat 46, clap 39,\n"
    "                    toms 45/47/50, crash 49, ride 51, ...) or else the lowest free note\n"
    "                    from 60 up. A line naming no drum of the song is warned of.\n"
    "  --copies N        copies of the selection back to back, 1 to 99 (default 1)\n"
    "  --bars F-L        select bars F to L as the arranger numbers them (from 1)\n"
    "  --tail MODE       what becomes of sounds still ringing at the end: wrap (a seamless\n"
    "                    loop: they wrap round into the start), ring (the file runs on until\n"
    "                    they end, at most the longest sample, fading out over 10 ms if one\n"
    "                    is cut) or cut (the exact length; the file starts in silence as\n"
    "                    playing does). Default: wrap when the song loops, else cut. MIDI files\n"
    "                    ignore it\n"
    "  --seed N          the chance seed for this render only, 0 to 4294967295: which hits\n"
    "                    left to chance play (the song file keeps its own seed); by default\n"
    "                    the song's\n"
    "  --swing PCT[/8|/16]\n"
    "                    the swing of the song's groove for this render only: 50 (straight) to\n"
    "                    75 percent, one decimal at most (66.7 is a triplet feel), on eighths\n"
    "                    (/8) or sixteenths (/16; by default the song's grid). Patterns with a\n"
    "                    groove of their own keep it\n"
    "  --pattern NAME    write the pattern of that name in a loop instead of the selected\n"
    "                    bars, as play --pattern plays it: each copy is one round, a\n"
    "                    bar at the tempo and beats of the first bar the pattern is in (the\n"
    "                    song's start tempo if it is in none). Its tail is cut unless --tail\n"
    "                    says otherwise; not with --bars, --split tracks or MIDI\n"
    "  --quiet           no progress bar and no list of the files written\n"
    "info     prints the song as JSON: its drums (with their MIDI notes, levels, pan, mute,\n"
    "         reverse, trim, tuning and stretch), patterns (with their groove, and their hits\n"
    "         that have their own velocity, offset, chance, ratchet or flam), tracks, play\n"
    "         order, selection and chance seed.\n"
    "         Bars are numbered from 1, as in the arranger. --json changes nothing (JSON is all\n"
    "         it prints); --midi-map FILE as for render.\n"
    "play     plays the song's selected bars through the sound card until they end or Ctrl+C.\n"
    "  --bars F-L        as for render\n"
    "  --loop on|off     start again after the last selected bar (default: the song's setting)\n"
    "  --driver NAME     the sound driver, one that devices lists (default: the one\n"
    "                    SDL_AUDIODRIVER names, else the first that starts); one that will not\n"
    "                    start gives way to the default, with a notice. jack plays as the JACK\n"
    "                    client \"brixPulse\" with the outputs out_L and out_R, connected to\n"
    "                    the first two playback ports\n"
    "  --device NAME     the driver's device, as devices lists it (default: the driver's\n"
    "                    default); one that cannot be opened gives way to the default. For\n"
    "                    jack, the name of the JACK server (default: JACK_DEFAULT_SERVER, else\n"
    "                    the default server)\n"
    "  --drum-outputs    jack only: every drum with a sample also plays alone on outputs of\n"
    "                    its own, \"<drum> L\" and \"<drum> R\", as render --split drums splits\n"
    "                    it\n"
    "  --transport follow|off\n"
    "                    jack only: follow (play whenever the JACK transport rolls, from the\n"
    "                    bar it stands at, and stop when it stops, until Ctrl+C) or off (play\n"
    "                    at once; the default)\n"
    "  --midi-in PORT    jack only: connects the JACK MIDI port PORT (\"client:port\", as\n"
    "                    jack_lsp lists it) to brixPulse's MIDI input. The input,\n"
    "                    \"brixPulse:brixPulse\", is offered whenever jack plays: its note-ons\n"
    "                    play the drums at once, at their velocity, playing or not, on the\n"
    "                    notes render gives them in a MIDI file\n"
    "  --midi-map FILE   the drums' notes for the MIDI input, as for render\n"
    "  --midi-clock      jack only: a MIDI clock output, \"brixPulse:clock\": song position,\n"
    "                    start, 24 clocks per beat at each bar's tempo, and stop\n"
    "  --latency MODE    standard (about a quarter of a second queued, safe on any machine; the\n"
    "                    default) or low (small blocks, so that an edit is heard at once)\n"
    "  --block FRAMES    the block size of low latency, 64 to 2048 frames (default 256)\n"
    "  --pattern NAME    loop the pattern of that name instead of the selected bars, as\n"
    "                    for render; not with --bars or --loop\n"
    "         Notices and, at the end, the count of blocks that reached the card late go to\n"
    "         standard error. A JACK server that stops ends the play with exit status 5.\n"
    "import   turns a Standard MIDI File (type 0 or 1) into a song: every bar of the file a bar\n"
    "         of the song with its tempo and metre, identical bars sharing one pattern (named\n"
    "         after the file and the bar it first plays in), all on one track. Each beat of each\n"
    "         drum takes the plainest grid that holds its notes within 1/96 of a beat (halves\n"
    "         down to 64ths, or triplets), the notes' velocities and, unless --quantize, their\n"
    "         distance from the grid as the hits' offsets.\n"
    "  -o, --output SONG the song file to write; an existing one only with --force\n"
    "  --kit SONG        the drums, samples and settings of this song take the notes; a key\n"
    "                    goes to the drum that render gives it. Keys no drum has get a drum\n"
    "                    with the default kit's sample of their General MIDI name (or of the\n"
    "                    drum that name suggests); keys with none are left out, with a notice\n"
    "  --midi-map FILE   as for render: the notes of the kit's drums\n"
    "  --channel N|all   the channel whose notes are taken, 1 to 16 (default 10, General\n"
    "                    MIDI's drums) or all\n"
    "  --quantize        put every hit exactly on its grid, without offsets\n"
    "  --eighths MODE    how 6/8, 9/8 and 12/8 are counted: grouped (default: 2, 3 or 4 beats\n"
    "                    of a dotted quarter, holding triplet eighths) or beats (every eighth\n"
    "                    a beat, at twice the tempo). Other metres count their own note value\n"
    "  --bars F-L        import only the file's bars F to L (from 1)\n"
    "  --quiet           no summary of what was imported\n"
    "devices  lists the sound drivers, the default one marked, and below each that starts\n"
    "         here its devices (\"default\" first), one a line. jack, last, starts when a JACK\n"
    "         server runs at 44.1 kHz; its servers are not listed.\n"
    "groove extract  takes a groove template from a played MIDI file: each note's timing and\n"
    "         velocity against the straight grid of its bar, averaged per place over the bars,\n"
    "         written as a template file (named after it) for the window's groove panel.\n"
    "  -o, --output NAME.brixGroove  the template file to write\n"
    "  --grid 16|48      places per bar: sixteenths (default) or 48ths, which have places for\n"
    "                    triplets too\n"
    "\n"
    "  --library DIR     search DIR for the drums' samples before the default library, the\n"
    "                    \"Sounds\" folder among the program's data files; may be repeated, the\n"
    "                    folders being searched in the order given. Settings made in the\n"
    "                    window are not read.\n"
    "  --no-default-library\n"
    "                    search only the folders given with --library\n"
    "\n"
    "Exit status: 0 success, 1 an unexpected failure (such as memory running out), 2 wrong usage\n"
    "(also an output that is the song, one of its samples, a folder or another non-regular\n"
    "file), 3 the song cannot be opened, 4 writing failed, 5 the sound device failed, 129, 130\n"
    "or 143 stopped by SIGHUP, Ctrl+C (SIGINT) or SIGTERM; render then removes the file it was\n"
    "writing and keeps an older file of that name.\n";

namespace
{
// Walks the arguments of one verb, accepting "--name value", "--name=value" and "-o value".
class CArgumentReader
{
public:
    // Holds on to the caller's vector without copying it, so the vector has to outlive the reader;
    // a temporary passed here would leave the reference dangling.
    explicit CArgumentReader(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

    // Has to be asked before Next, which does not check the bound itself. Value does its own
    // check.
    bool AtEnd() const { return m_next >= m_arguments.size(); }

    // The next argument; for "--name=value" only the name, the value being kept for Value().
    std::string Next()
    {
        // Steps past the argument at once, so that a following Value call finds the argument after
        // it.
        std::string argument = m_arguments[m_next++];
        // Drops a value that the previous argument carried and nobody fetched; otherwise it would
        // be taken for the value of this one.
        m_inlineValue.reset();
        // Only arguments with two dashes are split. A song name with an equals sign in it stays
        // whole, and so does "-o=x", which then matches no option and is refused as unknown.
        if (argument.rfind("--", 0) == 0)
        {
            // Splits at the first equals sign, so the value may contain more of them:
            // "--library=a=b" becomes the name "--library" and the value "a=b".
            const size_t equals = argument.find('=');
            if (equals != std::string::npos)
            {
                // "--output=" stores an empty string here, which still counts as an inline value.
                // Value then returns that empty string and does not swallow the next argument. The
                // value is copied before the resize below cuts it off the argument.
                m_inlineValue = argument.substr(equals + 1);
                argument.resize(equals);
            }
        }
        return argument;
    }

    // True from Next until Value fetches the inline value, so a flag has to test it before
    // anything else is read.
    bool HasInlineValue() const { return m_inlineValue.has_value(); }

    // Fetches the value of the option that Next has just returned: the inline one if there is one,
    // else the following argument, which is consumed. That argument is taken as it stands even
    // when it begins with a dash, so in "--seed -1" the "-1" reaches the seed's own check.
    std::string Value(const std::string& option)
    {
        if (m_inlineValue)
        {
            // Copied out first, because the reset destroys the stored string.
            std::string value = *m_inlineValue;
            m_inlineValue.reset();
            return value;
        }
        // The option was the last word, as in "render song -o"; without this test the read below
        // would go past the end of the vector.
        if (AtEnd())
            throw CCliError(CCliError::kUsage, option + " needs a value");
        return m_arguments[m_next++];
    }

private:
    // A reference, not a copy, which is why ParseGroove gives its shortened list a name of its
    // own.
    const std::vector<std::string>& m_arguments;
    // Index of the first argument not yet consumed; both Next and Value move it on.
    size_t m_next = 0;
    // Set only between a Next that met "--name=value" and the Value call or the following Next
    // that clears it.
    std::optional<std::string> m_inlineValue;
};

// The common form of a complaint about a value, ending in exit status 2 by way of Run. Being
// noreturn, it lets functions such as ParseTail and ParseDriver end with a call to it and no
// return statement.
[[noreturn]] void BadValue(const std::string& option, const std::string& value, const std::string& expected)
{
    throw CCliError(CCliError::kUsage, "invalid " + option + " '" + value + "': expected " + expected);
}

bool IsHelp(const std::string& argument)
{
    return argument == "--help" || argument == "-h";
}

// The last resort of the option chains: what no option has claimed is either a misspelt option or
// the one positional file. ParseImport uses it for its MIDI file as well.
void TakeSong(std::string& song, const std::string& argument)
{
    // A lone "-" passes as a name; anything else that starts with a dash is reported as an unknown
    // option. This comes before the test for a second song, so that a mistyped option after the
    // song is named as what it is.
    if (!argument.empty() && argument[0] == '-' && argument != "-")
        throw CCliError(CCliError::kUsage, "unknown option '" + argument + "'");
    // An empty string means no song so far. An empty argument therefore counts as none given, and
    // the caller's check after its loop reports the song as missing.
    if (!song.empty())
        throw CCliError(CCliError::kUsage,
                        "more than one song given ('" + song + "' and '" + argument + "')");
    song = argument;
}

// For flags without a value: "--quiet=yes" is refused, since otherwise the "yes" would be dropped
// without a word. Call it straight after the Next that returned the flag.
void RequireNoInlineValue(const CArgumentReader& reader, const std::string& option)
{
    if (reader.HasInlineValue())
        throw CCliError(CCliError::kUsage, option + " takes no value");
}

// Returns false when the option is not one of the library options.
bool TakeLibrary(CArgumentReader& reader, const std::string& option, std::vector<std::string>& folders,
                 bool& defaultLibrary)
{
    // The flag only clears the boolean. Folders already collected stay, so it may stand before,
    // between or after the --library options.
    if (option == "--no-default-library")
    {
        RequireNoInlineValue(reader, option);
        defaultLibrary = false;
        return true;
    }
    if (option != "--library")
        return false;
    // Reading the value consumes it, so this must come after the test that the option is ours;
    // otherwise another option's value would be lost to it.
    const std::string folder = reader.Value(option);
    if (folder.empty())
        throw CCliError(CCliError::kUsage, "--library needs a folder");
    // Appended in the order given, which is the order the usage text promises for the search.
    folders.push_back(folder);
    return true;
}

// Returns false when the option is not -o or --output, the file a verb writes.
bool TakeOutput(CArgumentReader& reader, const std::string& option, std::string& output)
{
    if (option != "-o" && option != "--output")
        return false;
    // A repeated option overwrites the earlier name, so the last one counts.
    output = reader.Value(option);
    // Refused here because the callers take an empty output for a missing option: "-o ''" would
    // otherwise be answered with the advice to give -o.
    if (output.empty())
        throw CCliError(CCliError::kUsage, "the output name is empty");
    return true;
}

// Returns false when the option is not the MIDI note map. The map is read here, so that a bad
// line is a usage error found before any song is opened.
bool TakeMidiMap(CArgumentReader& reader, const std::string& option, CMidiNoteMap& notes)
{
    if (option != "--midi-map")
        return false;
    const std::string file = reader.Value(option);
    if (file.empty())
        throw CCliError(CCliError::kUsage, "--midi-map needs a file");
    try
    {
        // Replaces the whole map, so with two --midi-map options the second file's notes are used
        // and the first file's are not merged in.
        notes = CMidiNoteMap::ReadFile(file);
    }
    catch (const CMidiNoteMap::CError& error)
    {
        // Rethrown as a usage error, so that Run ends with status 2 and adds the hint about help
        // to the map reader's own message.
        throw CCliError(CCliError::kUsage, error.what());
    }
    return true;
}

// The result is an optional only to fit the options' field: when this function returns, it holds a
// range, since unreadable text has already been thrown as an error.
std::optional<CSongSession::BarRange> ParseBars(const std::string& option, const std::string& value)
{
    auto bars = CSongSession::ParseBarRange(value);
    if (!bars)
        BadValue(option, value, "FIRST-LAST with 1 <= FIRST <= LAST");
    return bars;
}

// Matches the exact lower-case words. The option's absence is not handled here: the field then
// keeps the default of the Options type.
int32_t ParseTail(const std::string& option, const std::string& value)
{
    if (value == "wrap")
        return WriteRequest::kTailWrap;
    if (value == "ring")
        return WriteRequest::kTailRing;
    if (value == "cut")
        return WriteRequest::kTailCut;
    BadValue(option, value, "wrap, ring or cut");
}

// PCT[/8|/16]: a percentage from 50 to 75 with at most one decimal, and the grid it swings.
void ParseSwing(const std::string& option, const std::string& value, CRenderCommand::Options& options)
{
    // Every way the text can be wrong ends in the same message, so the checks below need not say
    // which part failed. It throws, so nothing after a call to it runs.
    const auto bad = [&]
    { BadValue(option, value, "a percentage from 50 to 75, with /8 or /16 after it if wanted"); };
    const size_t slash = value.find('/');
    // Without a slash, find gives npos and substr takes the whole text, so "66.7" and "66.7/8"
    // both leave "66.7" here.
    const std::string amount = value.substr(0, slash);
    // When no grid is written, swingGrid is left alone, which is how the render can tell that the
    // song's own grid is to be used. A bare trailing slash gives an empty grid and is refused.
    if (slash != std::string::npos)
    {
        const std::string grid = value.substr(slash + 1);
        if (grid == "8")
            options.swingGrid = GrooveSetting::Grid::Eighths;
        else if (grid == "16")
            options.swingGrid = GrooveSetting::Grid::Sixteenths;
        else
            bad();
    }
    const size_t point = amount.find('.');
    const std::string whole = amount.substr(0, point);
    // No point means zero tenths, so "60" reads like "60.0". A point with nothing after it leaves
    // an empty string, which the length test below refuses.
    const std::string tenth = point == std::string::npos ? "0" : amount.substr(point + 1);
    int32_t percent = 0;
    int32_t tenths = 0;
    // from_chars ignores the locale, skips no blanks and throws nothing: it reports where it
    // stopped and why. The end pointers are therefore compared below, or "66x" would pass as 66.
    const auto [wholeEnd, wholeError] = std::from_chars(whole.data(), whole.data() + whole.size(), percent);
    const auto [tenthEnd, tenthError] = std::from_chars(tenth.data(), tenth.data() + tenth.size(), tenths);
    // The tenths must be exactly one character, so "66.75" fails on its length and is not rounded.
    // A number too large for 32 bits fails on its error code.
    if (whole.empty() || whole.front() == '-' || wholeError != std::errc() ||
        wholeEnd != whole.data() + whole.size() || tenth.size() != 1 || tenthError != std::errc() ||
        tenthEnd != tenth.data() + tenth.size())
        bad();
    // Swing is counted in tenths of a percent, which keeps it a whole number: "66.7" gives 66 * 10
    // + 7 = 667. The sum is 64 bits wide because the percentage has not been limited yet, and ten
    // times a large 32-bit value would overflow.
    const int64_t swing = int64_t{percent} * 10 + tenths;
    // The limits are tested on the sum, not on the whole percentage, so that 75.1 is refused
    // although its whole part is allowed.
    if (swing < GrooveSetting::kStraight || swing > GrooveSetting::kMaxSwing)
        bad();
    // The narrowing cannot lose anything, as the range has just been checked.
    options.swing = static_cast<int32_t>(swing);
}

// Checks only that there is a name. Whether the song has such a pattern cannot be known here, as
// no song has been opened yet.
std::string ParsePatternName(const std::string& option, const std::string& value)
{
    if (value.empty())
        throw CCliError(CCliError::kUsage, option + " needs a pattern name");
    return value;
}

// Goes through the arguments once, in any order, and leaves the tests that compare options until
// the end. A repeated option overwrites its earlier value, except --library, which adds up.
CRenderCommand::Options ParseRender(const std::vector<std::string>& arguments)
{
    CRenderCommand::Options options;
    CArgumentReader reader(arguments);
    while (!reader.AtEnd())
    {
        const std::string argument = reader.Next();
        // The Take helpers return true once they have consumed the option and its value, so the
        // rest of the chain must be skipped for this argument.
        if (TakeOutput(reader, argument, options.output))
            continue;
        if (argument == "--split")
        {
            const std::string value = reader.Value(argument);
            if (value == "none")
                options.mode = WriteRequest::kSingleFile;
            else if (value == "drums")
                options.mode = WriteRequest::kFilePerDrum;
            else if (value == "tracks")
                options.mode = WriteRequest::kFilePerTrack;
            else
                BadValue(argument, value, "none, drums or tracks");
        }
        else if (argument == "--format")
        {
            // The format is stored only when it is asked for, which leaves the choice by file
            // ending to the render. "midi" is accepted as a second spelling of "mid".
            const std::string value = reader.Value(argument);
            if (value == "wav")
                options.format = WriteRequest::kWav;
            else if (value == "ogg")
                options.format = WriteRequest::kOggHigh;
            else if (value == "ogg-web")
                options.format = WriteRequest::kOggWeb;
            else if (value == "flac")
                options.format = WriteRequest::kFlac;
            else if (value == "mid" || value == "midi")
                options.format = WriteRequest::kMidi;
            else
                BadValue(argument, value, "wav, ogg, ogg-web, flac or mid");
        }
        else if (argument == "--copies")
        {
            const std::string value = reader.Value(argument);
            int32_t copies = 0;
            // An empty value makes from_chars report an error, and "3x" stops before the end of
            // the text; both are refused along with numbers outside 1 to 99.
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), copies);
            if (error != std::errc() || end != value.data() + value.size() || copies < 1 || copies > 99)
                BadValue(argument, value, "a number from 1 to 99");
            options.copies = copies;
        }
        else if (argument == "--bars")
        {
            options.bars = ParseBars(argument, reader.Value(argument));
        }
        else if (argument == "--tail")
        {
            options.tail = ParseTail(argument, reader.Value(argument));
        }
        else if (argument == "--seed")
        {
            const std::string value = reader.Value(argument);
            // Unsigned, so the full range up to 4294967295 fits; 4294967296 comes back with a
            // range error and is refused, not wrapped round to 0.
            uint32_t seed = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seed);
            if (value.empty() || value.front() == '-' || error != std::errc() ||
                end != value.data() + value.size())
                BadValue(argument, value, "a number from 0 to 4294967295");
            options.seed = seed;
        }
        else if (argument == "--swing")
        {
            ParseSwing(argument, reader.Value(argument), options);
        }
        else if (argument == "--pattern")
        {
            options.pattern = ParsePatternName(argument, reader.Value(argument));
        }
        else if (argument == "--quiet" || argument == "-q")
        {
            RequireNoInlineValue(reader, argument);
            options.quiet = true;
        }
        else if (!TakeMidiMap(reader, argument, options.midiNotes) &&
                 !TakeLibrary(reader, argument, options.libraryFolders, options.defaultLibrary))
        {
            // Reached only when both helpers in the condition above have declined. They do their
            // work while the condition is evaluated: a map or library option that was taken gives
            // true, its negation ends the chain, and the argument is not mistaken for a song.
            TakeSong(options.song, argument);
        }
    }
    // From here on the options are judged together. This has to wait for the end of the loop,
    // because the song, the output and the rest may come in any order.
    if (options.song.empty())
        throw CCliError(CCliError::kUsage, "render needs a song");
    if (options.output.empty())
        throw CCliError(CCliError::kUsage, "render needs an output file (-o OUT)");
    // Both name the part of the song to write, and neither is given precedence, so the pair is
    // refused.
    if (options.pattern && options.bars)
        throw CCliError(CCliError::kUsage, "--pattern and --bars choose what to write; give one of them");
    // With --pattern a single pattern is written, so only the mixed file and the split by drum
    // have a meaning.
    if (options.pattern && options.mode == WriteRequest::kFilePerTrack)
        throw CCliError(CCliError::kUsage,
                        "a pattern loop has no tracks to split by; use --split none or drums");
    return options;
}

// Has no output option: -o falls through the helpers to TakeSong and is refused as unknown.
CInfoCommand::Options ParseInfo(const std::vector<std::string>& arguments)
{
    CInfoCommand::Options options;
    CArgumentReader reader(arguments);
    while (!reader.AtEnd())
    {
        const std::string argument = reader.Next();
        // Accepted for scripts that ask for JSON by name; it is the only form info prints.
        if (argument == "--json")
            RequireNoInlineValue(reader, argument);
        else if (!TakeMidiMap(reader, argument, options.midiNotes) &&
                 !TakeLibrary(reader, argument, options.libraryFolders, options.defaultLibrary))
            TakeSong(options.song, argument);
    }
    if (options.song.empty())
        throw CCliError(CCliError::kUsage, "info needs a song");
    return options;
}

// The name "default" and an empty name both stand for the default driver or device.
std::string DefaultToEmpty(const std::string& value)
{
    return value == "default" ? std::string() : value;
}

// Checks the name against the drivers listed on this machine, so a misspelt one is a usage error
// before the song is opened. That a driver is listed does not mean it will start. An empty result
// stands for the default driver.
std::string ParseDriver(const std::string& option, const std::string& value)
{
    if (value.empty() || value == "default")
        return {};
    // Asked for only when a particular driver is named; the default returns before this.
    const std::vector<std::string> drivers = CAudioSystem::ListDrivers();
    if (std::find(drivers.begin(), drivers.end(), value) != drivers.end())
        return value;
    // Builds the choices for the message. Comparing addresses finds the last element of the list,
    // which gets " or " in front of it: with drivers a and b the text becomes "default, a or b",
    // and with no drivers it stays "default".
    std::string expected = "default";
    for (const std::string& driver : drivers)
        expected += (&driver == &drivers.back() ? " or " : ", ") + driver;
    BadValue(option, value, expected);
}

// Both the test and the message take their limits from PlaybackMode, so the two cannot drift
// apart. Text after the number, as in "256f", is refused.
int32_t ParseBlock(const std::string& option, const std::string& value)
{
    int32_t frames = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), frames);
    if (error != std::errc() || end != value.data() + value.size() ||
        frames < PlaybackMode::kMinBlockFrames || frames > PlaybackMode::kMaxBlockFrames)
        BadValue(option, value,
                 "a number of frames from " + std::to_string(PlaybackMode::kMinBlockFrames) + " to " +
                     std::to_string(PlaybackMode::kMaxBlockFrames));
    return frames;
}

// Returns nothing, as the verb has no options; it only stops stray words from being ignored. A
// request for help does not get this far, since Run answers it first.
void ParseDevices(const std::vector<std::string>& arguments)
{
    if (!arguments.empty())
        throw CCliError(CCliError::kUsage, "devices takes no arguments ('" + arguments.front() + "')");
}

// Works like ParseRender, but many of its options depend on the driver or exclude one another.
// Those rules are tested after the loop, one at a time, and the first that is broken is the one
// reported.
CPlayCommand::Options ParsePlay(const std::vector<std::string>& arguments)
{
    CPlayCommand::Options options;
    CArgumentReader reader(arguments);
    while (!reader.AtEnd())
    {
        const std::string argument = reader.Next();
        if (argument == "--bars")
        {
            options.bars = ParseBars(argument, reader.Value(argument));
        }
        else if (argument == "--loop")
        {
            const std::string value = reader.Value(argument);
            if (value == "on")
                options.loop = true;
            else if (value == "off")
                options.loop = false;
            else
                BadValue(argument, value, "on or off");
        }
        else if (argument == "--driver")
        {
            options.driver = ParseDriver(argument, reader.Value(argument));
        }
        else if (argument == "--device")
        {
            const std::string value = reader.Value(argument);
            // The empty name is refused before the conversion, because afterwards an empty string
            // means the default device; that choice has to be made by leaving the option out or by
            // writing "default".
            if (value.empty())
                throw CCliError(CCliError::kUsage, "--device needs a name");
            options.device = DefaultToEmpty(value);
        }
        else if (argument == "--drum-outputs")
        {
            RequireNoInlineValue(reader, argument);
            options.drumOutputs = true;
        }
        else if (argument == "--transport")
        {
            const std::string value = reader.Value(argument);
            // "off" stores the same as the default named in the usage text, but it can undo an
            // earlier "follow" on the same command line and needs no particular driver.
            if (value == "follow")
                options.followTransport = true;
            else if (value == "off")
                options.followTransport = false;
            else
                BadValue(argument, value, "follow or off");
        }
        else if (argument == "--latency")
        {
            const std::string value = reader.Value(argument);
            // The words are known to PlaybackMode, which returns nothing for an unknown one.
            // BadValue does not return, so the value read below is certain to be there.
            const auto latency = PlaybackMode::ParseLatency(value);
            if (!latency)
                BadValue(argument, value, "standard or low");
            options.mode.latency = *latency;
        }
        else if (argument == "--block")
        {
            // Stored whatever the latency is, without a demand for --latency low: the two options
            // may come in either order or alone.
            options.mode.blockFrames = ParseBlock(argument, reader.Value(argument));
        }
        else if (argument == "--pattern")
        {
            options.pattern = ParsePatternName(argument, reader.Value(argument));
        }
        else if (argument == "--midi-in")
        {
            options.midiIn = reader.Value(argument);
            // An empty port is how the check after the loop recognises that no input was asked
            // for, so an empty name given by the user has to be caught here.
            if (options.midiIn.empty())
                throw CCliError(CCliError::kUsage, "--midi-in needs a port");
        }
        else if (argument == "--midi-clock")
        {
            RequireNoInlineValue(reader, argument);
            options.midiClock = true;
        }
        else if (!TakeMidiMap(reader, argument, options.midiNotes) &&
                 !TakeLibrary(reader, argument, options.libraryFolders, options.defaultLibrary))
        {
            TakeSong(options.song, argument);
        }
    }
    if (options.song.empty())
        throw CCliError(CCliError::kUsage, "play needs a song");
    // The driver is tested only now because --driver may follow the option that needs it:
    // "--midi-in PORT --driver jack" is as good as the reverse order.
    if (!options.midiIn.empty() && !CAudioSystem::IsJack(options.driver))
        throw CCliError(CCliError::kUsage, "--midi-in needs --driver jack");
    if (options.midiClock && !CAudioSystem::IsJack(options.driver))
        throw CCliError(CCliError::kUsage, "--midi-clock needs --driver jack");
    if (options.drumOutputs && !CAudioSystem::IsJack(options.driver))
        throw CCliError(CCliError::kUsage, "--drum-outputs needs --driver jack");
    if (options.followTransport && !CAudioSystem::IsJack(options.driver))
        throw CCliError(CCliError::kUsage, "--transport follow needs --driver jack");
    // As in render, the pattern and the bars would each choose what is played.
    if (options.pattern && options.bars)
        throw CCliError(CCliError::kUsage, "--pattern and --bars choose what to play; give one of them");
    if (options.pattern && options.loop)
        throw CCliError(CCliError::kUsage, "--loop is for the selected bars; a pattern always loops");
    // The clock and the transport count the song's bars in play order, which a loop does not walk.
    if (options.pattern && options.midiClock)
        throw CCliError(CCliError::kUsage, "--midi-clock follows the song's bars; not with --pattern");
    if (options.pattern && options.followTransport)
        throw CCliError(CCliError::kUsage, "--transport follow places the song's bars; not with --pattern");
    return options;
}

// groove extract FILE.mid -o NAME.brixGroove [--grid 16|48]
CGrooveCommand::Options ParseGroove(const std::vector<std::string>& arguments)
{
    // The word after the verb is required and is tested before the vector is split; the split
    // below relies on there being at least one argument.
    if (arguments.empty() || arguments.front() != "extract")
        throw CCliError(CCliError::kUsage, "groove needs 'extract'");
    CGrooveCommand::Options options;
    // The reader keeps a reference to what it walks.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    CArgumentReader reader(rest);
    while (!reader.AtEnd())
    {
        const std::string argument = reader.Next();
        if (TakeOutput(reader, argument, options.output))
            continue;
        if (argument == "--grid")
        {
            const std::string value = reader.Value(argument);
            // The option's number counts places per bar while the field counts slots per beat, so
            // the text is mapped to a constant and not converted to a number.
            if (value == "16")
                options.slotsPerBeat = GrooveTemplate::kCoarse;
            else if (value == "48")
                options.slotsPerBeat = GrooveTemplate::kFine;
            else
                BadValue(argument, value, "16 or 48");
        }
        else
        {
            // Positional arguments are handled here and not by TakeSong, so that the messages
            // speak of a MIDI file. Unlike there, a lone "-" is refused as an unknown option.
            if (!argument.empty() && argument[0] == '-')
                throw CCliError(CCliError::kUsage, "unknown option '" + argument + "'");
            if (!options.input.empty())
                throw CCliError(CCliError::kUsage, "more than one MIDI file given ('" + options.input +
                                                       "' and '" + argument + "')");
            options.input = argument;
        }
    }
    if (options.input.empty())
        throw CCliError(CCliError::kUsage, "groove extract needs a MIDI file");
    // The ending in the message comes from CGrooveFile, so it stays in step with the one that
    // class defines.
    if (options.output.empty())
        throw CCliError(CCliError::kUsage,
                        "groove extract needs -o NAME" + std::string(CGrooveFile::kExtension));
    return options;
}

// The positional argument is the MIDI file to read, while the song is the output. Whether the
// output already exists is not looked at here; --force is only noted for the command.
CImportCommand::Options ParseImport(const std::vector<std::string>& arguments)
{
    CImportCommand::Options options;
    CArgumentReader reader(arguments);
    while (!reader.AtEnd())
    {
        const std::string argument = reader.Next();
        if (TakeOutput(reader, argument, options.output))
            continue;
        if (argument == "--kit")
        {
            options.kit = reader.Value(argument);
            // Without this, an empty name would be stored as if it were a kit that had been
            // chosen.
            if (options.kit.empty())
                throw CCliError(CCliError::kUsage, "--kit needs a song");
        }
        else if (argument == "--channel")
        {
            const std::string value = reader.Value(argument);
            // Starts at 0, which lies outside 1 to 16, so text that is not a number cannot leave a
            // usable channel behind.
            int32_t channel = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), channel);
            // Tested before the outcome of the conversion: for "all" from_chars has reported an
            // error, which must not count against it.
            if (value == "all")
                options.import.channel = MidiImportOptions::kAllChannels;
            else if (error != std::errc() || end != value.data() + value.size() || channel < 1 ||
                     channel > 16)
                BadValue(argument, value, "a channel from 1 to 16 or all");
            else
                options.import.channel = channel - 1;
        }
        else if (argument == "--eighths")
        {
            const std::string value = reader.Value(argument);
            if (value == "grouped")
                options.import.eighthsAsBeats = false;
            else if (value == "beats")
                options.import.eighthsAsBeats = true;
            else
                BadValue(argument, value, "grouped or beats");
        }
        else if (argument == "--bars")
        {
            options.bars = ParseBars(argument, reader.Value(argument));
        }
        else if (argument == "--quantize" || argument == "--force" || argument == "--quiet" ||
                 argument == "-q")
        {
            // One test serves all the flags of this branch, and the inner chain then tells them
            // apart. Its last else stands for both --quiet and -q, so a flag added to the outer
            // condition needs a case of its own before it.
            RequireNoInlineValue(reader, argument);
            if (argument == "--quantize")
                options.import.quantize = true;
            else if (argument == "--force")
                options.force = true;
            else
                options.quiet = true;
        }
        else if (!TakeMidiMap(reader, argument, options.import.notes) &&
                 !TakeLibrary(reader, argument, options.libraryFolders, options.defaultLibrary))
        {
            TakeSong(options.midi, argument);
        }
    }
    if (options.midi.empty())
        throw CCliError(CCliError::kUsage, "import needs a MIDI file");
    if (options.output.empty())
        throw CCliError(CCliError::kUsage, "import needs an output song (-o SONG)");
    return options;
}

// The words that Run accepts as verbs. A new one also needs a branch in RunVerb, where an
// unmatched word runs info, and a place in the usage text and in Run's message, which both list
// the verbs by hand.
const char* const kVerbs[] = {"render", "info", "play", "import", "devices", "groove"};

bool IsVerb(const std::string& word)
{
    // Compares whole words with regard to case, so "Render" is not a verb. The search converts
    // nothing to a number or an index, so the order of the array has no effect.
    return std::find(std::begin(kVerbs), std::end(kVerbs), word) != std::end(kVerbs);
}

// A usage error's message and the way to the whole usage text, which would bury the message.
int ReportUsageError(const std::string& context, const std::string& message)
{
    // Sends out buffered normal output first, so that the two streams keep their order when both
    // go to the same terminal or file.
    std::fflush(stdout);
    // The texts are passed as arguments and not as the format, so a percent sign in a file name is
    // printed as it is.
    std::fprintf(stderr, "%s: %s\n%s\n", context.c_str(), message.c_str(), CCommandLine::kTryHelp);
    return CCliError::kUsage;
}

// Looks at every argument before any is parsed, so help is given even if the rest of the line is
// wrong or incomplete. It does not know which words are values: "-h" after -o also counts as a
// request. "--help=x" does not match.
bool AsksForHelp(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
    {
        if (IsHelp(argument))
            return true;
    }
    return false;
}

// Each Parse function finishes before the command's Run is entered, as it supplies the argument. A
// usage error therefore leaves by exception before the verb has begun its work, and otherwise the
// command's result becomes the exit status.
int RunVerb(const std::string& verb, const std::vector<std::string>& arguments)
{
    if (verb == "render")
        return CRenderCommand::Run(ParseRender(arguments));
    if (verb == "play")
        return CPlayCommand::Run(ParsePlay(arguments));
    if (verb == "import")
        return CImportCommand::Run(ParseImport(arguments));
    if (verb == "devices")
    {
        ParseDevices(arguments);
        return CDevicesCommand::Run();
    }
    if (verb == "groove")
        return CGrooveCommand::Run(ParseGroove(arguments));
    // No test is left here because Run lets only the words of kVerbs through; whatever has not
    // matched above is info.
    return CInfoCommand::Run(ParseInfo(arguments));
}
} // namespace

// Starts at index 1 to leave out the program's name. The strings are copied, so the rest of the
// code does not depend on argv.
std::optional<int> CCommandLine::Run(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    return Run(arguments);
}

// The result is an exit status when the call has been dealt with here, and empty when the window
// should start. The tests run from the general to the particular: no arguments, help or version,
// not a verb, and last the verb itself.
std::optional<int> CCommandLine::Run(const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return std::nullopt;
    // A reference into the caller's vector, valid for the whole call because the vector is not
    // changed.
    const std::string& first = arguments.front();
    if (IsHelp(first))
    {
        // Help that was asked for goes to stdout with status 0, so it can be piped; complaints
        // about usage go to stderr with status 2.
        std::fputs(kUsage, stdout);
        return CCliError::kSuccess;
    }
    if (first == "--version")
    {
        std::printf("brixPulse %s\n", BRIX_VERSION);
        return CCliError::kSuccess;
    }
    if (!IsVerb(first))
    {
        // The window takes one song and nothing else. A first word followed by more is far more
        // likely a verb mistyped or from another version than a song, and starting the window
        // for it would hang a script on a machine without a display. Options that come first, such
        // as the toolkit's own -platform, are still the window's.
        const bool option = !first.empty() && first[0] == '-';
        // "brixpulse song" opens the window, while "brixpulse rendr song -o out" has three words,
        // the first of them neither a verb nor an option, and gets the message below. This test
        // must come after help and version, which also begin with a dash.
        if (option || arguments.size() == 1)
            return std::nullopt;
        return ReportUsageError("brixpulse",
                                "'" + first +
                                    "' is not a verb (render, info, play, import, devices or groove), and "
                                    "a song to open in the window comes alone");
    }

    // The verb is cut off, so the parsers see only its own arguments. The vector is named because
    // the readers refer to it while they work.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    // Has to come before RunVerb, which would otherwise refuse "--help" as an unknown option.
    if (AsksForHelp(rest))
    {
        std::fputs(kUsage, stdout);
        return CCliError::kSuccess;
    }
    // CCliError is derived from std::exception, so its handler must stay in front: with the order
    // reversed, the general one would catch it and turn each particular status into 1.
    try
    {
        return RunVerb(first, rest);
    }
    catch (const CCliError& error)
    {
        // Only wrong usage gets the pointer to the help text. A song that cannot be opened or a
        // failed write is reported by its message alone, since reading the usage would not help
        // there.
        if (error.GetExitStatus() == CCliError::kUsage)
            return ReportUsageError("brixpulse " + first, error.what());
        std::fflush(stdout);
        std::fprintf(stderr, "brixpulse %s: %s\n", first.c_str(), error.what());
        return error.GetExitStatus();
    }
    catch (const std::exception& error)
    {
        // Failures the verbs do not expect (such as memory running out) still end with their text
        // rather than an abort, under a status of their own.
        std::fflush(stdout);
        // Names the verb as the other messages do, so that the line can be traced when several
        // commands write to one log.
        std::fprintf(stderr, "brixpulse %s: %s\n", first.c_str(), error.what());
        return CCliError::kFailure;
    }
}
