#pragma once

#include <filesystem>
#include <string_view>

// Files that are written under a temporary name beside their target and renamed over it when
// complete. The name carries the id of the process that made it, so that a later write into the
// same folder can tell what a killed process left behind (a full-size file that nothing will ever
// finish or remove) from a file that another running program is still writing.
namespace TemporaryFiles
{
// Songs, presets and autosave copies on their way to disc.
inline constexpr std::string_view kSaveKind = "tmp";
// Written audio and MIDI files on their way to disc.
inline constexpr std::string_view kRenderKind = "part";

// ".<target's name>.<kind>-<process id>-<number>" in the target's folder.
std::filesystem::path MakePath(const std::filesystem::path& target, std::string_view kind, unsigned number);

// Removes from the folder every file named as above, of either kind, whose process no longer runs,
// as long as it is a regular file (not a link) that belongs to this user. Nothing else is touched.
// A leftover that cannot be removed costs only space and is left for the next write to try again.
void RemoveLeftovers(const std::filesystem::path& folder) noexcept;
} // namespace TemporaryFiles
