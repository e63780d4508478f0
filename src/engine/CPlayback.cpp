#include "engine/CPlayback.h"

#include "effects/CAudioBlock.h"
#include "engine/CSongAudioWriter.h"
#include "engine/CSoundDeviceError.h"
#include "engine/CSystemClock.h"
#include "engine/IPlaybackObserver.h"
#include "engine/ISoundOutput.h"
#include "platform/CSynchLock.h"
#include "song/CPatternLoop.h"
#include "song/CSong.h"
#include "song/SoloLists.h"
#include "sound/CBuildCancel.h"
#include "sound/CSampleBuffer.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <limits>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr int64_t kSampleRate = 44100;
// The smallest latency target, enough for a scheduler hiccup at ordinary tempos.
constexpr uint32_t kMinLatencyMs = 250;
// Added to a slow song's sixteenth so that a whole block is queued ahead of the card.
constexpr uint32_t kSlowSongMarginMs = 100;
// How much friendlier the thread's nice value becomes where real-time scheduling is refused.
constexpr int kNiceBoost = 5;

// Lifts the calling thread above ordinary work so that the card is fed in time while the editor
// keeps the machine busy. Real-time round robin at its lowest priority is enough; where that is
// not allowed a lower nice value for this thread alone may be, and where neither is, playback
// simply runs at normal priority.
void RaiseThreadPriority() noexcept
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_RR);
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
        return;
    const pid_t thread = gettid();
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    if (errno == 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice - kNiceBoost);
}

std::unique_ptr<CAudioBlock> MakeStereoBlock(const CSampleBuffer& frames, int32_t count)
{
    auto block = CAudioBlock::Create(1, count);
    int16_t* samples = block->Samples();
    for (int32_t i = 0; i < count; ++i)
    {
        samples[2 * i] = frames[i].left;
        samples[2 * i + 1] = frames[i].right;
    }
    return block;
}
} // namespace

CPlayback::CPlayback(CSong& song, OutputFactory outputFactory, IPlaybackObserver* observer,
                     IPlaybackClock* clock)
    : CPlayback(song, std::move(outputFactory), observer, clock, Options{})
{
}

CPlayback::CPlayback(CSong& song, OutputFactory outputFactory, IPlaybackObserver* observer,
                     IPlaybackClock* clock, Options options)
    : m_song(song), m_outputFactory(std::move(outputFactory)), m_observer(observer), m_clock(clock),
      m_options(options)
{
    assert(m_outputFactory);
    if (!m_clock)
    {
        m_ownClock = std::make_unique<CSystemClock>();
        m_clock = m_ownClock.get();
    }
}

CPlayback::~CPlayback()
{
    StopPlayback();
}

bool CPlayback::StartPlayback()
{
    if (m_thread.joinable())
    {
        // The observer hearing of the end is still on the thread, which cannot wait for itself.
        if (IsRunning() || m_threadId.load(std::memory_order_acquire) == std::this_thread::get_id())
            return false;
        // The last run has finished its work; at most the end notice and the thread's exit are
        // left to collect.
        m_thread.join();
    }

    CSynchLock lock(m_song.GetLock());
    if (m_song.GetPlaying() != 0)
        return false;
    m_song.SetPlaying(1);
    m_song.SetLastReportedLevel(0);
    // A loop of a pattern the song no longer holds plays the selection, as the run will.
    const bool loops = m_loopPattern && m_song.GetPatternIndex(m_loopPattern) >= 0;
    m_song.SetLastReportedBar(loops ? CPatternLoop::FindRoundPosition(m_song, m_loopPattern).bar
                                    : m_song.GetSelectionStartBar());
    m_song.SetLastReportedSixteenth(0);
    m_song.SetLastReportedPattern(loops ? m_loopPattern : nullptr);
    // A stop asked for after the last run had already ended must not end this one.
    m_stopRequested.store(false, std::memory_order_release);
    // The last run's thread id may be handed to a new thread of someone else's.
    m_threadId.store(std::thread::id{}, std::memory_order_release);
    m_running.store(true, std::memory_order_release);
    try
    {
        m_thread = std::thread([this] { PlaybackThread(); });
    }
    catch (...)
    {
        m_running.store(false, std::memory_order_release);
        m_song.SetPlaying(0);
        throw;
    }
    return true;
}

void CPlayback::RequestStop() noexcept
{
    m_stopRequested.store(true, std::memory_order_release);
}

