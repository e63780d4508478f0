#pragma once

#include "sound/CSampleBuffer.h"
#include "sound/CWavFile.h"

#include <cstdint>
#include <string>

struct sf_private_tag;

// The FLAC side of the audio file writer: lossless 16-bit stereo at 44100 Hz through libsndfile.
// CWavFile owns one while it writes in FLAC mode, so callers see the same open, write and close
// steps for every format.
class CFlacWriter
{
public:
    using Return = CWavFile::Return;

    CFlacWriter() = default;
    ~CFlacWriter();
    CFlacWriter(const CFlacWriter&) = delete;
    CFlacWriter& operator=(const CFlacWriter&) = delete;

    // Creates (or truncates) the file and starts the stream. Only a regular file is taken, a file
    // in use by another writer is refused before it is truncated, and the open never waits (a FIFO
    // would otherwise block it). CannotOpen when the file cannot be created, BadFormat when the
    // encoder refuses the format, WriteError when the stream's header cannot be written.
    Return Open(const std::string& path);
    // Encodes the frames. WriteError when the encoded data cannot be written.
    Return Write(const StereoFrame* frames, int32_t frameCount);
    // Writes the last block and the stream's totals and closes the file. WriteError when that
    // fails; the file is closed either way.
    Return Close();

    bool IsOpen() const noexcept { return m_file != nullptr; }
    // The system's error number (errno) of the last failed step, 0 when there was none.
    int GetLastError() const noexcept { return m_lastError; }

private:
    Return Fail(Return code) noexcept;

    sf_private_tag* m_file = nullptr;
    int m_lastError = 0;
};
