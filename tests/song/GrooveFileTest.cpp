// Grooves in the song file: templates and settings come back whole, a song without them keeps
// its bytes, a version 4 reader sees the straight song, and damaged groove chunks are refused
// (templates) or skipped with a notice (settings).

#include "platform/CArchiveException.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CSongExtension.h"
#include "song/CSongHistory.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "song/CTrack.h"
#include "song/GrooveSetting.h"
#include "song/GrooveTemplate.h"
#include "song/RenderFixture.h"
#include "sound/SoundRecordFixture.h"

#include <cctype>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using records::Bytes;
using records::Layout;

// The tests compare these bytes whole, so a difference in anything the writer saves shows, even
// where no getter is checked.
Bytes GrooveSongFile(CSong& song, CSoundLibrary& library)
{
    CArchiveWriter archive;
    CSongWriter::Write(archive, song, library);
    return archive.GetData();
}

// Exceptions from the reader pass straight through to the caller; the damage table depends on that
// to see a refusal.
void ReadGrooveSong(const Bytes& bytes, CSong& song, CSoundLibrary& library)
{
    CArchiveReader archive(bytes);
    CSongReader::Read(archive, song, library);
}

// Each slot gets its own timing, so slots that come back shifted or swapped fail the comparison.
GrooveTemplate OddTemplate()
{
    GrooveTemplate t;
    t.name = "odd one";
    t.slotsPerBeat = GrooveTemplate::kCoarse;
    // The remainders keep timing within -480 to 480 and velocity within 0 to 200. Slot 0 gets
    // {-480, 0}, slot 1 {-443, 53}, and slot 4 {-332, 11}, since 4 * 53 = 212 wraps past 201.
    for (int32_t i = 0; i < t.SlotCount(); ++i)
        t.places[static_cast<size_t>(i)] = {(i * 37) % 961 - 480, (i * 53) % 201};
    return t;
}

// The numeric amounts all differ from each other, so a field lost or stored in another's place
// shows up as an unequal setting. The caller picks an index that its song's template list holds,
// or kNoTemplate.
GrooveSetting EveryField(int32_t templateIndex)
{
    GrooveSetting g;
    g.swing = 667;
    g.grid = GrooveSetting::Grid::Eighths;
    g.templateIndex = templateIndex;
    g.timingAmount = 35;
    g.velocityAmount = 80;
    g.humaniseMs = 7;
    g.humaniseVelocity = 9;
    return g;
}

// Two patterns with a hit each: the first follows the song, the second has its own groove.
struct GrooveFileSong
{
    records::Library library;
    CSong song;
    // Points at the song's own pattern, the one the tests find again as GetPattern(1) after
    // reading.
    CPattern* second = nullptr;

    GrooveFileSong()
    {
        song.AddSound();
        second = song.AddPattern();
        song.GetTrack(0)->SetPattern(1, second);
        rendertest::Hit(*song.GetPattern(0), 0, 8);
        rendertest::Hit(*second, 0, 24);
        // Set here, before a test takes its first bytes, so the seed is never what tells the plain
        // file from the grooved one.
        song.SetChanceSeed(0xFEEDu);
    }
    // Gives the song and the second pattern different swings and different templates, so a setting
    // that ends up with the wrong owner is noticed. The first pattern keeps no groove of its own.
    void AddGrooves()
    {
        // The templates go in first, so that index 1 for the song and index 0 for the pattern
        // already name an entry when the settings are made.
        song.SetGrooveTemplates({GrooveTemplate::Shipped().at(2), OddTemplate()});
        GrooveSetting songGroove;
        songGroove.swing = 540;
        songGroove.templateIndex = 1;
        song.SetGroove(songGroove);
        second->SetOwnGroove(EveryField(0));
    }
};
} // namespace

TEST(GrooveFile, TemplatesAndSettingsComeBackAndWriteTheSameBytes)
{
    GrooveFileSong source;
    source.AddGrooves();
    const Bytes written = GrooveSongFile(source.song, source.library.Get());

    CSong read;
    ReadGrooveSong(written, read, source.library.Get());
    EXPECT_TRUE(read.GetReadNotices().empty());
    EXPECT_EQ(read.GetGrooveTemplates(), source.song.GetGrooveTemplates());
    EXPECT_EQ(read.GetGroove(), source.song.GetGroove());
    EXPECT_FALSE(read.GetPattern(0)->GetOwnGroove());
    EXPECT_EQ(read.GetPattern(1)->GetOwnGroove(), EveryField(0));
    // Humanise draws from the seed, so the seed is kept although no hit is left to chance.
    EXPECT_EQ(read.GetChanceSeed(), 0xFEEDu);
    // Saving what was read catches losses the getters above don't look at.
    EXPECT_EQ(GrooveSongFile(read, source.library.Get()), written);
}

