#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// The file under an archive could not be opened, read, written or put in place. The message names
// the file and the system's reason, since the usual fixes (another folder, free space, permissions)
// depend on both.
class CArchiveFileException : public std::runtime_error
{
public:
    // `action` completes "Could not ... the file", e.g. "open" or "write"; `error` is an errno value.
    CArchiveFileException(const std::string& action, const std::filesystem::path& path, int error);
    // A file that could not be saved, for any step of the save: the message names the file, the
    // system's reason and, where it helps, what the user can do about it.
    static CArchiveFileException Saving(const std::filesystem::path& path, int error);

    const std::filesystem::path& GetPath() const noexcept { return m_Path; }
    int GetError() const noexcept { return m_Error; }

private:
    struct WholeMessage
    {
    };
    CArchiveFileException(WholeMessage, const std::string& message, const std::filesystem::path& path,
                          int error);

    std::filesystem::path m_Path;
    int m_Error;
};
