// The document's file logic: name repair, the song-file check, opening with its messages,
// saving, and the autosave copy from writing to recovery and deletion.

#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CFormatException.h"
#include "song/CAutosaveStore.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "sound/CSound.h"
#include "sound/SoundRecordFixture.h"

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

// Every test gets a fresh fixture, so `library` and its folder belong to one test. That folder
// serves as sample library, song folder and autosave folder at once. The recovery tests count on
// it starting empty, because a copy left there by another test would be offered as well.
class Document : public testing::Test
{
protected:
    fs::path Folder() const { return library.Folder(); }
    std::string SongPath(const std::string& name) const { return (Folder() / name).string(); }

    // A song that no default song could be mistaken for.
    static void MakeDistinct(CSong& song)
    {
        // The default song already holds one pattern, so the added one lands at index 1, where
        // `IsDistinct` looks for it.
        song.AddPattern()->SetName("Verse");
        song.GetTempoChange(0)->SetTempo(133);
    }
    static bool IsDistinct(const CSong& song)
    {
        // The count comes first, so `GetPattern(1)` is not reached for a song with a single
        // pattern.
        return song.GetPatternCount() == 2 && song.GetPattern(1)->GetName() == "Verse" &&
               song.GetStartTempo() == 133;
    }
    static bool IsDefault(const CSong& song)
    {
        // Not the plain opposite of `IsDistinct`: a song with an extra pattern called "Old" is
        // neither. A test that needs to know the work is gone has to ask for the default song
        // itself.
        return song.GetPatternCount() == 1 && song.GetStartTempo() == 120 && song.GetTrackCount() == 2;
    }

    // A copy left by a window that no longer runs: nobody holds its lock file, or there is none.
    fs::path WriteOrphan(const std::string& id, const std::function<void(CSong&)>& edit,
                         fs::file_time_type::duration age = {})
    {
        // The empty path keeps this helper document out of the autosave folder. The copy is
        // written through an ordinary save under a name chosen here, so the end of `crashed` does
        // not take it away.
        CBrixPulseDoc crashed(library.Get(), fs::path());
        edit(crashed.GetSong());
        // The name has to look like a real copy or the search at start passes it by: "dead" gives
        // autosave-dead.brixPulse2.
        const fs::path copy = Folder() / ("autosave-" + id + ".brixPulse2");
        crashed.OnSaveDocument(copy.string());
        // The time is set after the save, since writing the file would stamp it anew. With the
        // default age of zero the copy counts as made just now, and a larger age puts it further
        // back in the order of offers.
        fs::last_write_time(copy, fs::file_time_type::clock::now() - age);
        return copy;
    }

    // Documents are built on this library by reference. As a member of the fixture it outlives the
    // documents that the test bodies create.
    records::Library library;
};
} // namespace

TEST(DocumentPath, ShortExtensionIsRepairedCaseSensitively)
{
    EXPECT_EQ(CBrixPulseDoc::RepairPath("song.bri"), "song.brixPulse2");
    // The repair turns the ending ".bri" into ".brixPulse2", and just in lower case. This differs
    // from `IsSongPath`, which accepts either case.
    EXPECT_EQ(CBrixPulseDoc::RepairPath("song.BRI"), "song.BRI");
    EXPECT_EQ(CBrixPulseDoc::RepairPath("song.brixPulse2"), "song.brixPulse2");
    // Without a dot the three letters are the name and not its extension, so nothing is added.
    EXPECT_EQ(CBrixPulseDoc::RepairPath("bri"), "bri");
}

TEST(DocumentPath, OnlySongFilesCountAsSongs)
{
    EXPECT_TRUE(CBrixPulseDoc::IsSongPath("/a/SONG.BRIXPULSE2"));
    EXPECT_TRUE(CBrixPulseDoc::IsSongPath("x.brixPulse2"));
    EXPECT_FALSE(CBrixPulseDoc::IsSongPath("drum.wav"));
    // The extension must close the name. One that merely begins the same way belongs to another
    // kind of file.
    EXPECT_FALSE(CBrixPulseDoc::IsSongPath("x.brixPulse2Preset"));
    // This name has 9 characters and the extension 11, so a comparison of the name's end must cope
    // with a name shorter than what it looks for.
    EXPECT_FALSE(CBrixPulseDoc::IsSongPath("rixpulse2"));
}

TEST_F(Document, SavingUnderTheShortNameWritesAndNamesTheFullOne)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    doc.SetModifiedFlag();
    // The second argument says whether the audio is embedded in the file. The flag was raised
    // beforehand, so the check that it is down afterwards shows the save's own effect.
    doc.SaveAs(SongPath("song.bri"), false);
    EXPECT_EQ(doc.GetPathName(), SongPath("song.brixPulse2"));
    EXPECT_TRUE(fs::exists(SongPath("song.brixPulse2")));
    EXPECT_FALSE(fs::exists(SongPath("song.bri")));
    EXPECT_FALSE(doc.IsModified());

    CBrixPulseDoc other(library.Get(), Folder());
    // Opening reports through its return value: an empty optional means the song was loaded, a
    // message means it was not and holds what the user is to read. Saving differs, as it throws.
    EXPECT_FALSE(other.OnOpenDocument(SongPath("song.brixPulse2")).has_value());
    EXPECT_TRUE(IsDistinct(other.GetSong()));
    EXPECT_EQ(other.GetPathName(), SongPath("song.brixPulse2"));
}