void CPlayback::SetPatternLoop(CPattern* pattern)
{
    CSynchLock lock(m_song.GetLock());
    m_loopPattern = pattern;
}

CPattern* CPlayback::GetPatternLoop() const
{
    CSynchLock lock(m_song.GetLock());
    return m_loopPattern;
}

void CPlayback::StopPlayback()
{
    RequestStop();
    WaitUntilEnded();
}

void CPlayback::WaitUntilEnded()
{
    // The thread cannot wait for itself; from the observer a stop can only be asked for.
    if (m_threadId.load(std::memory_order_acquire) == std::this_thread::get_id())
        return;
    if (!m_thread.joinable())
        return;
    assert(!m_song.GetLock().IsHeldByCurrentThread());
    m_thread.join();
}

uint32_t CPlayback::GetLatencyTarget(int32_t minTempo) noexcept
{
    if (minTempo <= 0)
        return kMinLatencyMs;
    const auto sixteenth = static_cast<uint32_t>(15000 / minTempo);
    return sixteenth > kMinLatencyMs ? sixteenth + kSlowSongMarginMs : kMinLatencyMs;
}

CPlayback::BlockSpan CPlayback::GetBlockSpan(int32_t barLength, int32_t sixteenth) noexcept
{
    assert(barLength >= 0 && sixteenth >= 0 && sixteenth < kBlocksPerBar);
    // 64-bit products give the same quotients as 32-bit ones, and stay right for bars too long
    // for sixteen times their length to fit in 32 bits.
    const auto start = static_cast<int64_t>(sixteenth) * barLength / kBlocksPerBar;
    const auto end = static_cast<int64_t>(sixteenth + 1) * barLength / kBlocksPerBar;
    return {static_cast<int32_t>(start), static_cast<int32_t>(end - start)};
}

int32_t CPlayback::GetBarLength(const SongPosition& position) noexcept
{
    if (position.tempo <= 0 || position.beatsPerBar <= 0)
        return 0;
    const int64_t frames =
        static_cast<int64_t>(position.beatsPerBar) * CSong::kFramesPerMinute / position.tempo;
    return static_cast<int32_t>(std::min<int64_t>(frames, std::numeric_limits<int32_t>::max()));
}

void CPlayback::PlaybackThread()
{
    m_threadId.store(std::this_thread::get_id(), std::memory_order_release);
    if (m_options.raisePriority)
        RaiseThreadPriority();

    std::unique_ptr<ISoundOutput> output;
    // A stop reaches a version being built for this thread, before the run or inside a block.
    const CBuildCancel::Scope buildCancel(&m_stopRequested);
    try
    {
        output = m_outputFactory();
        output->Open();
        Play(*output);
        output->Close();
    }
    catch (const CBuildCancelled&)
    {
        // The stop that was asked for, reached inside a build: the run ends as any stop does.
        if (output)
            output->Close();
    }
    catch (const CSoundDeviceError& error)
    {
        if (output)
            output->Close();
        ReportError(error.what(), kOpenFailureCaption);
    }
    catch (const std::exception& error)
    {
        if (output)
            output->Close();
        ReportError(error.what(), kDeviceErrorCaption);
    }
    catch (...)
    {
        if (output)
            output->Close();
        ReportError("Playback failed.", kDeviceErrorCaption);
    }
    output.reset();

    m_stopRequested.store(false, std::memory_order_release);
    OnPlaybackEnded();
}

void CPlayback::Play(ISoundOutput& output)
{
    std::fill(std::begin(m_levels), std::end(m_levels), 0);
    std::fill(std::begin(m_blockEnds), std::end(m_blockEnds), 0u);
    m_levelIndex = 0;
    m_blocksQueued = 0;
    m_segments.clear();
    m_firstSegment = 0;
    m_segmentCount = 0;
    m_streamFrames = 0;
    m_lateBlocks.store(0, std::memory_order_release);
    m_underrunsAtOpen = output.GetUnderrunCount();
    const std::string notice = output.TakeNotice();
    if (!notice.empty() && m_observer)
        m_observer->OnPlaybackNotice(notice);

    // Every drum's versions are built now, off the song lock, so that no early block has to
    // build one while the card waits for it.
    m_song.PrepareVersions();
    PlanDrumOutputs(output);
    SongPosition position;
    {
        CSynchLock lock(m_song.GetLock());
        if (m_loopPattern && m_song.GetPatternIndex(m_loopPattern) >= 0)
        {
            m_loop = std::make_unique<CPatternLoop>(m_song, m_loopPattern);
            position = m_loop->GetPosition();
        }
        else
        {
            m_loop.reset();
            position = m_song.GetSelectionStart();
        }
        // A loop may play a pattern placed nowhere, at a tempo no bar has.
        m_latencyTarget =
            GetLatencyTarget(m_loop ? std::min(position.tempo, m_song.GetMinTempo()) : m_song.GetMinTempo());
    }
    if (m_options.mode.latency == LatencyMode::Low)
        PlayLow(output, position);
    else
        PlayStandard(output, position);
}

