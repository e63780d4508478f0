/*
 * Checks how CSoundLibrary loads, resolves, edits and stores its list of root folders. StoreRoots
 * plants a list in a memory settings store, a library is built on it, and the tests then look at
 * GetRoots or at the raw keys the library wrote back. The root at index 0 is the default folder,
 * so the order of the list matters throughout. The settings must be filled before the library is
 * built, because the tests expect the list to be there from the start.
 */
#include "platform/CMemorySettingsStore.h"
#include "sound/CSoundLibrary.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

const std::string kSection = "Root folders";

// Writes the count and one numbered key per root, with the texts exactly as given, so that the
// library has to do the normalising. Keys beyond the new count are not removed.
void StoreRoots(CMemorySettingsStore& settings, const std::vector<std::string>& roots)
{
    settings.SetInt(kSection, "Folder count", static_cast<int32_t>(roots.size()));
    for (size_t i = 0; i < roots.size(); ++i)
        settings.SetString(kSection, "Folder " + std::to_string(i), roots[i]);
}

} // namespace

TEST(SoundLibraryRoots, WithoutStoredRootsTheLibraryUsesSoundsBesideTheProgram)
{
    CMemorySettingsStore settings;
    CSoundLibrary library(&settings, "/opt/brix");
    ASSERT_EQ(library.GetRoots(), std::vector<std::string>{"Sounds/"});
    EXPECT_EQ(library.GetDefaultFolder(), "/opt/brix/Sounds/");

    CSoundLibrary withoutStore(nullptr, "/opt/brix/");
    EXPECT_EQ(withoutStore.GetRoots(), std::vector<std::string>{"Sounds/"});
    // The program directory is kept without its trailing slash, unlike the roots, which are kept
    // with one.
    EXPECT_EQ(withoutStore.GetProgramDirectory(), "/opt/brix");
}

TEST(SoundLibraryRoots, ResolvingRelativeAndAbsoluteRoots)
{
    CSoundLibrary library(nullptr, "/opt/brix");
    struct Case
    {
        std::string root;
        std::string resolved;
    };
    // A leading slash, a leading double backslash or a drive letter with a colon makes a root
    // absolute, and it is then not joined to the program directory. An empty root would resolve to
    // "/", the top of the disc, which is why blank entries must not get into the list.
    const std::vector<Case> cases = {
        {"Samples", "/opt/brix/Samples/"},
        {"Samples/Drums\\", "/opt/brix/Samples/Drums\\"},
        {"/srv/samples", "/srv/samples/"},
        {"/srv/samples//", "/srv/samples/"},
        {"\\\\server\\share", "\\\\server\\share/"},
        {"C:\\Samples", "C:\\Samples/"},
        {"d:", "d:/"},
        {"", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.ResolveRoot(c.root), c.resolved) << "root: " << c.root;
}

TEST(SoundLibraryRoots, RelativeProgramDirectoryIsMadeAbsolute)
{
    // The result depends on the current directory, so only its start, its end and the absence of
    // ".." can be checked.
    CSoundLibrary library(nullptr, "bin/../data");
    const std::string directory = library.GetProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.front(), '/');
    EXPECT_EQ(directory.find(".."), std::string::npos);
    EXPECT_TRUE(directory.ends_with("/data")) << directory;
}

TEST(SoundLibraryRoots, StoredRootsAreReadInOrderWithATrailingSeparator)
{
    CMemorySettingsStore settings;
    StoreRoots(settings, {"/srv/a", "Relative\\", "/srv/c//"});
    CSoundLibrary library(&settings, "/opt/brix");
    EXPECT_EQ(library.GetRoots(), (std::vector<std::string>{"/srv/a/", "Relative\\", "/srv/c/"}));
}

