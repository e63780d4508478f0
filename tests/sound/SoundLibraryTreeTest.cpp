/*
 * Checks how CSoundLibrary turns its roots and its embedded store into a flat list of samples and
 * into a folder tree shown as rows. The fixture lays out two overlapping roots on disc; tests then
 * expand folders by ClickRow or ExpandTo and compare the visible rows as text through Describe.
 * Row numbers shift whenever a folder opens or closes, so the numbers used in a test hold only for
 * the state reached at that point. The tree is scanned on first use and kept until a rescan is
 * asked for.
 */
#include "platform/CMemorySettingsStore.h"
#include "sound/CSoundLibrary.h"
#include "sound/SoundLibraryTestFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Row = CSoundLibrary::Row;
using Kind = CSoundLibrary::Row::Kind;

namespace
{

// The contents play no part in these tests; the store just needs a buffer to go with the name.
CSampleBuffer Frames(int32_t count)
{
    CSampleBuffer buffer;
    buffer.Allocate(count);
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = StereoFrame{static_cast<int16_t>(i), static_cast<int16_t>(-i)};
    return buffer;
}

// The rows as one readable line each: "F name" for a file (with "*" when embedded),
// "+ name" / "- name" for a collapsed / expanded folder, indented two spaces per depth.
std::vector<std::string> Describe(const std::vector<Row>& rows)
{
    std::vector<std::string> lines;
    for (const Row& row : rows)
    {
        std::string line(static_cast<size_t>(row.depth) * 2, ' ');
        switch (row.kind)
        {
        case Kind::NoSound:
            line += row.name;
            break;
        case Kind::File:
            // The folder is printed as well, so a test sees the root-relative path a row would
            // hand on, not only the name on show.
            line += std::string(row.embedded ? "F* " : "F ") + row.folder + row.name;
            break;
        case Kind::Folder:
            line += std::string(row.expanded ? "- " : "+ ") + row.name;
            break;
        }
        lines.push_back(line);
    }
    return lines;
}

// One text per entry, folder and name joined, with "*" in front of embedded samples. The order is
// left as listed.
std::vector<std::string> Names(const std::vector<CSoundLibrary::SoundEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back((entry.embedded ? "*" : "") + entry.folder + entry.fileName);
    return names;
}

// Gives each test a fresh disc layout and a library with the roots "lib" and "second", in that
// order.
class SoundLibraryTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder.MakeFile("lib/zeta.wav");
        m_folder.MakeFile("lib/Alpha.OGG");
        // This file and the next have no sound extension and must not turn up in a list or a row.
        m_folder.MakeFile("lib/notes.txt");
        m_folder.MakeFile("lib/readme");
        m_folder.MakeFile("lib/kits/Rock/Snare.wav");
        m_folder.MakeFile("lib/kits/Rock/kick.WAV");
        m_folder.MakeFile("lib/kits/Jazz/brush.ogg");
        m_folder.MakeFile("lib/kits/hat.wav");
        m_folder.MakeFile("lib/Bass/sub.wav");
        // A folder without samples gets no row, so "Empty" is missing from the expected trees.
        m_folder.MakeFolder("lib/Empty");
        m_folder.MakeFolder("lib/Fake.wav"); // a folder with a sample's name is still a folder
        m_folder.MakeFile("lib/Fake.wav/inner.wav");
        // The second root repeats the "kits" folder and the name zeta.wav, to show that folders
        // are merged while files of the same name are not.
        m_folder.MakeFile("second/kits/cowbell.wav");
        m_folder.MakeFile("second/zeta.wav");

        // Both roots are stored as relative names, so they resolve against the test folder passed
        // as the program directory.
        m_settings.SetInt("Root folders", "Folder count", 2);
        m_settings.SetString("Root folders", "Folder 0", "lib");
        m_settings.SetString("Root folders", "Folder 1", "second");
        m_library = std::make_unique<CSoundLibrary>(&m_settings, m_folder.Path());
    }

    // Members are destroyed in reverse order, so the library goes first, while the settings it
    // points to and the folder on disc still exist. Keep m_library last.
    SoundLibraryTestFolder m_folder;
    CMemorySettingsStore m_settings;
    std::unique_ptr<CSoundLibrary> m_library;
};

} // namespace

