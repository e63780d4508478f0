#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CSong;

// Which MIDI note each drum plays in an exported MIDI file. A drum is known to other drum
// samplers by its General MIDI percussion note, so the note is guessed from the drum's name;
// the user may name notes of their own for some drums, which then win.
class CMidiNoteMap
{
public:
    // Thrown for a map file that cannot be read or holds a line that is not "name = note".
    class CError : public std::exception
    {
    public:
        explicit CError(std::string message) : m_message(std::move(message)) {}
        const char* what() const noexcept override { return m_message.c_str(); }

    private:
        std::string m_message;
    };

    static constexpr int32_t kFirstFreeNote = 60;

    CMidiNoteMap() = default;

    // Reads "drum name = note" lines; blank lines and everything after a '#' are ignored. Names
    // match drums' display names whatever their case. `source` names the text in messages.
    static CMidiNoteMap Parse(std::string_view text, const std::string& source);
    static CMidiNoteMap ReadFile(const std::string& path);

    // The General MIDI note a drum name suggests, -1 when it suggests none.
    static int32_t GeneralMidiNote(std::string_view name);

    // One note per drum of the song, in kit order. Drums named in the map take their notes first;
    // the others take the note their name suggests unless an earlier drum or the map has it, and
    // otherwise the lowest free note from kFirstFreeNote upward. An empty slot of the kit, which
    // plays nothing, has -1.
    std::vector<int32_t> ChooseNotes(const CSong& song) const;

    bool IsEmpty() const { return m_notes.empty(); }

    // A line of the map, with its drum name as written.
    struct Line
    {
        std::string name;
        int32_t number = 0;
    };
    // The lines whose name is no drum of the song, in file order: a misspelt name would otherwise
    // leave its drum on the guessed note without a word.
    std::vector<Line> FindUnmatchedLines(const CSong& song) const;
    // What the map was read from, as messages name it.
    const std::string& GetSource() const { return m_source; }

private:
    struct Entry
    {
        std::string lowerName;
        int32_t note = 0;
        Line line;
    };
    // In file order; a later line for a name wins.
    std::vector<Entry> m_notes;
    std::string m_source;

    int32_t Find(std::string_view lowerName) const;
};
