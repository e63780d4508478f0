#pragma once

#include "sound/CSampleBuffer.h"
#include "sound/CWavFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// The Ogg Vorbis side of the audio file writer: variable bit-rate encoding of 16-bit stereo at
// 44100 Hz into one logical stream. CWavFile owns one while it writes in Ogg mode, so callers
// see the same open, write and close steps for either format.
class COggWriter
{
public:
    using Return = CWavFile::Return;

    // Every stream we write carries the same serial number, so the same render gives the same
    // bytes.
    static constexpr int kStreamSerial = 42;

    COggWriter();
    ~COggWriter();
    COggWriter(const COggWriter&) = delete;
    COggWriter& operator=(const COggWriter&) = delete;

    // Creates (or truncates) the file and writes the three header packets. Only a regular file is
    // taken, and a file in use by another writer is refused before it is truncated; the open never
    // waits (a FIFO would otherwise block it until a reader came). Quality is the base
    // quality of variable bit-rate encoding (0.6 high, 0.2 for the web). CannotOpen when the
    // file cannot be created, BadFormat when the encoder refuses the settings, WriteError when
    // the headers cannot be written.
    Return Open(const std::string& path, float quality);
    // Encodes the frames and writes every page that is complete. WriteError on a short write.
    Return Write(const StereoFrame* frames, int32_t frameCount);
    // Ends the stream (the last pages are written) and closes the file. WriteError when the last
    // pages or the close fail; the file is closed either way.
    Return Close();

    bool IsOpen() const noexcept { return m_file != nullptr; }
    // The system's error number (errno) of the last failed step, 0 when there was none.
    int GetLastError() const noexcept { return m_lastError; }

private:
    struct State;

    // Hands count frames (0 ends the stream) to the encoder and writes what comes out.
    Return Encode(const StereoFrame* frames, int32_t frameCount);
    Return WritePages(bool flush);
    void Release() noexcept;

    std::unique_ptr<State> m_state;
    std::FILE* m_file = nullptr;
    int m_lastError = 0;
};
