/*
 * Opens a song for the command line without a window: the constructor builds in-memory settings, a
 * sound library that reads its folders from them, and a document that uses that library. Open
 * loads the song, after which SelectBars, FindPattern and WarnOfUnmatchedNotes work on it under
 * the song's lock. What the user got wrong leaves as a CCliError with a text that helps correct
 * it, while warnings go to stderr and let the command go on.
 */
#include "app/cli/CSongSession.h"

#include "app/cli/CCliError.h"
#include "app/cli/ProgramDirectory.h"
#include "engine/CMidiNoteMap.h"
#include "platform/CSynchLock.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CPatternLoop.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace
{
// Accepts a whole decimal number from 1 up. Because from_chars has to consume the entire text,
// "12x", " 5" and "+5" are refused, as are "0", empty text and numbers too large for 32 bits.
std::optional<int32_t> ParseBarNumber(std::string_view text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value < 1)
        return std::nullopt;
    return value;
}
} // namespace

CSongSession::CSongSession(const std::vector<std::string>& libraryFolders, bool defaultLibrary)
{
    if (!defaultLibrary && libraryFolders.empty())
        throw CCliError(CCliError::kUsage,
                        "--no-default-library leaves no folder to search: give --library DIR");
    std::vector<std::string> roots;
    for (const std::string& given : libraryFolders)
    {
        // With an error code, absolute() does not throw; a path that cannot be resolved is used as
        // it was given.
        std::error_code error;
        std::filesystem::path folder = std::filesystem::absolute(given, error);
        roots.push_back(error ? given : folder.string());
    }
    // Last, so that a folder of the user's wins over the default kit for a sample both hold.
    if (defaultLibrary)
        roots.emplace_back(CSoundLibrary::kDefaultRoot);
    // The count and the "Folder 0", "Folder 1" entries have to agree and be in place before the
    // library is built from these settings. Their order is the order of the roots.
    m_settings.SetInt(CSoundLibrary::kSettingsSection, CSoundLibrary::kFolderCountKey,
                      static_cast<int32_t>(roots.size()));
    for (size_t i = 0; i < roots.size(); ++i)
        m_settings.SetString(CSoundLibrary::kSettingsSection, "Folder " + std::to_string(i), roots[i]);
    m_library = std::make_unique<CSoundLibrary>(&m_settings, ProgramDirectory());
    // An empty autosave folder: a command-line run never leaves an autosave copy behind, nor
    // deletes the one a crashed window left for the user.
    m_document = std::make_unique<CBrixPulseDoc>(*m_library, std::filesystem::path());
}

// Defined here, where the library and document types are complete, as deleting them through the
// owning pointers requires.
CSongSession::~CSongSession() = default;

void CSongSession::Open(const std::string& path)
{
    // A returned message means the song did not open; no message means success, and only then are
    // the cut and the notices below reported.
    if (const auto message = m_document->OnOpenDocument(path))
    {
        std::string text = message->title + "\n" + message->text;
        // The window's fixed text names only the sample; on the command line the library is
        // whatever the options made it, so the folders searched are what tells a wrong --library.
        if (message->text.find(CSound::kNotFoundMessage) != std::string::npos)
        {
            text += "\nSearched in:";
            for (const std::string& root : m_library->GetRoots())
                text += "\n  " + m_library->ResolveRoot(root);
        }
        throw CCliError(CCliError::kCannotOpen, text);
    }
    // Played or written, such a song stops at the limit; a silent cut would pass for the whole song.
    const std::string cut = GetSong().GetPlayOrderCutMessage();
    if (!cut.empty())
        std::fprintf(stderr, "brixpulse: %s: %s\n", path.c_str(), cut.c_str());
    for (const std::string& notice : m_document->GetOpenNotices())
        std::fprintf(stderr, "brixpulse: %s: %s\n", path.c_str(), notice.c_str());
}

// Only warns: a line of the map that names no drum of this song does not stop the command.
void CSongSession::WarnOfUnmatchedNotes(const CMidiNoteMap& notes)
{
    CSong& song = GetSong();
    CSynchLock lock(song.GetLock());
    for (const CMidiNoteMap::Line& line : notes.FindUnmatchedLines(song))
        std::fprintf(stderr, "brixpulse: warning: %s line %d: no drum of the song is called '%s'\n",
                     notes.GetSource().c_str(), static_cast<int>(line.number), line.name.c_str());
}

