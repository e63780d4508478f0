#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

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
    static constexpr const char* kAutosaveFileName = "autosave.brixPulse2";
    static constexpr const char* kEmbedAllText = "Embed all audio data";

    static constexpr const char* kRecoveryTitle = "Autosaved file available";
    static constexpr const char* kRecoveryText =
        "Last time you ran brixPulse it failed to exit correctly, and there were unsaved changes in your "
        "file.\n\nWould you like to open the autosaved copy of that file? (If you choose No, the autosaved "
        "data will be deleted.)";
    static constexpr const char* kNotSongTitle = "Open button only opens song files";
    static constexpr const char* kNotSongText =
        "This button is for opening brixPulse 2 song files, not .wav samples or other files.\n\nTo select a "
        "drum sample, click on the 'Click to set...' text next to a drum line. This brings up the audio "
        "screen, which you can use to select a drum file.\n\nSee the online help if you need more "
        "information.";
    static constexpr const char* kOpenErrorTitle = "Error opening file";
    static constexpr const char* kOpenErrorPrefix = "There was an error opening the file:\n\n";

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

    // Autosaves go to the given folder; an empty folder turns autosaving off. The library must
    // outlive the document: drums find their samples through it.
    CBrixPulseDoc(CSoundLibrary& library, std::filesystem::path autosaveFolder);
    // Autosaves go to DefaultAutosaveFolder().
    explicit CBrixPulseDoc(CSoundLibrary& library);
    // Deletes the autosave file: the work it held is either saved or deliberately given up.
    ~CBrixPulseDoc();
    CBrixPulseDoc(const CBrixPulseDoc&) = delete;
    CBrixPulseDoc& operator=(const CBrixPulseDoc&) = delete;

    // The user's runtime folder ($XDG_RUNTIME_DIR), else a folder of this user's own (mode 0700)
    // under the temporary folder, so that no other user can read the copy or plant one to be
    // offered back. Empty when neither can be had safely.
    static std::filesystem::path DefaultAutosaveFolder();

    // "song.bri" becomes "song.brixPulse2"; the check is case-sensitive, so "song.BRI" stays.
    static std::string RepairPath(std::string path);
    // Whether the name ends in ".brixPulse2", in any case.
    static bool IsSongPath(const std::string& path);

    CSong& GetSong() { return *m_song; }
    const CSong& GetSong() const { return *m_song; }
    const std::filesystem::path& GetAutosavePath() const { return m_autosavePath; }

    // Empty for a song that has never been saved or opened.
    const std::string& GetPathName() const { return m_pathName; }
    void SetPathName(std::string path);

    bool IsModified() const { return m_modified; }
    void SetModifiedFlag(bool modified = true) { m_modified = modified; }

    // A new default song, except on the first call, which keeps the song made at construction
    // and, when an autosave file is there, leaves the recovery question open for the window.
    void OnNewDocument();
    // Whether the window must ask kRecoveryText now and pass the answer to AnswerRecovery.
    bool IsRecoveryOffered() const { return m_recoveryOffered; }
    // Yes loads the autosaved copy as unsaved work without a file name; No deletes it. Returns the
    // message to show when the copy could not be read, in which case a new song is left.
    std::optional<Message> AnswerRecovery(bool openCopy);

    // Opens a song file. On failure returns the message to show: the "only song files" notice for
    // another kind of file (the song is untouched), the file's own error when it cannot be read at
    // all (untouched too), or the load error, after which a new default song is left.
    std::optional<Message> OnOpenDocument(const std::string& path);

    // Repairs the name, writes the song (with audio as the song's embed-all flag says) and clears
    // the modified flag. Raises CArchiveFileException when the file cannot be written; the old
    // file then stays as it was.
    void OnSaveDocument(const std::string& path);
    // The save command: false when the song has no file name yet and the save dialog must run.
    bool Save();
    // The save dialog opening: its "Embed all audio data" box always starts unchecked.
    void BeginSaveAs();
    // The save dialog confirmed.
    void SaveAs(const std::string& path);

    // Writes the autosave copy when there are unsaved changes; never with audio, since the
    // samples are still on this machine and the copy is written every two minutes. Raises
    // CArchiveFileException when the copy cannot be written.
    void Autosave();
    void DeleteAutosave() const noexcept;
    // While the song is being written to audio files (its dialogs open, or a worker thread holding
    // the song lock for the whole write), an autosave waits for the next tick instead of freezing
    // the window, and the window keeps the song from being replaced.
    void SetWriteInProgress(bool writing) noexcept { m_writeInProgress = writing; }
    bool IsWriteInProgress() const noexcept { return m_writeInProgress; }

    // The message shown for an error that carries text, on opening and on saving alike.
    static Message MakeErrorMessage(const std::exception& error);

private:
    void ReplaceWithNewSong();

    CSoundLibrary& m_library;
    std::unique_ptr<CSong> m_song;
    std::filesystem::path m_autosavePath;
    std::string m_pathName;
    bool m_modified = false;
    bool m_firstNewDocument = true;
    bool m_writeInProgress = false;
    bool m_recoveryOffered = false;
};
