// Copying, cutting, pasting, clearing and moving hits on the pattern grid, each judged by the bytes
// the song file holds after the action and after undoing it: the action is done on one song, the
// expected result made by hand on a twin, and the two files must be the same.

#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CHitClipboard.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongHistory.h"
#include "song/CSongWriter.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
constexpr int32_t kBeat = CHitClipboard::kTicksPerBeat;
constexpr int32_t kSixteenth = kBeat / 16;

// Three drums with samples, pattern 0 the source and pattern 1 the target of most pastes.
class CClipSong
{
public:
    CClipSong() : m_library(nullptr, std::filesystem::temp_directory_path() / "brix-clip-no-library")
    {
        CSynchLock lock(m_song.GetLock());
        m_song.SetLibrary(&m_library);
        m_song.GetSounds().clear();
        for (int32_t drum = 0; drum < 3; ++drum)
        {
            // A sample found in no library travels in the file, so its frames must be set.
            CSampleBuffer sample;
            sample.Allocate(1000 + 100 * drum);
            for (int32_t i = 0; i < sample.GetFrameCount(); ++i)
                sample[i] = StereoFrame{static_cast<int16_t>(i + drum), static_cast<int16_t>(-i)};
            CSound* sound = m_song.AddSound();
            sound->SetSample(std::move(sample));
            sound->SetSource("clip" + std::to_string(drum) + ".wav", "Kit/");
        }
        m_song.GetPattern(0)->SetName("Source");
        m_song.AddPattern()->SetName("Target");
        for (int32_t p = 0; p < 2; ++p)
            m_song.GetPattern(p)->EnsureLines();
        m_song.GetTrack(0)->SetPattern(0, m_song.GetPattern(0));
        m_song.GetTrack(0)->SetPattern(1, m_song.GetPattern(1));
    }

    CSong& Song() { return m_song; }
    CPattern& Pattern(int32_t index) { return *m_song.GetPattern(index); }

    std::vector<std::uint8_t> File()
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, m_song, m_library, false);
        return archive.GetData();
    }

private:
    CSoundLibrary m_library;
    CSong m_song;
};

// The leaf of that index in the line's tree order, whatever the tree's shape.
CBeat* LeafAt(CPattern& pattern, int32_t drum, int32_t leaf)
{
    std::vector<CBeat*> beats;
    std::vector<int32_t> starts;
    std::vector<int32_t> levels;
    pattern.GetLine(drum)->GetRoot()->ListUndividedBeats(beats, starts, levels, 0, 1 << 20, 0, 1);
    return beats.at(static_cast<size_t>(leaf));
}

CBeat* SetHit(CPattern& pattern, int32_t drum, int32_t leaf, int32_t accent = 0,
              HitExpression expression = {})
{
    CBeat* beat = LeafAt(pattern, drum, leaf);
    beat->SetHit(1);
    beat->SetAccent(accent);
    beat->SetExpression(expression);
    return beat;
}

// Makes quarter beats 0 and 1 of the beat a triplet: 12 leaves of 1/24 beat, then quarters 2, 3.
void QuarterTriplet(CPattern& pattern, int32_t drum, int32_t beat)
{
    CBeat* parent = pattern.GetLine(drum)->GetRoot()->GetChild(beat);
    parent->MakeTriplet(parent->GetChild(0));
}

// Replaces the line with one whose beats end at quarter beats: 4 leaves a beat.
void QuarterTree(CPattern& pattern, int32_t drum)
{
    auto root = std::make_unique<CBeat>(pattern.GetLine(drum));
    for (int32_t beat = 0; beat < pattern.GetBeatsPerBar(); ++beat)
        root->AddChild()->Subdivide(1);
    pattern.GetLine(drum)->SetRoot(std::move(root));
}

HitExpression Soft()
{
    HitExpression e;
    e.velocity = 60;
    e.offset = 12;
    return e;
}

HitExpression Busy()
{
    HitExpression e;
    e.velocity = 30;
    e.chance = 40;
    e.ratchet = 2;
    e.shape = HitExpression::RatchetShape::Rising;
    e.flamMs = 20;
    e.grace = 60;
    return e;
}

struct ClipCase
{
    const char* id;
    const char* name;
    // Made on both songs before the action: the hits and trees the action starts from.
    std::function<void(CClipSong&)> prepare;
    // The action, on the song under test, with a clipboard of its own.
    std::function<void(CClipSong&, CHitClipboard&)> act;
    // What the action must have done, made by hand on the twin.
    std::function<void(CClipSong&)> expect;
};

