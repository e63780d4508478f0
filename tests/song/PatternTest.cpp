/*
 * Tests the tree of beats that each pattern line holds: its default shape, its layout in frames,
 * triplets, grid listing, a changed bar length, copying and ancestor lookup. A test starts from a
 * fresh song, has the pattern create its lines, and then walks down from a line's root by child
 * index. Starts are -1 until a layout has run, so a test that reads positions calls UpdateLayout
 * on the line or Layout on a beat first. UpdateLayout also records the tempo and sound length it
 * worked with, and several tests rely on that record deciding whether the next call does anything.
 */
#include "SongFixture.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPatternLine.h"
#include "song/CTempoChange.h"
#include "sound/CSound.h"

#include <gtest/gtest.h>

namespace
{
// The frames are zeroed one by one so that the content is defined; the tests here use only the
// buffer's length.
CSampleBuffer Silence(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{0, 0};
    return buffer;
}

// The pattern of a default song with one line for its one drum.
CPatternLine* FirstLine(CSong& song)
{
    CPattern* pattern = song.GetPattern(0);
    // A default pattern starts without lines, so GetLine(0) has nothing to return until this call
    // has made them.
    pattern->EnsureLines();
    return pattern->GetLine(0);
}

// Reads the direct children only, in order; the values are the starts left by the last layout.
std::vector<int32_t> ChildStarts(const CBeat& beat)
{
    std::vector<int32_t> starts;
    for (const auto& child : beat.GetChildren())
        starts.push_back(child->GetStart());
    return starts;
}

// Walks depth first and left to right, so the beats come out in playing order. It appends to the
// list without clearing it, and the pointers are borrowed from the tree, so they must be used
// before the tree is reshaped.
void CollectUndivided(CBeat* beat, std::vector<CBeat*>& out)
{
    if (beat->IsUndivided())
    {
        out.push_back(beat);
        return;
    }
    for (const auto& child : beat->GetChildren())
        CollectUndivided(child.get(), out);
}
} // namespace

TEST(Pattern, NewLineHasSixteenUndividedBeatsPerBeat)
{
    CSong song;
    song.AddSound();
    CPattern* pattern = song.GetPattern(0);
    pattern->EnsureLines();
    ASSERT_EQ(pattern->GetLineCount(), 2);
    // A second call must not add lines for drums that already have one.
    pattern->EnsureLines();
    EXPECT_EQ(pattern->GetLineCount(), 2);

    CBeat* root = pattern->GetLine(1)->GetRoot();
    EXPECT_EQ(root->GetChildCount(), 4);
    EXPECT_EQ(root->GetDepth(), 3);
    std::vector<CBeat*> undivided;
    CollectUndivided(root, undivided);
    EXPECT_EQ(undivided.size(), 64u);
    for (CBeat* beat : undivided)
    {
        EXPECT_EQ(beat->GetHit(), 0);
        EXPECT_EQ(beat->GetStart(), -1);
        EXPECT_EQ(beat->GetLine(), pattern->GetLine(1));
    }
}

// At 120 bpm a beat lasts half a second, or 22050 frames at 44100 per second, so a bar of four is
// 88200 frames.
TEST(Pattern, LayoutAt120SpacesUndividedBeats1378Or1379FramesApart)
{
    CSong song;
    CPatternLine* line = FirstLine(song);
    CSound sound;
    sound.SetSample(Silence(1000));
    line->UpdateLayout(sound, 120);

    std::vector<CBeat*> undivided;
    CollectUndivided(line->GetRoot(), undivided);
    ASSERT_EQ(undivided.size(), 64u);
    EXPECT_EQ(undivided.front()->GetStart(), 0);
    int32_t shortGaps = 0;
    for (size_t i = 1; i <= undivided.size(); ++i)
    {
        // The bar's end closes the last gap: rounding never lets the beats drift past it.
        const int32_t next = i < undivided.size() ? undivided[i]->GetStart() : 88200;
        const int32_t gap = next - undivided[i - 1]->GetStart();
        EXPECT_TRUE(gap == 1378 || gap == 1379) << "gap " << gap << " before beat " << i;
        shortGaps += gap == 1378 ? 1 : 0;
    }
    // 88200 / 64 = 1378.125: exactly 8 of the 64 gaps are a frame longer.
    EXPECT_EQ(shortGaps, 56);
    EXPECT_EQ(line->GetCachedTempo(), 120);
    EXPECT_EQ(line->GetCachedSoundLength(), 1000);
    // The last end is the start of the last undivided beat plus the sound's length, even though no
    // beat here has a hit.
    EXPECT_EQ(line->GetLastEnd(), undivided.back()->GetStart() + 1000);
}

