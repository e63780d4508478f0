/*
 * Maps an errno value to one fixed sentence of advice, or to an empty string for a number it does
 * not list.
 */
#include "platform/WriteErrorAdvice.h"

#include <cerrno>

std::string WriteErrorAdvice(int error)
{
    switch (error)
    {
    case ENOSPC:
        return "The disc is full; free some space or choose a folder on another drive.";
    case EDQUOT:
        return "Your disc quota is used up; free some space or choose a folder on another drive.";
    case EFBIG:
        return "The file would be larger than the system allows here; choose a folder on another drive.";
    case EROFS:
        return "The disc is read-only; choose a folder on another drive.";
    case ENOENT:
        return "The folder does not exist; choose an existing folder.";
    case ENOTDIR:
        return "A part of the path is not a folder.";
    case EISDIR:
        return "That name is a folder; choose a file name inside it.";
    // Both numbers share a sentence because the user's way out is the same.
    case EACCES:
    case EPERM:
        return "You are not allowed to write there; choose another folder.";
    // This is what a non-blocking flock fails with while another holder has the lock. On Linux
    // EAGAIN has the same number, so a separate case for it would not compile.
    case EWOULDBLOCK:
        return "Another program is using the file; close it there or choose another name.";
    case EINVAL:
        return "Only a regular file can be written.";
    case ENOMEM:
        return "There is not enough memory; close other programs and try again.";
    case ENAMETOOLONG:
        return "The name is too long; choose a shorter one.";
    case EIO:
        return "The disc reported a fault; check the drive, or choose a folder on another drive.";
    default:
        return "";
    }
}
