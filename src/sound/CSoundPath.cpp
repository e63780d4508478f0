/*
 * Pure text functions on paths and file names: they keep no state and never touch the disc. Two
 * helpers carry the rest: SplitComponents cuts a path into pieces at either separator, and
 * FoldCase supplies the lower-case form behind the comparisons and the extension test. Folding
 * never changes a text's length, which EqualsIgnoringCase relies on.
 */
#include "sound/CSoundPath.h"

#include <algorithm>

std::string CSoundPath::WithTrailingSeparator(std::string path)
{
    if (path.empty() || !IsSeparator(path.back()))
        path.push_back('/');
    // The first separator of a trailing run survives, so "Kits\//" ends as "Kits\".
    while (path.size() >= 2 && IsSeparator(path[path.size() - 1]) && IsSeparator(path[path.size() - 2]))
        path.pop_back();
    return path;
}

std::string CSoundPath::NormaliseFolder(std::string folder)
{
    folder = WithTrailingSeparator(std::move(folder));
    size_t leading = 0;
    // A path of separators only is erased completely, which gives a root its empty folder.
    while (leading < folder.size() && IsSeparator(folder[leading]))
        ++leading;
    folder.erase(0, leading);
    return folder;
}

std::vector<std::string> CSoundPath::SplitComponents(std::string_view path)
{
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end > start)
            components.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

std::string CSoundPath::FoldCase(std::string_view text)
{
    std::string folded(text);
    for (size_t i = 0; i < folded.size(); ++i)
    {
        // Plain char may be signed, and then the comparison with 0xC3 would never match.
        unsigned char c = static_cast<unsigned char>(folded[i]);
        if (c >= 'A' && c <= 'Z')
        {
            folded[i] = static_cast<char>(c + ('a' - 'A'));
        }
        else if (c == 0xC3 && i + 1 < folded.size())
        {
            // U+00C0..U+00DE are the Latin-1 capitals (except U+00D7, the multiplication
            // sign); their small letters lie 0x20 higher in the second byte.
            unsigned char next = static_cast<unsigned char>(folded[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                folded[i + 1] = static_cast<char>(next + 0x20);
            // Steps over the second byte, which belongs to this character: C3 89 (É) becomes C3 A9
            // (é).
            ++i;
        }
    }
    return folded;
}

bool CSoundPath::EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

bool CSoundPath::LessIgnoringCase(std::string_view a, std::string_view b)
{
    std::string foldedA = FoldCase(a);
    std::string foldedB = FoldCase(b);
    if (foldedA != foldedB)
        return foldedA < foldedB;
    return a < b;
}

bool CSoundPath::SameFolder(std::string_view a, std::string_view b)
{
    std::vector<std::string> piecesA = SplitComponents(a);
    std::vector<std::string> piecesB = SplitComponents(b);
    // The four-iterator form also compares the piece counts, so "Kits" differs from "Kits/Rock".
    return std::equal(piecesA.begin(), piecesA.end(), piecesB.begin(), piecesB.end(),
                      [](const std::string& x, const std::string& y) { return EqualsIgnoringCase(x, y); });
}

bool CSoundPath::IsSafeComponent(std::string_view component) noexcept
{
    // Separators are not looked for here, so a path must be split into pieces first.
    if (component.empty() || component == "." || component == "..")
        return false;
    if (component.find('\0') != std::string_view::npos)
        return false;
    bool driveLetter =
        component.size() >= 2 && component[1] == ':' &&
        ((component[0] >= 'A' && component[0] <= 'Z') || (component[0] >= 'a' && component[0] <= 'z'));
    return !driveLetter;
}

bool CSoundPath::HasSoundExtension(std::string_view fileName)
{
    const auto endsWith = [fileName](std::string_view ending)
    {
        // The size test comes first because the subtraction would wrap for a shorter name. Only
        // the name is folded, so endings must be given in lower case.
        return fileName.size() >= ending.size() &&
               FoldCase(fileName.substr(fileName.size() - ending.size())) == ending;
    };
    return endsWith(".wav") || endsWith(".ogg") || endsWith(".flac") || endsWith(".aif") || endsWith(".aiff");
}