// A groove set and taken back, or a pattern given its own groove and made to follow the song
// again, leaves nothing to write.
TEST(GrooveFile, ASongWithoutGroovesKeepsItsBytes)
{
    GrooveFileSong source;
    const Bytes plain = GrooveSongFile(source.song, source.library.Get());
    // No template is named because this song's template list is still empty.
    source.song.SetGroove(EveryField(GrooveSetting::kNoTemplate));
    source.second->SetOwnGroove(GrooveSetting{});
    // Without this the test would pass even if the writer never saved a groove at all.
    ASSERT_NE(GrooveSongFile(source.song, source.library.Get()), plain);
    source.song.SetGroove(GrooveSetting{});
    // An empty optional means following the song, while a default GrooveSetting is a straight
    // groove of the pattern's own; only the former returns to the starting state.
    source.second->SetOwnGroove(std::nullopt);
    EXPECT_EQ(GrooveSongFile(source.song, source.library.Get()), plain);
}

// Stands in for the older reader by cutting the grooved file at the plain file's length. That
// works only because the groove data comes after everything a plain song writes, which the two
// assertions before the cut establish.
TEST(GrooveFile, AVersion4ReaderStoppingAtTheTempoChangesGetsTheStraightSong)
{
    GrooveFileSong source;
    const Bytes plain = GrooveSongFile(source.song, source.library.Get());
    source.AddGrooves();
    const Bytes grooved = GrooveSongFile(source.song, source.library.Get());
    ASSERT_GT(grooved.size(), plain.size());
    // The three-iterator std::equal reads as many bytes from grooved as plain has, so the size
    // check has to come first.
    ASSERT_TRUE(std::equal(plain.begin(), plain.end(), grooved.begin()));

    CSong old;
    ReadGrooveSong(Bytes(grooved.begin(), grooved.begin() + static_cast<std::ptrdiff_t>(plain.size())), old,
                   source.library.Get());
    EXPECT_TRUE(old.GetReadNotices().empty());
    EXPECT_EQ(old.GetGroove(), GrooveSetting{});
    EXPECT_TRUE(old.GetGrooveTemplates().empty());
    EXPECT_EQ(rendertest::Leaf(*old.GetPattern(0), 0, 8)->GetHit(), 1);
    EXPECT_EQ(rendertest::Leaf(*old.GetPattern(1), 0, 24)->GetHit(), 1);
    // The cut file must also save as the plain song, so nothing of the grooves has leaked into the
    // part before the cut.
    EXPECT_EQ(GrooveSongFile(old, source.library.Get()), plain);
}

// Taking back a groove change brings the old feel, and the old file, back.
TEST(GrooveHistory, UndoAndRedoRestoreGroovesAndTemplates)
{
    GrooveFileSong source;
    CSongHistory history;
    // The history needs the ungrooved song as its starting point, so this comes before AddGrooves;
    // the Commit after it then holds the whole groove change as one step.
    history.Reset(source.song);
    const Bytes before = GrooveSongFile(source.song, source.library.Get());
    source.AddGrooves();
    ASSERT_TRUE(history.Commit(source.song));
    const Bytes after = GrooveSongFile(source.song, source.library.Get());
    history.Undo(source.song);
    EXPECT_FALSE(source.second->GetOwnGroove());
    EXPECT_EQ(GrooveSongFile(source.song, source.library.Get()), before);
    history.Redo(source.song);
    EXPECT_EQ(source.song.GetPattern(1)->GetOwnGroove(), EveryField(0));
    EXPECT_EQ(GrooveSongFile(source.song, source.library.Get()), after);
}