void CPlayback::PlanDrumOutputs(ISoundOutput& output)
{
    m_drumOutputs.clear();
    m_drumRendered.clear();
    if (!output.OffersDrumOutputs())
        return;
    std::vector<std::string> names;
    for (const CSongAudioWriter::OutputFile& stem : CSongAudioWriter::PlanDrumStems(m_song))
    {
        names.push_back(stem.name);
        m_drumOutputs.push_back(stem.solo.drums.front());
    }
    m_drumRendered.resize(m_drumOutputs.size());
    output.SetDrumOutputs(names);
}

void CPlayback::MixDrums(int32_t outputOffset, const SongPosition& position, int32_t offset, int32_t count,
                         const SoloLists& solo, TailWrap wrap, int32_t round)
{
    for (size_t i = 0; i < m_drumOutputs.size(); ++i)
    {
        CSampleBuffer& rendered = m_drumRendered[i];
        if (rendered.GetFrameCount() < outputOffset + count)
            rendered.Allocate(std::max(outputOffset + count, PlaybackMode::kMaxBlockFrames));
        // A drum the song's solo leaves out is as silent on its own channels as in the mix; -1
        // names no drum.
        const int32_t drum = m_drumOutputs[i];
        const SoloLists drumSolo{{solo.PassesDrum(drum) ? drum : -1}, solo.tracks};
        MixVisit(rendered, outputOffset, position, offset, count, drumSolo, wrap, round);
    }
}

void CPlayback::QueueBlock(ISoundOutput& output, const CSampleBuffer& rendered, int32_t count)
{
    if (m_drumOutputs.empty())
    {
        output.Queue(MakeStereoBlock(rendered, count));
        return;
    }
    std::vector<std::unique_ptr<CAudioBlock>> drums;
    drums.reserve(m_drumRendered.size());
    for (const CSampleBuffer& drum : m_drumRendered)
        drums.push_back(MakeStereoBlock(drum, count));
    output.QueueWithDrums(MakeStereoBlock(rendered, count), std::move(drums));
}

bool CPlayback::IsEndOfPlay(const SongPosition& position)
{
    // A loop whose pattern was deleted plays on silently to the bar line while another pattern
    // waits to take over there; with none to take over, it ends.
    if (m_loop)
        return m_loop->GetBarLength() <= 0 ||
               (!m_loop->IsPlayable() && (!m_loopPattern || m_song.GetPatternIndex(m_loopPattern) < 0));
    // A visit without a tempo has no length to play; it ends playback like the end of the song
    // rather than dividing by zero.
    return position.IsEmpty() || position.IsSameVisit(m_song.GetSelectionEnd()) ||
           GetBarLength(position) <= 0;
}

SongPosition CPlayback::GetNextVisit(const SongPosition& position, TailWrap& wrap)
{
    // The turn comes at the first pass of the last selected bar, so repeats that would jump back
    // from it are not heard while playing a selection.
    if (position.IsSameVisit(m_song.GetLastSelectedPosition()))
    {
        if (m_song.GetLoop() == 0)
            return SongPosition{};
        wrap = TailWrap::IfLooping;
        return m_song.GetSelectionStart();
    }
    const SongPosition next = m_song.GetNextPosition(position, false);
    if (!next.IsEmpty())
        return next;
    // A selection that ends past the song goes round from the end of the play order.
    const SongPosition round = m_song.GetNextPosition(position, true);
    if (!round.IsEmpty())
        wrap = TailWrap::IfLooping;
    return round;
}

int32_t CPlayback::MixVisit(CSampleBuffer& output, int32_t outputOffset, const SongPosition& position,
                            int32_t offset, int32_t count, const SoloLists& solo, TailWrap wrap,
                            int32_t round)
{
    if (m_loop)
        return m_loop->Mix(output, outputOffset, offset, count, solo);
    return m_song.MixBarBlock(output, outputOffset, position, offset, count, solo, wrap, round);
}