TEST_F(Document, OpeningAnotherKindOfFileChangesNothing)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    doc.SetModifiedFlag();
    // The stream is a temporary and closes at the end of this statement, so the bytes are on disc
    // before the document looks at the file. The same form is used for the other files written by
    // hand.
    std::ofstream(SongPath("drum.wav")) << "RIFF";
    const auto message = doc.OnOpenDocument(SongPath("drum.wav"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->title, CBrixPulseDoc::kNotSongTitle);
    EXPECT_EQ(message->text, CBrixPulseDoc::kNotSongText);
    EXPECT_EQ(message->icon, CBrixPulseDoc::Message::Icon::Information);
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Document, UppercaseExtensionOpens)
{
    CBrixPulseDoc writer(library.Get(), Folder());
    MakeDistinct(writer.GetSong());
    // `OnSaveDocument` is given the uppercase name directly, so the file on disc carries exactly
    // the spelling that is opened below.
    writer.OnSaveDocument(SongPath("SONG.BRIXPULSE2"));
    CBrixPulseDoc doc(library.Get(), Folder());
    EXPECT_FALSE(doc.OnOpenDocument(SongPath("SONG.BRIXPULSE2")).has_value());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}

TEST_F(Document, FailedLoadsLeaveTheSongOnScreenAndSayWhy)
{
    struct Case
    {
        const char* name;
        records::Bytes bytes;
        std::string text;
    };
    // Three ways to fail, each with its own text. The first file stops after two numbers and gets
    // the bare sentence without the prefix. The second starts with 5 where the others start with
    // 4. The third is complete enough to name a sample that the library lacks; the file holds the
    // name first and the folder after it, while the message joins them as Kit/gone.wav.
    const std::vector<Case> cases = {
        {"damaged.brixPulse2", records::Layout().I32(4).I32(128).Get(), "Unexpected file format."},
        {"future.brixPulse2", records::Layout().I32(5).Get(),
         std::string(CBrixPulseDoc::kOpenErrorPrefix) + CFormatException::DefaultMessage},
        {"lost.brixPulse2",
         records::Layout()
             .I32(4)
             .I32(128)
             .I32(1)
             .I32(0)
             .I32(1)
             .I32(1)
             .I32(0)
             .I32(1)
             .I32(3)
             .Str("gone.wav")
             .Str("Kit/")
             .Append(records::Bytes(80, 0))
             .Get(),
         std::string(CBrixPulseDoc::kOpenErrorPrefix) + "Could not find desired file: Kit/gone.wav"},
    };
    for (const Case& c : cases)
    {
        // Binary mode keeps the bytes as they are, and the cast is there because `write` takes
        // characters.
        std::ofstream(SongPath(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        CBrixPulseDoc doc(library.Get(), Folder());
        // The save comes before the edit on purpose. It gives the document a path that a failed
        // open must leave alone, and it puts a default song on disc, so a document that fell back
        // to its previous file would fail the `IsDistinct` check.
        doc.SaveAs(SongPath("previous.brixPulse2"), false);
        MakeDistinct(doc.GetSong());
        doc.SetModifiedFlag();
        const auto message = doc.OnOpenDocument(SongPath(c.name));
        ASSERT_TRUE(message.has_value()) << c.name;
        EXPECT_EQ(message->title, CBrixPulseDoc::kOpenErrorTitle) << c.name;
        EXPECT_EQ(message->text, c.text) << c.name;
        // The user was asked about this work before the open; a damaged file must not cost it.
        EXPECT_TRUE(IsDistinct(doc.GetSong())) << c.name;
        EXPECT_TRUE(doc.IsModified()) << c.name;
        EXPECT_EQ(doc.GetPathName(), SongPath("previous.brixPulse2")) << c.name;
    }
}

TEST_F(Document, MissingFileLeavesTheSongAlone)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    // A file that does not exist is reported by a message like any other failed load, not by an
    // exception.
    const auto message = doc.OnOpenDocument(SongPath("absent.brixPulse2"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->title, CBrixPulseDoc::kOpenErrorTitle);
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}

TEST_F(Document, SaveWithoutANameAsksForOne)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    // With no path to write to, `Save` returns false and the caller has to ask for a name. After
    // `SaveAs` has supplied one, the same call writes and returns true.
    EXPECT_FALSE(doc.Save());
    doc.SaveAs(SongPath("a.brixPulse2"), false);
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, AnEmbeddingSaveAsStaysEmbeddingThroughAutosavesAndPlainSaves)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(8, 0));
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.GetSong().GetSound(0)->Load("a.wav", "Kit/", true);
    // True asks for embedding. The choice is stored in the song as `GetEmbedAllAudio`, which is
    // how the later `Save`, having no such argument, knows about it.
    doc.SaveAs(SongPath("embedded.brixPulse2"), true);

    // An autosave in between carries no audio, and must not take the user's choice with it.
    doc.SetModifiedFlag();
    doc.Autosave();
    // Without a copy on disc the next check would prove nothing, as an autosave that was skipped
    // cannot disturb the setting.
    ASSERT_TRUE(fs::exists(doc.GetAutosavePath()));
    EXPECT_EQ(doc.GetSong().GetEmbedAllAudio(), 1);
    ASSERT_TRUE(doc.Save());

    // This library has no samples, so the frames compared below can only have come out of the song
    // file.
    records::Library empty;
    CBrixPulseDoc reader(empty.Get(), Folder());
    EXPECT_FALSE(reader.OnOpenDocument(SongPath("embedded.brixPulse2")).has_value());
    EXPECT_TRUE(records::SameFrames(reader.GetSong().GetSound(0)->GetSample(), records::Ramp(8, 0)));
}

