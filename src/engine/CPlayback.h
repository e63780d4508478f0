#pragma once

#include "engine/PlaybackMode.h"
#include "song/SoloLists.h"
#include "song/SongPosition.h"
#include "song/TailWrap.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CSampleBuffer;
struct SoloLists;

class CPattern;
class CPatternLoop;
class CSong;
class IPlaybackClock;
class IPlaybackObserver;
class CSampleBuffer;
class ISoundOutput;

// Live playback of a song's selected bars on a thread of its own. The thread renders the bar
// visits of the play order block by block under the song lock, queues each block to a sound
// output without the lock, and tells its observer which sixteenth of which bar is being heard.
// The editor keeps working meanwhile: every block takes the song lock, so an edit is heard from
// the next block, and the thread finds its place in a rebuilt play order by step, bar and pass.
//
// Instead of the selection it can loop one pattern (SetPatternLoop), each time round a bar at the
// tempo and beats of the bar the pattern first appears in, as CPatternLoop renders it: the
// first round starts in silence and the k-th plays its chance hits as the k-th copy of the
// pattern written to a file. The looped pattern can be changed while it plays; the change is
// heard from the next bar line, and edits of the pattern, as ever, from the next block.
//
// Two modes set how far ahead it runs. Standard renders a sixteenth of a bar at a time and keeps
// between the latency target and one block more queued ahead of the card. Low latency renders
// blocks of a fixed number of frames, across bar ends, and keeps about two of them queued beyond
// the device's own buffer, so an edit reaches the ear within three blocks and that buffer. Both
// mix each frame exactly as writing the song to a file does: the first pass as a file of the
// exact length, which starts in silence, and each pass after a turn as a seamless loop, whose
// start carries the ringing ends of the pass before.
//
// One playback runs per song at a time (the song's playing flag says so); each run opens an
// output of its own from the factory and closes it at the end. A failure ends the run: a
// CSoundDeviceError (any output failure, or an output whose queue claims to run more than
// kMaxWaitMs ahead) reaches the observer with kOpenFailureCaption, anything else with
// kDeviceErrorCaption. The thread never queues more than the latency target plus one block, so
// an output whose ring is smaller than that (only very slow, long bars come near 65536 frames)
// must wait for room in Queue rather than overwrite audio not yet heard, as the sound card's
// output does. Gaps the output reports (blocks that came too late) are counted and passed on.
class CPlayback
{
public:
    using OutputFactory = std::function<std::unique_ptr<ISoundOutput>()>;

    static constexpr const char* kOpenFailureCaption = "Sound device open failure";
    static constexpr const char* kDeviceErrorCaption = "Sound device error";
    static constexpr const char* kWaitTooHighText = "Error, wait too high.";
    // A queue that claims to run further ahead than this means the output's clock is broken.
    static constexpr uint32_t kMaxWaitMs = 10000;
    static constexpr int32_t kLevelHistorySize = 64;
    static constexpr int32_t kBlocksPerBar = 16;

    struct Options
    {
        // Raise the playback thread above ordinary threads while it plays. Left off where a
        // simulated clock lets the thread run without ever sleeping.
        bool raisePriority = true;
        PlaybackMode mode;
    };

    // The frames [start, start + length) of one sixteenth of a bar.
    struct BlockSpan
    {
        int32_t start;
        int32_t length;
    };

    // The song, the observer and the clock are linked, not owned, and must outlive the object;
    // the observer may be null, the clock null for the system clock.
    CPlayback(CSong& song, OutputFactory outputFactory, IPlaybackObserver* observer = nullptr,
              IPlaybackClock* clock = nullptr);
    CPlayback(CSong& song, OutputFactory outputFactory, IPlaybackObserver* observer, IPlaybackClock* clock,
              Options options);
    // Stops a playback that is still running.
    ~CPlayback();
    CPlayback(const CPlayback&) = delete;
    CPlayback& operator=(const CPlayback&) = delete;

    // Starts playing from the selection start unless the song is already playing (by this or any
    // other playback object). Returns whether a thread was started. The caller must not hold
    // the song lock across a later StopPlayback.
    bool StartPlayback();
    // Stops the sound at once and waits for the thread to end. Must not be called while holding
    // the song lock (the thread needs it to finish). On the playback thread itself, for instance
    // from the observer, it only asks for the stop.
    void StopPlayback();
    // What a start plays: the song's selection when null, else this pattern in a loop. Set while
    // a loop plays, another pattern takes over at the next bar line; the choice between the
    // selection and a loop is made at each start. Takes the song lock; any thread may call it.
    void SetPatternLoop(CPattern* pattern);
    CPattern* GetPatternLoop() const;
    // Asks the thread to stop and returns at once; it stops within one block and one sleep.
    void RequestStop() noexcept;
    // Waits for the thread to end by itself: the selection played out without looping, an error,
    // or a stop asked for elsewhere.
    void WaitUntilEnded();
    // Whether a run is under way. It is over, and a new start is taken, from just before the
    // observer hears of the end.
    bool IsRunning() const noexcept { return m_running.load(std::memory_order_acquire); }
    // Blocks that reached the card too late in the current run, or in the last one once it ended.
    uint32_t GetLateBlocks() const noexcept { return m_lateBlocks.load(std::memory_order_acquire); }
    const Options& GetOptions() const noexcept { return m_options; }