namespace
{
enum class GrooveOutcome
{
    // Reading throws CArchiveException and the song is not looked at further.
    Refused,
    // Reading finishes, and the row's check decides whether the setting was kept or skipped.
    Loads,
};

struct GrooveDamage
{
    // Also becomes the test's name with every character but letters and digits turned into an
    // underscore, so rows must still differ after that.
    const char* what;
    // Appends to a file that already holds a whole valid song, so only the groove section can
    // cause the outcome.
    std::function<void(Layout&)> section;
    GrooveOutcome outcome;
    // Called for Loads rows only, and each of those must supply one, since calling an empty
    // std::function throws. Refused rows leave it empty.
    std::function<void(const CSong&)> check = {};
};

// A GRVT chunk of a coarse template: its name, slots per beat, 16 slots of timing and velocity.
Layout& TemplateChunk(Layout& l, int32_t slotsPerBeat = 4, int16_t firstTiming = 100,
                      int32_t lengthChange = 0)
{
    const int32_t count = 4 * slotsPerBeat;
    // The length counts the name's length byte, its 3 letters, the slots-per-beat byte and 3 bytes
    // a slot: 5 + 16 * 3 = 53 for a coarse template. lengthChange alters only this stated length,
    // not the bytes that follow.
    l.Raw("GRVT")
        .I32(1 + 3 + 1 + count * 3 + lengthChange)
        .Str("t3x")
        .Raw(std::string(1, static_cast<char>(slotsPerBeat)));
    // Only the first slot takes the given timing; every slot has velocity 100, which is the byte
    // 0x64.
    for (int32_t i = 0; i < count; ++i)
        l.I16(i == 0 ? firstTiming : 0).Raw("\x64");
    return l;
}

// A setting: swing 580 on eighths, the given template, amounts 50 and 60, humanise 0.
Layout& Setting(Layout& l, uint16_t swing = 580, uint16_t templateIndex = 0)
{
    // Nine bytes in all: 2 for swing, 1 for the grid, 2 for the template, 2 for the amounts and 2
    // for humanise. Zero bytes are built by count because a literal converted to a string ends at
    // its first zero.
    return l.U16(swing)
        .Raw(std::string(1, '\0'))
        .U16(templateIndex)
        .Raw("\x32\x3c")
        .Raw(std::string(2, '\0'));
}

Layout& SongGroove(Layout& l, uint16_t swing = 580, uint16_t templateIndex = 0)
{
    // The stated length 9 is the size of what Setting appends, so a field added there changes this
    // number and the one in PatternGroove.
    return Setting(l.Raw("GRVS").I32(9), swing, templateIndex);
}

// The length is 4 bytes of pattern index plus the 9 of the setting. The default 0xFFFF names no
// template, so the chunk loads without a GRVT beside it.
Layout& PatternGroove(Layout& l, int32_t pattern, uint16_t swing = 580, uint16_t templateIndex = 0xFFFF)
{
    return Setting(l.Raw("GRVP").I32(13).I32(pattern), swing, templateIndex);
}

// Has to be the innermost call in a row: each helper appends at the end, so
// SongGroove(TemplateChunk(GrooveSection(l))) lays out the section's start, the template, then the
// setting.
Layout& GrooveSection(Layout& l)
{
    return l.Raw("BXPX").I32(1);
}

// Shared by the rows with the template before and after the setting, so an index may name a
// template that comes later in the section.
void SwungBothWays(const CSong& song)
{
    EXPECT_TRUE(song.GetReadNotices().empty());
    ASSERT_EQ(song.GetGrooveTemplates().size(), 1u);
    EXPECT_EQ(song.GetGrooveTemplates()[0].name, "t3x");
    EXPECT_EQ(song.GetGrooveTemplates()[0].places[0].timing, 100);
    EXPECT_EQ(song.GetGroove().swing, 580);
    EXPECT_EQ(song.GetGroove().templateIndex, 0);
    EXPECT_EQ(song.GetGroove().timingAmount, 50);
    EXPECT_EQ(song.GetGroove().velocityAmount, 60);
}

// Which setting was skipped: the song's groove stays straight, or the pattern follows the song.
std::function<void(const CSong&)> Skipped(bool songStraight, bool patternFollows)
{
    // The flags are captured by value because the check runs long after Skipped has returned.
    return [=](const CSong& song)
    {
        // Exactly one notice is expected, as each of these rows holds a single bad setting.
        EXPECT_EQ(song.GetReadNotices(), std::vector<std::string>{CSongExtension::kGrooveSkippedNotice});
        EXPECT_EQ(song.GetGroove() == GrooveSetting{}, songStraight);
        EXPECT_EQ(!song.GetPattern(0)->GetOwnGroove().has_value(), patternFollows);
    };
}

// The numeric rows sit one step outside the accepted range: timing 481 against 480, swing 499 and
// 751 against 500 to 750.
const GrooveDamage kGrooveDamages[] = {
    {"template and setting", [](Layout& l) { SongGroove(TemplateChunk(GrooveSection(l))); },
     GrooveOutcome::Loads, SwungBothWays},
    {"setting before the template it names", [](Layout& l) { TemplateChunk(SongGroove(GrooveSection(l))); },
     GrooveOutcome::Loads, SwungBothWays},
    {"template of 5 slots a beat", [](Layout& l) { TemplateChunk(GrooveSection(l), 5); },
     GrooveOutcome::Refused},
    {"template timing past half a beat", [](Layout& l) { TemplateChunk(GrooveSection(l), 4, 481); },
     GrooveOutcome::Refused},
    {"template chunk a byte long", [](Layout& l) { TemplateChunk(GrooveSection(l), 4, 0, 1).Raw("x"); },
     GrooveOutcome::Refused},
    {"template chunk a byte short",
     [](Layout& l)
     {
         // Built apart so its last byte can be cut off. The stated length drops to 52 as well, so
         // the chunk agrees with its own length and is short only for the 16 slots it promises.
         Layout whole;
         TemplateChunk(whole, 4, 0, -1);
         const Bytes& b = whole.Get();
         GrooveSection(l).Append(Bytes(b.begin(), b.end() - 1));
     },
     GrooveOutcome::Refused},
    {"song groove of a bad length", [](Layout& l) { GrooveSection(l).Raw("GRVS").I32(3).Raw("abc"); },
     GrooveOutcome::Loads, Skipped(true, true)},
    {"song swing 75.1 %", [](Layout& l) { SongGroove(TemplateChunk(GrooveSection(l)), 751); },
     GrooveOutcome::Loads, Skipped(true, true)},
    {"song swing 49.9 %", [](Layout& l) { SongGroove(TemplateChunk(GrooveSection(l)), 499); },
     GrooveOutcome::Loads, Skipped(true, true)},
    {"song groove naming no template", [](Layout& l) { SongGroove(TemplateChunk(GrooveSection(l)), 580, 1); },
     GrooveOutcome::Loads, Skipped(true, true)},
    {"pattern groove", [](Layout& l) { PatternGroove(GrooveSection(l), 0); }, GrooveOutcome::Loads,
     [](const CSong& song)
     {
         EXPECT_TRUE(song.GetReadNotices().empty());
         ASSERT_TRUE(song.GetPattern(0)->GetOwnGroove());
         EXPECT_EQ(song.GetPattern(0)->GetOwnGroove()->swing, 580);
     }},
    {"pattern that does not exist",
     [](Layout& l) { PatternGroove(SongGroove(TemplateChunk(GrooveSection(l))), 2); }, GrooveOutcome::Loads,
     Skipped(false, true)},
    {"pattern named twice", [](Layout& l) { PatternGroove(PatternGroove(GrooveSection(l), 0), 0, 700); },
     GrooveOutcome::Loads,
     [](const CSong& song)
     {
         // The first chunk for a pattern wins. The second one's swing of 700 is in range, so the
         // repeat alone is why it is skipped.
         EXPECT_EQ(song.GetReadNotices(), std::vector<std::string>{CSongExtension::kGrooveSkippedNotice});
         EXPECT_EQ(song.GetPattern(0)->GetOwnGroove()->swing, 580);
     }},
    {"pattern groove naming no template", [](Layout& l) { PatternGroove(GrooveSection(l), 0, 580, 0); },
     GrooveOutcome::Loads, Skipped(true, true)},
};

class DamagedGroove : public testing::TestWithParam<GrooveDamage>
{
};
} // namespace

