// Edits of a beat tree keep what a hit carries: its accent and its expression move with it.

#include "song/CBarClipboard.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/HitExpression.h"
#include "song/RenderFixture.h"

#include <gtest/gtest.h>

namespace
{

// Every property is set here and none is left to its initialiser, so comparing a beat with this
// value also catches an edit that carries over only some of the fields.
HitExpression LivelyHit()
{
    HitExpression e;
    e.velocity = 33;
    e.offset = 20;
    e.chance = 75;
    e.ratchet = 3;
    e.shape = HitExpression::RatchetShape::Rising;
    e.flamMs = 15;
    e.grace = 40;
    return e;
}
} // namespace

TEST(HitExpressionTree, OnlyAHitCarriesAnExpressionAndClearingTheHitDropsIt)
{
    CSong song;
    CBeat* beat = rendertest::Leaf(*song.GetPattern(0), 0, 5);
    // The return value tells whether the expression was taken: a beat without a hit refuses it and
    // stays at the default.
    EXPECT_FALSE(beat->SetExpression(LivelyHit()));
    EXPECT_TRUE(beat->GetExpression().IsDefault());
    beat->SetHit(1);
    EXPECT_TRUE(beat->SetExpression(LivelyHit()));
    EXPECT_EQ(beat->GetExpression(), LivelyHit());
    // Setting the hit again before looking shows that clearing really dropped the expression, and
    // did not just hide it while the beat was empty.
    beat->SetHit(0);
    beat->SetHit(1);
    EXPECT_TRUE(beat->GetExpression().IsDefault());
}

TEST(HitExpressionTree, SubdividingAHitGivesItsFirstChildWhatItCarried)
{
    CSong song;
    CBeat* beat = rendertest::Leaf(*song.GetPattern(0), 0, 6);
    beat->SetHit(1);
    beat->SetAccent(1);
    beat->SetExpression(LivelyHit());
    // The new beats lie two levels down, so the old hit is looked for at child 0 of child 0.
    beat->Subdivide(2);
    const CBeat* first = beat->GetChild(0)->GetChild(0);
    EXPECT_EQ(first->GetHit(), 1);
    EXPECT_EQ(first->GetAccent(), 1);
    EXPECT_EQ(first->GetExpression(), LivelyHit());
    // Every other new beat starts empty, and the divided beat keeps nothing of its own.
    EXPECT_EQ(beat->GetChild(0)->GetChild(1)->GetHit(), 0);
    EXPECT_EQ(beat->GetChild(1)->GetChild(0)->GetHit(), 0);
    EXPECT_EQ(beat->GetHit(), 0);
    EXPECT_TRUE(beat->GetExpression().IsDefault());
}

TEST(HitExpressionTree, TripletsCopiesAndPastesKeepTheExpressions)
{
    CSong song;
    CPattern& pattern = *song.GetPattern(0);
    CBeat* first = rendertest::Leaf(pattern, 0, 0);
    CBeat* second = rendertest::Leaf(pattern, 0, 1);
    CBeat* parent = CBeat::FindParent(pattern.GetLine(0)->GetRoot(), first);
    first->SetHit(1);
    first->SetExpression(LivelyHit());
    second->SetHit(1);
    // A second, different expression makes a swap of the two beats, or one copied over both, show
    // up.
    HitExpression loud;
    loud.velocity = 127;
    second->SetExpression(loud);

    // From here on the beats are fetched through the parent again, so no check depends on first
    // and second still being in the tree.
    parent->MakeTriplet(first);
    EXPECT_EQ(parent->GetChild(0)->GetExpression(), LivelyHit());
    EXPECT_EQ(parent->GetChild(1)->GetExpression(), loud);
    parent->UndoTriplet(parent->GetChild(0));
    EXPECT_EQ(parent->GetChild(0)->GetExpression(), LivelyHit());
    EXPECT_EQ(parent->GetChild(1)->GetExpression(), loud);

    // Duplicating a pattern copies its trees whole.
    CPattern copy(pattern);
    EXPECT_EQ(rendertest::Leaf(copy, 0, 0)->GetExpression(), LivelyHit());
    EXPECT_EQ(rendertest::Leaf(copy, 0, 1)->GetExpression(), loud);

    // The bar clipboard pastes the pattern itself, expressions and all.
    song.GetTrack(0)->SetPattern(0, &pattern);
    song.GetClipboard().CopyBlock(song, 0, 0, 0, 0);
    // The block copied from bar 0 of track 0 lands at bar 3 of track 1, where the next line looks
    // for it.
    song.GetClipboard().PasteBlock(song, 3, 1, false);
    CPattern* pasted = song.GetTrack(1)->GetPattern(3);
    // Stops the test here on null, since the next line dereferences the pattern.
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(rendertest::Leaf(*pasted, 0, 0)->GetExpression(), LivelyHit());
}
