#pragma once

#include <string>

// What the user can do about a file that could not be written, by the system's error number: a
// sentence that names the cause in the user's words (no such folder, no permission, a full or
// read-only disc); empty when the system's own reason says it all.
std::string WriteErrorAdvice(int error);
