/*
 * Checks the store that keeps samples in memory: how Add normalises a folder, how Find and Has
 * match it again, and how CSoundLibrary shows the store next to files on disc. The first tests use
 * a CEmbeddedAudioStore alone; the last fills a library's own store and reads the result back
 * through GetRows. Frame counts differ where a test must tell which sample it got back.
 */
#include "sound/CEmbeddedAudioStore.h"
#include "sound/CSoundLibrary.h"
#include "sound/SoundLibraryTestFolder.h"

#include <gtest/gtest.h>

namespace
{

CSampleBuffer Frames(int32_t count, int16_t value)
{
    CSampleBuffer buffer;
    buffer.Allocate(count);
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = StereoFrame{value, static_cast<int16_t>(-value)};
    return buffer;
}

} // namespace

TEST(SoundLibraryEmbedded, LookupsIgnoreCaseAndSeparatorKind)
{
    CEmbeddedAudioStore store;
    ASSERT_TRUE(store.Add("/Kits\\Rock", "Kick.wav", Frames(3, 7)));
    // The leading separator goes and a slash closes the folder, while the backslash inside stays
    // as written.
    EXPECT_EQ(store.GetEntry(0).folder, "Kits\\Rock/");

    for (const char* folder : {"Kits\\Rock\\", "kits/rock/", "/KITS//ROCK", "Kits\\Rock"})
    {
        const CSampleBuffer* found = store.Find(folder, "KICK.WAV");
        ASSERT_NE(found, nullptr) << folder;
        EXPECT_EQ(found->GetFrameCount(), 3);
        EXPECT_EQ((*found)[2].left, 7);
    }
    // A parent folder, another extension or a folder that lost its separator is no match.
    EXPECT_FALSE(store.Has("Kits/", "Kick.wav"));
    EXPECT_FALSE(store.Has("Kits/Rock/", "Kick.ogg"));
    EXPECT_FALSE(store.Has("KitsRock/", "Kick.wav"));
    // The folder and the name are kept apart: moving a piece from one to the other is
    // another sample.
    EXPECT_FALSE(store.Has("Kits/", "Rock/Kick.wav"));
}

TEST(SoundLibraryEmbedded, DirectlyInARootIsTheEmptyFolder)
{
    CEmbeddedAudioStore store;
    // A song writes a sound directly in a root with the folder "/".
    ASSERT_TRUE(store.Add("/", "clap.wav", Frames(1, 1)));
    EXPECT_EQ(store.GetEntry(0).folder, "");
    EXPECT_TRUE(store.Has("", "clap.wav"));
    EXPECT_TRUE(store.Has("\\", "CLAP.wav"));
}

TEST(SoundLibraryEmbedded, AddingAPresentSampleKeepsTheFirstAndOrderIsKept)
{
    CEmbeddedAudioStore store;
    ASSERT_TRUE(store.Add("b/", "two.wav", Frames(2, 2)));
    ASSERT_TRUE(store.Add("a/", "one.wav", Frames(1, 1)));
    // The same sample in another spelling: the nine-frame buffer is refused, so Find below still
    // gives two frames.
    EXPECT_FALSE(store.Add("B\\", "TWO.wav", Frames(9, 9)));
    ASSERT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.GetEntry(0).fileName, "two.wav");
    EXPECT_EQ(store.GetEntry(1).fileName, "one.wav");
    EXPECT_EQ(store.Find("b/", "two.wav")->GetFrameCount(), 2);

    store.Clear();
    EXPECT_EQ(store.GetCount(), 0);
    EXPECT_FALSE(store.Has("b/", "two.wav"));
    EXPECT_TRUE(store.Add("b/", "two.wav", Frames(5, 5)));
    EXPECT_EQ(store.Find("b/", "two.wav")->GetFrameCount(), 5);
}

TEST(SoundLibraryEmbedded, TheLibraryListsItsStoreAheadOfTheDisc)
{
    SoundLibraryTestFolder folder;
    folder.MakeFile("Sounds/Kits/kick.wav");
    // Without a settings store the only root is Sounds beside the given program directory, where
    // kick.wav was just made.
    CSoundLibrary library(nullptr, folder.Path());
    library.GetEmbeddedStore().Add("Kits/", "kick.wav", Frames(1, 1));
    library.GetEmbeddedStore().Add("Kits/", "snare.wav", Frames(1, 1));
    ASSERT_TRUE(library.ExpandTo("Kits/"));

    std::vector<std::string> names;
    for (const CSoundLibrary::Row& row : library.GetRows())
        names.push_back((row.embedded ? "*" : "") + row.name);
    // Rows go by name first and the store leads only between equal names, so *snare.wav comes
    // after the disc's kick.wav.
    EXPECT_EQ(names, (std::vector<std::string>{"(No sound)", "Kits", "*kick.wav", "kick.wav", "*snare.wav"}));

    // The store is not the disc: a sample only in the store is not found as a file.
    EXPECT_FALSE(library.FindFile("Kits/", "snare.wav"));
    EXPECT_TRUE(library.FindFile("Kits/", "kick.wav"));
}