TEST(SoundLibraryRoots, DamagedSettingsNeverGiveTheDiscTopAsARoot)
{
    struct Case
    {
        const char* what;
        int32_t count;
        std::vector<std::string> roots;
        std::vector<std::string> expected;
    };
    // A count that is too large adds nothing for the missing entries, and one that is too small or
    // negative cuts the list. Whenever no usable root is left, the default "Sounds/" takes its
    // place.
    const std::vector<Case> cases = {
        {"blank entries are skipped", 3, {"/srv/a", "", "  "}, {"/srv/a/"}},
        {"only blanks fall back to the default", 1, {""}, {"Sounds/"}},
        {"count beyond what was written", 2000000000, {"/srv/a", "/srv/b"}, {"/srv/a/", "/srv/b/"}},
        {"negative count", -4, {"/srv/a"}, {"Sounds/"}},
        {"count below what was written", 1, {"/srv/a", "/srv/b"}, {"/srv/a/"}},
    };
    for (const Case& c : cases)
    {
        CMemorySettingsStore settings;
        StoreRoots(settings, c.roots);
        // Replaces the true count StoreRoots has just written with the one under test.
        settings.SetInt(kSection, "Folder count", c.count);
        CSoundLibrary library(&settings, "/opt/brix");
        EXPECT_EQ(library.GetRoots(), c.expected) << c.what;
    }
}

TEST(SoundLibraryRoots, RootsAreWrittenBackWhenTheLibraryIsDestroyed)
{
    CMemorySettingsStore settings;
    StoreRoots(settings, {"/srv/a", "/srv/b", "/srv/c"});
    {
        // The list goes from a, b, c to a, c, then a, c, Typed, and moving index 2 to the front
        // gives Typed, a, c. The inner scope ends the library before the keys are read.
        CSoundLibrary library(&settings, "/opt/brix");
        ASSERT_TRUE(library.DeleteRoot(1));
        ASSERT_TRUE(library.AddRoot("Typed\\As Is"));
        library.SetDefaultRoot(2);
    }
    EXPECT_EQ(settings.GetInt(kSection, "Folder count", -1), 3);
    // A root added by hand is stored as typed; it gets its trailing separator only when it is
    // loaded again.
    EXPECT_EQ(settings.GetString(kSection, "Folder 0", ""), "Typed\\As Is");
    EXPECT_EQ(settings.GetString(kSection, "Folder 1", ""), "/srv/a/");
    EXPECT_EQ(settings.GetString(kSection, "Folder 2", ""), "/srv/c/");

    // Reading them again gives the same list, trailing separator now added.
    CSoundLibrary reread(&settings, "/opt/brix");
    EXPECT_EQ(reread.GetRoots(), (std::vector<std::string>{"Typed\\As Is/", "/srv/a/", "/srv/c/"}));
}

TEST(SoundLibraryRoots, EveryChangeReachesTheDiscAtOnce)
{
    // What the disc holds at each flush: a crash right after a change must not lose it.
    class FlushedStore final : public CMemorySettingsStore
    {
    public:
        // Records the list by reading the keys back, so an entry shows what was already written
        // when the flush came, not what the library holds in memory.
        void Flush() override
        {
            std::vector<std::string> roots;
            for (int32_t i = 0; i < GetInt(kSection, "Folder count", 0); ++i)
                roots.push_back(GetString(kSection, "Folder " + std::to_string(i), ""));
            flushed.push_back(roots);
        }
        std::vector<std::vector<std::string>> flushed;
    };
    FlushedStore settings;
    StoreRoots(settings, {"/srv/a"});
    CSoundLibrary library(&settings, "/opt/brix");
    ASSERT_TRUE(library.AddRoot("/srv/b"));
    library.SetDefaultRoot(1);
    ASSERT_TRUE(library.DeleteRoot(1));
    // Three changes give exactly three flushes, so building the library flushes nothing. The
    // library is still alive here, so none of them can come from its destructor.
    const std::vector<std::vector<std::string>> expected{
        {"/srv/a/", "/srv/b"}, {"/srv/b", "/srv/a/"}, {"/srv/b"}};
    EXPECT_EQ(settings.flushed, expected);
}

