/*
 * Lowers and compares text char by char through one shared helper, so both functions fold letters
 * alike.
 */
#include "platform/TextCase.h"

#include <algorithm>
#include <cctype>

namespace
{
char LowerAscii(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
} // namespace

std::string ToLowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), LowerAscii);
    return lower;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending)
{
    // The length test must come first, or the subtraction would point before the start of text.
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}
