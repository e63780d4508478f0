// The document's file logic: name repair, the song-file check, opening with its messages,
// saving, and the autosave copy from writing to recovery and deletion.

#include "platform/CArchiveFileException.h"
#include "platform/CArchiveReader.h"
#include "platform/CFormatException.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "sound/CSound.h"
#include "sound/SoundRecordFixture.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class Document : public testing::Test
{
protected:
    fs::path Folder() const { return library.Folder(); }
    std::string SongPath(const std::string& name) const { return (Folder() / name).string(); }

    // A song that no default song could be mistaken for.
    static void MakeDistinct(CSong& song)
    {
        song.AddPattern()->SetName("Verse");
        song.GetTempoChange(0)->SetTempo(133);
    }
    static bool IsDistinct(const CSong& song)
    {
        return song.GetPatternCount() == 2 && song.GetPattern(1)->GetName() == "Verse" &&
               song.GetStartTempo() == 133;
    }
    static bool IsDefault(const CSong& song)
    {
        return song.GetPatternCount() == 1 && song.GetStartTempo() == 120 && song.GetTrackCount() == 2;
    }

    records::Library library;
};
} // namespace

TEST(DocumentPath, ShortExtensionIsRepairedCaseSensitively)
{
    EXPECT_EQ(CBrixPulseDoc::RepairPath("song.bri"), "song.brixPulse2");
    EXPECT_EQ(CBrixPulseDoc::RepairPath("song.BRI"), "song.BRI");
    EXPECT_EQ(CBrixPulseDoc::RepairPath("song.brixPulse2"), "song.brixPulse2");
    EXPECT_EQ(CBrixPulseDoc::RepairPath("bri"), "bri");
}

TEST(DocumentPath, OnlySongFilesCountAsSongs)
{
    EXPECT_TRUE(CBrixPulseDoc::IsSongPath("/a/SONG.BRIXPULSE2"));
    EXPECT_TRUE(CBrixPulseDoc::IsSongPath("x.brixPulse2"));
    EXPECT_FALSE(CBrixPulseDoc::IsSongPath("drum.wav"));
    EXPECT_FALSE(CBrixPulseDoc::IsSongPath("x.brixPulse2Preset"));
    EXPECT_FALSE(CBrixPulseDoc::IsSongPath("rixpulse2"));
}

TEST_F(Document, SavingUnderTheShortNameWritesAndNamesTheFullOne)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    doc.SetModifiedFlag();
    doc.BeginSaveAs();
    doc.SaveAs(SongPath("song.bri"));
    EXPECT_EQ(doc.GetPathName(), SongPath("song.brixPulse2"));
    EXPECT_TRUE(fs::exists(SongPath("song.brixPulse2")));
    EXPECT_FALSE(fs::exists(SongPath("song.bri")));
    EXPECT_FALSE(doc.IsModified());

    CBrixPulseDoc other(library.Get(), Folder());
    EXPECT_FALSE(other.OnOpenDocument(SongPath("song.brixPulse2")).has_value());
    EXPECT_TRUE(IsDistinct(other.GetSong()));
    EXPECT_EQ(other.GetPathName(), SongPath("song.brixPulse2"));
}

TEST_F(Document, OpeningAnotherKindOfFileChangesNothing)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    doc.SetModifiedFlag();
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
    writer.OnSaveDocument(SongPath("SONG.BRIXPULSE2"));
    CBrixPulseDoc doc(library.Get(), Folder());
    EXPECT_FALSE(doc.OnOpenDocument(SongPath("SONG.BRIXPULSE2")).has_value());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}

TEST_F(Document, FailedLoadsLeaveANewSongAndSayWhy)
{
    struct Case
    {
        const char* name;
        records::Bytes bytes;
        std::string text;
    };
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
        std::ofstream(SongPath(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        CBrixPulseDoc doc(library.Get(), Folder());
        doc.SaveAs(SongPath("previous.brixPulse2"));
        MakeDistinct(doc.GetSong());
        doc.SetModifiedFlag();
        const auto message = doc.OnOpenDocument(SongPath(c.name));
        ASSERT_TRUE(message.has_value()) << c.name;
        EXPECT_EQ(message->title, CBrixPulseDoc::kOpenErrorTitle) << c.name;
        EXPECT_EQ(message->text, c.text) << c.name;
        EXPECT_TRUE(IsDefault(doc.GetSong())) << c.name;
        EXPECT_FALSE(doc.IsModified()) << c.name;
        // A plain save must not put the half-read song over the earlier file.
        EXPECT_TRUE(doc.GetPathName().empty()) << c.name;
    }
}

TEST_F(Document, MissingFileLeavesTheSongAlone)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    MakeDistinct(doc.GetSong());
    const auto message = doc.OnOpenDocument(SongPath("absent.brixPulse2"));
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->title, CBrixPulseDoc::kOpenErrorTitle);
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
}

