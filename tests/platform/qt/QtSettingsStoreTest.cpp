/*
 * Checks the settings store backed by a file, each test working on its own temporary folder.
 * Values written through one store must be found by a second one opened on the same path, and
 * type, range and section boundaries must hold as callers expect. The remaining tests read back
 * through the store that wrote the values.
 */
#include "platform/qt/CQtSettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{
// GoogleTest creates a new fixture object for each test, so no settings carry over; the folder is
// deleted along with it.
class QtSettingsStoreTest : public ::testing::Test
{
protected:
    QString File() const { return m_folder.filePath("settings.ini"); }

    QTemporaryDir m_folder;
};
} // namespace

TEST_F(QtSettingsStoreTest, ValuesSurviveANewStoreOnTheSameFile)
{
    {
        // The enclosing block destroys this store before the file is reopened, so the values below
        // cannot come from the first object.
        CQtSettingsStore store(File());
        store.SetString("Installation", "Directory", "/opt/brix pulse");
        store.SetInt("One-shot information", "61224", 1);
        // The two escaped bytes are the UTF-8 form of one accented letter, which has to survive
        // the trip through the file.
        store.SetString("Recent File List", "File1", "/home/u/Gr\xc3\xbcve.brixPulse2");
        store.Flush();
    }
    CQtSettingsStore reopened(File());
    EXPECT_EQ(reopened.GetString("Installation", "Directory", ""), "/opt/brix pulse");
    EXPECT_EQ(reopened.GetInt("One-shot information", "61224", 0), 1);
    EXPECT_EQ(reopened.GetString("Recent File List", "File1", ""), "/home/u/Gr\xc3\xbcve.brixPulse2");
}

TEST_F(QtSettingsStoreTest, AValueReadWithTheOtherTypeGivesTheDefault)
{
    CQtSettingsStore store(File());
    store.SetString("S", "text", "12");
    store.SetInt("S", "number", 12);
    // The stored text "12" would parse as a number, yet the default is expected: the type of the
    // write decides.
    EXPECT_EQ(store.GetInt("S", "text", -5), -5);
    EXPECT_EQ(store.GetString("S", "number", "none"), "none");
    EXPECT_EQ(store.GetInt("S", "absent", 7), 7);
    EXPECT_TRUE(store.HasKey("S", "text"));
    EXPECT_TRUE(store.HasKey("S", "number"));
    EXPECT_FALSE(store.HasKey("S", "absent"));
}

TEST_F(QtSettingsStoreTest, IntegersKeepTheirFullRange)
{
    CQtSettingsStore store(File());
    for (const int32_t value : {INT32_MIN, -1, 0, INT32_MAX})
    {
        store.SetInt("S", "v", value);
        // The default 99 is not among the tested values, so a match cannot come from a failed
        // lookup.
        EXPECT_EQ(store.GetInt("S", "v", 99), value);
    }
}

TEST_F(QtSettingsStoreTest, DeletingAKeyOrSectionLeavesOtherSectionsAlone)
{
    CQtSettingsStore store(File());
    store.SetString("Root folders", "Folder0", "/a");
    store.SetString("Root folders", "Folder1", "/b");
    store.SetString("Installation", "Directory", "/p");
    store.DeleteKey("Root folders", "Folder0");
    EXPECT_FALSE(store.HasKey("Root folders", "Folder0"));
    EXPECT_TRUE(store.HasKey("Root folders", "Folder1"));
    store.DeleteSection("Root folders");
    EXPECT_FALSE(store.HasKey("Root folders", "Folder1"));
    EXPECT_EQ(store.GetString("Installation", "Directory", ""), "/p");
    store.DeleteKey("Nowhere", "nothing");
}

TEST_F(QtSettingsStoreTest, AKeyWithASlashStaysInItsSection)
{
    CQtSettingsStore store(File());
    // Joined with slashes, section "A" with key "B/C" and section "A/B" with key "C" would both
    // read "A/B/C". The store has to keep them apart, and deleting "A" must still find the key.
    store.SetString("A", "B/C", "x");
    EXPECT_EQ(store.GetString("A", "B/C", ""), "x");
    EXPECT_FALSE(store.HasKey("A/B", "C"));
    store.DeleteSection("A");
    EXPECT_FALSE(store.HasKey("A", "B/C"));
}
