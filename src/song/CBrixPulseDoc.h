#pragma once

#include "song/CSongHistory.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CAutosaveStore;
class CSong;
class CSoundLibrary;

// The open song as a file: new, open, save and save-as, the repair of names whose extension was
// cut short, the modified flag, and the autosave copy that brings unsaved work back after a
// crash. Nothing here shows anything: operations return or raise the texts to show, and the
// window decides how.
class CBrixPulseDoc
{
public:
    static constexpr const char* kExtension = ".brixPulse2";
    static constexpr const char* kFilter = "brixPulse 2 files (*.brixPulse2)";
    static constexpr const char* kPattern = "*.brixPulse2";
    static constexpr const char* kDefaultExtension = "brixPulse2";
    static constexpr const char* kEmbedAllText = "Embed all audio data";

    static constexpr const char* kRecoveryTitle = "Autosaved file available";
    // What the recovery question calls work that never had a file, as the window's caption does.
    static constexpr const char* kUntitled = "Untitled";
    static constexpr const char* kNotSongTitle = "Open button only opens song files";
    static constexpr const char* kNotSongText =
        "This button is for opening brixPulse 2 song files, not .wav samples or other files.\n\nTo select a "
        "drum sample, click on the 'Click to set...' text next to a drum line. This brings up the audio "
        "screen, which you can use to select a drum file.\n\nSee the online help if you need more "
        "information.";
    static constexpr const char* kOpenErrorTitle = "Error opening file";
    static constexpr const char* kOpenErrorPrefix = "There was an error opening the file:\n\n";
    static constexpr const char* kSaveErrorTitle = "Error saving file";
    static constexpr const char* kSaveErrorPrefix = "There was an error saving the file:\n\n";
    // Follows the read error when a recovered copy could not be read; the kept file's path goes
    // between the two.
    static constexpr const char* kKeptCopyBefore = "\n\nThe autosaved copy has been kept as:\n";
    static constexpr const char* kKeptCopyAfter =
        "\n\nOnce what it needs is back (for instance the disc that holds its samples), open that file "
        "with the Open button.";

    struct Message
    {
        enum class Icon
        {
            Information,
            Warning
        };
        std::string title;
        std::string text;
        Icon icon = Icon::Warning;
    };

    // Autosave copies go to the given folder (see CAutosaveStore); a folder that cannot be used
    // leaves autosaving off, and Autosave() then says why. The library must outlive the document:
    // drums find their samples through it.
    CBrixPulseDoc(CSoundLibrary& library, std::filesystem::path autosaveFolder);
    // Autosaves go to CAutosaveStore::DefaultFolder().
    explicit CBrixPulseDoc(CSoundLibrary& library);
    // Deletes this window's autosave copy: the work it held is either saved or deliberately given
    // up at the save prompt.
    ~CBrixPulseDoc();
    CBrixPulseDoc(const CBrixPulseDoc&) = delete;
    CBrixPulseDoc& operator=(const CBrixPulseDoc&) = delete;

    // "song.bri" becomes "song.brixPulse2"; the check is case-sensitive, so "song.BRI" stays.
    static std::string RepairPath(std::string path);
    // Whether the name ends in ".brixPulse2", in any case.
    static bool IsSongPath(const std::string& path);

    CSong& GetSong() { return *m_song; }
    const CSong& GetSong() const { return *m_song; }
    // Where the drums find their samples.
    CSoundLibrary& GetLibrary() const { return m_library; }
    // This window's autosave copy; empty while autosaving is off.
    std::filesystem::path GetAutosavePath() const;

    // Empty for a song that has never been saved or opened.
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(std::string path);

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // The song's edit history. A new, opened or recovered song starts an empty one. CommitStep
    // makes what changed since the last step into one step (the screens call it when a user's
    // action is complete); Undo and Redo commit first, then move. After each, the modified flag
    // says whether the song differs from what was last saved (a recovered song never was). Every
    // pattern gets an empty line for each drum it lacks whenever the history looks at the song
    // (these three, a save, a song that comes), as the pattern editor gives them when it shows it
    // (see CSongHistory). The description goes with the step, for an undo or redo to tell.
    bool CommitStep(std::string description = {});
    CSongHistory::Change Undo();
    CSongHistory::Change Redo();
    bool CanUndo() const noexcept { return m_history.CanUndo(); }
    bool CanRedo() const noexcept { return m_history.CanRedo(); }
    const CSongHistory& GetHistory() const noexcept { return m_history; }

    // Makes a new untitled song out of the open one: `make` rewrites it in place (an import keeps
    // the kit and replaces the arrangement) and throws, leaving the song as it was, when it cannot.
    // The change is one step of the history, so that Undo gives back the previous song with its file
    // name, and Redo the new one with whatever name it was given meanwhile. The song object stays
    // the same one, so playback and the screens keep pointing at it.
    void ReplaceAsUntitled(const std::function<void(CSong&)>& make, std::string description);

