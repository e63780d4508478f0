#pragma once

#include "audio/CSoundOutput.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class CAudioBlock;
class CAudioSystem;
class CSampleBuffer;

// A sound test on a thread of its own: one sound through an output of its own, opened on the
// device and with the device buffer the user chose in Audio output, so that what the user hears
// is what playback will use.
class CPreviewPlayer
{
public:
    // Called once on the player's thread when the sound has ended or could not play: failed with
    // the sound library's reason, or not with what the output said about how it opened (such as
    // a fallback to the default device), usually nothing.
    using Report = std::function<void(bool failed, const std::string& text)>;
    // Shows a message to the user: the text and the caption of its box.
    using MessageHandler = std::function<void(const std::string& text, const std::string& caption)>;
    using NoticeHandler = std::function<void(const std::string& text)>;

    // The Audio output dialog's test sound: a short high tone that dies away within a few
    // milliseconds, heard as a click.
    static constexpr int32_t kClickFrames = 2205;
    static constexpr double kClickHz = 1760.0;
    static constexpr double kClickDecayMs = 6.0;

    // The audio system must outlive the thread. Setting the stop flag, when one is given,
    // silences the sound at once and ends the thread.
    static std::thread Start(const CAudioSystem& system, CSoundOutput::Config config,
                             std::unique_ptr<CAudioBlock> sound, Report report,
                             std::shared_ptr<const std::atomic<bool>> stop = nullptr);

    // The report of the sounds screen's test of a sample. A failure reaches the user as the one
    // explanation that covers the usual cause, a card already busy with the rhythm or another test
    // (CSoundOutput::PreviewFailedText under PreviewFailedCaption), since the library's own reason
    // would not help them; a notice of how the output opened is handed on when there is one.
    static Report SampleTestReport(MessageHandler onFailure, NoticeHandler onNotice);

    // A sample as the stereo block an output takes.
    static std::unique_ptr<CAudioBlock> FromSample(const CSampleBuffer& sample);
    static std::unique_ptr<CAudioBlock> MakeTestClick();
};
