#pragma once

#include <string>
#include <vector>

class CSong;
class CSoundLibrary;

// Writing audio must never replace a file that the write reads, nor open something that is not a
// plain file. The check compares files on disc (device and inode), so links and other spellings
// of a name are seen through.
class COutputCheck
{
public:
    struct FileRead
    {
        std::string path;
        // What the file is to this write, for the message: "the song itself".
        std::string what;
    };

    // The song's own file (when it has one) and every drum's sample found in the library. The
    // caller holds the song's lock.
    static std::vector<FileRead> FilesRead(const CSong& song, const CSoundLibrary& library,
                                           const std::string& songPath);

    // Empty when `output` may be written; otherwise why not, as a clause that follows the name:
    // "it is a folder", "it is a sample that the song plays (/path/Kick.wav)".
    static std::string Refusal(const std::string& output, const std::vector<FileRead>& filesRead);
};
