// The embedded-audio section: which drums' audio is carried, in which order the frames go, and
// how reading it fills the library's store.

#include "platform/CArchiveException.h"
#include "platform/CFormatException.h"
#include "sound/CEmbeddedAudioSection.h"
#include "sound/CSound.h"
#include "sound/SoundRecordFixture.h"

#include <gtest/gtest.h>

namespace
{
using records::Bytes;
using records::Layout;

// The library is declared before the drums so that it is destroyed after them, since each drum is
// constructed with a pointer to it.
class EmbeddedSection : public testing::Test
{
protected:
    // An empty name gives a drum without a sample. The returned reference survives later calls,
    // because a growing vector moves the unique_ptrs and not the drums they own.
    CSound& AddDrum(const std::string& folder, const std::string& name)
    {
        sounds.push_back(std::make_unique<CSound>(&library.Get()));
        if (!name.empty())
            sounds.back()->Load(name, folder, true);
        return *sounds.back();
    }

    Bytes Write(bool embedAll)
    {
        CArchiveWriter archive;
        const CSoundLibrary& found = library.Get();
        // The section asks the callback whether a drum's file can still be found, so a test steers
        // the outcome through what it adds to or removes from the library folder.
        CEmbeddedAudioSection::Write(
            archive, sounds,
            [&found](const std::string& folder, const std::string& fileName)
            { return found.FindFile(folder, fileName); },
            embedAll);
        return archive.GetData();
    }

    records::Library library;
    std::vector<std::unique_ptr<CSound>> sounds;
};

// Appends the audio part of an entry: the frame count, then left and right of each frame in turn
// as 16-bit values. The caller must already have appended folder and file name.
Layout& Frames(Layout& layout, const CSampleBuffer& frames)
{
    layout.I32(frames.GetFrameCount());
    for (int32_t i = 0; i < frames.GetFrameCount(); ++i)
        layout.I16(frames[i].left).I16(frames[i].right);
    return layout;
}
} // namespace

TEST_F(EmbeddedSection, SamplesInTheLibraryAreNotCarriedWithoutEmbedAll)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(3, 0));
    AddDrum("Kit/", "a.wav");
    AddDrum("", "");
    // The leading 1 is the number that the reader checks first, and the 0 is the count of entries.
    EXPECT_EQ(Write(false), Layout().I32(1).I32(0).Get());
}

TEST_F(EmbeddedSection, EmbedAllWritesEachSampleOnceInDrumOrder)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(3, 10));
    library.AddSample("", "b.wav", records::Ramp(2, -7));
    AddDrum("", "b.wav");
    AddDrum("Kit/", "a.wav");
    AddDrum("", "");
    AddDrum("Kit/", "a.wav").SetReversed(true);

    Layout expected;
    // Four drums give two entries: the one without a sample is skipped, and the second use of
    // Kit/a.wav adds nothing even though that drum is reversed. The empty folder is written as
    // "/".
    expected.I32(1).I32(2);
    Frames(expected.Str("/").Str("b.wav"), records::Ramp(2, -7));
    Frames(expected.Str("Kit/").Str("a.wav"), records::Ramp(3, 10));
    EXPECT_EQ(Write(true), expected.Get());
}

TEST_F(EmbeddedSection, ReversedDrumWritesTheFramesInTheFilesOrder)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(5, 40));
    AddDrum("Kit/", "a.wav").SetReversed(true);
    // Ramp(5, 40) rises from 40 to 44 on the left, so 44 in front proves that the drum holds its
    // frames turned round before the section is written.
    ASSERT_EQ(sounds[0]->GetSample()[0].left, 44);

    Layout expected;
    expected.I32(1).I32(1);
    Frames(expected.Str("Kit/").Str("a.wav"), records::Ramp(5, 40));
    EXPECT_EQ(Write(true), expected.Get());
}

TEST_F(EmbeddedSection, DrumMissingFromTheLibraryIsCarriedAnyway)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(3, 0));
    library.AddSample("Kit/", "gone.wav", records::Ramp(4, 9));
    AddDrum("Kit/", "a.wav");
    AddDrum("Kit/", "gone.wav");
    // The file goes after the drum has loaded it, so the frames survive in the drum alone and must
    // come from there.
    library.RemoveSample("Kit/", "gone.wav");

    Layout expected;
    expected.I32(1).I32(1);
    Frames(expected.Str("Kit/").Str("gone.wav"), records::Ramp(4, 9));
    EXPECT_EQ(Write(false), expected.Get());
}

TEST_F(EmbeddedSection, ReadingReplacesTheStore)
{
    CEmbeddedAudioStore& store = library.Get().GetEmbeddedStore();
    store.Add("Old/", "old.wav", records::Ramp(2, 0));

    Layout section;
    section.I32(1).I32(2);
    Frames(section.Str("/").Str("top.wav"), records::Ramp(3, 1));
    // An entry with no frames is legal: it is stored and found again as an empty buffer.
    Frames(section.Str("Kit/").Str("a.wav"), records::Ramp(0, 0));
    CArchiveReader archive(section.Get());
    CEmbeddedAudioSection::Read(archive, store);

    EXPECT_FALSE(store.Has("Old/", "old.wav"));
    ASSERT_EQ(store.GetCount(), 2);
    EXPECT_EQ(store.GetEntry(0).folder, ""); // a sample directly in a root
    // Folder and file name are matched without regard to case, and the "/" of the section has
    // become the empty folder.
    ASSERT_NE(store.Find("", "TOP.WAV"), nullptr);
    EXPECT_TRUE(records::SameFrames(*store.Find("", "top.wav"), records::Ramp(3, 1)));
    EXPECT_EQ(store.Find("kit/", "a.wav")->GetFrameCount(), 0);
}

TEST_F(EmbeddedSection, DamagedSectionsAreRefused)
{
    CEmbeddedAudioStore& store = library.Get().GetEmbeddedStore();
    {
        CArchiveReader archive(Layout().I32(2).I32(0).Get());
        EXPECT_THROW(CEmbeddedAudioSection::Read(archive, store), CFormatException);
    }
    {
        // A frame count far beyond the bytes left is refused before any memory is taken.
        CArchiveReader archive(Layout().I32(1).I32(1).Str("").Str("x.wav").I32(0x7FFFFFFF).I32(0).Get());
        // At four bytes a frame the count asks for about 8 GB, while four bytes follow it.
        EXPECT_THROW(CEmbeddedAudioSection::Read(archive, store), CArchiveException);
    }
    {
        // A million entries are announced, but the data ends inside the first one, after its empty
        // folder name.
        CArchiveReader archive(Layout().I32(1).I32(1000000).Str("").Get());
        EXPECT_THROW(CEmbeddedAudioSection::Read(archive, store), CArchiveException);
    }
}