TEST_F(Document, AutosaveIsWrittenOnlyForUnsavedWorkAndNeverWithAudio)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(8, 0));
    CBrixPulseDoc doc(library.Get(), Folder());
    // The path is settled when the document is made, before any copy exists, so tests can ask for
    // it early and watch the file come and go.
    const fs::path autosave = doc.GetAutosavePath();
    EXPECT_EQ(autosave.parent_path(), Folder());
    EXPECT_EQ(autosave.extension(), ".brixPulse2");

    // Nothing has been changed yet, so the call returns without writing. After `SetModifiedFlag`
    // the same call writes.
    doc.Autosave();
    EXPECT_FALSE(fs::exists(autosave));

    doc.GetSong().GetSound(0)->Load("a.wav", "Kit/", true);
    doc.GetSong().SetEmbedAllAudio(1);
    doc.SetModifiedFlag();
    doc.Autosave();
    ASSERT_TRUE(fs::exists(autosave));
    // An autosave is not a save: the user's own file still lacks the work, so the flag has to stay
    // up.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetSong().GetEmbedAllAudio(), 1);
    CArchiveReader file(autosave);
    records::Bytes head(28);
    file.ReadBytes(head.data(), head.size());
    // The 28 bytes are seven 32-bit numbers, and skipping 20 leaves the sixth and seventh. They
    // must read 1 and 0 even though the song in memory is set to embed. The "lost" file above,
    // whose sample is looked for in the library, has the same pair in the same place.
    EXPECT_EQ(records::Bytes(head.begin() + 20, head.end()), records::Layout().I32(1).I32(0).Get());
}

TEST_F(Document, AutosaveReplacesALinkPutInPlaceOfItsCopyAndLeavesItsTargetAlone)
{
    // Someone swaps the window's copy for a link to a file of the user's; the next autosave must
    // not write the song into that file.
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    doc.SetModifiedFlag();
    doc.Autosave();
    const fs::path copy = doc.GetAutosavePath();
    const fs::path victim = Folder() / "elsewhere" / "important.txt";
    // Opening a stream creates a file but no folders, so the target's folder has to be there
    // first.
    fs::create_directory(victim.parent_path());
    std::ofstream(victim) << "do not touch";
    fs::remove(copy);
    fs::create_symlink(victim, copy);

    // The first autosave left the modified flag up, so this one writes again with no further edit.
    doc.Autosave();
    std::ifstream in(victim);
    // Comparing inside `EXPECT_TRUE` means a failure prints the sentence below and not the whole
    // file, which would be a binary song.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == "do not touch")
        << "the song was written into the link's target";
    // The link itself must be gone, with an ordinary file in its place. Writing through it would
    // have left it a link.
    EXPECT_FALSE(fs::is_symlink(copy));
    CBrixPulseDoc reader(library.Get(), Folder() / "elsewhere");
    EXPECT_FALSE(reader.OnOpenDocument(copy.string()).has_value());
    EXPECT_TRUE(IsDistinct(reader.GetSong()));
}

TEST_F(Document, AutosaveWaitsWhileTheSongIsWrittenToAudio)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.SetModifiedFlag();
    // The flag is already up, so the write in progress is the one thing that holds the autosave
    // back. Clearing it lets the same call through, with no new edit needed.
    doc.SetWriteInProgress(true);
    doc.Autosave();
    EXPECT_FALSE(fs::exists(doc.GetAutosavePath()));
    doc.SetWriteInProgress(false);
    doc.Autosave();
    EXPECT_TRUE(fs::exists(doc.GetAutosavePath()));
}

TEST_F(Document, RecoveryBringsTheWorkBackUnnamedAndModified)
{
    const fs::path copy = WriteOrphan("dead", MakeDistinct);

    CBrixPulseDoc doc(library.Get(), Folder());
    // The first `OnNewDocument` of a document stands for the start of the program and looks for
    // copies left behind. It makes an offer, and nothing is loaded until `AnswerRecovery` is
    // called.
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    EXPECT_EQ(doc.GetOfferedCopy(), copy);
    EXPECT_FALSE(doc.AnswerRecovery(true).has_value());
    EXPECT_FALSE(doc.IsRecoveryOffered());
    EXPECT_TRUE(doc.WasRecovered());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
    EXPECT_TRUE(doc.IsModified());
    // This copy has no record of a song path beside it, so the work comes back without a name, and
    // the `Save` below has to refuse.
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_FALSE(doc.Save());

    // Only the first new document offers it.
    doc.OnNewDocument();
    EXPECT_FALSE(doc.IsRecoveryOffered());
    EXPECT_TRUE(IsDefault(doc.GetSong()));
}

namespace
{
// A window that autosaved and then died without any clean-up, as a crash or a kill would, run in a
// child process; the path of its copy.
fs::path AutosaveInADyingWindow(CSoundLibrary& library, const fs::path& folder,
                                const std::function<void(CBrixPulseDoc&)>& work)
{
    // The child shares no memory with the test after the fork, so the path of its copy travels
    // through this pipe: `channel[0]` is read here, `channel[1]` written by the child.
    int channel[2];
    // An empty path stands for any failure in this helper. Callers check for it before they go on.
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0)
    {
        // `_exit` ends the child while this document is still alive, so its destructor does not
        // run. That matters because an ordinary end deletes the copy, and there would be nothing
        // left to recover.
        CBrixPulseDoc doc(library, folder);
        work(doc);
        // Raised after `work`, because `work` may save the song. That lowers the flag, and an
        // autosave of an unmodified song writes nothing.
        doc.SetModifiedFlag();
        doc.Autosave();
        const std::string copy = doc.GetAutosavePath().string();
        (void)!::write(channel[1], copy.data(), copy.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    char buffer[4096];
    // The read waits for the child. The parent closed its own writing end just before, so a child
    // that ends without writing gives 0 here and not an endless wait. When the fork failed, -1
    // takes the same way out.
    const ssize_t size = child > 0 ? ::read(channel[0], buffer, sizeof buffer) : -1;
    ::close(channel[0]);
    // Waiting until the child is gone makes sure that the window really is dead when the caller
    // starts its own document.
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    // The child sends no closing zero, so the path is cut to the number of bytes that were read.
    return size > 0 ? fs::path(std::string(buffer, static_cast<size_t>(size))) : fs::path();
}
} // namespace

TEST_F(Document, RecoveredWorkKeepsItsSongsNameAndSaveWritesItThere)
{
    const std::string songPath = SongPath("Groove.brixPulse2");
    const fs::path copy = AutosaveInADyingWindow(library.Get(), Folder(),
                                                 [&](CBrixPulseDoc& doc)
                                                 {
                                                     // The save puts the default song into the file, and
                                                     // the edit after it reaches just the autosaved copy.
                                                     // File and copy therefore differ, and the test can
                                                     // tell which of the two it is reading.
                                                     doc.SaveAs(songPath, false);
                                                     MakeDistinct(doc.GetSong());
                                                 });
    ASSERT_FALSE(copy.empty());

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    // The question is taken while the offer is still open, before the answer settles it.
    const std::string question = doc.GetRecoveryText();
    EXPECT_NE(question.find("unsaved changes in Groove.brixPulse2 (in " + Folder().string() + ")."),
              std::string::npos)
        << question;
    ASSERT_FALSE(doc.AnswerRecovery(true).has_value());
    EXPECT_EQ(doc.GetPathName(), songPath);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
    {
        // The file still holds what was saved before the crash.
        CBrixPulseDoc onDisc(library.Get(), fs::path());
        ASSERT_FALSE(onDisc.OnOpenDocument(songPath).has_value());
        EXPECT_TRUE(IsDefault(onDisc.GetSong()));
    }

    // The name came back with the work, so a plain `Save` suffices. It overwrites the old file and
    // then removes the copy together with its record, as the two last checks show.
    ASSERT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsModified());
    CBrixPulseDoc onDisc(library.Get(), fs::path());
    ASSERT_FALSE(onDisc.OnOpenDocument(songPath).has_value());
    EXPECT_TRUE(IsDistinct(onDisc.GetSong()));
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(CAutosaveStore::SongPathOf(copy)));
}

