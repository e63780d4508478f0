/*
 * Writes 16-bit stereo at 44.1 kHz to a FLAC file through libsndfile. Open claims the file and
 * hands its descriptor to the library, Write appends frames, and Close finishes the file and
 * reports late errors. Fail takes the system's reason from errno, which is why errno is cleared
 * before the library's open, write and close.
 */
#include "sound/CFlacWriter.h"

#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CFlacWriter::~CFlacWriter()
{
    Close();
}

CFlacWriter::Return CFlacWriter::Open(const std::string& path)
{
    assert(!IsOpen() && "close the previous file first");
    Close();
    m_lastError = 0;
    // O_TRUNC is left out because it would empty a file that another writer has locked; ftruncate
    // does it once the lock is held. O_NONBLOCK keeps the open from waiting on a pipe without a
    // reader.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return Fail(Return::CannotOpen);
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    // Only a lock held elsewhere counts as failure; a file system without locking is let through.
    if (!S_ISREG(info.st_mode) || (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        ::ftruncate(fd, 0) != 0)
    {
        // Fail runs before close, which could overwrite errno.
        const Return code = Fail(Return::CannotOpen);
        ::close(fd);
        return code;
    }

    SF_INFO format{};
    format.samplerate = 44100;
    format.channels = 2;
    format.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    if (!sf_format_check(&format))
    {
        ::close(fd);
        return Return::BadFormat;
    }
    errno = 0;
    // libsndfile closes the descriptor with the file, and on a failed open too.
    m_file = sf_open_fd(fd, SFM_WRITE, &format, SF_TRUE);
    if (m_file == nullptr)
        return Fail(Return::WriteError);
    return Return::Success;
}

CFlacWriter::Return CFlacWriter::Write(const StereoFrame* frames, int32_t frameCount)
{
    assert(frameCount >= 0);
    if (!IsOpen())
        return Return::WriteError;
    if (frameCount <= 0)
        return Return::Success;
    static_assert(sizeof(StereoFrame) == 2 * sizeof(short), "frames are interleaved 16-bit pairs");
    errno = 0;
    const sf_count_t written = sf_writef_short(m_file, reinterpret_cast<const short*>(frames), frameCount);
    if (written != frameCount || sf_error(m_file) != SF_ERR_NO_ERROR)
        return Fail(Return::WriteError);
    return Return::Success;
}

CFlacWriter::Return CFlacWriter::Close()
{
    if (!IsOpen())
        return Return::Success;
    errno = 0;
    const int error = sf_close(m_file);
    // Cleared even after an error, since sf_close has released the handle and the destructor calls
    // Close again.
    m_file = nullptr;
    return error == SF_ERR_NO_ERROR ? Return::Success : Fail(Return::WriteError);
}

CFlacWriter::Return CFlacWriter::Fail(Return code) noexcept
{
    // libsndfile reports its own codes; the system's reason for a failed write is still in errno,
    // and a failure without one is counted as an input/output error.
    m_lastError = errno != 0 ? errno : (code == Return::CannotOpen ? 0 : EIO);
    return code;
}
