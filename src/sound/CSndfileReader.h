#pragma once

#include "sound/CSampleBuffer.h"
#include "sound/CWavFile.h"

#include <cstdint>
#include <optional>
#include <sndfile.h>
#include <string>
#include <vector>

class CFrameStore;

// Sample files that libsndfile decodes for us: FLAC and AIFF (AIFF-C included) of any channel
// count, rate and bit depth. The decoded audio goes through the same converter as WAV audio, so a
// sample sounds the same whichever of these containers holds it.
class CSndfileReader
{
public:
    CSndfileReader() = delete;

    // Whether the name ends in ".flac", ".aif" or ".aiff", in any case.
    static bool HasSndfileExtension(const std::string& path);

    // On success the frames replace the buffer's contents; on failure the buffer is untouched.
    // CannotOpen when the file cannot be opened or is not a regular file, ReadError when it is
    // neither FLAC nor AIFF or is damaged, BadFormat when its format cannot be converted.
    static CWavFile::Return Read(const std::string& path, CSampleBuffer& frames);

    // Decodes an open file to the end through the converter, appending to output. The WAV reader
    // hands its compressed formats here too. Returns the number of source frames decoded, or
    // nothing when decoding stopped on an error. Throws CSampleLoadError (BadFormat) for a format
    // the converter refuses.
    static std::optional<int64_t> Decode(SNDFILE* file, const SF_INFO& info, CFrameStore& output);
};
