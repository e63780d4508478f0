#pragma once

#include <filesystem>

// The folder that holds the program's data files ("Sounds", "Songs"). In the build tree these are
// generated beside the program; an installed program finds them under <prefix>/share/brixpulse,
// next to the bin folder it runs from. The window and the command line share this rule so that both
// find the same default library.

// The data folder for a program whose executable lives in exeDirectory: that folder itself when
// it holds a "Sounds" folder, otherwise exeDirectory/../share/brixpulse (normalised).
std::filesystem::path ProgramDirectoryFor(const std::filesystem::path& exeDirectory);

// The data folder of the running program, found through /proc/self/exe; falls back to the
// current folder when the executable's path cannot be read.
std::filesystem::path ProgramDirectory();