TEST_F(SoundLibraryTree, ListingHasEmbeddedFirstThenEverySampleOfEveryRoot)
{
    m_library->GetEmbeddedStore().Add("/Song\\Only//", "ghost.wav", Frames(4));
    std::vector<std::string> names = Names(m_library->ListAllSounds());

    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "*Song\\Only/ghost.wav");
    // The disc order within a folder is the system's, so compare as a set per root.
    ASSERT_EQ(names.size(), 11u);
    // Entry 0 is the embedded sample, 1 to 8 belong to "lib" and 9 to 10 to "second". The size
    // check above must stay fatal, or these iterators could run past the end. zeta.wav is listed
    // once for each root.
    std::vector<std::string> firstRoot(names.begin() + 1, names.begin() + 9);
    std::vector<std::string> secondRoot(names.begin() + 9, names.end());
    std::sort(firstRoot.begin(), firstRoot.end());
    std::sort(secondRoot.begin(), secondRoot.end());
    EXPECT_EQ(firstRoot, (std::vector<std::string>{"Alpha.OGG", "Bass/sub.wav", "Fake.wav/inner.wav",
                                                   "kits/Jazz/brush.ogg", "kits/Rock/Snare.wav",
                                                   "kits/Rock/kick.WAV", "kits/hat.wav", "zeta.wav"}));
    EXPECT_EQ(secondRoot, (std::vector<std::string>{"kits/cowbell.wav", "zeta.wav"}));
}

TEST_F(SoundLibraryTree, RowsListTopFilesThenCollapsedFoldersSortedIgnoringCase)
{
    m_library->GetEmbeddedStore().Add("", "Beat.wav", Frames(4));
    EXPECT_FALSE(m_library->IsScanned());
    // Asking for the rows is what starts the scan. Beat.wav is sorted in among the disc's files,
    // and the two zeta.wav rows come from the two roots.
    EXPECT_EQ(Describe(m_library->GetRows()), (std::vector<std::string>{
                                                  "(No sound)",
                                                  "F Alpha.OGG",
                                                  "F* Beat.wav",
                                                  "F zeta.wav",
                                                  "F zeta.wav",
                                                  "+ Bass",
                                                  "+ Fake.wav",
                                                  "+ kits",
                                              }));
    EXPECT_TRUE(m_library->IsScanned());
    EXPECT_EQ(m_library->GetRowCount(), 8);
}

TEST_F(SoundLibraryTree, ClickingFoldersExpandsAndCollapsesThem)
{
    // Without an embedded sample the rows are (No sound), three files, Bass, Fake.wav and kits,
    // which puts kits at index 6.
    ASSERT_EQ(m_library->GetRows()[6].name, "kits");
    CSoundLibrary::Choice choice = m_library->ClickRow(6);
    EXPECT_TRUE(choice.IsFolder());
    // This file name marks a choice as a folder; it is not a sample to load.
    EXPECT_EQ(choice.fileName, "!FOLDER");
    EXPECT_EQ(choice.folder, "kits/");

    // Both roots' "kits" folders are one node; their files keep the root-relative folder.
    EXPECT_EQ(Describe(m_library->GetRows()), (std::vector<std::string>{
                                                  "(No sound)",
                                                  "F Alpha.OGG",
                                                  "F zeta.wav",
                                                  "F zeta.wav",
                                                  "+ Bass",
                                                  "+ Fake.wav",
                                                  "- kits",
                                                  "  F kits/cowbell.wav",
                                                  "  F kits/hat.wav",
                                                  "  + Jazz",
                                                  "  + Rock",
                                              }));
    // Row 10 is Rock. Opening it adds its two files, taking 11 rows to 13, and Snare.wav comes
    // last because sorting ignores case.
    EXPECT_TRUE(m_library->ClickRow(10).IsFolder());
    EXPECT_EQ(Describe(m_library->GetRows()).back(), "    F kits/Rock/Snare.wav");
    EXPECT_EQ(m_library->GetRowCount(), 13);

    // Collapsing the outer folder hides the inner one but keeps it open for next time.
    EXPECT_TRUE(m_library->ClickRow(6).IsFolder());
    EXPECT_EQ(m_library->GetRowCount(), 7);
    EXPECT_TRUE(m_library->ClickRow(6).IsFolder());
    EXPECT_EQ(m_library->GetRowCount(), 13);
    // Row 10 is Rock again, still open after its parent was closed and reopened.
    EXPECT_EQ(m_library->GetRows()[10].expanded, true);
}

