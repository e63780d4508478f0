/*
 * Encodes 16-bit stereo frames into Vorbis packets, packs these into Ogg pages and writes the
 * pages to a file with stdio. Open sets up the encoder records and sends the headers; Write and
 * Close both go through Encode, which drains the encoder, and every page leaves through
 * WritePages. An open file and initialised records go together: Open gives up both when the
 * headers fail, and Close releases both.
 */
#include "sound/COggWriter.h"

#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <ogg/ogg.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

// The encoder's records. They are only valid between a successful Open and Close, which is
// when 'initialised' is set.
struct COggWriter::State
{
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool initialised = false;
};

namespace
{
bool WriteBytes(std::FILE* file, const unsigned char* data, long length)
{
    return length <= 0 ||
           std::fwrite(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
}

bool WritePage(std::FILE* file, const ogg_page& page)
{
    return WriteBytes(file, page.header, page.header_len) && WriteBytes(file, page.body, page.body_len);
}
} // namespace

COggWriter::COggWriter() : m_state(std::make_unique<State>()) {}

COggWriter::~COggWriter()
{
    // The result is dropped here, so a caller that must know whether the last pages reached the
    // file calls Close itself.
    Close();
}

COggWriter::Return COggWriter::Open(const std::string& path, float quality)
{
    assert(!IsOpen() && "close the previous file first");
    Close();
    m_lastError = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
    {
        m_lastError = errno;
        return Return::CannotOpen;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && !S_ISREG(info.st_mode))
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    // The lock comes before the truncation, so a file that another writer holds keeps its
    // contents. Only EWOULDBLOCK counts as a refusal; a file system that cannot lock at all does
    // not stop the open.
    if (!S_ISREG(info.st_mode) || (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) ||
        ::ftruncate(fd, 0) != 0 || (m_file = ::fdopen(fd, "wb")) == nullptr)
    {
        // Saved before close, which may change errno.
        m_lastError = errno;
        ::close(fd);
        return Return::CannotOpen;
    }

    State& s = *m_state;
    vorbis_info_init(&s.info);
    if (vorbis_encode_init_vbr(&s.info, 2, 44100, quality) != 0)
    {
        vorbis_info_clear(&s.info);
        std::fclose(m_file);
        m_file = nullptr;
        m_lastError = 0;
        return Return::BadFormat;
    }
    vorbis_comment_init(&s.comment);
    vorbis_analysis_init(&s.dsp, &s.info);
    vorbis_block_init(&s.dsp, &s.block);
    ogg_stream_init(&s.stream, kStreamSerial);
    s.initialised = true;

    ogg_packet identification;
    ogg_packet comment;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&s.dsp, &s.comment, &identification, &comment, &codebooks);
    ogg_stream_packetin(&s.stream, &identification);
    ogg_stream_packetin(&s.stream, &comment);
    ogg_stream_packetin(&s.stream, &codebooks);
    // The headers get pages of their own so that audio starts on a fresh page, as decoders
    // expect.
    const Return code = WritePages(true);
    if (code != Return::Success)
    {
        // Close is not used here, since it would first encode an end of stream.
        Release();
        std::fclose(m_file);
        m_file = nullptr;
    }
    return code;
}

COggWriter::Return COggWriter::Write(const StereoFrame* frames, int32_t frameCount)
{
    assert(frameCount >= 0);
    if (!IsOpen())
        return Return::WriteError;
    // The encoder reads a count of 0 as the end of the stream; only Close may say that.
    if (frameCount <= 0)
        return Return::Success;
    return Encode(frames, frameCount);
}

COggWriter::Return COggWriter::Close()
{
    if (!IsOpen())
        return Return::Success;
    Return code = Encode(nullptr, 0);
    Release();
    // fclose writes out what stdio still buffers, so a full disk may show only here. An earlier
    // encoding error keeps its own error number.
    if (std::fclose(m_file) != 0 && code == Return::Success)
    {
        m_lastError = errno;
        code = Return::WriteError;
    }
    m_file = nullptr;
    return code;
}

COggWriter::Return COggWriter::Encode(const StereoFrame* frames, int32_t frameCount)
{
    State& s = *m_state;
    if (frameCount > 0)
    {
        float** buffer = vorbis_analysis_buffer(&s.dsp, frameCount);
        for (int32_t i = 0; i < frameCount; ++i)
        {
            // Dividing by 32768 maps -32768 to -1.0 and 16384 to 0.5, the float range the encoder
            // works in.
            buffer[0][i] = static_cast<float>(frames[i].left) / 32768.0f;
            buffer[1][i] = static_cast<float>(frames[i].right) / 32768.0f;
        }
    }
    vorbis_analysis_wrote(&s.dsp, frameCount);

    // One call may yield no block or several; frames too few for a block wait in the encoder for
    // the next call.
    while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1)
    {
        vorbis_analysis(&s.block, nullptr);
        vorbis_bitrate_addblock(&s.block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&s.dsp, &packet) == 1)
        {
            // The last packet carries the end-of-stream mark, which makes ogg_stream_pageout give
            // out even a part-filled page, so Close needs no flush.
            ogg_stream_packetin(&s.stream, &packet);
            if (WritePages(false) != Return::Success)
                return Return::WriteError;
        }
    }
    return Return::Success;
}

COggWriter::Return COggWriter::WritePages(bool flush)
{
    State& s = *m_state;
    ogg_page page;
    while ((flush ? ogg_stream_flush(&s.stream, &page) : ogg_stream_pageout(&s.stream, &page)) != 0)
    {
        if (!WritePage(m_file, page))
        {
            m_lastError = errno != 0 ? errno : EIO;
            return Return::WriteError;
        }
    }
    return Return::Success;
}

void COggWriter::Release() noexcept
{
    State& s = *m_state;
    if (!s.initialised)
        return;
    // The block and dsp states refer to records set up before them, so clearing runs in the
    // reverse order of Open.
    ogg_stream_clear(&s.stream);
    vorbis_block_clear(&s.block);
    vorbis_dsp_clear(&s.dsp);
    vorbis_comment_clear(&s.comment);
    vorbis_info_clear(&s.info);
    s = State{};
}
