#pragma once

#include "sound/CFrameStore.h"
#include "sound/CSampleConverter.h"
#include "sound/CWavFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reads a whole Ogg Vorbis file into 16-bit stereo 44100 Hz frames. A chained file may change
// channel count or rate from one link to the next; each run of one format goes through its own
// converter and the runs are joined. Damaged pages are skipped and the audio around them kept.
class COggReader
{
public:
    // On success the frames replace the buffer's contents; on failure the buffer is untouched.
    // ReadError when the file cannot be opened or vorbisfile refuses it (damaged, cut short or not
    // Ogg Vorbis at all), BadFormat when its format cannot be converted.
    static CWavFile::Return Read(const std::string& path, CSampleBuffer& frames);

    // The source channels heard as left and right. Vorbis orders the front channels left, centre,
    // right for three, five and more channels, so the right side is not always channel 1.
    static int32_t GetLeftChannel(int32_t channels) noexcept { return 0; }
    static int32_t GetRightChannel(int32_t channels) noexcept;

private:
    COggReader() = default;

    CWavFile::Return Decode(const std::string& path);
    void Append(const int16_t* samples, size_t frameCount, int32_t channels, int32_t rate);
    void Finish();

    // A stream declares no length ahead, so the converter's limit is what stops a long one.
    CFrameStore m_output;
    std::unique_ptr<CSampleConverter> m_converter;
    int32_t m_channels = 0;
    int32_t m_rate = 0;
};
