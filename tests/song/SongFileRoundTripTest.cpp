// A song with every stored feature goes out to a file and comes back the same: re-writing the
// loaded song gives the same bytes, and the drums find their audio where the file says.

#include "effects/CEffectClassList.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/SongFixture.h"
#include "sound/CSound.h"
#include "sound/SoundRecordFixture.h"

#include <gtest/gtest.h>

namespace
{
using records::Bytes;

// Writes to memory instead of to disc, so two songs can be compared with one vector comparison. No
// embed argument is passed, so the choice comes from the song's own SetEmbedAllAudio setting.
Bytes SongBytes(CSong& song, CSoundLibrary& library)
{
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library);
    return archive.GetData();
}

// Fills a song that already exists, replacing its contents. Nothing is caught here: an error
// thrown by the reader reaches the calling test, which the missing drum test relies on.
void SongFromBytes(const Bytes& bytes, CSong& song, CSoundLibrary& library)
{
    CArchiveReader archive(bytes);
    CSongReader::Read(archive, song, library);
}

// Gives the expected audio of a reversed drum without using CSound's own reversal, so the two can
// be checked against each other.
CSampleBuffer Reversed(const CSampleBuffer& buffer)
{
    // Copying first gives the result the right length; every frame is then overwritten.
    CSampleBuffer out = buffer;
    // With 40 frames, frame 0 takes frame 39 and frame 39 takes frame 0. Reading from the
    // untouched argument keeps the second half from picking up frames already swapped.
    for (int32_t i = 0; i < buffer.GetFrameCount(); ++i)
        out[i] = buffer[buffer.GetFrameCount() - 1 - i];
    return out;
}

// Three drums: a reversed one and a forward one on the same library sample, and one whose sample
// has gone from the disc since it was loaded; effects, every shaping group, two patterns (one
// with a triplet and hits), tracks with envelopes and empty bars, repeat marks, a display order
// and tempo changes.
class RichSong : public testing::Test
{
protected:
    // The order matters: samples go into the library first, drums are tied to the library next,
    // and only then does Load ask for a sample by name and folder.
    void SetUp() override
    {
        library.AddSample("Kit/", "a.wav", records::Ramp(40, 100));
        library.AddSample("", "gone.wav", records::Ramp(25, -300));

        // A new song already has one drum, so adding two gives the three used below.
        for (int i = 0; i < 2; ++i)
            song.AddSound();
        for (const auto& sound : song.GetSounds())
            sound->SetLibrary(&library.Get());

        CSound& reversed = *song.GetSound(0);
        reversed.Load("a.wav", "Kit/", true);
        reversed.SetReversed(true);
        reversed.SetTrim(2, 30, 4, 5);
        reversed.SetVolume(200);
        reversed.SetAccent(300);
        reversed.SetPan(40);
        // The effect has to be in slot 0 before its value can be set; the 7 is looked for again
        // after loading.
        reversed.SetEffect(0, CEffectClassList::FindByName("CChorus"));
        reversed.GetEffect(0)->SetValue(1, 7);

        // Slot 1 is filled before slot 0, with different classes, so the file has to keep the slot
        // of each effect and not just the order they were set in.
        CSound& gone = *song.GetSound(1);
        gone.Load("gone.wav", "", true);
        gone.SetTuning(-37);
        gone.SetMuted(true);
        gone.SetEffect(1, CEffectClassList::FindByName("CChorus"));
        gone.SetEffect(0, CEffectClassList::FindByName("CDelay"));
        // Removed only after Load has given the drum its audio. From here the drum holds the sole
        // copy, which forces the writer to embed it.
        library.RemoveSample("", "gone.wav");

        // Same sample as the first drum but played forward, so one stored copy has to serve both
        // directions.
        CSound& forward = *song.GetSound(2);
        forward.Load("a.wav", "Kit/", true);
        forward.SetStretch(8, 2, 4);

        CPattern* first = song.GetPattern(0);
        first->EnsureLines();
        CBeat* root = first->GetLine(0)->GetRoot();
        root->MakeTriplet(root->GetChild(1));
        // Child 1 is fetched again here because the triplet has just changed the beats under the
        // root.
        root->GetChild(1)->SetHit(1);
        root->GetChild(0)->GetChild(0)->SetHit(1);
        root->GetChild(0)->GetChild(0)->SetAccent(1);
        first->GetLine(2)->GetRoot()->GetChild(3)->GetChild(1)->SetHit(1);

        CPattern* second = song.AddPattern();
        // The two escaped bytes are one accented letter in UTF-8, so the name also covers text
        // outside ASCII.
        second->SetName("Fill \xc3\xa9");
        second->SetBeatsPerBar(3);
        second->EnsureLines();
        second->GetLine(1)->GetRoot()->GetChild(2)->Subdivide(3);

        // The first pattern placed on this track is at bar 4, so the bars before it stay empty and
        // must come back as null.
        song.GetTrack(0)->SetPattern(4, second);
        song.GetTrack(1)->SetPattern(1, first);
        song.GetTrack(1)->SetVolume(90);
        song.GetTrack(1)->SetPan(10);
        song.GetTrack(1)->GetEnvelope().SetPoint(0, 0, 256);
        song.GetTrack(1)->GetEnvelope().SetPoint(3, 128, 40);
        song.AddTrack();

        // At index 0 the repeat start and the repeat count sit on different codas, 1 and 3; at
        // index 2 both sit on coda 2.
        song.GetCoda(1)->SetRepeatStart(0, 1);
        song.GetCoda(3)->SetRepeatCount(0, 2);
        song.GetCoda(2)->SetRepeatStart(2, 1);
        song.GetCoda(2)->SetRepeatCount(2, 1);
        song.SwapDisplayPositions(0, 2);
        song.GetTempoChange(2)->SetTempo(140);
        song.GetTempoChange(2)->SetBeatsPerBar(3);
        song.GetTempoChange(4);
        song.SetMasterVolume(180);
        // Loop is 1 in a new song, so 0 shows that the value was really read and is not just the
        // default.
        song.SetLoop(0);
        song.SetSelectionStartBar(1);
        song.SetSelectionEndBar(4);
    }

