#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The folder of autosave copies and this window's place in it. Every running window owns one copy
// of its own, "autosave-<id>.brixPulse2", beside a lock file "autosave-<id>.lock" that the window
// holds with flock() for as long as it runs; the lock is a separate file because a copy is
// replaced by renaming a new file over it, which would drop a lock held on the old one. A copy whose
// lock nobody holds belongs to a window that ended without cleaning up (a crash, a power cut, a
// kill), and is offered back.
//
// The folder is $XDG_STATE_HOME/brixpulse (by default ~/.local/state/brixpulse), so copies survive
// a logout and a reboot. It is made private (0700); a folder that is a link or belongs to someone
// else is refused, since another user could then read the copies or plant one to be offered back.
class CAutosaveStore
{
public:
    static constexpr const char* kCopyPrefix = "autosave-";
    static constexpr const char* kCopySuffix = ".brixPulse2";
    static constexpr const char* kLockSuffix = ".lock";
    // Copies that could not be read back are kept under this prefix and a date; they are not
    // offered again, but the user can open them like any song once what they need is back.
    static constexpr const char* kKeptPrefix = "kept-autosave-";
    // Beside a copy, "autosave-<id>.song" names the song file its work belongs to, so that
    // recovered work keeps its name; work that never had a file has none.
    static constexpr const char* kSongPathSuffix = ".song";

    // $XDG_STATE_HOME/brixpulse, else ~/.local/state/brixpulse; empty without a home folder.
    static std::filesystem::path DefaultFolder();

    // Makes the folder when missing and claims a new place in it. Without a folder, or with one
    // that cannot be used, the store is disabled and GetProblem() says why.
    explicit CAutosaveStore(std::filesystem::path folder);
    // Gives up this window's place: the lock file goes, the copy stays where the document left it.
    ~CAutosaveStore();
    CAutosaveStore(const CAutosaveStore&) = delete;
    CAutosaveStore& operator=(const CAutosaveStore&) = delete;

    bool IsEnabled() const { return m_lockFile >= 0; }
    // Why autosaving is off, for the user; empty while it works.
    const std::string& GetProblem() const { return m_problem; }
    const std::filesystem::path& GetFolder() const { return m_folder; }
    // This window's copy; empty while disabled.
    std::filesystem::path GetCopyPath() const;

    // Copies whose window no longer runs, the newest first. Each one returned is locked by this
    // store from then on, so that another window starting at the same moment cannot offer it too;
    // the caller ends each one with Adopt, Discard or SetAside.
    std::vector<std::filesystem::path> ClaimOrphans();
    // The recovered work is this window's now: its copy becomes this window's copy, to be written
    // over by the next autosave and deleted when the work is saved.
    void Adopt(const std::filesystem::path& orphan);
    // The user gave the work up: the copy and its lock go.
    void Discard(const std::filesystem::path& orphan);
    // A copy that could not be read is renamed to a dated name that is never offered again;
    // returns that name.
    std::filesystem::path SetAside(const std::filesystem::path& orphan);
    // Lets go of every copy still claimed and not ended, for the next start to offer.
    void ReleaseClaims();

    // Records the song file that this window's copy belongs to; an empty path removes the record.
    // Raises CArchiveFileException when the record cannot be written.
    void WriteSongPath(const std::string& songPath) const;
    // The song file a copy belongs to: empty when the copy has no record, or one that does not
    // name a song file by its full path.
    static std::string ReadSongPath(const std::filesystem::path& copy);
    // Where the record of a copy's song file is kept.
    static std::filesystem::path SongPathOf(const std::filesystem::path& copy);

private:
    struct Claim
    {
        std::filesystem::path copy;
        int lockFile = -1;
    };

    bool Prepare();
    bool ClaimNewPlace();
    int TakeClaim(const std::filesystem::path& copy);
    void ReleaseClaim(const std::filesystem::path& copy, bool removeLockFile);
    static std::filesystem::path LockPathOf(const std::filesystem::path& copy);

    std::filesystem::path m_folder;
    std::string m_problem;
    std::string m_stem;
    int m_lockFile = -1;
    std::vector<Claim> m_claims;
};