TEST(SoundLibraryRoots, ShrinkingTheListLeavesNoStaleEntriesBehind)
{
    CMemorySettingsStore settings;
    StoreRoots(settings, {"/srv/a", "/srv/b", "/srv/c"});
    {
        CSoundLibrary library(&settings, "/opt/brix");
        // Index 0 is deleted twice because the later roots move down: first /srv/a/ goes, then
        // /srv/b/.
        ASSERT_TRUE(library.DeleteRoot(0));
        ASSERT_TRUE(library.DeleteRoot(0));
    }
    EXPECT_EQ(settings.GetInt(kSection, "Folder count", -1), 1);
    EXPECT_EQ(settings.GetString(kSection, "Folder 0", ""), "/srv/c/");
    EXPECT_FALSE(settings.HasKey(kSection, "Folder 1"));
    EXPECT_FALSE(settings.HasKey(kSection, "Folder 2"));
    // The two keys left are the count and "Folder 0".
    EXPECT_EQ(settings.GetKeyCount(kSection), 2);
}

TEST(SoundLibraryRoots, EditingTheList)
{
    CMemorySettingsStore settings;
    StoreRoots(settings, {"/one", "/two", "/three"});
    CSoundLibrary library(&settings, "/opt/brix");

    // The chosen root moves to the front and the ones before it shift back by one, keeping their
    // order; it does not swap places with the old default.
    library.SetDefaultRoot(2);
    EXPECT_EQ(library.GetRoots(), (std::vector<std::string>{"/three/", "/one/", "/two/"}));
    library.SetDefaultRoot(0);
    EXPECT_EQ(library.GetRoots(), (std::vector<std::string>{"/three/", "/one/", "/two/"}));
    library.SetDefaultRoot(1);
    EXPECT_EQ(library.GetRoots(), (std::vector<std::string>{"/one/", "/three/", "/two/"}));

    EXPECT_FALSE(library.AddRoot(""));
    EXPECT_FALSE(library.AddRoot("   "));
    EXPECT_EQ(library.GetRootCount(), 3);

    // From one, three, two, index 2 removes /two/ and index 0 then removes /one/.
    ASSERT_TRUE(library.DeleteRoot(2));
    ASSERT_TRUE(library.DeleteRoot(0));
    EXPECT_EQ(library.GetRoots(), std::vector<std::string>{"/three/"});
    // The last root cannot go: the library always has a default folder.
    EXPECT_FALSE(library.DeleteRoot(0));
    EXPECT_EQ(library.GetRoots(), std::vector<std::string>{"/three/"});
    EXPECT_EQ(library.GetDefaultFolder(), "/three/");
}

TEST(SoundLibraryRoots, AStoreThatCannotBeWrittenDoesNotStopTheProgramClosing)
{
    // The desktop's store can fail (a read-only settings file); the roots are then lost but
    // the program still exits normally.
    class ReadOnlyStore final : public CMemorySettingsStore
    {
    public:
        void SetInt(const std::string&, const std::string&, int32_t) override
        {
            throw std::runtime_error("settings are read-only");
        }
    };
    ReadOnlyStore settings;
    // Only SetInt throws in this store, so a text can still be planted here.
    settings.SetString(kSection, "Folder 0", "/srv/a");
    auto library = std::make_unique<CSoundLibrary>(&settings, "/opt/brix");
    // The failure to remember is told; the root is still there to use in this run.
    EXPECT_THROW(library->AddRoot("/srv/b"), std::runtime_error);
    // The root the library began with and the new one: the list is changed before the attempt to
    // save it.
    EXPECT_EQ(library->GetRootCount(), 2);
    EXPECT_THROW(library->SaveRoots(), std::runtime_error);
    // Saving still fails at this point, and an exception leaving a destructor would end the
    // program, so the library has to swallow it.
    EXPECT_NO_THROW(library.reset());
}
