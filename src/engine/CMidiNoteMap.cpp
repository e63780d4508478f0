/*
 * Turns lines of text into drum-to-note entries, then gives the drums of a song their notes from
 * those entries, from words in the drum names, or from whatever is still free. ReadFile loads a
 * file and hands its text to Parse, which builds the map; ChooseNotes and FindUnmatchedLines later
 * compare that map with a song's kit and change neither. Names meet only after ToLowerAscii has
 * run on both sides, so an entry or rule word with a capital would never match.
 */
#include "engine/CMidiNoteMap.h"

#include "platform/TextCase.h"
#include "song/CSong.h"
#include "sound/CSound.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <sstream>

namespace
{
// The result is a view into the caller's text, so it lives no longer than that text does. Dropping
// '\r' matters because ReadFile opens in binary mode and Parse cuts at '\n', which leaves a '\r'
// on lines with Windows endings.
std::string_view Trim(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool ContainsAny(std::string_view text, const std::vector<std::string_view>& parts)
{
    return std::any_of(parts.begin(), parts.end(),
                       [text](std::string_view part) { return Contains(text, part); });
}

// The rules in the order they are tried: the first whose every group finds one of its words in
// the name decides. Hi-hats come first, since "open hat" also holds "hat"; the toms before the
// plain "tom" for the same reason.
struct Rule
{
    // Words within a group are alternatives, while the groups must all match: "open hi-hat" has
    // "open" and "hat", so it gives 46.
    std::vector<std::vector<std::string_view>> groups;
    int32_t note;
};

const std::vector<Rule>& Rules()
{
    // The words must stay in lower case, as they are searched for in a lowered name.
    static const std::vector<Rule> rules = {
        {{{"open"}, {"hat", "hh"}}, 46},
        {{{"pedal"}, {"hat", "hh"}}, 44},
        {{{"hat", "hh"}}, 42},
        {{{"kick", "bass drum"}}, 36},
        {{{"rim", "stick"}}, 37},
        {{{"snare"}}, 38},
        {{{"clap"}}, 39},
        {{{"floor"}}, 41},
        {{{"low tom"}}, 45},
        {{{"mid tom"}}, 47},
        {{{"high tom", "hi tom"}}, 50},
        {{{"tom"}}, 47},
        {{{"crash"}}, 49},
        {{{"china"}}, 52},
        {{{"splash"}}, 55},
        {{{"ride"}}, 51},
        {{{"tamb"}}, 54},
        {{{"cowbell"}}, 56},
        {{{"conga"}}, 63},
        {{{"bongo"}}, 60},
        {{{"shaker", "maraca"}}, 70},
        {{{"clave"}}, 75},
        {{{"block"}}, 76},
        {{{"triangle"}}, 81},
    };
    return rules;
}

// The lowest free note from 60 up; when all of those are taken, the highest free one below 60.
// Only a kit of more than 128 drums finds none, and its further drums share 60.
int32_t FreeNote(const std::array<bool, 128>& taken)
{
    for (int32_t note = CMidiNoteMap::kFirstFreeNote; note < 128; ++note)
    {
        if (!taken[static_cast<size_t>(note)])
            return note;
    }
    for (int32_t note = CMidiNoteMap::kFirstFreeNote - 1; note >= 0; --note)
    {
        if (!taken[static_cast<size_t>(note)])
            return note;
    }
    return CMidiNoteMap::kFirstFreeNote;
}

[[noreturn]] void BadLine(const std::string& source, int32_t number, const std::string& why)
{
    throw CMidiNoteMap::CError(source + " line " + std::to_string(number) + ": " + why);
}
} // namespace

// Words match anywhere in the name, and rule order settles overlaps: "Floor Tom" stops at "floor"
// and gives 41, before the plain "tom" rule could give 47.
int32_t CMidiNoteMap::GeneralMidiNote(std::string_view name)
{
    const std::string lower = ToLowerAscii(name);
    for (const Rule& rule : Rules())
    {
        if (std::all_of(rule.groups.begin(), rule.groups.end(),
                        [&lower](const auto& words) { return ContainsAny(lower, words); }))
            return rule.note;
    }
    return -1;
}

// The first bad line throws, so a caller never gets half a map. "Snare = 40 # loud" is cut at the
// '#', then split into "Snare" and "40".
CMidiNoteMap CMidiNoteMap::Parse(std::string_view text, const std::string& source)
{
    CMidiNoteMap map;
    map.m_source = source;
    int32_t number = 0;
    while (!text.empty())
    {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line may lack a '\n'. Without this case, npos + 1 would wrap to 0 and the loop
        // would read the same line forever.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Counted before blank lines are skipped, so messages give the line's place in the text.
        ++number;

        if (const size_t comment = line.find('#'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        line = Trim(line);
        if (line.empty())
            continue;
        // The last '=' splits, so that a drum's name may hold one.
        const size_t equals = line.rfind('=');
        if (equals == std::string_view::npos)
            BadLine(source, number, "expected 'drum name = note', found '" + std::string(line) + "'");
        const std::string_view name = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (name.empty())
            BadLine(source, number, "no drum name before '='");
        int32_t note = -1;
        const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), note);
        // from_chars stops at the first character that is no digit, so "38x" is caught by the
        // check on rest; a number too big for the type is caught by error.
        if (value.empty() || error != std::errc() || rest != value.data() + value.size() || note < 0 ||
            note > 127)
            BadLine(source, number, "the note '" + std::string(value) + "' is not a number from 0 to 127");
        map.m_notes.push_back(Entry{ToLowerAscii(name), note, Line{std::string(name), number}});
    }
    return map;
}

CMidiNoteMap CMidiNoteMap::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CError("cannot read the MIDI note map '" + path + "'");
    // An empty file sets the fail state on this stream, not on the file, so it passes the check
    // below and gives an empty map.
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad())
        throw CError("cannot read the MIDI note map '" + path + "'");
    return Parse(text.str(), path);
}

