#pragma once

#include "platform/CMemorySettingsStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CBrixPulseDoc;
class CMidiNoteMap;
class CPattern;
class CSong;
class CSoundLibrary;

// One song opened for a command-line verb, with the sound library its drums are found in. The
// command line has no settings of its own: the library's roots are the folders given with
// --library, in order, and then the default root "Sounds/" beside the program, as on a first
// start, so that a song may take the default kit and the user's own samples together.
class CSongSession
{
public:
    // A range of bars as the arranger numbers them, from 1, both ends included.
    struct BarRange
    {
        int32_t first = 1;
        int32_t last = 1;
    };

    // Relative library folders are taken from the current folder, where the user typed them,
    // not from the program's folder as stored roots would be. Without the default root the
    // folders given are all there is; with none given either, that is a usage error (CCliError).
    explicit CSongSession(const std::vector<std::string>& libraryFolders, bool defaultLibrary = true);
    ~CSongSession();
    CSongSession(const CSongSession&) = delete;
    CSongSession& operator=(const CSongSession&) = delete;

    // Opens the song as the window's open command does. Throws CCliError (kCannotOpen) carrying
    // the message the window would show; for a sample found nowhere, followed by the folders
    // that were searched.
    void Open(const std::string& path);
    // Warns on standard error of each line of the note map that names no drum of the song.
    void WarnOfUnmatchedNotes(const CMidiNoteMap& notes);
    // Sets the song's selection to the range. Throws CCliError (kUsage) when the range starts
    // past the song's last bar, since there would be nothing to play or write.
    void SelectBars(const BarRange& range);

    // The song's pattern of that name (letter case counts only where two names differ by it
    // alone). Throws CCliError (kUsage) when none or several have it, naming the patterns the
    // user may have meant.
    CPattern* FindPattern(const std::string& name);

    CSong& GetSong();
    CSoundLibrary& GetLibrary() { return *m_library; }

    // "3-6" or "4" (a single bar); nullopt when the text is not such a range of bars from 1.
    static std::optional<BarRange> ParseBarRange(const std::string& text);

private:
    CMemorySettingsStore m_settings;
    std::unique_ptr<CSoundLibrary> m_library;
    std::unique_ptr<CBrixPulseDoc> m_document;
};
