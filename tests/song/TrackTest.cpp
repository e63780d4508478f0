/*
 * Checks how a track's bar list sets its length and the song's play order, and how an envelope
 * stores and interpolates its points. The track tests work inside a whole song, because a change
 * to one track's bars also moves the song's length and play order. The envelope tests mostly drive
 * a parameter on its own, adding points by bar and position and reading back the three parallel
 * lists or the value at a place.
 */
#include "SongFixture.h"
#include "song/CVariableParameter.h"

#include <gtest/gtest.h>

using songtest::MakeSong;

TEST(Track, LengthCountsToTheLastPatternButAtLeastOneBar)
{
    CSong song;
    CTrack* track = song.GetTrack(1);
    CPattern* pattern = song.GetPattern(0);
    EXPECT_EQ(track->GetLength(), 0);
    EXPECT_FALSE(track->HasPatterns());

    track->SetPattern(3, nullptr); // four empty bars
    EXPECT_EQ(track->GetBarCount(), 4);
    // Trailing empty bars do not count, but a bar list that is not empty gives at least 1; the
    // track without bars above gave 0.
    EXPECT_EQ(track->GetLength(), 1);
    EXPECT_FALSE(track->HasPatterns());

    track->SetPattern(2, pattern);
    EXPECT_EQ(track->GetLength(), 3);
    EXPECT_TRUE(track->HasPatterns());
    EXPECT_EQ(track->GetPattern(2), pattern);
    EXPECT_EQ(track->GetPattern(3), nullptr);
    EXPECT_EQ(track->GetPattern(40), nullptr);
    // The count runs up to the highest track in use: index 1 alone holds a pattern, yet the answer
    // is 2.
    EXPECT_EQ(song.GetUsedTrackCount(), 2);

    track->RemovePattern(pattern);
    EXPECT_EQ(track->GetLength(), 1);
    EXPECT_EQ(song.GetUsedTrackCount(), 1);
}

TEST(Track, SettingAPatternThatLengthensTheSongRebuildsThePlayOrder)
{
    CSong song;
    song.GetTrack(1)->SetPattern(2, song.GetPattern(0));
    EXPECT_EQ(song.GetLengthInBars(), 3);
    EXPECT_EQ(songtest::PlayedBars(song), (std::vector<int32_t>{0, 1, 2}));
    // The song must shrink as well as grow: with its last pattern gone, three bars fall back to
    // one.
    song.GetTrack(1)->SetPattern(2, nullptr);
    EXPECT_EQ(song.GetLengthInBars(), 1);
    EXPECT_EQ(songtest::PlayedBars(song), (std::vector<int32_t>{0}));
}

TEST(Track, InsertAndDeleteBarIgnoreIndicesPastTheBarList)
{
    CSong song;
    CTrack* track = song.GetTrack(0);
    CPattern* pattern = song.GetPattern(0);
    track->SetPattern(1, pattern); // bars 0 and 1 now both hold the pattern
    track->InsertBar(5);
    track->DeleteBar(5);
    EXPECT_EQ(track->GetBarCount(), 2);
    track->InsertBar(1);
    EXPECT_EQ(track->GetBars(), (std::vector<CPattern*>{pattern, nullptr, pattern}));
    track->DeleteBar(0);
    EXPECT_EQ(track->GetBars(), (std::vector<CPattern*>{nullptr, pattern}));
}

TEST(Envelope, ValueIsLinearBetweenPointsAcrossBarsAndFlatOutside)
{
    CVariableParameter envelope(256);
    EXPECT_EQ(envelope.GetValue(0, 0), 256); // no points: the default

    envelope.SetPoint(3, 128, 256);
    envelope.SetPoint(1, 128, 0);
    envelope.SetPoint(5, 0, 100);
    envelope.SetPoint(5, 3, 200);
    const struct
    {
        // The fraction f counts in 256ths and a bar has 256 positions. At (4, 0) that is 128 of
        // 384 positions, f = 85, and (256 * 171 + 100 * 85) / 256 rounds down to 204.
        int32_t bar, position, value;
    } cases[] = {
        {0, 0, 0},     // before the first point: the first point's value
        {1, 128, 0},   // exactly on a point
        {2, 0, 64},    // a quarter of the way from (1, 128) to (3, 128), across a bar line
        {2, 128, 128}, // half way
        {3, 0, 192},   {3, 128, 256},
        {4, 0, 204}, // from 256 at (3, 128) down to 100 at (5, 0): f = 32768 / 384 = 85
        {5, 1, 133}, // f = 256 / 3 = 85, rounded down twice
        {9, 0, 200}, // after the last point: the last point's value
    };
    for (const auto& c : cases)
        EXPECT_EQ(envelope.GetValue(c.bar, c.position), c.value) << c.bar << ":" << c.position;
}

TEST(Envelope, PointsStaySortedAndAreReplacedAtTheSamePlace)
{
    CVariableParameter envelope(256);
    envelope.SetPoint(2, 0, 10);
    envelope.SetPoint(1, 200, 20);
    envelope.SetPoint(2, 0, 30);
    envelope.SetPoint(1, 100, 40);
    EXPECT_EQ(envelope.GetBars(), (std::vector<int32_t>{1, 1, 2}));
    EXPECT_EQ(envelope.GetPositions(), (std::vector<int32_t>{100, 200, 0}));
    EXPECT_EQ(envelope.GetValues(), (std::vector<int32_t>{40, 20, 30}));

    EXPECT_EQ(envelope.FindPoint(1, 200), 1);
    // FindPoint gives the last point at or before a place, or -1; FindNextPoint looks strictly
    // after it.
    EXPECT_EQ(envelope.FindPoint(1, 150), 0);
    EXPECT_EQ(envelope.FindPoint(0, 255), -1);
    EXPECT_EQ(envelope.FindNextPoint(1, 200), 2);
    EXPECT_EQ(envelope.FindNextPoint(2, 0), -1);

    // Removal needs an exact match; going by FindPoint's answer would take out the point at (1,
    // 100).
    envelope.RemovePoint(1, 150); // no point there
    EXPECT_EQ(envelope.GetPointCount(), 3);
    envelope.RemovePoint(1, 200);
    EXPECT_EQ(envelope.GetValues(), (std::vector<int32_t>{40, 30}));
}

TEST(Envelope, TrackEnvelopeDefaultsToUnity)
{
    CSong song;
    EXPECT_EQ(song.GetTrack(0)->GetEnvelope().GetValue(12, 34), 256);
    EXPECT_EQ(song.GetTrack(0)->GetVolume(), 128);
    EXPECT_EQ(song.GetTrack(0)->GetPan(), 128);
}