    // How much audio playback keeps queued ahead of the card for a song whose slowest tempo is
    // minTempo: 250 ms, or one four-beat sixteenth plus 100 ms when that is longer.
    static uint32_t GetLatencyTarget(int32_t minTempo) noexcept;
    // Sixteenth b (0 to 15) of a bar of barLength frames; the sixteen spans cover it exactly.
    static BlockSpan GetBlockSpan(int32_t barLength, int32_t sixteenth) noexcept;
    // The length of a bar visit in frames: beats per bar x 2646000 / tempo, 0 when it has none.
    static int32_t GetBarLength(const SongPosition& position) noexcept;

private:
    // One bar visit's share of a low-latency block, kept until it has been heard so that the
    // position being heard can be named.
    struct Segment
    {
        int64_t streamStart = 0;
        int32_t frames = 0;
        SongPosition position;
        int32_t barOffset = 0;
        int32_t barLength = 0;
        int32_t peak = 0;
    };

    void PlaybackThread();
    // Names the drums to an output that carries them on their own channels.
    void PlanDrumOutputs(ISoundOutput& output);
    // Mixes each drum's share of the block beside the mix. The caller holds the song lock.
    void MixDrums(int32_t outputOffset, const SongPosition& position, int32_t offset, int32_t count,
                  const SoloLists& solo, TailWrap wrap, int32_t round);
    void QueueBlock(ISoundOutput& output, const CSampleBuffer& rendered, int32_t count);
    void Play(ISoundOutput& output);
    void PlayStandard(ISoundOutput& output, SongPosition position);
    void PlayLow(ISoundOutput& output, SongPosition position);
    // The visit after this one, turning back to the selection start when looping; empty at the
    // end. A turn makes the wrap that of a later pass. The caller holds the song lock.
    SongPosition GetNextVisit(const SongPosition& position, TailWrap& wrap);
    // The same, counting in `round` the times playback turned back to an earlier visit.
    SongPosition NextVisitOfRound(const SongPosition& position, TailWrap& wrap, int32_t& round);
    // Whether playback has reached the end at this visit. The caller holds the song lock.
    bool IsEndOfPlay(const SongPosition& position);
    // Mixes a block of the visit, from the song or from the pattern loop. The caller holds the
    // song lock.
    int32_t MixVisit(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                     int32_t offset, int32_t count, const SoloLists& solo, TailWrap wrap, int32_t round);
    // The visit heard `back` bars before this one. The caller holds the song lock.
    SongPosition GetVisitBefore(const SongPosition& position, int32_t back);
    // Waits until at most the target of unheard frames is left, reporting the audible position.
    void AwaitLowQueue(ISoundOutput& output, int64_t targetFrames, int32_t blockFrames);
    // Frames queued and not yet heard: the output's own count, or its end time read on our clock.
    int64_t GetUnheard(ISoundOutput& output, uint32_t now) const;
    void ReportLowPosition(int64_t heardFrame);
    // Hands on any new gaps the output has counted since the run began.
    void CheckLate(const ISoundOutput& output);
    // Waits while more than the latency target is queued, reporting the audible position.
    void AwaitQueue(ISoundOutput& output, const SongPosition& position, int32_t sixteenth,
                    int32_t blockFrames);
    // How many blocks were queued after the one being heard at the given tick count.
    int32_t CountBlocksAhead(uint32_t now) const noexcept;
    // Names the heard visit, and in a loop the pattern its round played, to the song and the
    // observer.
    void ReportPosition(const SongPosition& heard, int32_t sixteenth, int32_t level);
    void OnPlaybackEnded();
    void ReportError(const std::string& message, const char* caption);
    bool IsStopRequested() const noexcept { return m_stopRequested.load(std::memory_order_acquire); }

    CSong& m_song;
    OutputFactory m_outputFactory;
    IPlaybackObserver* m_observer;
    IPlaybackClock* m_clock;
    std::unique_ptr<IPlaybackClock> m_ownClock;
    Options m_options;

    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_running{false};
    std::atomic<uint32_t> m_lateBlocks{0};
    // Set by the thread itself, so that calls from the observer can tell they are on it.
    std::atomic<std::thread::id> m_threadId{};
    // The pattern to loop, null for the selection; guarded by the song lock.
    CPattern* m_loopPattern = nullptr;

    // The thread's own state, touched only by the thread while it runs.
    int32_t m_levels[kLevelHistorySize] = {};
    // The output's end time just after each block of the level history was queued.
    uint32_t m_blockEnds[kLevelHistorySize] = {};
    int32_t m_levelIndex = 0;
    // Blocks in the history so far, at most its size.
    int32_t m_blocksQueued = 0;
    uint32_t m_latencyTarget = 0;
    // The pattern loop of a run that plays one, else null.
    std::unique_ptr<CPatternLoop> m_loop;
    // Low latency: the segments not yet known to be heard, oldest first, in a ring.
    std::vector<Segment> m_segments;
    size_t m_firstSegment = 0;
    size_t m_segmentCount = 0;
    // Frames queued since the run began.
    int64_t m_streamFrames = 0;
    uint32_t m_underrunsAtOpen = 0;
    // The drums an output carries on their own channels, and their blocks being rendered.
    std::vector<int32_t> m_drumOutputs;
    std::vector<CSampleBuffer> m_drumRendered;
};