SongPosition CPlayback::GetVisitBefore(const SongPosition& position, int32_t back)
{
    if (m_loop)
        return m_loop->GetEarlierPosition(back);
    SongPosition before;
    if (position.IsSameVisit(m_song.GetSelectionStart()))
        before = m_song.GetLastSelectedPosition();
    // A selection that ends past the song has no last selected bar; what played before its start
    // was then simply the entry before it in play order.
    if (before.IsEmpty())
        before = m_song.GetPreviousPosition(position, true);
    return before;
}

SongPosition CPlayback::NextVisitOfRound(const SongPosition& position, TailWrap& wrap, int32_t& round)
{
    if (m_loop)
    {
        // The pattern asked for takes over here, at the bar line, if the song still holds it.
        CPattern* next =
            m_loopPattern && m_song.GetPatternIndex(m_loopPattern) >= 0 ? m_loopPattern : nullptr;
        m_loop->Advance(next);
        round = m_loop->GetRound();
        return m_loop->GetPosition();
    }
    const SongPosition next = GetNextVisit(position, wrap);
    // Going back in the play order starts the next time round, which plays as the next copy of a
    // file written with copies.
    if (!next.IsEmpty() && next.step <= position.step)
        ++round;
    return next;
}

void CPlayback::PlayStandard(ISoundOutput& output, SongPosition position)
{
    int32_t sixteenth = 0;
    // Nothing rang before the first pass; the tails of the last bar wrap round only after it.
    TailWrap wrap = TailWrap::Never;
    int32_t round = 0;
    CSampleBuffer rendered;

    for (;;)
    {
        CSynchLock lock(m_song.GetLock());
        if (IsEndOfPlay(position))
        {
            lock.Unlock();
            output.Drain();
            return;
        }
        const BlockSpan span = GetBlockSpan(GetBarLength(position), sixteenth);
        if (rendered.GetFrameCount() < span.length)
            rendered.Allocate(span.length);
        const SoloLists solo{m_song.GetSoloDrums(), m_song.GetSoloTracks()};
        // The ramps of the level envelopes are those of the whole bar, so that what is heard is
        // what writing the song to a file gives, frame for frame.
        const int32_t peak =
            MixVisit(rendered, 0, position, span.start, span.length, solo, wrap, round);
        MixDrums(0, position, span.start, span.length, solo, wrap, round);
        lock.Unlock();

        m_levels[m_levelIndex] = peak;
        m_levelIndex = (m_levelIndex + 1) % kLevelHistorySize;
        QueueBlock(output, rendered, span.length);
        m_blockEnds[(m_levelIndex + kLevelHistorySize - 1) % kLevelHistorySize] = output.GetEndTime();
        m_blocksQueued = std::min(m_blocksQueued + 1, kLevelHistorySize);
        CheckLate(output);

        if (output.GetEndTime() != 0)
            AwaitQueue(output, position, sixteenth, span.length);

        lock.Lock();
        if (++sixteenth == kBlocksPerBar)
        {
            sixteenth = 0;
            position = NextVisitOfRound(position, wrap, round);
        }
        lock.Unlock();

        if (IsStopRequested())
        {
            output.StopOutput();
            return;
        }
    }
}

void CPlayback::PlayLow(ISoundOutput& output, SongPosition position)
{
    const int32_t blockFrames = PlaybackMode::ClampBlockFrames(m_options.mode.blockFrames);
    const int64_t targetFrames =
        static_cast<int64_t>(std::max(0, output.GetDeviceBufferFrames())) + 2 * blockFrames;
    // Enough room for every segment still unheard at the target, with bar ends cutting blocks in
    // two, and some to spare; a song of bars shorter than a block only loses position reports.
    m_segments.assign(static_cast<size_t>(2 * (targetFrames / blockFrames + 4)), Segment{});
    CSampleBuffer rendered;
    rendered.Allocate(blockFrames);
    int32_t barOffset = 0;
    TailWrap wrap = TailWrap::Never;
    int32_t round = 0;

    for (;;)
    {
        CSynchLock lock(m_song.GetLock());
        const SoloLists solo{m_song.GetSoloDrums(), m_song.GetSoloTracks()};
        // A block is filled from as many visits as it takes; a short last one ends the song.
        int32_t filled = 0;
        bool ended = false;
        while (filled < blockFrames)
        {
            if (IsEndOfPlay(position))
            {
                ended = true;
                break;
            }
            const int32_t barLength = GetBarLength(position);
            const int32_t count = std::min(blockFrames - filled, barLength - barOffset);
            Segment segment;
            segment.streamStart = m_streamFrames + filled;
            segment.frames = count;
            segment.position = position;
            segment.barOffset = barOffset;
            segment.barLength = barLength;
            segment.peak =
                MixVisit(rendered, filled, position, barOffset, count, solo, wrap, round);
            MixDrums(filled, position, barOffset, count, solo, wrap, round);
            const size_t index = (m_firstSegment + m_segmentCount) % m_segments.size();
            m_segments[index] = segment;
            if (m_segmentCount < m_segments.size())
                ++m_segmentCount;
            else
                m_firstSegment = (m_firstSegment + 1) % m_segments.size();
            filled += count;
            barOffset += count;
            if (barOffset == barLength)
            {
                barOffset = 0;
                position = NextVisitOfRound(position, wrap, round);
            }
        }
        lock.Unlock();

        if (filled > 0)
        {
            QueueBlock(output, rendered, filled);
            m_streamFrames += filled;
            CheckLate(output);
        }
        if (ended)
        {
            output.Drain();
            return;
        }
        AwaitLowQueue(output, targetFrames, blockFrames);
        if (IsStopRequested())
        {
            output.StopOutput();
            return;
        }
    }
}