TEST_F(Document, TheCopysRecordFollowsTheSongsNameAndGoesWithTheCopy)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    const fs::path copy = doc.GetAutosavePath();
    const fs::path record = CAutosaveStore::SongPathOf(copy);
    // Every round raises the flag again, since saving and starting a new song both lower it and
    // the autosave would then be skipped.
    const auto autosave = [&]()
    {
        doc.SetModifiedFlag();
        doc.Autosave();
        EXPECT_TRUE(fs::exists(copy));
    };
    autosave();
    // The record beside a copy holds the path of the song's file. Work without a file gets none,
    // and the absence is what later marks it as untitled.
    EXPECT_FALSE(fs::exists(record)) << "work that never had a file";
    doc.SaveAs(SongPath("a.brixPulse2"), false);
    autosave();
    EXPECT_EQ(CAutosaveStore::ReadSongPath(copy), SongPath("a.brixPulse2"));
    doc.SaveAs(SongPath("b.brixPulse2"), false);
    // Saving under the new name removes the old record at once. Otherwise a crash before the next
    // autosave would leave a record pointing to a.brixPulse2.
    EXPECT_FALSE(fs::exists(record));
    autosave();
    EXPECT_EQ(CAutosaveStore::ReadSongPath(copy), SongPath("b.brixPulse2"));
    // A new song after the save prompt gave the work up.
    doc.OnNewDocument();
    // A document's first `OnNewDocument` is its start, when it looks for copies to offer. The
    // second is an ordinary change to a new song, so the checks wait until after it.
    doc.OnNewDocument();
    EXPECT_FALSE(fs::exists(record));
    autosave();
    EXPECT_FALSE(fs::exists(record));

    // Declining a recovered copy deletes its record with it.
    const fs::path orphan = WriteOrphan("declined", MakeDistinct);
    // Written by hand in the form that a real record has: the full path and a line end.
    std::ofstream(CAutosaveStore::SongPathOf(orphan)) << SongPath("a.brixPulse2") << "\n";
    CBrixPulseDoc later(library.Get(), Folder());
    later.OnNewDocument();
    // `doc` is still alive and has a copy of its own from the last autosave. The offer must be the
    // orphan and not that one.
    ASSERT_EQ(later.GetOfferedCopy(), orphan);
    later.AnswerRecovery(false);
    EXPECT_FALSE(fs::exists(orphan));
    EXPECT_FALSE(fs::exists(CAutosaveStore::SongPathOf(orphan)));
}

