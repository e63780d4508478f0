#include "song/CAutosaveStore.h"

#include "platform/CArchiveFileException.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace
{
bool StartsWith(const std::string& text, const char* start)
{
    return text.rfind(start, 0) == 0;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

// The folder and every missing parent; parents get the usual permissions, the folder itself is
// made private below.
bool MakeFolders(const fs::path& folder, std::string& reason)
{
    std::error_code error;
    if (folder.has_parent_path())
        fs::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    {
        reason = SystemReason(errno);
        return false;
    }
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0)
    {
        reason = SystemReason(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode))
    {
        reason = "it is not a folder of its own";
        return false;
    }
    if (info.st_uid != ::geteuid())
    {
        reason = "it belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    {
        reason = SystemReason(errno);
        return false;
    }
    return true;
}

std::string RandomId()
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device;
    std::string id;
    for (int i = 0; i < 12; ++i)
        id += kDigits[device() % 16];
    return id;
}

// Opens and locks a lock file without waiting; -1 when another program holds it or it cannot be
// opened. The lock is only worth something while the name still leads to the locked file: a window
// that deleted the file between our open and our lock leaves us holding a lock on nothing.
int LockExisting(const fs::path& lockPath, bool create)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int file = ::open(lockPath.c_str(), flags, 0600);
    if (file < 0)
        return -1;
    if (::flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        ::close(file);
        return -1;
    }
    struct stat held
    {
    };
    struct stat named
    {
    };
    if (::fstat(file, &held) != 0 || ::lstat(lockPath.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev)
    {
        ::close(file);
        return -1;
    }
    return file;
}

std::string DateStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d-%H%M%S", &local);
    return text;
}
} // namespace

fs::path CAutosaveStore::DefaultFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative value is invalid by the desktop's rules and is ignored, as the rules say.
    if (state && state[0] == '/')
        return fs::path(state) / "brixpulse";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return fs::path(home) / ".local" / "state" / "brixpulse";
    return {};
}

CAutosaveStore::CAutosaveStore(fs::path folder) : m_folder(std::move(folder))
{
    if (Prepare())
        ClaimNewPlace();
}

CAutosaveStore::~CAutosaveStore()
{
    for (const Claim& claim : m_claims)
        ::close(claim.lockFile);
    if (m_lockFile >= 0)
    {
        // The lock file goes before the lock is let go, so nobody can take it for a crashed
        // window's in between.
        ::unlink(LockPathOf(GetCopyPath()).c_str());
        ::close(m_lockFile);
    }
}

bool CAutosaveStore::Prepare()
{
    if (m_folder.empty())
    {
        m_problem = "Autosave is off: there is no home folder to keep the copies in.";
        return false;
    }
    std::string reason;
    if (!MakeFolders(m_folder, reason))
    {
        m_problem = "Autosave is off: the folder " + m_folder.string() + " cannot be used (" + reason + ").";
        return false;
    }
    return true;
}

bool CAutosaveStore::ClaimNewPlace()
{
    // The lock is taken on a file of a private name first and only then linked under the shared
    // name, so that no other window ever sees our lock file unlocked and takes it for a crash.
    std::string pattern = (m_folder / ".claim-XXXXXX").string();
    const int file = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (file < 0)
    {
        m_problem = "Autosave is off: no file can be made in " + m_folder.string() + " (" +
                    SystemReason(errno) + ").";
        return false;
    }
    ::flock(file, LOCK_EX);
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string stem = std::string(kCopyPrefix) + RandomId();
        std::error_code error;
        if (fs::exists(m_folder / (stem + kCopySuffix), error))
            continue;
        if (::link(pattern.c_str(), (m_folder / (stem + kLockSuffix)).c_str()) == 0)
        {
            ::unlink(pattern.c_str());
            m_stem = stem;
            m_lockFile = file;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    m_problem =
        "Autosave is off: no file can be made in " + m_folder.string() + " (" + SystemReason(errno) + ").";
    ::unlink(pattern.c_str());
    ::close(file);
    return false;
}

fs::path CAutosaveStore::GetCopyPath() const
{
    if (m_lockFile < 0)
        return {};
    return m_folder / (m_stem + kCopySuffix);
}

fs::path CAutosaveStore::LockPathOf(const fs::path& copy)
{
    fs::path lock = copy;
    lock.replace_extension(kLockSuffix);
    return lock;
}

std::vector<fs::path> CAutosaveStore::ClaimOrphans()
{
    if (!IsEnabled())
        return {};
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    std::vector<fs::path> strayLocks;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder, error))
    {
        const std::string name = entry.path().filename().string();
        if (!StartsWith(name, kCopyPrefix) || name == m_stem + kCopySuffix || name == m_stem + kLockSuffix)
            continue;
        std::error_code statError;
        if (!entry.is_regular_file(statError) || entry.is_symlink(statError))
            continue;
        if (EndsWith(name, kLockSuffix))
        {
            fs::path copy = entry.path();
            copy.replace_extension(kCopySuffix);
            if (!fs::exists(copy, statError))
                strayLocks.push_back(entry.path());
            continue;
        }
        if (!EndsWith(name, kCopySuffix))
            continue;
        const auto claimed = std::find_if(m_claims.begin(), m_claims.end(),
                                          [&](const Claim& claim) { return claim.copy == entry.path(); });
        if (claimed == m_claims.end())
        {
            const int lock = LockExisting(LockPathOf(entry.path()), true);
            if (lock < 0)
                continue;
            m_claims.push_back({entry.path(), lock});
        }
        found.emplace_back(entry.last_write_time(statError), entry.path());
    }
    // A window that ended before its first autosave leaves only its lock file behind.
    for (const fs::path& lockPath : strayLocks)
    {
        const int lock = LockExisting(lockPath, false);
        if (lock < 0)
            continue;
        ::unlink(lockPath.c_str());
        ::close(lock);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<fs::path> copies;
    for (auto& [time, copy] : found)
        copies.push_back(std::move(copy));
    return copies;
}

