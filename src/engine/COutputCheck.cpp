/*
 * Decides whether audio may be written under a given name. One function gathers the paths the
 * write reads, the other tests the output name against that list. The list holds copied strings,
 * so the second step needs neither the song nor the library.
 */
#include "engine/COutputCheck.h"

#include "song/CSong.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <sys/stat.h>

std::vector<COutputCheck::FileRead> COutputCheck::FilesRead(const CSong& song, const CSoundLibrary& library,
                                                            const std::string& songPath)
{
    std::vector<FileRead> files;
    if (!songPath.empty())
        files.push_back({songPath, "the song itself"});
    for (int32_t i = 0; i < song.GetSoundCount(); ++i)
    {
        const CSound* sound = song.GetSound(i);
        if (sound->GetFileName().empty())
            continue;
        const std::string path = library.GetFullPath(sound->GetFolder(), sound->GetFileName());
        // Two sounds sharing a sample add its path twice, which is harmless because the first
        // match settles the refusal.
        if (!path.empty())
            files.push_back({path, "a sample that the song plays"});
    }
    return files;
}

std::string COutputCheck::Refusal(const std::string& output, const std::vector<FileRead>& filesRead)
{
    struct stat target
    {
    };
    // A name that does not exist yet replaces nothing.
    if (::stat(output.c_str(), &target) != 0)
        return {};
    // Tested before the regular-file check, which would also catch a folder but with a vaguer
    // reason.
    if (S_ISDIR(target.st_mode))
        return "it is a folder";
    // A device or a FIFO would take the frames somewhere else, or block the write for ever.
    if (!S_ISREG(target.st_mode))
        return "it is not a regular file";
    for (const FileRead& file : filesRead)
    {
        struct stat read
        {
        };
        // Inode numbers are unique only within one device, so both must match. A listed file that
        // cannot be examined is passed over.
        if (::stat(file.path.c_str(), &read) == 0 && read.st_dev == target.st_dev &&
            read.st_ino == target.st_ino)
            return "it is " + file.what + " (" + file.path + ")";
    }
    return {};
}
