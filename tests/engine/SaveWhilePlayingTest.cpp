// Saving, and the autosave every two minutes, look each drum's sample up in the library, which
// lists folders on the disc. Playback renders under the song lock, so none of that disc work may
// happen while the writer holds the lock.

#include "engine/CPlayback.h"
#include "engine/PlaybackTestSupport.h"
#include "platform/CArchiveWriter.h"
#include "song/CSongWriter.h"
#include "sound/SoundRecordFixture.h"

#include <gtest/gtest.h>
#include <string>

using namespace playbacktest;

TEST(SaveWhilePlaying, PlaybackGoesOnWhileTheWriterLooksSamplesUp)
{
    records::Library library;
    library.AddSample("Kit/", "kick.wav", records::Ramp(2000, 0));
    auto song = MakeSong(4);
    song->SetLibrary(&library.Get());
    song->GetSound(0)->Load("kick.wav", "Kit/", true);
    song->SetLoop(1);
    song->SetSelectionEndBar(4);

    CSimulatedClock clock;
    COutputLog log;
    CRecordingObserver observer;
    CPlayback::Options options;
    options.raisePriority = false;
    CPlayback playback(
        *song, [&] { return std::make_unique<CFakeOutput>(clock, log); }, &observer, &clock, options);
    ASSERT_TRUE(playback.StartPlayback());
    ASSERT_TRUE(log.WaitForBlocks(2));

    // A lookup as slow as a sleeping disc: it lasts until playback has queued more blocks, which
    // it can only do when the writer does not hold the lock meanwhile.
    bool playedDuringLookup = false;
    bool lockHeldDuringLookup = true;
    int32_t lookups = 0;
    const auto slowLookup = [&](const std::string& folder, const std::string& fileName)
    {
        ++lookups;
        lockHeldDuringLookup = song->GetLock().IsHeldByCurrentThread();
        playedDuringLookup = log.WaitForBlocks(log.Count(OutputEvent::Queue) + 8);
        return library.Get().FindFile(folder, fileName);
    };
    CArchiveWriter archive;
    CSongWriter::Write(archive, *song, slowLookup, false);
    playback.StopPlayback();

    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(lockHeldDuringLookup);
    EXPECT_TRUE(playedDuringLookup);
    EXPECT_FALSE(archive.GetData().empty());
}
