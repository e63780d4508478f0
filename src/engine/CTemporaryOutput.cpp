#include "engine/CTemporaryOutput.h"

#include "engine/CWriteAudioError.h"
#include "platform/TemporaryFiles.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
std::atomic<unsigned> TemporaryCounter{0};

// The target as the file system will see it: links followed, so that a link to a file gets the
// new file where it points rather than being replaced by a plain file.
std::filesystem::path Resolve(const std::string& target)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
    return error ? std::filesystem::path(target) : resolved;
}

// Opens the file, retrying when a signal interrupts the open.
int OpenRetrying(const char* path, int flags, mode_t mode)
{
    int fd = -1;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}
} // namespace

CTemporaryOutput::CTemporaryOutput(std::string target) : m_target(std::move(target))
{
    const std::filesystem::path final = Resolve(m_target);
    m_final = final.string();

    struct stat existing
    {
    };
    const bool exists = ::stat(m_final.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        throw CWriteAudioError::FromSystemError(m_target, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);

    // A hidden name of our own beside the target: the same folder keeps the rename on one disc.
    // What a killed write left there goes first.
    TemporaryFiles::RemoveLeftovers(final.parent_path());
    for (int attempt = 0;; ++attempt)
    {
        const std::filesystem::path candidate =
            TemporaryFiles::MakePath(final, TemporaryFiles::kRenderKind, TemporaryCounter++);
        const int fd =
            OpenRetrying(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            m_temporary = candidate.string();
            // A file written again keeps who may read it.
            if (exists)
                ::fchmod(fd, existing.st_mode & 07777);
            ::close(fd);
            return;
        }
        if (errno != EEXIST || attempt == 100)
            throw CWriteAudioError::FromSystemError(m_target, errno);
    }
}

CTemporaryOutput::~CTemporaryOutput()
{
    if (!m_committed)
        ::unlink(m_temporary.c_str());
}

void CTemporaryOutput::Sync()
{
    if (m_synced)
        return;
    const int fd = OpenRetrying(m_temporary.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        throw CWriteAudioError::FromSystemError(m_target, errno);
    const int synced = ::fsync(fd);
    const int syncError = errno;
    ::close(fd);
    if (synced != 0)
        throw CWriteAudioError::FromSystemError(m_target, syncError);
    m_synced = true;
}

void CTemporaryOutput::CommitTogether(const std::vector<std::unique_ptr<CTemporaryOutput>>& outputs,
                                      std::vector<std::string>& committed, std::string& current)
{
    for (const std::unique_ptr<CTemporaryOutput>& output : outputs)
    {
        current = output->GetTarget();
        output->Commit();
        committed.push_back(current);
    }
}

void CTemporaryOutput::Commit()
{
    Sync();
    if (::rename(m_temporary.c_str(), m_final.c_str()) != 0)
        throw CWriteAudioError::FromSystemError(m_target, errno);
    m_committed = true;
}