int64_t CPlayback::GetUnheard(ISoundOutput& output, uint32_t now) const
{
    const int64_t unheard = output.GetUnheardFrames();
    if (unheard >= 0)
        return unheard;
    if (output.GetEndTime() == 0)
        return 0;
    const auto ahead = static_cast<int32_t>(output.GetEndTime() - now);
    return ahead > 0 ? static_cast<int64_t>(ahead) * kSampleRate / 1000 : 0;
}

void CPlayback::AwaitLowQueue(ISoundOutput& output, int64_t targetFrames, int32_t blockFrames)
{
    for (;;)
    {
        const uint32_t now = m_clock->GetTickCount();
        if (output.GetEndTime() != 0 &&
            static_cast<int32_t>(output.GetEndTime() - now) > static_cast<int32_t>(kMaxWaitMs))
            throw CSoundDeviceError(kWaitTooHighText);
        const int64_t unheard = std::min(GetUnheard(output, now), m_streamFrames);
        ReportLowPosition(m_streamFrames - unheard);
        if (unheard <= targetFrames || IsStopRequested())
            return;
        // Sleep until about the moment the queue is down to the target, in whole milliseconds,
        // never longer than a block and never zero, so that a clock that has not moved can.
        const int64_t excess = std::min<int64_t>(unheard - targetFrames, blockFrames);
        m_clock->Sleep(std::max<uint32_t>(1, static_cast<uint32_t>(excess * 1000 / kSampleRate)));
    }
}

void CPlayback::ReportLowPosition(int64_t heardFrame)
{
    // Segments wholly heard are let go; the oldest one left holds the frame being heard.
    while (m_segmentCount > 1)
    {
        const Segment& oldest = m_segments[m_firstSegment];
        if (oldest.streamStart + oldest.frames > heardFrame)
            break;
        m_firstSegment = (m_firstSegment + 1) % m_segments.size();
        --m_segmentCount;
    }
    if (m_segmentCount == 0)
        return;
    const Segment& heard = m_segments[m_firstSegment];
    if (heard.streamStart > heardFrame)
        return;
    const auto frame = static_cast<int32_t>(
        std::min<int64_t>(heard.barOffset + (heardFrame - heard.streamStart), heard.barLength - 1));
    auto sixteenth = static_cast<int32_t>(static_cast<int64_t>(frame) * kBlocksPerBar / heard.barLength);
    while (sixteenth + 1 < kBlocksPerBar && GetBlockSpan(heard.barLength, sixteenth + 1).start <= frame)
        ++sixteenth;
    while (sixteenth > 0 && GetBlockSpan(heard.barLength, sixteenth).start > frame)
        --sixteenth;

    // The meter shows the loudest of what has been rendered of that sixteenth, since a block is
    // far too short to stand for it.
    const BlockSpan span = GetBlockSpan(heard.barLength, sixteenth);
    int32_t level = 0;
    for (size_t i = 0; i < m_segmentCount; ++i)
    {
        const Segment& segment = m_segments[(m_firstSegment + i) % m_segments.size()];
        if (segment.position.IsSameVisit(heard.position) && segment.barOffset < span.start + span.length &&
            segment.barOffset + segment.frames > span.start)
            level = std::max(level, segment.peak);
    }
    ReportPosition(heard.position, sixteenth, level);
}

