#pragma once

#include <string>

class CSong;

// The names the pattern editor gives new patterns and copies, none of them taken yet.
class CPatternNames
{
public:
    static bool IsUsed(const CSong& song, const std::string& name);
    // The smallest number, from 1, that no pattern is named.
    static std::string FirstFree(const CSong& song);
    // A copy of "3 Fill" is "4 Fill", or the next number free; a name without leading digits
    // counts from 2 ("2Verse").
    static std::string CopyOf(const CSong& song, const std::string& name);
};