int32_t CMidiNoteMap::Find(std::string_view lowerName) const
{
    // Searching from the back is what lets a later line for the same name win, since Parse keeps
    // both.
    for (auto it = m_notes.rbegin(); it != m_notes.rend(); ++it)
    {
        if (it->lowerName == lowerName)
            return it->note;
    }
    return -1;
}

// With an empty map, a kit of "Snare" and "Snare 2" gets 38 and then 60, because the second finds
// 38 taken. Mapped notes are not checked against each other, so two drums mapped to one note share
// it.
std::vector<int32_t> CMidiNoteMap::ChooseNotes(const CSong& song) const
{
    const int32_t count = song.GetSoundCount();
    std::vector<int32_t> notes(static_cast<size_t>(count), -1);
    std::array<bool, 128> taken{};
    // The user's own notes are placed first, so that no guessed note can take one of them.
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t note = Find(ToLowerAscii(song.GetSound(i)->GetDisplayName()));
        if (note >= 0)
        {
            notes[static_cast<size_t>(i)] = note;
            taken[static_cast<size_t>(note)] = true;
        }
    }
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t& note = notes[static_cast<size_t>(i)];
        // An empty slot of the kit plays nothing and takes no note from the drums after it.
        if (note >= 0 || song.GetSound(i)->GetFileName().empty())
            continue;
        note = GeneralMidiNote(song.GetSound(i)->GetDisplayName());
        // The test for -1 must come first, as it keeps a negative index away from the array.
        if (note < 0 || taken[static_cast<size_t>(note)])
        {
            note = FreeNote(taken);
        }
        taken[static_cast<size_t>(note)] = true;
    }
    return notes;
}

std::vector<CMidiNoteMap::Line> CMidiNoteMap::FindUnmatchedLines(const CSong& song) const
{
    std::vector<std::string> drums;
    for (int32_t i = 0; i < song.GetSoundCount(); ++i)
        drums.push_back(ToLowerAscii(song.GetSound(i)->GetDisplayName()));
    std::vector<Line> lines;
    // An earlier line overridden by a later one for the same drum is not listed, because its name
    // still matches.
    for (const Entry& entry : m_notes)
    {
        if (std::find(drums.begin(), drums.end(), entry.lowerName) == drums.end())
            lines.push_back(entry.line);
    }
    return lines;
}
