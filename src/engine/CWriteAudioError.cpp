/*
 * Builds and returns the exceptions for callers to throw, turning an errno value into the text
 * shown.
 */
#include "engine/CWriteAudioError.h"

#include "platform/WriteErrorAdvice.h"

#include <cerrno>
#include <cstring>

CWriteAudioError CWriteAudioError::FromSystemError(const std::string& file, int error)
{
    // A file-size limit is a disc that is full for this program.
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return CWriteAudioError();
    // An error of 0 carries no reason, and strerror(0) would describe success.
    std::string message = "brixPulse could not write the file \"" + file +
                          "\": " + (error != 0 ? std::strerror(error) : "unknown error") + ".";
    const std::string advice = WriteErrorAdvice(error);
    if (!advice.empty())
        message += " " + advice;
    return CWriteAudioError(message);
}

CWriteAudioError CWriteAudioError::OutOfMemory(const std::string& file)
{
    // ENOMEM is none of the full-disc codes, so this message names the file.
    return FromSystemError(file, ENOMEM);
}
