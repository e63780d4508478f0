#include "engine/TerminalPlayback.h"

#include "engine/IPlaybackObserver.h"
#include "platform/CSynchLock.h"
#include "song/CPattern.h"
#include "song/CSong.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr int32_t kMeterWidth = 24;
constexpr int32_t kFullScale = 32768;
// How often the flag set by a signal handler is looked at while nothing else happens.
constexpr auto kStopPoll = std::chrono::milliseconds(50);

// Collects the playback thread's news for the terminal's own thread, which does all the writing.
class CTerminalObserver final : public IPlaybackObserver
{
public:
    struct News
    {
        bool moved = false;
        int32_t bar = 0;
        int32_t sixteenth = 0;
        int32_t level = 0;
        bool stopped = false;
        std::string error;
        std::string caption;
        // Notices not yet shown, oldest first.
        std::vector<std::string> notices;
    };

    void OnPlayPosition(int32_t bar, int32_t sixteenth, int32_t level) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_news.moved = true;
        m_news.bar = bar;
        m_news.sixteenth = sixteenth;
        m_news.level = level;
        m_changed.notify_one();
    }

    void OnPlaybackError(const std::string& message, const std::string& caption) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_news.error = message;
        m_news.caption = caption;
        m_changed.notify_one();
    }

    void OnPlaybackStopped() override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_news.stopped = true;
        m_changed.notify_one();
    }

    void OnPlaybackNotice(const std::string& text) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_news.notices.push_back(text);
        m_changed.notify_one();
    }

    // Waits a little for news and takes it; the position and the notices are marked as seen.
    News Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, kStopPoll,
                           [this] { return m_news.moved || m_news.stopped || !m_news.notices.empty(); });
        News news = m_news;
        m_news.moved = false;
        m_news.notices.clear();
        return news;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    News m_news;
};

std::string Meter(int32_t level)
{
    const int32_t filled = std::min(kMeterWidth, std::max(0, level) * kMeterWidth / kFullScale);
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(kMeterWidth - filled), ' ') + "]";
}

// Where the loop is heard: the pattern's name, since its bar means nothing there.
void ShowPosition(std::ostream& out, const CTerminalObserver::News& news, const std::string* patternName)
{
    std::string sixteenth = std::to_string(news.sixteenth + 1);
    if (sixteenth.size() < 2)
        sixteenth.insert(0, 1, ' ');
    out << '\r';
    if (patternName)
        out << "Pattern " << *patternName;
    else
        out << "Bar " << news.bar + 1;
    out << "  16th " << sixteenth << "  " << Meter(news.level) << std::flush;
}
} // namespace

int RunTerminalPlayback(CSong& song, const TerminalPlaybackOptions& options,
                        CPlayback::OutputFactory outputFactory, std::ostream& out)
{
    std::string patternName;
    {
        CSynchLock lock(song.GetLock());
        if (options.firstBar)
            song.SetSelectionStartBar(*options.firstBar);
        if (options.endBar)
            song.SetSelectionEndBar(*options.endBar);
        if (options.loop)
            song.SetLoop(*options.loop ? 1 : 0);
        if (options.pattern)
            patternName = options.pattern->GetName();
        else if (song.GetLengthInBars() == 0)
        {
            out << "Nothing to play: the song has no bars.\n";
            return 1;
        }
    }

    CTerminalObserver observer;
    CPlayback::Options playbackOptions;
    playbackOptions.raisePriority = options.raisePriority;
    playbackOptions.mode = options.mode;
    CPlayback playback(song, std::move(outputFactory), &observer, options.clock, playbackOptions);
    playback.SetPatternLoop(options.pattern);
    if (!playback.StartPlayback())
    {
        out << "The song is already playing.\n";
        return 1;
    }

    // Whether the position line is on screen and not yet ended.
    bool shown = false;
    CTerminalObserver::News news;
    const auto showNotices = [&out, &shown](const CTerminalObserver::News& taken)
    {
        for (const std::string& notice : taken.notices)
        {
            // The position line is ended first so that the notice is not drawn over; the next
            // position starts a line of its own below it.
            if (shown)
                out << '\n';
            shown = false;
            out << notice << '\n' << std::flush;
        }
    };
    for (;;)
    {
        news = observer.Take();
        showNotices(news);
        if (news.moved)
        {
            ShowPosition(out, news, options.pattern ? &patternName : nullptr);
            shown = true;
        }
        if (news.stopped)
            break;
        if (options.stop && options.stop->load())
        {
            playback.StopPlayback();
            news = observer.Take();
            showNotices(news);
            break;
        }
    }
    playback.WaitUntilEnded();

    if (shown)
        out << '\n';
    out << "late blocks: " << playback.GetLateBlocks() << '\n';
    if (!news.error.empty())
    {
        out << news.caption << ": " << news.error << '\n';
        return 1;
    }
    return 0;
}