    // A new default song, except on the first call, which keeps the song made at construction and
    // looks for autosave copies left by windows that no longer run: the window then asks
    // GetRecoveryText() for each, the newest first, while IsRecoveryOffered() holds.
    void OnNewDocument();
    bool IsRecoveryOffered() const { return !m_orphans.empty(); }
    // The copy being offered now.
    std::filesystem::path GetOfferedCopy() const;
    // The question for the copy offered now: which song the work belongs to and when the copy was
    // written.
    std::string GetRecoveryText() const;
    // The question for a copy of work on the song file songPath (empty for work that was never
    // saved) written at the given local time.
    static std::string MakeRecoveryText(const std::string& songPath, const std::tm& copyTime);
    // Yes loads the offered copy as unsaved work under the name of the song file it belongs to (none
    // for work that never had a file), and the copy becomes this window's own until the work is
    // saved; no other copy is offered after that. No deletes it and moves on to the next. A copy
    // that cannot be read is kept aside under a dated name and the returned message names it; the
    // song on screen stays as it was, and the next copy is offered.
    std::optional<Message> AnswerRecovery(bool openCopy);
    // Whether a recovered copy is on screen, so that a song named at start-up must wait.
    bool WasRecovered() const { return m_recovered; }

    // Opens a song file. On failure returns the message to show: the "only song files" notice for
    // another kind of file, the file's own error when it cannot be read at all, or the load error.
    // The song on screen stays as it was in every case: the user has already been asked about it,
    // and a damaged file must not cost the work that was open.
    std::optional<Message> OnOpenDocument(const std::string& path);

    // What opening the song had to tell the user (parts of the file it skipped), each once.
    const std::vector<std::string>& GetOpenNotices() const;
    // Whether the song holds data from a newer brixPulse that saving would drop.
    bool HoldsNewerData() const;
    // Asked, with CSongExtension::kDropQuestion, before a save drops such data; true lets the
    // save go on, and the question is not asked again for this song. Without a question set,
    // such a song is not saved.
    using DropQuestion = std::function<bool(const std::string& question)>;
    void SetDropQuestion(DropQuestion question) { m_dropQuestion = std::move(question); }
    // Asks the drop question when the song needs it; whether the save may go on.
    bool ConfirmDropNewerData();

    // Repairs the name, writes the song (with audio as the song's embed-all flag says) and clears
    // the modified flag. Raises CArchiveFileException when the file cannot be written; the old
    // file then stays as it was. Returns false, writing nothing, when the user declined to drop
    // data from a newer brixPulse (ConfirmDropNewerData).
    bool OnSaveDocument(const std::string& path);
    // The save command: false when the song has no file name yet and the save dialog must run.
    bool Save();
    // The save dialog confirmed with its "Embed all audio data" box: the choice stays with the song,
    // so a later plain save embeds as this one did. False when the user declined as above, which
    // leaves the name and the choice as they were.
    bool SaveAs(const std::string& path, bool embedAllAudio);

    // Writes this window's autosave copy when there are unsaved changes, with the record of the
    // song file it belongs to beside it. The copy never carries audio, since the samples are still
    // on this machine and the copy is written every two minutes, but the song's own "embed all
    // audio" choice is left as the user made it. Raises
    // CArchiveFileException when the copy cannot be written, and a std::runtime_error with the
    // reason when autosaving is off.
    void Autosave();
    void DeleteAutosave() const noexcept;
    // While the song is being written to audio files (its dialogs open, or a worker thread holding
    // the song lock for the whole write), an autosave waits for the next tick instead of freezing
    // the window, and the window keeps the song from being replaced.
    void SetWriteInProgress(bool writing) noexcept { m_writeInProgress = writing; }
    bool IsWriteInProgress() const noexcept { return m_writeInProgress; }

    // The message shown for an error that carries text when a song is opened.
    static Message MakeErrorMessage(const std::exception& error);
    // The message shown when a save (Save, Save As, the save question) fails: the error names the
    // file and the cause.
    static Message MakeSaveErrorMessage(const std::exception& error);

private:
    void ReplaceWithNewSong();
    // Reads a whole song file into a new song; the library's embedded audio is put back as it was
    // when reading fails.
    std::unique_ptr<CSong> ReadSong(const std::filesystem::path& path);
    void TakeSong(std::unique_ptr<CSong> song);
    // The song file a copy's work belongs to, when its record names one.
    static std::string RecordedSongPath(const std::filesystem::path& copy);
    // After an undo or redo from the step `from`: crossing the replacement's step puts the other
    // side's file name in place.
    void SwapNameAcrossReplacement(std::uint64_t from);

    CSoundLibrary& m_library;
    std::unique_ptr<CSong> m_song;
    CSongHistory m_history;
    std::unique_ptr<CAutosaveStore> m_autosave;
    std::vector<std::filesystem::path> m_orphans;
    std::string m_pathName;
    bool m_modified = false;
    bool m_firstNewDocument = true;
    bool m_writeInProgress = false;
    bool m_recovered = false;
    DropQuestion m_dropQuestion;
    // The last ReplaceAsUntitled: the steps on either side of it and the file name of the side not
    // on screen.
    struct Replacement
    {
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        std::string otherPath;
    };
    std::optional<Replacement> m_replacement;
};