void CAutosaveStore::ReleaseClaim(const fs::path& copy, bool removeLockFile)
{
    const int lock = TakeClaim(copy);
    if (lock < 0)
        return;
    if (removeLockFile)
        ::unlink(LockPathOf(copy).c_str());
    ::close(lock);
}

int CAutosaveStore::TakeClaim(const fs::path& copy)
{
    const auto claim =
        std::find_if(m_claims.begin(), m_claims.end(), [&](const Claim& c) { return c.copy == copy; });
    if (claim == m_claims.end())
        return -1;
    const int lock = claim->lockFile;
    m_claims.erase(claim);
    return lock;
}

void CAutosaveStore::Adopt(const fs::path& orphan)
{
    const int lock = TakeClaim(orphan);
    if (lock < 0)
        return;
    // What this window had written so far belongs to the work that the recovered copy replaces.
    const fs::path ownCopy = GetCopyPath();
    if (!ownCopy.empty())
    {
        ::unlink(ownCopy.c_str());
        ::unlink(LockPathOf(ownCopy).c_str());
        ::close(m_lockFile);
    }
    m_lockFile = lock;
    m_stem = orphan.stem().string();
    m_problem.clear();
}

void CAutosaveStore::Discard(const fs::path& orphan)
{
    std::error_code error;
    fs::remove(SongPathOf(orphan), error);
    fs::remove(orphan, error);
    ReleaseClaim(orphan, true);
}

fs::path CAutosaveStore::SetAside(const fs::path& orphan)
{
    const std::string base = std::string(kKeptPrefix) + DateStamp();
    fs::path kept;
    for (int n = 1; n < 1000; ++n)
    {
        const fs::path candidate =
            m_folder / (n == 1 ? base + kCopySuffix : base + "-" + std::to_string(n) + kCopySuffix);
        // link() never replaces a file, so two windows setting copies aside cannot clobber each other.
        if (::link(orphan.c_str(), candidate.c_str()) == 0)
        {
            kept = candidate;
            break;
        }
        if (errno != EEXIST)
            break;
    }
    if (kept.empty())
    {
        // The copy stays where it is and is offered again next time, which loses nothing.
        ReleaseClaim(orphan, false);
        return orphan;
    }
    // The kept copy is opened with the Open button like any file, so it no longer needs the record.
    ::unlink(SongPathOf(orphan).c_str());
    ::unlink(orphan.c_str());
    ReleaseClaim(orphan, true);
    return kept;
}

void CAutosaveStore::ReleaseClaims()
{
    for (const Claim& claim : m_claims)
        ::close(claim.lockFile);
    m_claims.clear();
}

fs::path CAutosaveStore::SongPathOf(const fs::path& copy)
{
    fs::path record = copy;
    record.replace_extension(kSongPathSuffix);
    return record;
}

void CAutosaveStore::WriteSongPath(const std::string& songPath) const
{
    const fs::path copy = GetCopyPath();
    if (copy.empty())
        return;
    const fs::path record = SongPathOf(copy);
    if (songPath.empty())
    {
        ::unlink(record.c_str());
        return;
    }
    // Written whole under a name of its own and then renamed over the record, so that a crash
    // never leaves half a path behind.
    std::string temporary = (m_folder / ".song-XXXXXX").string();
    const int file = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0)
        throw CArchiveFileException("write", record, errno);
    const std::string text = songPath + "\n";
    const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const int writeError = errno;
    if (::close(file) != 0 || !written || ::rename(temporary.c_str(), record.c_str()) != 0)
    {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        throw CArchiveFileException("write", record, error);
    }
}

std::string CAutosaveStore::ReadSongPath(const fs::path& copy)
{
    const int file = ::open(SongPathOf(copy).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0)
        return {};
    // A path is at most PATH_MAX bytes; anything longer is not a record this program wrote.
    char buffer[4097];
    const ssize_t size = ::read(file, buffer, sizeof buffer);
    ::close(file);
    if (size <= 0 || static_cast<size_t>(size) == sizeof buffer || buffer[size - 1] != '\n')
        return {};
    std::string path(buffer, static_cast<size_t>(size - 1));
    if (path.empty() || path.front() != '/' || path.find('\n') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return {};
    return path;
}
