/*
 * Checks the settings store that lives in memory: typed values addressed by section and key, with
 * the caller's default as the answer when nothing suitable is stored. The steps within a test
 * build on each other, because one store is filled, overwritten and emptied along the way.
 * Defaults are mostly chosen to differ from the stored value, so that a fallback can be told from
 * a hit.
 */
#include "platform/CMemorySettingsStore.h"

#include <gtest/gtest.h>

TEST(SettingsStore, ValuesComeBackByTypeAndMissingOrMistypedGiveTheDefault)
{
    CMemorySettingsStore store;
    // Going through the CSettingsStore reference checks the interface that callers can use without
    // knowing the concrete store.
    CSettingsStore& settings = store;
    EXPECT_EQ(settings.GetInt("Root folders", "Folder count", 7), 7);
    EXPECT_EQ(settings.GetString("Root folders", "Folder 0", "none"), "none");

    settings.SetInt("Root folders", "Folder count", -3);
    settings.SetString("Root folders", "Folder 0", "Sounds/Ünïcode/");
    settings.SetString("Installation", "Directory", "/opt/brix");
    EXPECT_EQ(settings.GetInt("Root folders", "Folder count", 7), -3);
    EXPECT_EQ(settings.GetString("Root folders", "Folder 0", ""), "Sounds/Ünïcode/");
    EXPECT_EQ(settings.GetString("Installation", "Directory", ""), "/opt/brix");

    // Each value has one type; asking for the other gives the default, not a guess.
    EXPECT_EQ(settings.GetString("Root folders", "Folder count", "dflt"), "dflt");
    EXPECT_EQ(settings.GetInt("Root folders", "Folder 0", 11), 11);
    // Keys belong to their section.
    EXPECT_FALSE(settings.HasKey("Installation", "Folder count"));
    EXPECT_EQ(settings.GetInt("Installation", "Folder count", 5), 5);

    // Writing again replaces the value, type included.
    settings.SetString("Root folders", "Folder count", "2");
    // The text "2" looks like a number but is not converted, so the default 9 comes back.
    EXPECT_EQ(settings.GetInt("Root folders", "Folder count", 9), 9);
    EXPECT_EQ(settings.GetString("Root folders", "Folder count", ""), "2");
    settings.SetInt("Root folders", "Folder count", 2147483647);
    EXPECT_EQ(settings.GetInt("Root folders", "Folder count", 0), 2147483647);
}

TEST(SettingsStore, DeletingKeysAndSections)
{
    CMemorySettingsStore store;
    store.SetInt("One-shot information", "130", 1);
    store.SetInt("One-shot information", "131", 1);
    store.SetString("Root folders", "Folder 0", "/a/");

    store.DeleteKey("One-shot information", "130");
    EXPECT_FALSE(store.HasKey("One-shot information", "130"));
    EXPECT_TRUE(store.HasKey("One-shot information", "131"));
    // Counts the keys still present, so the deleted "130" no longer contributes.
    EXPECT_EQ(store.GetKeyCount("One-shot information"), 1);

    // Deleting what is not there is harmless.
    store.DeleteKey("One-shot information", "130");
    store.DeleteKey("Nowhere", "x");
    store.DeleteSection("Nowhere");

    store.DeleteSection("One-shot information");
    EXPECT_EQ(store.GetKeyCount("One-shot information"), 0);
    // "131" held 1, so the 0 here is the default and shows that the section took its keys with it.
    EXPECT_EQ(store.GetInt("One-shot information", "131", 0), 0);
    EXPECT_EQ(store.GetString("Root folders", "Folder 0", ""), "/a/");
}