// Runs each row against a freshly written song with the row's section appended, so the song itself
// is sound and the outcome comes from the grooves.
TEST_P(DamagedGroove, TemplatesAreRefusedAndSettingsSkipped)
{
    const GrooveDamage& damage = GetParam();
    records::Library library;
    CSong source;
    // This hit is looked up again after loading, to show that a skipped groove costs the song none
    // of its notes.
    rendertest::Hit(*source.GetPattern(0), 0, 2);
    Layout file;
    file.Append(GrooveSongFile(source, library.Get()));
    damage.section(file);

    CSong song;
    if (damage.outcome == GrooveOutcome::Refused)
    {
        EXPECT_THROW(ReadGrooveSong(file.Get(), song, library.Get()), CArchiveException);
        return;
    }
    ASSERT_NO_THROW(ReadGrooveSong(file.Get(), song, library.Get()));
    EXPECT_EQ(rendertest::Leaf(*song.GetPattern(0), 0, 2)->GetHit(), 1);
    damage.check(song);
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedGroove, testing::ValuesIn(kGrooveDamages),
                         [](const testing::TestParamInfo<GrooveDamage>& info)
                         {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "song swing 75.1 %" becomes song_swing_75_1__. The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(GrooveTemplates, TheShippedOnesAreValidAndDistinct)
{
    const std::vector<GrooveTemplate>& shipped = GrooveTemplate::Shipped();
    ASSERT_GE(shipped.size(), 4u);
    for (size_t i = 0; i < shipped.size(); ++i)
    {
        EXPECT_TRUE(shipped[i].IsValid()) << shipped[i].name;
        // Comparing with earlier entries only covers each pair once and never a template with
        // itself.
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(shipped[i].name, shipped[j].name);
    }
}
