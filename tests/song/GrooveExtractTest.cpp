// Templates made from hits a user nudged by hand give the feel back when applied to the straight
// pattern, and a template saved as a file of its own comes back whole.

#include "song/GrooveExtract.h"

#include "song/CGrooveFile.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/GrooveSetting.h"
#include "song/RenderFixture.h"
#include "sound/SampleFixtures.h"

#include <fstream>
#include <gtest/gtest.h>

namespace
{
using namespace rendertest;

// A kick and a snare of one-frame clicks, each hit on its beat's sixteenths where the test says.
struct NudgedSong
{
    std::unique_ptr<CSong> song = EmptySong();
    CPattern* pattern = nullptr;

    NudgedSong()
    {
        AddDrum(*song, ConstantSample(1, 8000, 8000), "kick.wav");
        AddDrum(*song, ConstantSample(1, 4000, 4000), "snare.wav");
        pattern = song->GetPattern(0);
        song->GetTrack(0)->SetPattern(0, pattern);
        song->RebuildPlayOrder();
    }
    void HitAt(int32_t drum, int32_t leaf, int32_t offset, int32_t velocity)
    {
        HitExpression e;
        e.offset = offset;
        e.velocity = velocity;
        Hit(*pattern, drum, leaf)->SetExpression(e);
    }
};

std::vector<int32_t> ClickFramesOf(const std::vector<StereoFrame>& frames)
{
    std::vector<int32_t> clicks;
    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (frames[i].left != 0)
            clicks.push_back(static_cast<int32_t>(i));
    }
    return clicks;
}
} // namespace

TEST(GrooveExtract, ANudgedPatternGivesItsOffsetsAndVelocitiesAsSlots)
{
    NudgedSong nudged;
    // A 64th leaf spans 1/16 beat, so an offset of 24/96 of it is 1/64 beat: 15 ticks of 960.
    nudged.HitAt(0, 4, 24, 80);    // beat 1, second sixteenth
    nudged.HitAt(1, 4, 48, 120);   // the same slot on the snare: 30 ticks; the slot averages them
    nudged.HitAt(0, 40, -16, 100); // beat 3, third sixteenth: −10 ticks
    nudged.HitAt(0, 0, 0, 64);     // beat 1's downbeat, on time and soft
    const GrooveTemplate t = GrooveExtract::FromPattern(*nudged.pattern, GrooveTemplate::kCoarse, "hand");
    EXPECT_EQ(t.name, "hand");
    EXPECT_TRUE(t.IsValid());
    GrooveTemplate expected;
    expected.name = "hand";
    expected.slotsPerBeat = GrooveTemplate::kCoarse;
    expected.places[1] = {23, 100}; // (15 + 30) / 2 rounded, (80 + 120) / 2
    expected.places[0] = {0, 64};
    expected.places[2 * 4 + 2] = {-10, 100};
    EXPECT_EQ(t, expected);
}

// The feel lifted from nudged hits, applied at full amount to the same hits straight, puts every
// hit within a millisecond (44 frames) of where the nudged pattern plays it, at any tempo.
TEST(GrooveExtract, ApplyingTheTemplateToTheStraightPatternPlaysItAsNudged)
{
    for (int32_t tempo : {80, 120, 171})
    {
        SCOPED_TRACE(tempo);
        NudgedSong nudged;
        NudgedSong straight;
        for (NudgedSong* s : {&nudged, &straight})
        {
            s->song->GetTempoChange(0)->SetTempo(tempo);
            s->song->RebuildPlayOrder();
        }
        const int32_t offsets[] = {0, 20, -12, 37, 5, 48, -30, 9};
        for (int32_t i = 0; i < 8; ++i)
        {
            nudged.HitAt(0, i * 8, offsets[i], 100);
            straight.HitAt(0, i * 8, 0, 100);
        }
        GrooveSetting g;
        g.templateIndex = straight.song->AddGrooveTemplate(
            GrooveExtract::FromPattern(*nudged.pattern, GrooveTemplate::kFine, "played"));
        straight.song->SetGroove(g);
        const std::vector<int32_t> want = ClickFramesOf(RenderBar(*nudged.song, 0));
        const std::vector<int32_t> got = ClickFramesOf(RenderBar(*straight.song, 0));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(std::abs(got[i] - want[i]), 44) << i;
    }
}

TEST(GrooveFile, ATemplateFileComesBackWholeAndABadOneIsNamed)
{
    fixtures::TempDir dir;
    const std::string path = dir.File("mine.brixGroove");
    GrooveTemplate t = GrooveTemplate::Shipped().at(2);
    t.name = "mine";
    CGrooveFile::Save(path, t);
    EXPECT_EQ(CGrooveFile::Load(path), t);

    std::ofstream(dir.File("bad.brixGroove"), std::ios::binary) << "BXGV\x01";
    try
    {
        CGrooveFile::Load(dir.File("bad.brixGroove"));
        FAIL() << "a damaged file was read";
    }
    catch (const CGrooveFile::Error& e)
    {
        EXPECT_NE(std::string(e.what()).find("bad.brixGroove"), std::string::npos) << e.what();
    }
    EXPECT_THROW(CGrooveFile::Load(dir.File("none.brixGroove")), CGrooveFile::Error);
}
