#include "platform/CMemorySettingsStore.h"
#include "sound/CSoundLibrary.h"
#include "sound/SoundLibraryTestFolder.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// A library whose roots are exactly the given texts, as if the user had typed them.
class LibraryWithRoots
{
public:
    LibraryWithRoots(const std::string& programDirectory, const std::vector<std::string>& roots)
    {
        m_settings.SetInt("Root folders", "Folder count", static_cast<int32_t>(roots.size()));
        for (size_t i = 0; i < roots.size(); ++i)
            m_settings.SetString("Root folders", "Folder " + std::to_string(i), roots[i]);
        m_library = std::make_unique<CSoundLibrary>(&m_settings, programDirectory);
    }
    CSoundLibrary& operator*() { return *m_library; }
    CSoundLibrary* operator->() { return m_library.get(); }

private:
    CMemorySettingsStore m_settings;
    std::unique_ptr<CSoundLibrary> m_library;
};

} // namespace

TEST(SoundLibraryLookup, FirstRootHoldingTheFileWins)
{
    SoundLibraryTestFolder folder;
    folder.MakeFile("first/Kits/kick.wav");
    folder.MakeFile("second/Kits/kick.wav");
    folder.MakeFile("second/Kits/snare.wav");
    LibraryWithRoots library(folder.Text(), {"missing", "first", "second"});

    EXPECT_EQ(fs::path(library->GetFullPath("Kits/", "kick.wav")), folder.Path() / "first/Kits/kick.wav");
    EXPECT_EQ(fs::path(library->GetFullPath("Kits/", "snare.wav")), folder.Path() / "second/Kits/snare.wav");
    EXPECT_TRUE(library->FindFile("Kits/", "snare.wav"));
    EXPECT_FALSE(library->FindFile("Kits/", "clap.wav"));
    EXPECT_EQ(library->GetFullPath("Kits/", "clap.wav"), "");

    // Making the second root the default changes which copy is used.
    library->SetDefaultRoot(2);
    EXPECT_EQ(fs::path(library->GetFullPath("Kits/", "kick.wav")), folder.Path() / "second/Kits/kick.wav");
}

TEST(SoundLibraryLookup, RelativeAndAbsoluteRootsReachTheirFolders)
{
    SoundLibraryTestFolder program;
    SoundLibraryTestFolder elsewhere;
    program.MakeFile("Sounds/Kits/kick.wav");
    elsewhere.MakeFile("hat.ogg");

    LibraryWithRoots library(program.Text(), {"Sounds", elsewhere.Text()});
    EXPECT_EQ(fs::path(library->GetFullPath("Kits", "kick.wav")), program.Path() / "Sounds/Kits/kick.wav");
    EXPECT_EQ(fs::path(library->GetFullPath("", "hat.ogg")), elsewhere.Path() / "hat.ogg");
    EXPECT_EQ(fs::path(library->GetFullPath("/", "hat.ogg")), elsewhere.Path() / "hat.ogg");

    // The default library with no settings finds the Sounds folder beside the program.
    CSoundLibrary defaults(nullptr, program.Path());
    EXPECT_TRUE(defaults.FindFile("Kits/", "kick.wav"));
    EXPECT_FALSE(defaults.FindFile("", "hat.ogg"));
}

TEST(SoundLibraryLookup, WindowsFoldersAndSpellingsAreFound)
{
    SoundLibraryTestFolder folder;
    folder.MakeFile("lib/Kits/Rock/Kick.wav");
    folder.MakeFile("lib/ÄÖ/Crash.WAV");
    LibraryWithRoots library(folder.Text(), {"lib"});

    struct Case
    {
        std::string folder;
        std::string fileName;
        std::string expected; // below the root; empty when not found
    };
    const std::vector<Case> cases = {
        {"Kits\\Rock\\", "Kick.wav", "Kits/Rock/Kick.wav"},
        {"\\Kits\\Rock", "Kick.wav", "Kits/Rock/Kick.wav"},
        {"kits/ROCK/", "kick.WAV", "Kits/Rock/Kick.wav"},
        {"KITS\\rock\\", "KICK.wav", "Kits/Rock/Kick.wav"},
        {"äö/", "crash.wav", "ÄÖ/Crash.WAV"},
        {"Kits/", "Rock/kick.wav", "Kits/Rock/Kick.wav"},
        {"kits/rock/", "kik.wav", ""},
        {"Kits/Rock/", "", ""},
        {"Kits/", "Rock", ""}, // a folder is not a sample
    };
    for (const Case& c : cases)
    {
        std::string found = library->GetFullPath(c.folder, c.fileName);
        std::string expected = c.expected.empty() ? "" : (folder.Path() / "lib" / c.expected).string();
        EXPECT_EQ(found, expected) << c.folder << " + " << c.fileName;
    }
}