// The range counts bars from 1 and includes its last; the song's selection counts from 0 and its
// end is exclusive. So bars 5-8 become start 4 and end 8, and only the start is shifted. The
// selection is left untouched if a check throws.
void CSongSession::SelectBars(const BarRange& range)
{
    CSong& song = GetSong();
    CSynchLock lock(song.GetLock());
    const int32_t length = song.GetLengthInBars();
    if (range.first > length)
        throw CCliError(CCliError::kUsage,
                        "--bars " + std::to_string(range.first) + "-" + std::to_string(range.last) +
                            " starts past the song's last bar (" + std::to_string(length) + ")");
    // Past a cut, bars that the song has are never reached: writing them would make an empty
    // file and call it done.
    const std::vector<SongPosition> order = song.GetPlayOrder();
    // Only the range's first bar has to occur in the play order; a range that begins before the
    // cut and runs beyond it is accepted.
    const bool reached = std::any_of(order.begin(), order.end(),
                                     [&range](const SongPosition& p) { return p.bar == range.first - 1; });
    if (!reached)
    {
        // The largest bar visited, not the last entry, since a play order may return to earlier
        // bars; the + 1 turns it into the user's numbering.
        int32_t lastBar = 0;
        for (const SongPosition& p : order)
            lastBar = std::max(lastBar, p.bar + 1);
        throw CCliError(CCliError::kUsage, "--bars " + std::to_string(range.first) + "-" +
                                               std::to_string(range.last) +
                                               " lies past the end of the song's play order, which is cut "
                                               "after bar " +
                                               std::to_string(lastBar) + " (24 hours or 1,000,000 bars)");
    }
    song.SetSelectionStartBar(range.first - 1);
    song.SetSelectionEndBar(range.last);
}

// Returns a pattern or throws, never null, so callers use the result unchecked. A name shared by
// several patterns is refused rather than settled by picking one. For an unknown name the message
// offers similar names, or failing those lists all the song's patterns.
CPattern* CSongSession::FindPattern(const std::string& name)
{
    CSong& song = GetSong();
    CSynchLock lock(song.GetLock());
    const std::vector<CPattern*> found = CPatternLoop::FindByName(song, name);
    if (found.size() == 1)
        return found.front();
    if (found.size() > 1)
        throw CCliError(CCliError::kUsage, std::to_string(found.size()) + " patterns are named '" + name +
                                               "'; rename one in the window to play or write it alone");
    std::string message = "the song has no pattern named '" + name + "'";
    const std::vector<std::string> near = CPatternLoop::NearNames(song, name);
    if (!near.empty())
    {
        message += "; did you mean ";
        // Three names read 'A', 'B' or 'C': the first gets just a quote, the middle one a comma,
        // and the last, where i + 1 equals the size, gets "or".
        for (size_t i = 0; i < near.size(); ++i)
            message += (i == 0 ? "'" : i + 1 == near.size() ? " or '" : ", '") + near[i] + "'";
        message += "?";
    }
    else if (song.GetPatternCount() == 0)
        message += "; it has no patterns";
    else
    {
        message += "; its patterns are ";
        for (int32_t i = 0; i < song.GetPatternCount(); ++i)
            message += (i == 0 ? "'" : ", '") + song.GetPattern(i)->GetName() + "'";
    }
    throw CCliError(CCliError::kUsage, message);
}

CSong& CSongSession::GetSong()
{
    return m_document->GetSong();
}

// Splits at the first dash, and a single number stands for a range of one bar: "5" gives 5-5.
// "5-", "-5" and "8-5" yield nothing, and so does "1-2-3", because its second part "2-3" is not a
// whole number. Whether the song has these bars is checked later, in SelectBars.
std::optional<CSongSession::BarRange> CSongSession::ParseBarRange(const std::string& text)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos)
    {
        const auto bar = ParseBarNumber(text);
        if (!bar)
            return std::nullopt;
        return BarRange{*bar, *bar};
    }
    const auto first = ParseBarNumber(std::string_view(text).substr(0, dash));
    const auto last = ParseBarNumber(std::string_view(text).substr(dash + 1));
    if (!first || !last || *last < *first)
        return std::nullopt;
    return BarRange{*first, *last};
}
