#include "PlaybackTestSupport.h"
#include "engine/CPlayback.h"
#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"
#include "song/SoloLists.h"
#include "sound/CWavFile.h"
#include "sound/SampleFixtures.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace
{
PlaybackMode LowMode(int32_t blockFrames)
{
    return {LatencyMode::Low, blockFrames};
}

// Three bars with a tempo and metre change, hits on every beat and a track envelope whose
// ramps cross the places where playback cuts its blocks.
std::unique_ptr<CSong> MakeEnvelopeSong()
{
    auto song = MakeSong(3, 120, 4);
    song->GetTempoChange(1)->SetTempo(97);
    song->GetTempoChange(1)->SetBeatsPerBar(3);
    song->GetTempoChange(2)->SetTempo(133);
    GiveDrumASample(*song, 9000);
    PlaceHits(*song, 0, {0, 1, 2, 3});
    PlaceHits(*song, 1, {0, 1, 2});
    PlaceHits(*song, 2, {0, 2, 3});
    CVariableParameter& envelope = song->GetTrack(0)->GetEnvelope();
    envelope.SetPoint(0, 0, 40);
    envelope.SetPoint(0, 199, 251);
    envelope.SetPoint(1, 77, 13);
    envelope.SetPoint(2, 255, 200);
    song->RebuildPlayOrder();
    song->SetLoop(0);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(3);
    return song;
}

// What writing the selection to a file gives: each visit mixed whole.
std::vector<int16_t> RenderSelection(CSong& song)
{
    std::vector<int16_t> audio;
    const SoloLists solo{song.GetSoloDrums(), song.GetSoloTracks()};
    for (SongPosition p = song.GetSelectionStart(); !p.IsEmpty() && !p.IsSameVisit(song.GetSelectionEnd());
         p = song.GetNextPosition(p, true))
    {
        CSampleBuffer bar;
        bar.Allocate(CPlayback::GetBarLength(p));
        song.MixBlock(bar, 0, p, 0, bar.GetFrameCount(), solo);
        for (int32_t i = 0; i < bar.GetFrameCount(); ++i)
        {
            audio.push_back(bar[i].left);
            audio.push_back(bar[i].right);
        }
    }
    return audio;
}

// The frames of a file the writer made of the selection with the tail mode, interleaved.
std::vector<int16_t> WrittenSelection(CSong& song, int32_t tail)
{
    fixtures::TempDir dir;
    WriteRequest request{dir.File("selection.wav"), 1, WriteRequest::kSingleFile, WriteRequest::kWav};
    request.tail = tail;
    CSongAudioWriter::WriteAudioFile(song, request);
    CSampleBuffer frames;
    EXPECT_EQ(CWavFile::ReadWav(request.fileName, frames), CWavFile::Return::Success);
    std::vector<int16_t> audio;
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
    {
        audio.push_back(frames[i].left);
        audio.push_back(frames[i].right);
    }
    return audio;
}

struct LowRun
{
    std::unique_ptr<COutputLog> log = std::make_unique<COutputLog>();
    std::unique_ptr<CSimulatedClock> clock = std::make_unique<CSimulatedClock>();
    std::unique_ptr<CRecordingObserver> observer = std::make_unique<CRecordingObserver>();
    std::unique_ptr<CPlayback> playback;

    LowRun(CSong& song, PlaybackMode mode, FakeDevice device = {})
    {
        playback = std::make_unique<CPlayback>(
            song,
            [this, device] { return std::make_unique<CFakeOutput>(*clock, *log, FakeFaults{}, device); },
            observer.get(), clock.get(), SimulatedOptions(mode));
    }
};
// A playback mode with the device it plays on.
struct ModeCase
{
    const char* name;
    PlaybackMode mode;
    FakeDevice device;
};
} // namespace

TEST(PlaybackLowLatencyTest, EveryModeQueuesExactlyTheFramesAFileWouldHold)
{
    const ModeCase cases[] = {
        {"standard", {}, {}},
        {"low 256", LowMode(256), {256, true}},
        {"low 64, end time only", LowMode(64), {0, false}},
        {"low 2048", LowMode(2048), {512, true}},
        {"low 1000, not a power of two", LowMode(1000), {1000, true}},
    };
    auto song = MakeEnvelopeSong();
    const std::vector<int16_t> expected = RenderSelection(*song);
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LowRun run(*song, c.mode, c.device);
        ASSERT_TRUE(run.playback->StartPlayback());
        run.playback->WaitUntilEnded();
        EXPECT_TRUE(run.observer->Errors().empty());
        const std::vector<int16_t> heard = run.log->Audio();
        ASSERT_EQ(heard.size(), expected.size());
        EXPECT_TRUE(heard == expected);
        EXPECT_EQ(run.log->Count(OutputEvent::Drain), 1u);
        if (c.mode.latency == LatencyMode::Low)
        {
            // Blocks run across bar ends at one fixed size; only the song's end cuts one short.
            const auto lengths = run.log->BlockLengths();
            for (size_t i = 0; i + 1 < lengths.size(); ++i)
                ASSERT_EQ(lengths[i], c.mode.blockFrames) << "block " << i;
            EXPECT_LE(lengths.back(), c.mode.blockFrames);
        }
    }
}