TEST_F(Document, OnlyARecordThatNamesASongFileByItsFullPathNamesRecoveredWork)
{
    const std::string song = SongPath("Groove.brixPulse2");
    struct Case
    {
        const char* name;
        // No value means that no record file is written at all, which is not the same as an empty
        // one.
        std::optional<std::string> record;
        std::string expected;
    };
    // A record counts when it is exactly one line, closed by a line end, with an absolute path to
    // a song file. The "cut short" row has the right path but no line end, and a record whose
    // writing broke off would look the same. A refused record costs the name but not the work.
    const Case cases[] = {
        {"a song file", song + "\n", song},
        {"no record", std::nullopt, ""},
        {"not a song file", "/etc/passwd\n", ""},
        {"a relative path", "Groove.brixPulse2\n", ""},
        {"cut short", song, ""},
        {"two lines", song + "\n" + song + "\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one copy name. The "no record" row needs the previous record gone, which
        // holds because the first row ends with a successful `Save` that deletes the copy and its
        // record.
        const fs::path copy = WriteOrphan("recorded", MakeDistinct);
        if (c.record)
            std::ofstream(CAutosaveStore::SongPathOf(copy)) << *c.record;
        CBrixPulseDoc doc(library.Get(), Folder());
        doc.OnNewDocument();
        ASSERT_EQ(doc.GetOfferedCopy(), copy);
        ASSERT_FALSE(doc.AnswerRecovery(true).has_value());
        EXPECT_EQ(doc.GetPathName(), c.expected);
        EXPECT_TRUE(doc.IsModified());
        // Work without a name asks for one.
        EXPECT_EQ(doc.Save(), !c.expected.empty());
    }
}

TEST(DocumentRecoveryText, TheQuestionNamesTheSongAndWhenItsCopyWasMade)
{
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 126 and 11 mean December 2026. The text
    // must pad the hour to two digits, 05:46.
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 18;
    when.tm_hour = 5;
    when.tm_min = 46;
    const std::string after = ".\n\nThe autosaved copy of that work was made on 2026-12-18 at "
                              "05:46.\n\nWould you like to open it? (If "
                              "you choose No, the autosaved data will be deleted.)";
    const std::string before =
        "Last time you ran brixPulse it failed to exit correctly, and there were unsaved changes in ";
    EXPECT_EQ(CBrixPulseDoc::MakeRecoveryText("/home/me/Songs/Groove.brixPulse2", when),
              before + "Groove.brixPulse2 (in /home/me/Songs)" + after);
    // An empty path is how work without a file is passed in. The text then has no folder to name
    // and says Untitled.
    EXPECT_EQ(CBrixPulseDoc::MakeRecoveryText("", when),
              before + "a song that had not been saved yet (Untitled)" + after);
}

TEST_F(Document, TheQuestionTellsTheTimeTheCopyWasWritten)
{
    const char* oldZone = std::getenv("TZ");
    // The old value is copied, because the pointer from `getenv` may no longer hold it once the
    // variable is set. No value records that the variable was not set, so it can be unset again
    // later.
    const std::optional<std::string> savedZone = oldZone ? std::optional<std::string>(oldZone) : std::nullopt;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    const fs::path copy = WriteOrphan("timed", MakeDistinct);
    // 2026-12-18 05:46:00 UTC.
    const struct timeval times[2] = {{1797572760, 0}, {1797572760, 0}};
    // Done after the copy is written, since the save sets the time too. The number is 1797552000,
    // midnight of that day, plus 5 × 3600 + 46 × 60 = 20760 seconds.
    ASSERT_EQ(::utimes(copy.c_str(), times), 0);
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    // The question is built as text while the zone is UTC, so the old zone can be put back before
    // the checks look at it.
    const std::string question = doc.GetRecoveryText();
    if (savedZone)
        ::setenv("TZ", savedZone->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    EXPECT_NE(question.find("made on 2026-12-18 at 05:46."), std::string::npos) << question;
    EXPECT_NE(question.find("(Untitled)"), std::string::npos) << question;
}

TEST_F(Document, ARecoveredCopyLastsUntilItsWorkIsSaved)
{
    const fs::path copy = WriteOrphan("dead", MakeDistinct);
    {
        CBrixPulseDoc doc(library.Get(), Folder());
        doc.OnNewDocument();
        ASSERT_FALSE(doc.AnswerRecovery(true).has_value());
        // The copy is this window's own now: the next autosave refreshes it in place.
        EXPECT_EQ(doc.GetAutosavePath(), copy);
        // No `SetModifiedFlag` is needed: recovered work counts as modified from the start.
        doc.Autosave();
        EXPECT_TRUE(fs::exists(copy));

        // Another window starting meanwhile must not offer work that is on screen.
        CBrixPulseDoc other(library.Get(), Folder());
        // `doc` is alive and has taken over the copy, so the search must pass it by although its
        // name is still that of the dead window.
        other.OnNewDocument();
        EXPECT_FALSE(other.IsRecoveryOffered());

        doc.SaveAs(SongPath("safe.brixPulse2"), false);
        EXPECT_FALSE(fs::exists(copy));
    }
    // The first window has ended with its work saved, so a later start finds nothing to offer.
    CBrixPulseDoc later(library.Get(), Folder());
    later.OnNewDocument();
    EXPECT_FALSE(later.IsRecoveryOffered());
}

TEST_F(Document, DecliningRecoveryDeletesTheCopyAndOffersTheNext)
{
    // Two hours older than the next one, which fixes the order of the offers: the newest copy
    // comes first.
    const fs::path older = WriteOrphan(
        "older", [](CSong& song) { song.AddPattern()->SetName("Old"); }, std::chrono::hours(2));
    const fs::path newer = WriteOrphan("newer", MakeDistinct);

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    EXPECT_EQ(doc.GetOfferedCopy(), newer);
    // Refusing deletes the offered copy and moves straight on to the next. Callers therefore have
    // to ask `IsRecoveryOffered` again after each answer, until no copy is left.
    EXPECT_FALSE(doc.AnswerRecovery(false).has_value());
    EXPECT_FALSE(fs::exists(newer));
    ASSERT_TRUE(doc.IsRecoveryOffered());
    EXPECT_EQ(doc.GetOfferedCopy(), older);
    EXPECT_FALSE(doc.AnswerRecovery(false).has_value());
    EXPECT_FALSE(fs::exists(older));
    EXPECT_FALSE(doc.IsRecoveryOffered());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.WasRecovered());
}

TEST_F(Document, AnUnreadableCopyIsKeptAsideUnderADatedNameAndNamed)
{
    // The name fits the pattern of a copy, so the file is offered. That its content is no song
    // shows up when it is loaded.
    const fs::path copy = Folder() / "autosave-broken.brixPulse2";
    std::ofstream(copy) << "junk";
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    const auto message = doc.AnswerRecovery(true);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->title, CBrixPulseDoc::kOpenErrorTitle);
    EXPECT_FALSE(doc.WasRecovered());
    // The edit was made before `OnNewDocument`, so this shows two things: making an offer leaves
    // the song in place, and a copy that cannot be loaded does not replace it.
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
    EXPECT_FALSE(fs::exists(copy));

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(Folder()))
    {
        // `rfind` with position 0 looks at the beginning of the name alone, so this asks whether
        // it starts with the prefix. The rest of the name depends on the date and cannot be
        // spelled out here.
        if (entry.path().filename().string().rfind(CAutosaveStore::kKeptPrefix, 0) == 0)
            kept.push_back(entry.path());
    }
    // The checks below use `kept[0]`, so the test stops here if no file was kept.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(message->text.find(kept[0].string()), std::string::npos) << message->text;
    std::ifstream keptFile(kept[0]);
    // The bytes are the original ones: the copy was moved aside as it was, not written anew.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(keptFile), {}), "junk");

    // Kept aside, it is not offered again, and no exit deletes it.
    CBrixPulseDoc later(library.Get(), Folder());
    later.OnNewDocument();
    EXPECT_FALSE(later.IsRecoveryOffered());
    EXPECT_TRUE(fs::exists(kept[0]));
}