TEST_F(Document, SaveWithoutANameAsksForOne)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    EXPECT_FALSE(doc.Save());
    doc.SaveAs(SongPath("a.brixPulse2"));
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.Save());
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, SaveDialogStartsWithEmbedAllOffAndAPlainSaveKeepsWhatItLeft)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(8, 0));
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.GetSong().GetSound(0)->Load("a.wav", "Kit/", true);
    doc.GetSong().SetEmbedAllAudio(1);
    doc.BeginSaveAs();
    EXPECT_EQ(doc.GetSong().GetEmbedAllAudio(), 0);

    doc.GetSong().SetEmbedAllAudio(1); // the box was ticked
    doc.SaveAs(SongPath("embedded.brixPulse2"));
    ASSERT_TRUE(doc.Save());
    records::Library empty;
    CBrixPulseDoc reader(empty.Get(), Folder());
    EXPECT_FALSE(reader.OnOpenDocument(SongPath("embedded.brixPulse2")).has_value());
    EXPECT_TRUE(records::SameFrames(reader.GetSong().GetSound(0)->GetSample(), records::Ramp(8, 0)));
}

TEST_F(Document, AutosaveIsWrittenOnlyForUnsavedWorkAndNeverWithAudio)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(8, 0));
    CBrixPulseDoc doc(library.Get(), Folder());
    const fs::path autosave = doc.GetAutosavePath();
    EXPECT_EQ(autosave, Folder() / "autosave.brixPulse2");

    doc.Autosave();
    EXPECT_FALSE(fs::exists(autosave));

    doc.GetSong().GetSound(0)->Load("a.wav", "Kit/", true);
    doc.GetSong().SetEmbedAllAudio(1);
    doc.SetModifiedFlag();
    doc.Autosave();
    ASSERT_TRUE(fs::exists(autosave));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetSong().GetEmbedAllAudio(), 0);
    CArchiveReader file(autosave);
    records::Bytes head(28);
    file.ReadBytes(head.data(), head.size());
    EXPECT_EQ(records::Bytes(head.begin() + 20, head.end()), records::Layout().I32(1).I32(0).Get());
}

TEST_F(Document, AutosaveWaitsWhileTheSongIsWrittenToAudio)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.SetModifiedFlag();
    doc.SetWriteInProgress(true);
    doc.Autosave();
    EXPECT_FALSE(fs::exists(doc.GetAutosavePath()));
    doc.SetWriteInProgress(false);
    doc.Autosave();
    EXPECT_TRUE(fs::exists(doc.GetAutosavePath()));
}

TEST_F(Document, RecoveryBringsTheWorkBackUnnamedAndModified)
{
    CBrixPulseDoc crashed(library.Get(), Folder());
    crashed.SaveAs(SongPath("old.brixPulse2"));
    MakeDistinct(crashed.GetSong());
    crashed.SetModifiedFlag();
    crashed.Autosave();

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    EXPECT_FALSE(doc.AnswerRecovery(true).has_value());
    EXPECT_FALSE(doc.IsRecoveryOffered());
    EXPECT_TRUE(IsDistinct(doc.GetSong()));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().empty());
    EXPECT_FALSE(doc.Save());

    // Only the first new document offers it.
    doc.OnNewDocument();
    EXPECT_FALSE(doc.IsRecoveryOffered());
    EXPECT_TRUE(IsDefault(doc.GetSong()));
}