TEST(PlaybackLowLatencyTest, QueueStaysWithinTwoBlocksBeyondTheDeviceBuffer)
{
    auto song = MakeSong(2);
    song->SetLoop(1);
    LowRun run(*song, LowMode(256), {256, true});
    ASSERT_TRUE(run.playback->StartPlayback());
    ASSERT_TRUE(run.log->WaitForBlocks(400));
    run.playback->StopPlayback();

    // Once primed, each block is queued when at most the device buffer and two blocks are left,
    // and never so late that the queue ran dry.
    const auto queued = run.log->Of(OutputEvent::Queue);
    for (size_t i = 8; i < queued.size(); ++i)
    {
        EXPECT_LE(queued[i].leadMs, (256 + 2 * 256) * 10 / 441 + 1) << "block " << i;
        EXPECT_GT(queued[i].leadMs, 0u) << "block " << i;
    }
    EXPECT_EQ(run.playback->GetLateBlocks(), 0u);
}

TEST(PlaybackLowLatencyTest, ReportsNameEverySixteenthInTurnThroughTheDeviceBuffer)
{
    for (const int32_t tempo : {60, 120, 240})
    {
        SCOPED_TRACE(tempo);
        auto song = MakeSong(3, tempo);
        song->SetSelectionStartBar(1);
        song->SetSelectionEndBar(3);
        song->SetLoop(1);
        LowRun run(*song, LowMode(256), {512, true});
        ASSERT_TRUE(run.playback->StartPlayback());
        ASSERT_TRUE(run.observer->WaitForReports(3 * 2 * 16 + 1));
        run.playback->StopPlayback();

        const auto reports = run.observer->Reports();
        // The start itself is taken as reported; from there every sixteenth of bars 1 and 2 comes
        // once, in order, round and round.
        for (size_t i = 0; i < 3 * 2 * 16; ++i)
        {
            const auto step = static_cast<int32_t>((i + 1) % 32);
            ASSERT_EQ(reports[i].bar, 1 + step / 16) << "report " << i;
            ASSERT_EQ(reports[i].sixteenth, step % 16) << "report " << i;
        }
    }
}

TEST(PlaybackLowLatencyTest, LevelIsTheLoudestOfTheSixteenthHeard)
{
    auto song = MakeSong(1);
    GiveDrumASample(*song, 300, 8000);
    PlaceHits(*song, 0, {1});
    song->SetLoop(0);
    LowRun run(*song, LowMode(64), {64, true});
    ASSERT_TRUE(run.playback->StartPlayback());
    run.playback->WaitUntilEnded();
    int32_t hitLevel = -1;
    for (const Report& r : run.observer->Reports())
    {
        if (r.sixteenth == 4)
            hitLevel = r.level;
        else
            EXPECT_EQ(r.level, 0) << "sixteenth " << r.sixteenth;
    }
    // The hit lasts five blocks of 64 frames; its loudest frame, not its first block's, counts.
    const SongPosition bar = song->GetSelectionStart();
    const CPlayback::BlockSpan sixteenth = CPlayback::GetBlockSpan(CPlayback::GetBarLength(bar), 4);
    CSampleBuffer frames;
    frames.Allocate(sixteenth.length);
    const SoloLists solo{song->GetSoloDrums(), song->GetSoloTracks()};
    const int32_t firstBlockPeak = song->MixBlock(frames, 0, bar, sixteenth.start, 64, solo);
    const int32_t sixteenthPeak = song->MixBlock(frames, 0, bar, sixteenth.start, sixteenth.length, solo);
    ASSERT_LT(firstBlockPeak, sixteenthPeak);
    EXPECT_EQ(hitLevel, sixteenthPeak);
}

TEST(PlaybackLowLatencyTest, AnEditIsHeardWithinThreeBlocksAndTheDeviceBuffer)
{
    for (const int32_t tempo : {60, 120, 240})
    {
        SCOPED_TRACE(tempo);
        const EditToEar result = MeasureEditToEar(LowMode(256), tempo, 256, 6);
        ASSERT_FALSE(result.framesToEar.empty());
        for (const int64_t frames : result.framesToEar)
            EXPECT_LE(frames, 3 * 256 + 256 + 45);
    }
}