void CPlayback::CheckLate(const ISoundOutput& output)
{
    const uint32_t late = output.GetUnderrunCount() - m_underrunsAtOpen;
    if (late == m_lateBlocks.load(std::memory_order_acquire))
        return;
    m_lateBlocks.store(late, std::memory_order_release);
    if (m_observer)
        m_observer->OnLateBlocks(late);
}

void CPlayback::AwaitQueue(ISoundOutput& output, const SongPosition& position, int32_t sixteenth,
                           int32_t blockFrames)
{
    // This block's time in whole milliseconds bounds each sleep; a block too short to last one
    // still counts as one so that the thread wakes at all.
    const uint32_t blockMs = std::max<uint32_t>(1, static_cast<uint32_t>(blockFrames) * 10 / 441);
    for (;;)
    {
        // Read as a signed difference so that a tick count that wrapped between the output's
        // reading and ours still gives the right distance.
        const uint32_t now = m_clock->GetTickCount();
        const auto ahead = static_cast<int32_t>(output.GetEndTime() - now);
        const uint32_t remaining = ahead > 0 ? static_cast<uint32_t>(ahead) : 0;
        if (remaining > kMaxWaitMs)
            throw CSoundDeviceError(kWaitTooHighText);

        {
            CSynchLock lock(m_song.GetLock());
            const int32_t queuedBlocks = CountBlocksAhead(now);
            int32_t audible = sixteenth - queuedBlocks;
            SongPosition heard = position;
            int32_t back = 0;
            while (audible < 0 && !heard.IsEmpty())
            {
                audible += kBlocksPerBar;
                heard = GetVisitBefore(heard, ++back);
            }
            int32_t level = (m_levelIndex - queuedBlocks - 1) % kLevelHistorySize;
            if (level < 0)
                level += kLevelHistorySize;
            if (!heard.IsEmpty())
                ReportPosition(heard, audible, m_levels[level]);
        }

        if (remaining < m_latencyTarget || IsStopRequested())
            return;
        // Never more than a quarter block, so that the reported position moves smoothly, and
        // never zero, so that a clock that has not moved is given the chance to.
        m_clock->Sleep(std::max<uint32_t>(1, std::min(remaining - m_latencyTarget, blockMs / 4)));
    }
}

int32_t CPlayback::CountBlocksAhead(uint32_t now) const noexcept
{
    // Each block's end is the output's end time just after it was queued. The block being heard
    // is the oldest one whose end is still to come; those queued after it are ahead of it.
    // Counting by each block's own end, rather than dividing the time left by one block's length
    // rounded to whole milliseconds, keeps the count from jumping back and forth when blocks of
    // 5512 and 5513 frames alternate.
    int32_t unfinished = 0;
    while (unfinished < m_blocksQueued)
    {
        const int32_t index = (m_levelIndex - 1 - unfinished + 2 * kLevelHistorySize) % kLevelHistorySize;
        if (static_cast<int32_t>(m_blockEnds[index] - now) <= 0)
            break;
        ++unfinished;
    }
    return std::max(0, unfinished - 1);
}

void CPlayback::ReportPosition(const SongPosition& heard, int32_t sixteenth, int32_t level)
{
    CSynchLock lock(m_song.GetLock());
    const int32_t bar = heard.bar;
    const CPattern* pattern = m_loop ? m_loop->GetRoundPattern(heard.pass) : nullptr;
    if (bar == m_song.GetLastReportedBar() && sixteenth == m_song.GetLastReportedSixteenth() &&
        pattern == m_song.GetLastReportedPattern())
        return;
    m_song.SetLastReportedLevel(level);
    m_song.SetLastReportedBar(bar);
    m_song.SetLastReportedSixteenth(sixteenth);
    m_song.SetLastReportedPattern(pattern);
    if (m_observer)
        m_observer->OnPlayPosition(bar, sixteenth, level);
}

void CPlayback::OnPlaybackEnded()
{
    {
        CSynchLock lock(m_song.GetLock());
        m_song.SetPlaying(0);
    }
    // Whoever hears of the end may start again at once, so the run counts as over before the
    // observer is told; a start made meanwhile waits only for the notice to be handed on.
    m_running.store(false, std::memory_order_release);
    if (m_observer)
        m_observer->OnPlaybackStopped();
}

void CPlayback::ReportError(const std::string& message, const char* caption)
{
    if (m_observer)
        m_observer->OnPlaybackError(message, caption);
}