const ClipCase kClipCases[] = {
    {"SameRow", "same row, one beat on, accent and expression kept",
     [](CClipSong& s)
     {
         SetHit(s.Pattern(0), 0, 0, 1);
         SetHit(s.Pattern(0), 0, 6, 0, Soft());
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{0, 0}, {0, 6}, {0, 9}}));
         EXPECT_EQ(clip.Paste(s.Song(), s.Pattern(0), 0, 2 * kBeat + kSixteenth),
                   (std::vector<HitKey>{{0, 33}, {0, 39}}));
     },
     [](CClipSong& s)
     {
         SetHit(s.Pattern(0), 0, 33, 1);
         SetHit(s.Pattern(0), 0, 39, 0, Soft());
     }},
    {"AcrossRows",
     "across rows into another pattern, rows in the drum list's order, the row past the last left out",
     [](CClipSong& s)
     {
         s.Song().SetDrumDisplayOrder({0, 2, 1});
         SetHit(s.Pattern(0), 0, 0);
         SetHit(s.Pattern(0), 2, 4, 1);
         SetHit(s.Pattern(0), 1, 8, 0, Busy());
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{0, 0}, {2, 4}, {1, 8}}));
         // Rows 0, 1, 2 (drums 0, 2, 1) land on rows 1, 2, 3: drums 2 and 1, and no row 3.
         clip.Paste(s.Song(), s.Pattern(1), 1, kBeat);
     },
     [](CClipSong& s)
     {
         SetHit(s.Pattern(1), 2, 16);
         SetHit(s.Pattern(1), 1, 20, 1);
     }},
    {"TripletsIntoFinerGrid", "triplets into the finer plain grid, each to the nearest sixteenth",
     [](CClipSong& s)
     {
         QuarterTriplet(s.Pattern(0), 0, 0);
         // The second and third triplets start 1/6 and 2/6 of a beat in.
         SetHit(s.Pattern(0), 0, 4, 0, Soft());
         SetHit(s.Pattern(0), 0, 8, 1);
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{0, 4}, {0, 8}}));
         clip.Paste(s.Song(), s.Pattern(1), 0, kBeat);
     },
     [](CClipSong& s)
     {
         // 1/6 beat after the start is 2.67 sixteenths: nearest is the third sixteenth after it.
         SetHit(s.Pattern(1), 0, 16, 0, Soft());
         SetHit(s.Pattern(1), 0, 16 + 3, 1);
     }},
    {"IntoCoarserTree", "into a coarser tree, two hits reaching one beat: the nearer wins",
     [](CClipSong& s)
     {
         QuarterTree(s.Pattern(1), 2);
         SetHit(s.Pattern(0), 0, 1, 1);
         SetHit(s.Pattern(0), 0, 2, 0, Busy());
         SetHit(s.Pattern(0), 0, 8);
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{0, 1}, {0, 2}, {0, 8}}));
         clip.Paste(s.Song(), s.Pattern(1), 2, kBeat);
     },
     [](CClipSong& s)
     {
         // Sixteenths 0 and 1 after the anchor both reach quarter 0 of beat 1, the first exactly;
         // sixteenth 7 goes to quarter 2 (one sixteenth off) rather than quarter 1 (three off).
         SetHit(s.Pattern(1), 2, 4, 1);
         SetHit(s.Pattern(1), 2, 6);
     }},
    {"IntoTripletBeat", "into a triplet beat, with every property",
     [](CClipSong& s)
     {
         QuarterTriplet(s.Pattern(1), 1, 0);
         SetHit(s.Pattern(0), 1, 4, 0, Busy());
         SetHit(s.Pattern(0), 1, 8, 1, Soft());
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{1, 4}, {1, 8}}));
         clip.Paste(s.Song(), s.Pattern(1), 1, 0);
     },
     [](CClipSong& s)
     {
         // A quarter beat after the anchor is 6 of the triplets' leaves of 1/24 beat.
         SetHit(s.Pattern(1), 1, 0, 0, Busy());
         SetHit(s.Pattern(1), 1, 6, 1, Soft());
     }},
    {"PastBarEnd", "past the bar's end nothing lands",
     [](CClipSong& s)
     {
         SetHit(s.Pattern(0), 0, 0);
         SetHit(s.Pattern(0), 0, 8, 1);
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{0, 0}, {0, 8}}));
         clip.Paste(s.Song(), s.Pattern(1), 0, 3 * kBeat + 12 * kSixteenth);
     },
     [](CClipSong& s) { SetHit(s.Pattern(1), 0, 60); }},
    {"Cut", "cut takes the hits away and pastes them elsewhere",
     [](CClipSong& s)
     {
         SetHit(s.Pattern(0), 0, 0, 1);
         SetHit(s.Pattern(0), 2, 2, 0, Busy());
     },
     [](CClipSong& s, CHitClipboard& clip)
     {
         ASSERT_TRUE(clip.Cut(s.Song(), s.Pattern(0), {{0, 0}, {2, 2}}));
         clip.Paste(s.Song(), s.Pattern(0), 0, 2 * kBeat);
     },
     [](CClipSong& s)
     {
         CHitClipboard::ClearHits(s.Song(), s.Pattern(0), {{0, 0}, {2, 2}});
         SetHit(s.Pattern(0), 0, 32, 1);
         SetHit(s.Pattern(0), 2, 34, 0, Busy());
     }},
    {"MoveByGridStep", "move by a grid step across rows",
     [](CClipSong& s)
     {
         SetHit(s.Pattern(0), 0, 0, 1);
         SetHit(s.Pattern(0), 1, 5, 0, Busy());
         SetHit(s.Pattern(0), 1, 9);
     },
     [](CClipSong& s, CHitClipboard&)
     {
         EXPECT_EQ(CHitClipboard::MoveHits(s.Song(), s.Pattern(0), {{0, 0}, {1, 5}}, kBeat / 4),
                   (std::vector<HitKey>{{0, 4}, {1, 9}}));
     },
     [](CClipSong& s)
     {
         CHitClipboard::ClearHits(s.Song(), s.Pattern(0), {{0, 0}, {1, 5}});
         SetHit(s.Pattern(0), 0, 4, 1);
         SetHit(s.Pattern(0), 1, 9, 0, Busy());
     }},
    {"MoveRefusedAtBarStart", "move by a beat back past the bar's start moves nothing",
     [](CClipSong& s)
     {
         SetHit(s.Pattern(0), 0, 3);
         SetHit(s.Pattern(0), 0, 40, 1);
     },
     [](CClipSong& s, CHitClipboard&) {
         EXPECT_FALSE(CHitClipboard::MoveHits(s.Song(), s.Pattern(0), {{0, 3}, {0, 40}}, -kBeat).has_value());
     },
     [](CClipSong&) {}},
    {"Clear", "clear",
     [](CClipSong& s)
     {
         SetHit(s.Pattern(1), 0, 0, 1, Busy());
         SetHit(s.Pattern(1), 2, 2);
     },
     [](CClipSong& s, CHitClipboard&) {
         CHitClipboard::ClearHits(s.Song(), s.Pattern(1), {{0, 0}, {2, 2}, {1, 1}});
     },
     [](CClipSong& s)
     {
         LeafAt(s.Pattern(1), 0, 0)->SetHit(0);
         LeafAt(s.Pattern(1), 0, 0)->SetAccent(0);
         LeafAt(s.Pattern(1), 2, 2)->SetHit(0);
     }},
};