TEST(Pattern, UpdateLayoutFollowsTempoAndSoundLength)
{
    CSong song;
    CPatternLine* line = FirstLine(song);
    // The fourth beat starts three beats into the bar: 3 x 22050 = 66150 frames at 120 bpm, 3 x
    // 44100 = 132300 at 60.
    CBeat* lastBeat = line->GetRoot()->GetChild(3);
    CSound sound;
    sound.SetSample(Silence(1000));

    line->UpdateLayout(sound, 120);
    EXPECT_EQ(lastBeat->GetStart(), 66150);

    // A new sample length alone refreshes the last end.
    sound.SetSample(Silence(250));
    line->UpdateLayout(sound, 120);
    EXPECT_EQ(line->GetCachedSoundLength(), 250);
    EXPECT_EQ(line->GetLastEnd(), line->GetRoot()->GetLastStart() + 250);

    // A new tempo lays the tree out again: the bar at 60 bpm is twice as long.
    line->UpdateLayout(sound, 60);
    EXPECT_EQ(lastBeat->GetStart(), 132300);
    EXPECT_EQ(line->GetCachedTempo(), 60);
    EXPECT_EQ(line->GetLastEnd(), line->GetRoot()->GetLastStart() + 250);

    // With both current, the tree is not touched.
    lastBeat->SetStart(5);
    line->UpdateLayout(sound, 60);
    // The 5 is a planted value: a repeated layout would have put 132300 back.
    EXPECT_EQ(lastBeat->GetStart(), 5);
}

TEST(Pattern, TripletsShareTheSpaceOfTwoBeats)
{
    CSong song;
    CBeat* beat = FirstLine(song)->GetRoot()->GetChild(0);
    const int32_t length = 1000;

    // The given beat and its next sibling become three, so four children turn into five. Out of 12
    // parts a triplet weighs 2 and a plain beat 3, so three triplets fill the 6 parts of the two
    // beats they replace.
    beat->MakeTriplet(beat->GetChild(0));
    ASSERT_EQ(beat->GetChildCount(), 5);
    beat->Layout(0, length);
    EXPECT_EQ(ChildStarts(*beat),
              (std::vector<int32_t>{0, length * 2 / 12, length * 4 / 12, length * 6 / 12, length * 9 / 12}));
    const int32_t triplets[] = {1, 1, 1, 0, 0};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(beat->GetChild(i)->GetTriplet(), triplets[i]) << i;
    // The new triplet is as deep as the beats it joined.
    EXPECT_EQ(beat->GetChild(2)->GetDepth(), beat->GetChild(0)->GetDepth());
    EXPECT_EQ(beat->GetChild(2)->GetChildCount(), 4);

    beat->UndoTriplet(beat->GetChild(0));
    ASSERT_EQ(beat->GetChildCount(), 4);
    beat->Layout(0, length);
    EXPECT_EQ(ChildStarts(*beat), (std::vector<int32_t>{0, 250, 500, 750}));
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(beat->GetChild(i)->GetTriplet(), 0) << i;

    // A triplet in the middle: weights 3, 2, 2, 2, 3 out of 12.
    beat->MakeTriplet(beat->GetChild(1));
    beat->Layout(100, length);
    // Each start comes from the summed weights, not from adding up rounded lengths: the fourth is
    // 100 + 1000 x 7 / 12 = 683, where adding 250, 166 and 166 would give 682.
    EXPECT_EQ(ChildStarts(*beat), (std::vector<int32_t>{100, 350, 516, 683, 850}));
}