TEST_F(Document, ACopyWhoseSamplesAreAwayOpensOnceTheyAreBack)
{
    // The copy carries no audio; its samples lie on a disc that is not mounted at the next start.
    library.AddSample("Kit/", "kick.wav", records::Ramp(8, 0));
    WriteOrphan("away",
                [this](CSong& song)
                {
                    song.SetLibrary(&library.Get());
                    song.GetSound(0)->Load("kick.wav", "Kit/", true);
                    MakeDistinct(song);
                });
    // Removed after the copy was written, so the copy refers to a sample that the library no
    // longer has.
    library.RemoveSample("Kit/", "kick.wav");

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    const auto message = doc.AnswerRecovery(true);
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->text.find("kick.wav"), std::string::npos) << message->text;
    const std::string::size_type start = message->text.find(CAutosaveStore::kKeptPrefix);
    ASSERT_NE(start, std::string::npos) << message->text;
    const std::string::size_type end = message->text.find(".brixPulse2", start);
    // The message is the user's way to the file, so the test takes the name from there. It runs
    // from the prefix to the end of ".brixPulse2", and 11 is the length of that extension.
    const fs::path kept = Folder() / message->text.substr(start, end + 11 - start);
    ASSERT_TRUE(fs::exists(kept));

    library.AddSample("Kit/", "kick.wav", records::Ramp(8, 0));
    // The kept file still has the song extension, so it opens like any other song once the sample
    // can be found.
    EXPECT_FALSE(doc.OnOpenDocument(kept.string()).has_value());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}

TEST_F(Document, TwoWindowsKeepCopiesOfTheirOwnAndNeverOfferEachOthers)
{
    // Held by pointer so that this window can be ended in the middle of the test, by `reset`,
    // after the second one has come and gone.
    auto first = std::make_unique<CBrixPulseDoc>(library.Get(), Folder());
    first->OnNewDocument();
    MakeDistinct(first->GetSong());
    first->SetModifiedFlag();
    first->Autosave();
    const fs::path firstCopy = first->GetAutosavePath();
    ASSERT_TRUE(fs::exists(firstCopy));

    {
        CBrixPulseDoc second(library.Get(), Folder());
        second.OnNewDocument();
        // Both windows run in one process here, so telling processes apart would not be enough: a
        // copy must count as in use while its document lives.
        EXPECT_FALSE(second.IsRecoveryOffered());
        EXPECT_NE(second.GetAutosavePath(), firstCopy);
        second.SetModifiedFlag();
        second.Autosave();
        EXPECT_TRUE(fs::exists(second.GetAutosavePath()));
    }
    // The second window's end took its own copy and left the first one's.
    ASSERT_TRUE(fs::exists(firstCopy));
    CArchiveReader check(firstCopy);

    first.reset();
    EXPECT_FALSE(fs::exists(firstCopy));
}

TEST_F(Document, AWindowThatDiedLeavesItsCopyAndLockFileToBeOffered)
{
    const fs::path copy = AutosaveInADyingWindow(library.Get(), Folder(),
                                                 [](CBrixPulseDoc& doc) { MakeDistinct(doc.GetSong()); });
    ASSERT_FALSE(copy.empty());
    // The lock file shares the copy's name and differs in the extension. Its mere presence must
    // not stop the offer, since the window that held it is gone.
    ASSERT_TRUE(fs::exists(fs::path(copy).replace_extension(".lock")));

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    EXPECT_EQ(doc.GetOfferedCopy(), copy);
    ASSERT_FALSE(doc.AnswerRecovery(true).has_value());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}

TEST_F(Document, SavingClosingAndReplacingTheSongDeleteTheCopy)
{
    // Declared outside the block because the last check needs the path after the document has
    // ended.
    fs::path autosave;
    {
        CBrixPulseDoc doc(library.Get(), Folder());
        autosave = doc.GetAutosavePath();
        doc.SetModifiedFlag();
        doc.Autosave();
        ASSERT_TRUE(fs::exists(autosave));
        doc.SaveAs(SongPath("a.brixPulse2"), false);
        EXPECT_FALSE(fs::exists(autosave));

        doc.SetModifiedFlag();
        doc.Autosave();
        ASSERT_TRUE(fs::exists(autosave));
        doc.Save();
        EXPECT_FALSE(fs::exists(autosave));

        // A new song comes only after the save prompt, so the work in the copy was given up.
        doc.SetModifiedFlag();
        doc.Autosave();
        ASSERT_TRUE(fs::exists(autosave));
        doc.OnNewDocument();
        doc.OnNewDocument();
        EXPECT_FALSE(fs::exists(autosave));

        doc.SetModifiedFlag();
        doc.Autosave();
        // Confirms that a copy exists just before the block closes, so its absence afterwards is
        // the work of the destructor. Closing deletes it even though the song is still modified.
        ASSERT_TRUE(fs::exists(autosave));
    }
    EXPECT_FALSE(fs::exists(autosave));
}

