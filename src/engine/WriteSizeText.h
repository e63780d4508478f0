#pragma once

#include <cstdint>
#include <optional>
#include <string>

class CSong;

// The write dialog's estimate of what a write will produce, such as "(Size of file 1.35 MB)"
// or "(Size of files 600 KB)". Empty when the copies are outside 1 to 99, in which case the
// dialog leaves its text as it was.
std::optional<std::string> FormatWriteSizeText(CSong& song, int32_t copies, int32_t mode, int32_t format);