class HitClipboardTest : public ::testing::TestWithParam<ClipCase>
{
};
} // namespace

TEST_P(HitClipboardTest, TheFileHoldsTheEditAfterItAndTheOldSongAfterItsUndo)
{
    const ClipCase& c = GetParam();
    CClipSong actual;
    CClipSong expected;
    c.prepare(actual);
    c.prepare(expected);
    CSongHistory history;
    history.Reset(actual.Song());
    const std::vector<std::uint8_t> before = actual.File();

    CHitClipboard clip;
    c.act(actual, clip);
    history.Commit(actual.Song(), c.name);
    c.expect(expected);
    EXPECT_EQ(actual.File(), expected.File());

    history.Undo(actual.Song());
    EXPECT_EQ(actual.File(), before);
    EXPECT_FALSE(history.CanUndo()) << "the action must be one step";
}

INSTANTIATE_TEST_SUITE_P(Actions, HitClipboardTest, ::testing::ValuesIn(kClipCases),
                         [](const ::testing::TestParamInfo<ClipCase>& info)
                         { return std::string(info.param.id); });

TEST(HitClipboard, CopyKeepsItsHitsWhateverHappensToThePatternAfter)
{
    CClipSong s;
    SetHit(s.Pattern(0), 1, 4, 1, Busy());
    CHitClipboard clip;
    ASSERT_TRUE(clip.Copy(s.Song(), s.Pattern(0), {{1, 4}}));
    // A copy of beats none of which is hit keeps what was there.
    EXPECT_FALSE(clip.Copy(s.Song(), s.Pattern(0), {{1, 5}, {0, 0}}));
    {
        CSynchLock lock(s.Song().GetLock());
        s.Song().DeletePattern(&s.Pattern(0));
    }
    ASSERT_EQ(clip.GetEntries().size(), 1u);
    EXPECT_EQ(clip.GetEntries()[0], (CHitClipboard::Entry{0, 0, 1, Busy()}));
    EXPECT_EQ(clip.Paste(s.Song(), s.Pattern(0), 2, kBeat), (std::vector<HitKey>{{2, 16}}));
    EXPECT_EQ(LeafAt(s.Pattern(0), 2, 16)->GetExpression(), Busy());
}
