#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
// A run of decimal digits and nothing else.
bool ReadDigits(std::string_view text, unsigned long& value)
{
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    return !text.empty() && text.front() != '-' && error == std::errc() && end == last;
}

// The process id in a name of ours, or 0 when the name is not one.
pid_t OwnerOf(std::string_view name)
{
    if (name.size() < 2 || name.front() != '.')
        return 0;
    for (const std::string_view kind : {TemporaryFiles::kSaveKind, TemporaryFiles::kRenderKind})
    {
        const std::string marker = "." + std::string(kind) + "-";
        const std::size_t at = name.rfind(marker);
        // The target's own name comes between the leading dot and the marker, and is never empty.
        if (at == std::string_view::npos || at < 2)
            continue;
        const std::string_view rest = name.substr(at + marker.size());
        const std::size_t dash = rest.find('-');
        unsigned long pid = 0;
        unsigned long number = 0;
        if (dash == std::string_view::npos || !ReadDigits(rest.substr(0, dash), pid) ||
            !ReadDigits(rest.substr(dash + 1), number))
            continue;
        if (pid == 0 || pid != static_cast<unsigned long>(static_cast<pid_t>(pid)) ||
            static_cast<pid_t>(pid) <= 0)
            continue;
        return static_cast<pid_t>(pid);
    }
    return 0;
}

bool IsRunning(pid_t pid)
{
    // Another user's process answers EPERM: it runs. Only ESRCH says that nobody has the id.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}
} // namespace

std::filesystem::path TemporaryFiles::MakePath(const std::filesystem::path& target, std::string_view kind,
                                               unsigned number)
{
    std::filesystem::path path = target;
    path.replace_filename("." + target.filename().string() + "." + std::string(kind) + "-" +
                          std::to_string(::getpid()) + "-" + std::to_string(number));
    return path;
}

void TemporaryFiles::RemoveLeftovers(const std::filesystem::path& folder) noexcept
{
    try
    {
        std::error_code error;
        const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
        for (std::filesystem::directory_iterator entry(where, error), end; !error && entry != end;
             entry.increment(error))
        {
            const std::string name = entry->path().filename().string();
            const pid_t owner = OwnerOf(name);
            if (owner == 0 || owner == ::getpid())
                continue;
            struct stat status
            {
            };
            if (::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
                status.st_uid != ::geteuid())
                continue;
            if (!IsRunning(owner))
                ::unlink(entry->path().c_str());
        }
    }
    catch (...)
    {
        // Tidying up is never worth failing the write that asked for it (a name the path type
        // cannot hold, memory for the listing).
    }
}