TEST_F(Document, DecliningRecoveryDeletesTheCopy)
{
    CBrixPulseDoc crashed(library.Get(), Folder());
    crashed.SetModifiedFlag();
    crashed.Autosave();
    ASSERT_TRUE(fs::exists(crashed.GetAutosavePath()));

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    EXPECT_FALSE(doc.AnswerRecovery(false).has_value());
    EXPECT_FALSE(fs::exists(doc.GetAutosavePath()));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, UnreadableCopyIsReportedAndLeavesANewSong)
{
    std::ofstream(Folder() / "autosave.brixPulse2") << "junk";
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.OnNewDocument();
    ASSERT_TRUE(doc.IsRecoveryOffered());
    const auto message = doc.AnswerRecovery(true);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->title, CBrixPulseDoc::kOpenErrorTitle);
    EXPECT_TRUE(IsDefault(doc.GetSong()));
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(Document, SavingAndClosingDeleteTheCopy)
{
    const fs::path autosave = Folder() / "autosave.brixPulse2";
    {
        CBrixPulseDoc doc(library.Get(), Folder());
        doc.SetModifiedFlag();
        doc.Autosave();
        ASSERT_TRUE(fs::exists(autosave));
        doc.SaveAs(SongPath("a.brixPulse2"));
        EXPECT_FALSE(fs::exists(autosave));

        doc.SetModifiedFlag();
        doc.Autosave();
        ASSERT_TRUE(fs::exists(autosave));
        doc.Save();
        EXPECT_FALSE(fs::exists(autosave));

        doc.SetModifiedFlag();
        doc.Autosave();
        ASSERT_TRUE(fs::exists(autosave));
    }
    EXPECT_FALSE(fs::exists(autosave));
}

TEST_F(Document, FailedSaveRaisesTheFileErrorAndKeepsTheFlag)
{
    CBrixPulseDoc doc(library.Get(), Folder());
    doc.SetModifiedFlag();
    EXPECT_THROW(doc.OnSaveDocument(SongPath("no folder/x.brixPulse2")), CArchiveFileException);
    EXPECT_TRUE(doc.IsModified());
}

// The fallback folder under the temporary folder belongs to this user alone.
class AutosaveFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"})
        {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", temp.Folder().c_str(), 1);
        expected = temp.Folder() / ("brixPulse-" + std::to_string(::geteuid()));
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

    records::Library temp;
    fs::path expected;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(AutosaveFolder, RuntimeFolderComesFirst)
{
    ::setenv("XDG_RUNTIME_DIR", temp.Folder().c_str(), 1);
    EXPECT_EQ(CBrixPulseDoc::DefaultAutosaveFolder(), temp.Folder());
}

TEST_F(AutosaveFolder, FallbackFolderIsMadePrivate)
{
    EXPECT_EQ(CBrixPulseDoc::DefaultAutosaveFolder(), expected);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod(expected.c_str(), 0777);
    EXPECT_EQ(CBrixPulseDoc::DefaultAutosaveFolder(), expected);
    ASSERT_EQ(::stat(expected.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(AutosaveFolder, PlantedLinkTurnsAutosavingOff)
{
    const fs::path elsewhere = temp.Folder() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, expected);
    EXPECT_TRUE(CBrixPulseDoc::DefaultAutosaveFolder().empty());

    CBrixPulseDoc doc(temp.Get(), fs::path());
    doc.SetModifiedFlag();
    EXPECT_NO_THROW(doc.Autosave());
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(Document, DrumsAddedLaterLoadFromTheSameLibrary)
{
    CSampleBuffer frames;
    frames.Allocate(3);
    for (int32_t i = 0; i < 3; ++i)
        frames[i] = StereoFrame{static_cast<int16_t>(100 * i), static_cast<int16_t>(-100 * i)};
    library.AddSample("Kit/", "snare.wav", frames);

    CBrixPulseDoc doc(library.Get(), Folder());
    doc.SetModifiedFlag();
    doc.BeginSaveAs();
    doc.SaveAs(SongPath("kit.brixPulse2"));
    ASSERT_FALSE(doc.OnOpenDocument(SongPath("kit.brixPulse2")).has_value());

    // Both a new song and a loaded one hand the library to the drums the screens add later.
    CSound* added = doc.GetSong().AddSound();
    ASSERT_EQ(added->GetLibrary(), &library.Get());
    added->Load("snare.wav", "Kit", true);
    EXPECT_EQ(added->GetSample().GetFrameCount(), 3);
}
