#pragma once

#include <string>
#include <string_view>

// File endings and names are matched whatever their letter case; these compare and lower ASCII
// letters only, which is all that endings and the drum names' keywords hold.
std::string ToLowerAscii(std::string_view text);
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);
