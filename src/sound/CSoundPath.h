#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text rules for the library's folders and file names. Songs travel between machines,
// so both "\" and "/" count as separators everywhere, and names are compared the way a
// case-insensitive disc would compare them wherever a song must still find its samples.
class CSoundPath
{
public:
    CSoundPath() = delete;

    static bool IsSeparator(char c) noexcept { return c == '/' || c == '\\'; }

    // Exactly one trailing separator: "/" is appended when the last character is not a
    // separator, and a doubled one at the end is cut down. An empty path becomes "/".
    static std::string WithTrailingSeparator(std::string path);
    // The form in which a drum keeps its folder: one trailing separator and no leading ones,
    // so a file directly in a root has the empty folder. "Kits\Rock" keeps its "\".
    static std::string NormaliseFolder(std::string folder);
    // The non-empty pieces between separators.
    static std::vector<std::string> SplitComponents(std::string_view path);

    // Case folding for comparisons: ASCII letters and the accented Latin-1 capitals (as
    // UTF-8) become lower case; every other byte is kept.
    static std::string FoldCase(std::string_view text);
    static bool EqualsIgnoringCase(std::string_view a, std::string_view b);
    // The library's listing order: by folded name, with the exact bytes only breaking ties
    // so that the order never depends on how the disc returned the entries.
    static bool LessIgnoringCase(std::string_view a, std::string_view b);
    // Two folders name the same place when they are equal after normalising, ignoring case,
    // with "\" and "/" counting alike.
    static bool SameFolder(std::string_view a, std::string_view b);

    // Whether one path piece from a song may be looked up under a root without leaving it:
    // no "." or "..", no drive letter ("C:"), no NUL.
    static bool IsSafeComponent(std::string_view component) noexcept;
    // A sample file's ending, in any case: ".wav", ".ogg", ".flac", ".aif" or ".aiff".
    static bool HasSoundExtension(std::string_view fileName);
};