    // Declared before the song and so destroyed after it: the drums hold this library's address.
    records::Library library;
    CSong song;
};
} // namespace

TEST_F(RichSong, LoadedSongWritesTheSameBytes)
{
    for (int32_t embedAll : {0, 1})
    {
        // Both songs get the same setting before they are written, otherwise the bytes could
        // differ only because one of them embeds more audio.
        song.SetEmbedAllAudio(embedAll);
        const Bytes file = SongBytes(song, library.Get());
        CSong loaded;
        loaded.SetEmbedAllAudio(embedAll);
        SongFromBytes(file, loaded, library.Get());
        // Equal bytes alone would not reveal a field that the writer leaves out both times, so the
        // checks below look at loaded values directly.
        EXPECT_EQ(SongBytes(loaded, library.Get()), file) << "embed all " << embedAll;

        EXPECT_EQ(loaded.GetPattern(1)->GetName(), "Fill \xc3\xa9");
        EXPECT_EQ(loaded.GetPattern(1)->GetBeatsPerBar(), 3);
        EXPECT_EQ(loaded.GetPattern(0)->GetLine(0)->GetRoot()->GetChild(1)->GetTriplet(), 1);
        // A pointer comparison: the bar must refer to the loaded song's own second pattern, not to
        // an equal copy or to the source song's.
        EXPECT_EQ(loaded.GetTrack(0)->GetBars()[4], loaded.GetPattern(1));
        EXPECT_EQ(loaded.GetTrack(0)->GetBars()[1], nullptr);
        EXPECT_EQ(loaded.GetTrack(1)->GetEnvelope().GetValue(3, 128), 40);
        // Positions 0 and 2 were swapped in SetUp, so drum 2 now comes first.
        EXPECT_EQ(loaded.GetDrumAtDisplayPosition(0), 2);
        EXPECT_EQ(loaded.GetTempoChange(2)->GetTempo(), 140);
        EXPECT_EQ(loaded.GetSound(0)->GetEffect(0)->GetValue(1), 7);
        EXPECT_EQ(loaded.GetSound(1)->GetPitch(), -37);
        EXPECT_TRUE(loaded.GetSound(1)->IsMuted());
        EXPECT_TRUE(loaded.GetSound(2)->IsStretchOn());
        // The play order is derived, so it starts empty and is rebuilt from what was read.
        EXPECT_TRUE(loaded.GetPlayOrder().empty());
        loaded.RebuildPlayOrder();
        // SetUp never builds the source song's order either, so both are built before they are
        // compared.
        song.RebuildPlayOrder();
        EXPECT_EQ(songtest::PlayedBars(loaded), songtest::PlayedBars(song));
        EXPECT_EQ(songtest::PlayedPasses(loaded), songtest::PlayedPasses(song));
    }
}