TEST_F(SoundLibraryTree, ClickingFilesAndNoSoundNamesTheSampleToLoad)
{
    // Nothing has asked for rows yet, so the click itself has to work on a library that is not
    // scanned.
    CSoundLibrary::Choice none = m_library->ClickRow(0);
    EXPECT_FALSE(none.IsFolder());
    EXPECT_EQ(none.folder, "");
    EXPECT_EQ(none.fileName, "");

    CSoundLibrary::Choice top = m_library->ClickRow(1);
    EXPECT_EQ(top.folder, "");
    EXPECT_EQ(top.fileName, "Alpha.OGG");

    ASSERT_TRUE(m_library->ExpandTo("kits/Rock/"));
    // Rows 0 to 10 run from (No sound) to Rock, so kick.WAV lands on 11. The check for more than 0
    // rules out both -1 and the "(No sound)" row.
    int32_t row = m_library->FindFileRow("kits/Rock/", "kick.WAV");
    ASSERT_GT(row, 0);
    CSoundLibrary::Choice deep = m_library->ClickRow(row);
    EXPECT_EQ(deep.folder, "kits/Rock/");
    EXPECT_EQ(deep.fileName, "kick.WAV");
    // What a row names is what the library can find.
    EXPECT_TRUE(m_library->FindFile(deep.folder, deep.fileName));
    // Clicking a file changes nothing in the tree.
    EXPECT_EQ(m_library->FindFileRow("kits/Rock/", "kick.WAV"), row);
}

TEST_F(SoundLibraryTree, ExpandingToADrumsFolderMakesItsRowVisible)
{
    // The file exists, but -1 is the answer as long as its folder is collapsed: the search covers
    // visible rows only.
    EXPECT_EQ(m_library->FindFileRow("KITS\\rock\\", "snare.wav"), -1);
    EXPECT_TRUE(m_library->ExpandTo("KITS\\rock\\"));
    int32_t row = m_library->FindFileRow("KITS\\rock\\", "snare.wav");
    ASSERT_GT(row, 0);
    // The row carries the spelling found on disc, not the one asked for.
    EXPECT_EQ(m_library->GetRows()[static_cast<size_t>(row)].name, "Snare.wav");
    // An empty folder and name mean no sample, which is the "(No sound)" row.
    EXPECT_EQ(m_library->FindFileRow("", ""), 0);

    // A folder the tree lacks opens what it can and says so.
    EXPECT_FALSE(m_library->ExpandTo("Bass/Missing/"));
    EXPECT_EQ(Describe(m_library->GetRows())[4], "- Bass");
}

TEST_F(SoundLibraryTree, RescanPicksUpChangesAndStartsCollapsed)
{
    ASSERT_TRUE(m_library->ExpandTo("Bass/"));
    const int32_t before = m_library->GetRowCount();
    m_folder.MakeFile("lib/Bass/808.wav");
    EXPECT_EQ(m_library->GetRowCount(), before) << "the tree is kept until a rescan is asked for";

    m_library->MarkForRescan();
    EXPECT_FALSE(m_library->IsScanned());
    EXPECT_EQ(Describe(m_library->GetRows())[4], "+ Bass");
    ASSERT_TRUE(m_library->ExpandTo("Bass"));
    // A digit sorts before a letter, so the new 808.wav stands ahead of sub.wav, right below Bass
    // at index 4.
    EXPECT_EQ(Describe(m_library->GetRows())[5], "  F Bass/808.wav");

    // Editing the roots also asks for a rescan.
    ASSERT_TRUE(m_library->DeleteRoot(1));
    EXPECT_FALSE(m_library->IsScanned());
    // With the second root gone only one zeta.wav is left, so Bass moves up from index 4 to 3. It
    // is collapsed again.
    EXPECT_EQ(Describe(m_library->GetRows())[3], "+ Bass");
}

TEST(SoundLibraryTreeLinks, AFolderLinkBackUpTheTreeIsScannedOnce)
{
    SoundLibraryTestFolder folder;
    folder.MakeFile("lib/kits/kick.wav");
    // The link leads from inside "lib" back to "lib" itself; a scan that followed it without
    // remembering where it had been would go round through kits/loop/kits/loop.
    fs::create_directory_symlink(folder.Path() / "lib", folder.Path() / "lib/kits/loop");
    CSoundLibrary library(nullptr, folder.Path());
    // The new root is added before the default "Sounds/" is deleted, because the last root left
    // cannot be deleted.
    ASSERT_TRUE(library.AddRoot("lib"));
    ASSERT_TRUE(library.DeleteRoot(0));

    std::vector<CSoundLibrary::SoundEntry> entries = library.ListAllSounds();
    // A second pass through the link would list the same file again under kits/loop/kits/.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].folder, "kits/");
    EXPECT_EQ(entries[0].fileName, "kick.wav");
}