TEST(PlaybackLowLatencyTest, LateBlocksAreCountedAndReported)
{
    struct Case
    {
        const char* name;
        PlaybackMode mode;
        uint32_t stallMs;
    };
    for (const Case c : {Case{"standard", {}, 600}, Case{"low", LowMode(256), 30}})
    {
        SCOPED_TRACE(c.name);
        auto song = MakeSong(2);
        song->SetLoop(1);
        LowRun run(*song, c.mode, {256, true});
        std::atomic<bool> stalled{false};
        // The thread is held up once, well past what it keeps queued: as a page fault or a busy
        // machine would.
        run.clock->OnSleep(
            [&](int64_t count)
            {
                if (count == 40 && !stalled.exchange(true))
                    run.clock->Advance(c.stallMs);
            });
        ASSERT_TRUE(run.playback->StartPlayback());
        ASSERT_TRUE(run.log->WaitForBlocks(100));
        run.playback->StopPlayback();
        EXPECT_EQ(run.playback->GetLateBlocks(), 1u);
        EXPECT_EQ(run.observer->LateBlocks(), std::vector<uint32_t>{1u});
    }
}

TEST(PlaybackLowLatencyTest, WhatTheOutputSaysOfItsOpeningReachesTheObserverOnce)
{
    auto song = MakeSong(1);
    song->SetLoop(0);
    COutputLog log;
    CSimulatedClock clock;
    CRecordingObserver observer;
    FakeFaults faults;
    faults.notice = "The sound device \"USB\" could not be opened, so the default device is used instead.";
    CPlayback playback(
        *song,
        [&] {
            return std::make_unique<CFakeOutput>(clock, log, faults, FakeDevice{256, true});
        },
        &observer, &clock, SimulatedOptions(LowMode(256)));
    ASSERT_TRUE(playback.StartPlayback());
    playback.WaitUntilEnded();
    EXPECT_EQ(observer.Notices(), std::vector<std::string>{faults.notice});
    // Playback went on through the default device.
    EXPECT_EQ(log.Audio().size(), 2u * CPlayback::GetBarLength(song->GetSelectionStart()));
}

TEST(PlaybackLowLatencyTest, FirstPassIsTheExactLengthFileAndLaterPassesTheSeamlessLoop)
{
    // Two bars of a looping song whose last hit rings 7950 frames past the selection's end, into
    // the start of the next pass, where the first hit comes only on the second beat.
    auto song = MakeSong(2);
    GiveDrumASample(*song, 30000);
    PlaceHits(*song, 0, {1});
    PlaceHits(*song, 1, {3});
    song->SetLoop(1);
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(2);
    const std::vector<int16_t> exact = WrittenSelection(*song, WriteRequest::kTailCut);
    const std::vector<int16_t> loop = WrittenSelection(*song, WriteRequest::kTailWrap);
    constexpr size_t kPass = 2 * 2 * 88200;
    ASSERT_EQ(exact.size(), kPass);
    ASSERT_EQ(loop.size(), kPass);
    ASSERT_EQ(exact[0], 0);
    ASSERT_NE(loop[0], 0) << "the loop file must start with the wrapped tail";

    // Blocks of 1000 frames do not divide a bar, so one of them holds both ends of the turn.
    const ModeCase cases[] = {
        {"standard", {}, {}},
        {"low 256", LowMode(256), {256, true}},
        {"low 1000", LowMode(1000), {1000, true}},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        LowRun run(*song, c.mode, c.device);
        run.clock->OnSleep(
            [&run](int64_t)
            {
                int64_t frames = 0;
                for (int32_t length : run.log->BlockLengths())
                    frames += length;
                if (frames > static_cast<int64_t>(3 * kPass / 2))
                    run.playback->RequestStop();
            });
        ASSERT_TRUE(run.playback->StartPlayback());
        run.playback->WaitUntilEnded();
        EXPECT_TRUE(run.observer->Errors().empty());
        const std::vector<int16_t> heard = run.log->Audio();
        ASSERT_GE(heard.size(), 3 * kPass);
        EXPECT_TRUE(std::equal(exact.begin(), exact.end(), heard.begin())) << "first pass";
        for (size_t pass = 1; pass < 3; ++pass)
            EXPECT_TRUE(std::equal(loop.begin(), loop.end(),
                                   heard.begin() + static_cast<std::ptrdiff_t>(pass * kPass)))
                << "pass " << pass + 1;
    }
}
