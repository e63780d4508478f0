/*
 * Pins down the text rules of CSoundPath with tables of inputs and results; no disc is touched.
 * Folders pass through two related forms, WithTrailingSeparator for roots and NormaliseFolder for
 * folders below a root, and the comparison and splitting rules are checked against both kinds of
 * separator. The library's lookup and listing tests expect results that agree with these rules.
 */
#include "sound/CSoundPath.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

struct PathCase
{
    std::string input;
    std::string expected;
};

} // namespace

TEST(SoundLibraryPath, TrailingSeparatorRule)
{
    // A run of separators at the end shrinks to its first one, whichever kind that is:
    // "Sounds\\/\\" keeps the backslash. A slash is added only when there is none, so empty text
    // becomes "/".
    const std::vector<PathCase> cases = {
        {"", "/"},
        {"/", "/"},
        {"Sounds", "Sounds/"},
        {"Sounds/", "Sounds/"},
        {"Sounds//", "Sounds/"},
        {"Sounds\\/\\", "Sounds\\"},
        {"C:\\Samples", "C:\\Samples/"},
        {"/abs/lib///", "/abs/lib/"},
        // Only the end is touched: doubled separators inside stay as written.
        {"a//b", "a//b/"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(CSoundPath::WithTrailingSeparator(c.input), c.expected) << "input: " << c.input;
}

TEST(SoundLibraryPath, FolderNormalForm)
{
    // Unlike the rule for roots, text made only of separators becomes empty, which stands for the
    // root itself. Otherwise the leading run is dropped and the end follows the trailing separator
    // rule.
    const std::vector<PathCase> cases = {
        {"", ""},
        {"/", ""},
        {"\\", ""},
        {"//\\", ""},
        {"Kits/Rock", "Kits/Rock/"},
        {"/Kits//", "Kits/"},
        {"Kits\\Rock\\", "Kits\\Rock\\"},
        {"\\Kits\\Rock", "Kits\\Rock/"},
        {"Kits", "Kits/"},
        {"Ünïcode/Dröms", "Ünïcode/Dröms/"},
    };
    for (const PathCase& c : cases)
    {
        EXPECT_EQ(CSoundPath::NormaliseFolder(c.input), c.expected) << "input: " << c.input;
        // Normalising twice changes nothing: stored folders go through it again on load.
        EXPECT_EQ(CSoundPath::NormaliseFolder(c.expected), c.expected) << "input: " << c.input;
    }
}

TEST(SoundLibraryPath, SplitsAtBothSeparatorsAndDropsEmptyPieces)
{
    EXPECT_EQ(CSoundPath::SplitComponents("\\Kits//Rock\\kick.wav"),
              (std::vector<std::string>{"Kits", "Rock", "kick.wav"}));
    EXPECT_TRUE(CSoundPath::SplitComponents("//\\").empty());
    EXPECT_TRUE(CSoundPath::SplitComponents("").empty());
}

TEST(SoundLibraryPath, UnsafePiecesAreRecognised)
{
    for (const char* piece : {"..", ".", "C:", "c:evil", "Z:\\", ""})
        EXPECT_FALSE(CSoundPath::IsSafeComponent(piece)) << piece;
    // The explicit length of 9 keeps the zero byte and what follows it; built from the bare
    // literal, the string would end at "kick" and test nothing.
    EXPECT_FALSE(CSoundPath::IsSafeComponent(std::string("kick\0.wav", 9)));
    // Names that merely contain dots or a colon later on are ordinary names.
    for (const char* piece : {"...", "..kick.wav", "kick..wav", "Mix: 1.wav", "1:2.wav"})
        EXPECT_TRUE(CSoundPath::IsSafeComponent(piece)) << piece;
}

TEST(SoundLibraryPath, SoundExtensionIgnoresCaseAndNeedsTheWholeEnding)
{
    for (const char* name : {"kick.wav", "kick.WAV", "Snare.Ogg", ".wav", "a.b.oGG", "kick.flac", "KICK.FLAC",
                             "hat.aif", "hat.AIFF", "hat.Aiff", ".flac", "a.wav.aif"})
        EXPECT_TRUE(CSoundPath::HasSoundExtension(name)) << name;
    // "kick.lac" and "kick.fla" guard against comparing only part of the ending, "kickflac"
    // against forgetting the dot.
    for (const char* name : {"kick.txt", "kick.wave", "kickwav", "wav", "kick.wav.bak", "kick.mp3", "ogg",
                             "kick.fla", "kickflac", "hat.aifc", "hat.aiffx", "flac", "aif", "kick.lac"})
        EXPECT_FALSE(CSoundPath::HasSoundExtension(name)) << name;
}

TEST(SoundLibraryPath, CaseFoldingCoversAsciiAndLatin1Capitals)
{
    EXPECT_TRUE(CSoundPath::EqualsIgnoringCase("Kits/ROCK", "kits/rock"));
    EXPECT_TRUE(CSoundPath::EqualsIgnoringCase("ÄÉÖ.wav", "äéö.WAV"));
    // The multiplication sign has no small letter; folding it would turn it into a division sign.
    EXPECT_FALSE(CSoundPath::EqualsIgnoringCase("×", "÷"));
    // A shared beginning is not enough; the longer text is tried on either side of the comparison.
    EXPECT_FALSE(CSoundPath::EqualsIgnoringCase("kick", "kick2"));
    EXPECT_FALSE(CSoundPath::EqualsIgnoringCase("kick", "kic"));
}

TEST(SoundLibraryPath, ListingOrderIgnoresCaseAndIsTotal)
{
    std::vector<std::string> names = {"snare.wav", "Kick.wav", "kick.wav", "HAT.wav", "clap.wav", "KICK.wav"};
    std::sort(names.begin(), names.end(), CSoundPath::LessIgnoringCase);
    // Names equal but for case fall back to byte order, capitals first: KICK, Kick, kick. Without
    // that tie-break their order after std::sort would be unspecified.
    EXPECT_EQ(names, (std::vector<std::string>{"clap.wav", "HAT.wav", "KICK.wav", "Kick.wav", "kick.wav",
                                               "snare.wav"}));
}

TEST(SoundLibraryPath, SameFolderComparesNormalFormsLoosely)
{
    EXPECT_TRUE(CSoundPath::SameFolder("Kits\\Rock\\", "kits/rock/"));
    EXPECT_TRUE(CSoundPath::SameFolder("/", ""));
    EXPECT_TRUE(CSoundPath::SameFolder("/Kits//", "Kits/"));
    EXPECT_FALSE(CSoundPath::SameFolder("Kits/Rock/", "Kits/"));
    // Both sides hold the same letters, so only the place of the separator tells them apart.
    EXPECT_FALSE(CSoundPath::SameFolder("Kits/", "Kit/s/"));
}
