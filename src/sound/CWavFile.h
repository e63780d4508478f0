#pragma once

#include "sound/CSampleBuffer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFlacWriter;
class CFrameStore;
class COggWriter;

// Sample files on disk. The readers are plain operations that turn a WAV, Ogg Vorbis, FLAC or AIFF
// file into the program's one format (16-bit stereo at 44100 Hz); a CWavFile object is the writer
// that the song writer feeds with rendered frames.
class CWavFile
{
public:
    // The result of every sample-file operation. The numbers are part of the user-visible
    // behaviour (each has its own message), so they never change.
    enum class Return : int32_t
    {
        Success = 0,
        CannotOpen = 1,
        ReadError = 2,
        WriteError = 3,
        BadFormat = 4,
        OutOfMemory = 5,
        // Longer than the longest sample loaded (CSampleConverter::LongestSampleFrames).
        TooLong = 6,
    };

    // The text the user sees for a code; empty for success and for any unknown code.
    static std::string GetMessage(Return code);
    // The same text for a sample file of that name: a FLAC or AIFF file is called what it is,
    // rather than a .wav file.
    static std::string GetMessage(Return code, const std::string& path);

    // Reads a WAV file of any format we can decode and converts it to 16-bit stereo 44100 Hz.
    // On success the frames replace the buffer's contents; on failure the buffer is untouched.
    static Return ReadWav(const std::string& path, CSampleBuffer& frames);
    // Runs a reader that decodes into a frame store and hands its array over as the buffer,
    // uncopied; a load error it raises becomes its code, and memory running out becomes
    // OutOfMemory. Every sample reader ends this way.
    using FrameReader = std::function<Return(CFrameStore& output)>;
    static Return ReadInto(const FrameReader& read, CSampleBuffer& frames);

    // Reads a sample file chosen by its name, the ending compared in any case: ".ogg" is Ogg
    // Vorbis, ".flac", ".aif" and ".aiff" are FLAC or AIFF, anything else is WAV. Throws CSampleLoadError
    // with the code's message followed by the path.
    static CSampleBuffer LoadSampleFile(const std::string& path);

    CWavFile();
    CWavFile(const CWavFile&) = delete;
    CWavFile& operator=(const CWavFile&) = delete;
    // An open file is closed (its sizes patched) so that an abandoned write still leaves a
    // readable file behind.
    ~CWavFile();

    // Creates (or truncates) the file and writes the WAV header for 16-bit stereo 44100 Hz.
    // CannotOpen when the file cannot be created or is in use; WriteError when the header fails.
    Return OpenWav(const std::string& path);
    // Creates (or truncates) the file and starts an Ogg Vorbis stream of variable bit rate at the
    // given base quality (0.6 high, 0.2 for the web). CannotOpen when the file cannot be
    // created, BadFormat when the encoder refuses the quality, WriteError when the headers fail.
    Return OpenOgg(const std::string& path, float quality);
    // Creates (or truncates) the file and starts a lossless FLAC stream of 16-bit stereo 44100 Hz,
    // which decodes to exactly the frames written. CannotOpen when the file cannot be created,
    // WriteError when the stream cannot be started.
    Return OpenFlac(const std::string& path);
    // Appends frames to the open file. WriteError on a short write, when nothing is open, or when
    // the data would grow past what a RIFF size field can describe.
    Return Write(const StereoFrame* frames, int32_t frameCount);
    Return Write(const CSampleBuffer& buffer) { return Write(buffer.Data(), buffer.GetFrameCount()); }
    // Finishes the file: writes the final chunk sizes and closes it. Closing a writer that is not
    // open does nothing and succeeds.
    Return Close();

    bool IsOpen() const noexcept { return m_mode != Mode::Closed; }
    int64_t GetFramesWritten() const noexcept { return m_framesWritten; }
    // The system's error number (errno) of the last failed open, write or close, so that the
    // caller can tell a full disc from a read-only one; 0 when the last step succeeded or failed
    // for a reason of our own (EFBIG for data past the RIFF size limit).
    int GetLastError() const noexcept { return m_lastError; }

    // The most bytes of frames a WAV file can hold: its RIFF size field is 32 bits.
    static const uint64_t kMaxDataBytes;

private:
    // What the open file is being written as; a further encoder (such as Ogg Vorbis) becomes one
    // more mode with its own open, write and close steps beside the WAV ones.
    enum class Mode
    {
        Closed,
        Wav,
        Ogg,
        Flac,
    };

    Return WriteWavFrames(const StereoFrame* frames, int32_t frameCount);
    Return CloseWav();
    void CloseDescriptor() noexcept;
    // Keeps errno as the last error and hands the code on.
    Return Fail(Return code) noexcept;

    Mode m_mode = Mode::Closed;
    int m_fd = -1;
    int64_t m_framesWritten = 0;
    // Bytes of frames that reached the file, which is what the chunk sizes must describe even
    // after a failed write.
    uint64_t m_dataBytes = 0;
    // The encoder while the file is written in Ogg mode.
    std::unique_ptr<COggWriter> m_ogg;
    // The encoder while the file is written in FLAC mode.
    std::unique_ptr<CFlacWriter> m_flac;
    int m_lastError = 0;
};
