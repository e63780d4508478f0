/*
 * Picks the data folder by looking for "Sounds" beside the executable, and otherwise works out the
 * installed layout without checking that it exists.
 */
#include "app/cli/ProgramDirectory.h"

#include <system_error>

std::filesystem::path ProgramDirectoryFor(const std::filesystem::path& exeDirectory)
{
    std::error_code error;
    if (std::filesystem::is_directory(exeDirectory / "Sounds", error))
        return exeDirectory;
    // From /usr/bin this gives /usr/share/brixpulse.
    return (exeDirectory / ".." / "share" / "brixpulse").lexically_normal();
}

std::filesystem::path ProgramDirectory()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return std::filesystem::current_path(error);
    return ProgramDirectoryFor(executable.parent_path());
}