TEST_F(Document, FailedSaveRaisesTheFileErrorAndKeepsTheFlag)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.SetModifiedFlag();
    // `OnSaveDocument` does not create missing folders. It throws, and since nothing reached the
    // disc the flag must stay up, so that the work still counts as unsaved.
    EXPECT_THROW(doc.OnSaveDocument(SongPath("no folder/x.brixPulse2")), CArchiveFileException);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(Document, FailedSaveSaysSavingNamesTheFileAndGivesTheCause)
{
    // Ways a save really fails here, each with the words the user needs to act on it.
    fs::create_directory(Folder() / "taken.brixPulse2");
    // An ordinary file under a name that a path below uses as a folder.
    std::ofstream(Folder() / "plain") << "not a folder";
    struct Case
    {
        const char* what;
        std::string path;
        const char* cause;
    };
    std::vector<Case> cases = {
        {"no such folder", SongPath("no folder/x.brixPulse2"), "The folder does not exist"},
        {"a file where a folder should be", SongPath("plain/x.brixPulse2"), "is not a folder"},
        {"a folder of the song's name", SongPath("taken.brixPulse2"), "That name is a folder"},
    };
    // Permissions do not hold back the superuser.
    const fs::path locked = Folder() / "locked";
    // Mode 0500, set next, lets the owner list and enter the folder but not create files in it.
    fs::create_directory(locked);
    ::chmod(locked.c_str(), 0500);
    if (::geteuid() != 0)
        cases.push_back(
            {"no permission", (locked / "x.brixPulse2").string(), "You are not allowed to write there"});

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CBrixPulseDoc doc(library.Get(), Folder());
        doc.SetModifiedFlag();
        try
        {
            doc.OnSaveDocument(c.path);
            // This records a failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "the save did not fail";
        }
        catch (const std::exception& error)
        {
            const CBrixPulseDoc::Message message = CBrixPulseDoc::MakeSaveErrorMessage(error);
            EXPECT_EQ(message.title, "Error saving file");
            // The text must begin with this sentence: `rfind` gives 0 when it is found at the very
            // start.
            EXPECT_EQ(message.text.rfind("There was an error saving the file:\n\n", 0), 0u) << message.text;
            EXPECT_NE(message.text.find("\"" + c.path + "\""), std::string::npos) << message.text;
            EXPECT_NE(message.text.find(c.cause), std::string::npos) << message.text;
        }
        EXPECT_TRUE(doc.IsModified());
    }
    ::chmod(locked.c_str(), 0700);
}

TEST_F(Document, FailedSaveNamesTheCausesATestCannotProvoke)
{
    // A full or read-only disc cannot be made inside a test; the words come from the error number
    // the system gives, the same way as for the causes above.
    struct Case
    {
        int error;
        const char* cause;
    };
    // The EACCES row expects the same words as the real permission failure above, which ties the
    // made-up errors to the real ones.
    const Case cases[] = {
        {ENOSPC, "The disc is full"},     {EDQUOT, "disc quota"},
        {EROFS, "The disc is read-only"}, {EACCES, "You are not allowed to write there"},
        {EFBIG, "larger than"},
    };
    const std::string path = SongPath("song.brixPulse2");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cause);
        // No file is touched. The exception is built from the path and an error number, then
        // turned into a message by the same function that handles real failures.
        const CBrixPulseDoc::Message message =
            CBrixPulseDoc::MakeSaveErrorMessage(CArchiveFileException::Saving(path, c.error));
        EXPECT_EQ(message.title, "Error saving file");
        EXPECT_NE(message.text.find("saving"), std::string::npos) << message.text;
        EXPECT_NE(message.text.find(path), std::string::npos) << message.text;
        EXPECT_NE(message.text.find(c.cause), std::string::npos) << message.text;
    }
}

TEST_F(Document, SaveThatPassesTheFileSizeLimitSaysSoAndLeavesNoTemporaryFile)
{
    // A real failure in the middle of writing: the file-size limit stops the write after the first
    // bytes, as a full disc would.
    library.AddSample("Kit/", "long.wav", records::Ramp(200000, 0));
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.GetSong().GetSound(0)->Load("long.wav", "Kit/", true);
    // A folder for this one file, so that the final check for emptiness catches both a
    // half-written song and a leftover temporary file.
    const fs::path songs = Folder() / "songs";
    fs::create_directory(songs);
    const std::string path = (songs / "big.brixPulse2").string();

    // The limit applies to a whole process and would hit the later tests as well, so it is set in
    // a child.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        // Going over the limit normally kills the process by SIGXFSZ. With the signal ignored, the
        // write fails with EFBIG instead, and that becomes the "larger than" text.
        const rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The value stays 1 if the save goes through without an exception. A complete message
        // makes it 0, an incomplete one 2.
        int code = 1;
        try
        {
            // Embedding is what makes the file large. Without the audio the song might fit under
            // the limit.
            doc.SaveAs(path, true);
        }
        catch (const std::exception& error)
        {
            const std::string text = CBrixPulseDoc::MakeSaveErrorMessage(error).text;
            code = text.find("saving") != std::string::npos && text.find(path) != std::string::npos &&
                           text.find("larger than") != std::string::npos
                       ? 0
                       : 2;
        }
        // Leaves without running destructors, so the child does not clean up the folder that the
        // parent is still using. The exit code carries the result back.
        std::_Exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended by itself and was not killed by a
    // signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: the save succeeded, 2: the message lacks saving, the file or the cause";
    EXPECT_TRUE(fs::is_empty(songs));
}