TEST(SoundLibraryLookup, ExactSpellingIsPreferredAndAMismatchedBranchIsLeftForAMatchingOne)
{
    SoundLibraryTestFolder folder;
    folder.MakeFile("lib/kit/kick.wav");
    folder.MakeFile("lib/kit/KICK.wav");
    // "KIT" differs from "kit" only in case; only the upper-case spelling holds the snare.
    folder.MakeFile("lib/KIT/snare.wav");
    LibraryWithRoots library(folder.Text(), {"lib"});

    EXPECT_EQ(fs::path(library->GetFullPath("kit/", "KICK.wav")), folder.Path() / "lib/kit/KICK.wav");
    EXPECT_EQ(fs::path(library->GetFullPath("kit/", "kick.wav")), folder.Path() / "lib/kit/kick.wav");
    EXPECT_EQ(fs::path(library->GetFullPath("kit/", "snare.wav")), folder.Path() / "lib/KIT/snare.wav");
    // "KIT" is tried first but holds no kick, so the walk goes back and takes "kit".
    EXPECT_EQ(fs::path(library->GetFullPath("Kit/", "Kick.wav")), folder.Path() / "lib/kit/KICK.wav");
}

TEST(SoundLibraryLookup, NamesThatClimbOutOfARootAreNotFound)
{
    // The root sits inside the test folder, next to a file that a hostile song might name.
    SoundLibraryTestFolder folder;
    folder.MakeFile("outside.wav");
    folder.MakeFile("lib/Kits/kick.wav");
    folder.MakeFile("lib/C:/kick.wav");
    LibraryWithRoots library(folder.Text(), {"lib"});
    const std::string absoluteOutside = (folder.Path() / "outside.wav").string();

    struct Case
    {
        std::string folder;
        std::string fileName;
    };
    const std::vector<Case> cases = {
        {"../", "outside.wav"},
        {"..\\", "outside.wav"},
        {"Kits/../../", "outside.wav"},
        {"Kits\\..\\..\\", "outside.wav"},
        {"", "../outside.wav"},
        {"", "..\\outside.wav"},
        {"Kits/", "../../outside.wav"},
        {"", absoluteOutside},
        {"", "\\" + absoluteOutside.substr(1)},
        {"C:\\", "kick.wav"},
        {"c:/", "kick.wav"},
        {"", "C:kick.wav"},
        {"Kits/../Kits/", "kick.wav"},
        {"./Kits/", "kick.wav"},
        {"Kits/", std::string("kick.wav\0.txt", 13)},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(library->FindFile(c.folder, c.fileName)) << c.folder << " + " << c.fileName;
        EXPECT_EQ(library->GetFullPath(c.folder, c.fileName), "") << c.folder << " + " << c.fileName;
    }
    // An absolute-looking folder is taken as the drum's folder below the root, which is where
    // its leading separators are dropped, so it stays inside.
    EXPECT_TRUE(library->FindFile("/Kits/", "kick.wav"));
    EXPECT_FALSE(library->FindFile(folder.Text(), "outside.wav"));
}

TEST(SoundLibraryLookup, RootsThatCannotBeSearchedHereContributeNothing)
{
    SoundLibraryTestFolder folder;
    folder.MakeFile("lib/kick.wav");
    // A Windows drive root is relative on this system: searching it would depend on the
    // current directory, so it is skipped even when such a folder happens to exist there.
    fs::path previous = fs::current_path();
    fs::current_path(folder.Path());
    folder.MakeFile("C:\\Samples/kick.wav");
    folder.MakeFile("C:/Samples/kick.wav");
    LibraryWithRoots library("/nonexistent/program",
                             {"C:\\Samples", "missing", (folder.Path() / "lib").string()});
    std::string found = library->GetFullPath("", "kick.wav");
    fs::current_path(previous);
    EXPECT_EQ(fs::path(found), folder.Path() / "lib/kick.wav");
}