TEST(Pattern, UndividedBeatsAreListedWithTheirGridLevels)
{
    CSong song;
    CBeat* root = FirstLine(song)->GetRoot();
    std::vector<CBeat*> beats;
    std::vector<int32_t> starts;
    std::vector<int32_t> levels;
    // The width of 384 is shared by 64 beats, 6 each, counted from an origin of 6: beat 17 lies at
    // 6 + 6 x 17 = 108.
    root->ListUndividedBeats(beats, starts, levels, 6, 96 * 4, 0, 1);
    ASSERT_EQ(beats.size(), 64u);
    ASSERT_EQ(starts.size(), 64u);
    ASSERT_EQ(levels.size(), 64u);
    for (size_t i = 0; i < 64; ++i)
    {
        // A beat takes the level of the coarsest division that begins on it: beat 16 opens a whole
        // beat (1), beat 20 a quarter of one (2), beat 21 neither (3).
        const int32_t expected = i % 16 == 0 ? 1 : (i % 4 == 0 ? 2 : 3);
        EXPECT_EQ(levels[i], expected) << i;
        EXPECT_EQ(starts[i], 6 + 6 * static_cast<int32_t>(i)) << i;
    }
    EXPECT_EQ(beats[17], root->GetChild(1)->GetChild(0)->GetChild(1));

    // A triplet's new third beat opens a quarter-beat line of its own, and a beat divided
    // deeper than the editor divides reports a level above 3.
    CBeat* first = root->GetChild(0);
    first->MakeTriplet(first->GetChild(0));
    // Splitting one undivided beat into four adds three entries, on top of the four that came with
    // the new triplet.
    first->GetChild(4)->GetChild(3)->Subdivide(1);
    beats.clear();
    starts.clear();
    levels.clear();
    root->ListUndividedBeats(beats, starts, levels, 6, 96 * 4, 0, 1);
    ASSERT_EQ(beats.size(), 64u + 4 + 3);
    // The first beat now has 16 + 4 + 3 = 23 entries. The first of the four split parts keeps
    // level 3, because it still begins on the old division; only the other three report 4.
    const std::vector<int32_t> firstBeatLevels(levels.begin(), levels.begin() + 23);
    EXPECT_EQ(firstBeatLevels,
              (std::vector<int32_t>{1, 3, 3, 3, 2, 3, 3, 3, 2, 3, 3, 3, 2, 3, 3, 3, 2, 3, 3, 3, 4, 4, 4}));
    EXPECT_EQ(starts[4], 6 + 16); // the second triplet starts 96 x 2 / 12 into the beat
    EXPECT_EQ(starts[8], 6 + 32);
    EXPECT_EQ(starts[12], 6 + 48); // then the plain beats at 96 x 6 / 12 and 96 x 9 / 12
    EXPECT_EQ(starts[16], 6 + 72);
}

TEST(Pattern, ChangingBeatsPerBarDropsAndAddsWholeBeats)
{
    CSong song;
    CPattern* pattern = song.GetPattern(0);
    CPatternLine* line = FirstLine(song);
    CSound sound;
    sound.SetSample(Silence(10));
    line->UpdateLayout(sound, 120);
    // The hit sits in the fourth beat, which the change to three beats drops, so it must not come
    // back with the beat added later.
    line->GetRoot()->GetChild(3)->GetChild(0)->GetChild(0)->SetHit(1);

    pattern->SetBeatsPerBar(3);
    EXPECT_EQ(line->GetRoot()->GetChildCount(), 3);
    // The cached values go back to -1, which matches no real tempo or length, so the next
    // UpdateLayout has to lay the changed tree out again.
    EXPECT_EQ(line->GetLastEnd(), -1);
    EXPECT_EQ(line->GetCachedTempo(), -1);
    EXPECT_EQ(line->GetCachedSoundLength(), -1);

    pattern->SetBeatsPerBar(4);
    ASSERT_EQ(line->GetRoot()->GetChildCount(), 4);
    std::vector<CBeat*> undivided;
    CollectUndivided(line->GetRoot()->GetChild(3), undivided);
    EXPECT_EQ(undivided.size(), 16u);
    for (CBeat* beat : undivided)
        EXPECT_EQ(beat->GetHit(), 0);

    // A number read from a file is taken as it is; the trees read with it keep their shape.
    pattern->StoreBeatsPerBar(2);
    EXPECT_EQ(pattern->GetBeatsPerBar(), 2);
    EXPECT_EQ(line->GetRoot()->GetChildCount(), 4);

    // A pattern made later takes the song's start time signature.
    song.GetTempoChange(0)->SetBeatsPerBar(7);
    EXPECT_EQ(song.AddPattern()->GetBeatsPerBar(), 7);
}

