#include "engine/CWriteAudioError.h"

#include <cerrno>
#include <cstring>

namespace
{
// What the user can do about each cause; empty when the system's reason says it all.
const char* Advice(int error)
{
    switch (error)
    {
    case EROFS:
        return "The disc is read-only; choose a folder on another drive.";
    case ENOENT:
        return "The folder does not exist; choose an existing folder.";
    case ENOTDIR:
        return "A part of the path is not a folder.";
    case EISDIR:
        return "That name is a folder; choose a file name inside it.";
    case EACCES:
    case EPERM:
        return "You are not allowed to write there; choose another folder.";
    case EWOULDBLOCK:
        return "Another program is using the file; close it there or choose another name.";
    case EINVAL:
        return "Only a regular file can be written.";
    case ENOMEM:
        return "There is not enough memory; close other programs and try again.";
    case ENAMETOOLONG:
        return "The name is too long; choose a shorter one.";
    default:
        return "";
    }
}
} // namespace

CWriteAudioError CWriteAudioError::FromSystemError(const std::string& file, int error)
{
    // A file-size limit is a disc that is full for this program.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return CWriteAudioError();
    std::string message = "brixPulse could not write the file \"" + file +
                          "\": " + (error != 0 ? std::strerror(error) : "unknown error") + ".";
    const std::string advice = Advice(error);
    if (!advice.empty())
        message += " " + advice;
    return CWriteAudioError(message);
}

CWriteAudioError CWriteAudioError::OutOfMemory(const std::string& file)
{
    return FromSystemError(file, ENOMEM);
}