// Copies live where the desktop keeps state that must outlive a reboot, in a folder of this user's
// own.
class AutosaveFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so both variables are remembered before
        // the first change. A variable that was not set is stored without a value, and `TearDown`
        // unsets it again.
        for (const char* name : {"XDG_STATE_HOME", "HOME"})
        {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("XDG_STATE_HOME");
        ::setenv("HOME", temp.Folder().c_str(), 1);
        expected = temp.Folder() / ".local" / "state" / "brixpulse";
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // Plays two parts here: its folder stands in for the user's home, and the documents use it as
    // their library.
    records::Library temp;
    fs::path expected;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(AutosaveFolder, StateHomeComesFirstThenTheHomeFolder)
{
    EXPECT_EQ(CAutosaveStore::DefaultFolder(), expected);
    ::setenv("XDG_STATE_HOME", (temp.Folder() / "state").c_str(), 1);
    EXPECT_EQ(CAutosaveStore::DefaultFolder(), temp.Folder() / "state" / "brixpulse");
    // A relative value is not a valid state folder.
    ::setenv("XDG_STATE_HOME", "state", 1);
    EXPECT_EQ(CAutosaveStore::DefaultFolder(), expected);
}

TEST_F(AutosaveFolder, TheFolderIsMadePrivateAndTheCopyGoesThere)
{
    // The folder exists beforehand and is open to everyone, so creating it with the right mode is
    // not enough: the document has to tighten one that it finds.
    fs::create_directories(expected);
    ::chmod(expected.c_str(), 0777);
    // Without a folder argument the document uses the default one. The mode is read before the
    // first autosave, so it is the constructor that has set it.
    CBrixPulseDoc doc(temp.Get());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    // The mask keeps the nine permission bits and drops the file type, which `st_mode` holds as
    // well.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    doc.SetModifiedFlag();
    doc.Autosave();
    EXPECT_EQ(doc.GetAutosavePath().parent_path(), expected);
    EXPECT_TRUE(fs::exists(doc.GetAutosavePath()));
}

TEST_F(AutosaveFolder, APlantedLinkTurnsAutosavingOffAndSaysWhy)
{
    const fs::path elsewhere = temp.Folder() / "elsewhere";
    fs::create_directories(elsewhere);
    // Just the parent is made, which leaves the folder's own name free for the link.
    fs::create_directories(expected.parent_path());
    fs::create_directory_symlink(elsewhere, expected);

    CBrixPulseDoc doc(temp.Get());
    // An empty path means that autosaving is off. The constructor does not throw, so the user can
    // still work.
    EXPECT_TRUE(doc.GetAutosavePath().empty());
    doc.SetModifiedFlag();
    try
    {
        // The flag was raised first, as an unmodified song would be skipped without a word. The
        // reason appears here and has to name the folder that was refused.
        doc.Autosave();
        ADD_FAILURE() << "an autosave that cannot happen must say so";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find(expected.string()), std::string::npos) << error.what();
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(Document, AFailingAutosaveRaisesTheReasonAndTheNextOneWorksAgain)
{
    const fs::path folder = Folder() / "copies";
    // The test does not create this folder. That the first autosave succeeds shows that the
    // document does.
    CBrixPulseDoc doc(library.Get(), folder);
    doc.SetModifiedFlag();
    doc.Autosave();
    ASSERT_TRUE(fs::exists(doc.GetAutosavePath()));
    // The folder vanishes under the running window (a cleaner, a full disc being emptied by hand).
    fs::remove_all(folder);
    EXPECT_THROW(doc.Autosave(), CArchiveFileException);
    fs::create_directories(folder);
    // The failed attempt left the modified flag up and the path as it was, so trying again is all
    // it takes.
    EXPECT_NO_THROW(doc.Autosave());
    EXPECT_TRUE(fs::exists(doc.GetAutosavePath()));
}

TEST_F(Document, DrumsAddedLaterLoadFromTheSameLibrary)
{
    CSampleBuffer frames;
    frames.Allocate(3);
    // The frames are (0, 0), (100, -100) and (200, -200).
    for (int32_t i = 0; i < 3; ++i)
        frames[i] = StereoFrame{static_cast<int16_t>(100 * i), static_cast<int16_t>(-100 * i)};
    library.AddSample("Kit/", "snare.wav", frames);

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.SetModifiedFlag();
    doc.SaveAs(SongPath("kit.brixPulse2"), false);
    ASSERT_FALSE(doc.OnOpenDocument(SongPath("kit.brixPulse2")).has_value());

    // Both a new song and a loaded one hand the library to the drums the screens add later.
    CSound* added = doc.GetSong().AddSound();
    ASSERT_EQ(added->GetLibrary(), &library.Get());
    // The folder is given without its closing slash here, and the sample stored under "Kit/" must
    // be found all the same.
    added->Load("snare.wav", "Kit", true);
    EXPECT_EQ(added->GetSample().GetFrameCount(), 3);
}

TEST_F(Document, TheModifiedFlagFollowsTheHistoryAndEverySongStartsAFreshOne)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    doc.GetSong().SetMasterVolume(77);
    // Edits go straight to the song, and `CommitStep` turns what has changed since the last step
    // into one that can be undone. It returns true when there was something to record.
    EXPECT_TRUE(doc.CommitStep());
    EXPECT_TRUE(doc.IsModified());
    doc.SaveAs(SongPath("song.brixPulse2"), false);
    EXPECT_FALSE(doc.IsModified());

    // Away from the saved state and back: modified, then not.
    doc.GetSong().SetMasterVolume(99);
    doc.CommitStep();
    EXPECT_TRUE(doc.IsModified());
    // The volumes form the line start, 77, 99, with the save at 77. Undo lands on 77 and the song
    // counts as unmodified, a second undo leaves the saved state, and redo returns to it. The flag
    // compares the place in the history with the saved one and does not count edits.
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetSong().GetMasterVolume(), 77);
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
    doc.Redo();
    EXPECT_FALSE(doc.IsModified());

    // An edit that no screen committed yet is saved as a step of its own, and can be undone.
    doc.GetSong().SetMasterVolume(50);
    ASSERT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsModified());
    doc.Undo();
    EXPECT_EQ(doc.GetSong().GetMasterVolume(), 77);

    EXPECT_FALSE(doc.OnOpenDocument(SongPath("song.brixPulse2")).has_value());
    // Opening a file and starting a new song both drop the old steps. Otherwise an undo would
    // bring back parts of a song that is no longer there.
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.CanRedo());
    doc.GetSong().SetLoop(0);
    doc.CommitStep();
    doc.OnNewDocument();
    EXPECT_FALSE(doc.CanUndo());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, RecoveredWorkStaysUnsavedWhateverIsUndone)
{
    WriteOrphan("dead", MakeDistinct);
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_FALSE(doc.AnswerRecovery(true).has_value());
    EXPECT_FALSE(doc.CanUndo());
    doc.GetSong().SetMasterVolume(12);
    doc.CommitStep();
    // The undo returns to the start of the history. After an ordinary open that would be the saved
    // state, but recovered work has no saved state to return to.
    doc.Undo();
    // Back where the work came back, which no file holds.
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}
