/*
 * Finds pattern names by counting upwards and testing each candidate against the song, so the
 * answer is free only until the song's patterns change.
 */
#include "screens/CPatternNames.h"

#include "song/CPattern.h"
#include "song/CSong.h"

#include <algorithm>
#include <cstdint>
#include <limits>

bool CPatternNames::IsUsed(const CSong& song, const std::string& name)
{
    for (const auto& pattern : song.GetPatterns())
    {
        if (pattern->GetName() == name)
            return true;
    }
    return false;
}

std::string CPatternNames::FirstFree(const CSong& song)
{
    std::string name;
    for (int32_t n = 1;; ++n)
    {
        name = std::to_string(n);
        if (!IsUsed(song, name))
            return name;
    }
}

// Splits the name into leading digits and the rest, then counts on from the number. "3 Fill" gives
// 3 and " Fill", so "4 Fill" is tried first, then "5 Fill". An empty name gives "2".
std::string CPatternNames::CopyOf(const CSong& song, const std::string& name)
{
    const size_t digits = static_cast<size_t>(
        std::find_if(name.begin(), name.end(), [](char c) { return c < '0' || c > '9'; }) - name.begin());
    const std::string rest = name.substr(digits);
    // Counted wide so that a name of many digits gives a bigger number rather than overflowing.
    int64_t n = 2;
    if (digits > 0)
    {
        n = 0;
        for (size_t i = 0; i < digits && n <= std::numeric_limits<int32_t>::max(); ++i)
            n = n * 10 + (name[i] - '0');
        // The loop stops once past the 32-bit limit; the number is then cut back to it, so
        // counting starts at 2147483648 at most.
        n = std::min<int64_t>(n, std::numeric_limits<int32_t>::max()) + 1;
    }
    for (;; ++n)
    {
        std::string copyName = std::to_string(n) + rest;
        if (!IsUsed(song, copyName))
            return copyName;
    }
}