TEST(Pattern, CopyIsDeepAndBelongsToTheCopy)
{
    CSong song;
    CPattern* original = song.GetPattern(0);
    CPatternLine* line = FirstLine(song);
    CSound sound;
    sound.SetSample(Silence(10));
    line->UpdateLayout(sound, 120);
    CBeat* hitBeat = line->GetRoot()->GetChild(1)->GetChild(2)->GetChild(0);
    hitBeat->SetHit(1);
    hitBeat->SetAccent(1);
    // The bar already has four beats, so this call must leave the hit and the cached layout alone;
    // the copy is checked for both below.
    original->SetBeatsPerBar(4);

    CPattern copy(*original);
    EXPECT_EQ(copy.GetName(), "1");
    EXPECT_EQ(copy.GetSong(), &song);
    EXPECT_EQ(copy.GetBeatsPerBar(), 4);
    ASSERT_EQ(copy.GetLineCount(), 1);
    CPatternLine* copiedLine = copy.GetLine(0);
    EXPECT_NE(copiedLine, line);
    // The links upwards must lead to the copy, not to the original: line to pattern here, beat to
    // line further down.
    EXPECT_EQ(copiedLine->GetPattern(), &copy);
    EXPECT_EQ(copiedLine->GetCachedTempo(), 120);
    EXPECT_EQ(copiedLine->GetLastEnd(), line->GetLastEnd());

    CBeat* copiedBeat = copiedLine->GetRoot()->GetChild(1)->GetChild(2)->GetChild(0);
    EXPECT_NE(copiedBeat, hitBeat);
    EXPECT_EQ(copiedBeat->GetHit(), 1);
    EXPECT_EQ(copiedBeat->GetAccent(), 1);
    EXPECT_EQ(copiedBeat->GetStart(), hitBeat->GetStart());
    EXPECT_EQ(copiedBeat->GetLine(), copiedLine);

    copiedBeat->SetHit(0);
    EXPECT_EQ(hitBeat->GetHit(), 1);

    // The copy's beats lock the same song.
    CSynchLock lock(copiedBeat->GetLock());
    // The lock was reached through the copied beat, yet the song's own lock reports it as held. It
    // is released before the copy and the song are destroyed, as it was declared last.
    EXPECT_TRUE(song.GetLock().IsHeldByCurrentThread());
}

TEST(Pattern, ParentsAndAncestorsAreFoundFromTheRoot)
{
    CSong song;
    CBeat* root = FirstLine(song)->GetRoot();
    CBeat* middle = root->GetChild(2)->GetChild(1);
    CBeat* leaf = middle->GetChild(3);
    EXPECT_EQ(CBeat::FindParent(root, leaf), middle);
    EXPECT_EQ(CBeat::FindParent(root, root), nullptr);
    EXPECT_EQ(leaf->GetAncestor(root, 0), leaf);
    // The number counts steps up from the leaf: 0 is the leaf itself, 2 the beat below the root, 3
    // the root, and anything beyond gives null.
    EXPECT_EQ(leaf->GetAncestor(root, 2), root->GetChild(2));
    EXPECT_EQ(leaf->GetAncestor(root, 3), root);
    EXPECT_EQ(leaf->GetAncestor(root, 4), nullptr);
    EXPECT_EQ(song.GetPattern(0)->GetIndex(), 0);
}