TEST_F(RichSong, DrumMissingFromTheLibraryIsEmbeddedEvenWithoutEmbedAll)
{
    // a.wav is still in the library and is found there by name, so the store should receive
    // gone.wav alone.
    song.SetEmbedAllAudio(0);
    const Bytes file = SongBytes(song, library.Get());
    CSong loaded;
    SongFromBytes(file, loaded, library.Get());
    // Embedded audio lands in the library's store, not in the song, so the library passed to the
    // read is the one to inspect.
    const CEmbeddedAudioStore& store = library.Get().GetEmbeddedStore();
    ASSERT_EQ(store.GetCount(), 1);
    EXPECT_EQ(store.GetEntry(0).fileName, "gone.wav");
    EXPECT_TRUE(records::SameFrames(loaded.GetSound(1)->GetSample(), records::Ramp(25, -300)));
}

TEST_F(RichSong, EmbeddedSongOpensWithAnEmptyLibrary)
{
    song.SetEmbedAllAudio(1);
    const Bytes file = SongBytes(song, library.Get());

    // A second library with no samples means that all audio must come out of the bytes.
    records::Library empty;
    CSong loaded;
    SongFromBytes(file, loaded, empty.Get());
    const CEmbeddedAudioStore& store = empty.Get().GetEmbeddedStore();
    ASSERT_EQ(store.GetCount(), 2); // the two drums on a.wav share one entry
    EXPECT_EQ(store.GetEntry(0).folder, "Kit/");
    EXPECT_EQ(store.GetEntry(0).fileName, "a.wav");
    EXPECT_EQ(store.GetEntry(1).fileName, "gone.wav");

    const CSampleBuffer original = records::Ramp(40, 100);
    EXPECT_TRUE(loaded.GetSound(0)->IsReversed());
    // The drum is trimmed to 30 frames from frame 2, yet the whole reversed sample is expected:
    // the trim is kept as settings and does not cut the frames.
    EXPECT_TRUE(records::SameFrames(loaded.GetSound(0)->GetSample(), Reversed(original)));
    EXPECT_FALSE(loaded.GetSound(2)->IsReversed());
    EXPECT_TRUE(records::SameFrames(loaded.GetSound(2)->GetSample(), original));
    EXPECT_TRUE(records::SameFrames(loaded.GetSound(1)->GetSample(), records::Ramp(25, -300)));
    EXPECT_TRUE(loaded.GetSound(0)->IsTrimOn());
    EXPECT_EQ(loaded.GetSound(0)->GetTrimStart(), 2);
    EXPECT_EQ(loaded.GetSound(0)->GetTrimLength(), 30);
}

TEST_F(RichSong, DrumFoundNowhereFailsTheLoadWithItsName)
{
    // a.wav is in the library, so without embed-all only gone.wav travels in the file.
    song.SetEmbedAllAudio(0);
    const Bytes file = SongBytes(song, library.Get());
    records::Library elsewhere;
    CSong loaded;
    try
    {
        SongFromBytes(file, loaded, elsewhere.Get());
        FAIL() << "no error";
    }
    catch (const std::runtime_error& error)
    {
        // The message joins folder and file name as the drum stores them, so the user can tell
        // which sample is missing.
        EXPECT_STREQ(error.what(), "Could not find desired file: Kit/a.wav");
    }
}

TEST_F(RichSong, LoadingReplacesTheListsAndEmptiesTheClipboard)
{
    const Bytes file = SongBytes(song, library.Get());
    CSong target;
    // Five more patterns make six, so a count of two after loading proves that the list was
    // replaced and not added to.
    for (int i = 0; i < 5; ++i)
        target.AddPattern();
    target.GetClipboard().CopyBlock(target, 0, 0, 0, 1);
    // Without something on the clipboard the later emptiness check would pass for nothing.
    ASSERT_FALSE(target.GetClipboard().IsEmpty());
    SongFromBytes(file, target, library.Get());
    EXPECT_EQ(target.GetPatternCount(), 2);
    EXPECT_EQ(target.GetTrackCount(), 3);
    EXPECT_EQ(target.GetSoundCount(), 3);
    EXPECT_EQ(target.GetTempoChangeCount(), song.GetTempoChangeCount());
    EXPECT_TRUE(target.GetClipboard().IsEmpty());
    EXPECT_EQ(target.GetPattern(0)->GetLine(0)->GetCachedTempo(), -1);
}
