// The renderer builds no version after an edit of a drum's shaping, after undo and redo, or on
// the first blocks of a playback the song prepared for: the versions are built ahead. What it
// mixes is still exactly what the same song, freshly read from its file, sounds like.

#include "RenderFixture.h"
#include "effects/CEffect.h"
#include "effects/CEffectClassList.h"
#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "song/CSongHistory.h"
#include "song/CSongReader.h"
#include "song/CSongWriter.h"
#include "sound/CDrumPreset.h"
#include "sound/SoundRecordFixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace rendertest;

namespace preparedversions
{
constexpr int32_t kBlockFrames = 256;
// One tempo per bar, so that a stretched drum holds a version for each.
constexpr int32_t kTempos[] = {100, 120, 150};

// Three drums heard in every bar: a tuned one with an effect, a stretched one and a trimmed one.
std::unique_ptr<CSong> MakeSong(records::Library& library)
{
    library.AddSample("Kit/", "a.wav", records::Ramp(3000, 7));
    library.AddSample("Kit/", "b.wav", records::Ramp(2000, -5));
    auto song = EmptySong();
    song->SetLibrary(&library.Get());
    CSound* tuned = song->AddSound();
    tuned->Load("a.wav", "Kit/", true);
    tuned->SetTuning(30);
    tuned->SetEffect(0, CEffectClassList::FindByName("CChorus"));
    CSound* stretched = song->AddSound();
    stretched->Load("b.wav", "Kit/", true);
    stretched->SetStretch(8, 2, 4);
    CSound* trimmed = song->AddSound();
    trimmed->Load("a.wav", "Kit/", true);
    trimmed->SetTrim(100, 2000, 50, 60);

    CPattern* pattern = song->GetPattern(0);
    for (int32_t drum = 0; drum < 3; ++drum)
    {
        Hit(*pattern, drum, 8 * drum);
        Hit(*pattern, drum, 40 + drum, true);
    }
    for (int32_t bar = 0; bar < 3; ++bar)
    {
        song->GetTrack(0)->SetPattern(bar, pattern);
        song->GetTempoChange(bar)->SetTempo(kTempos[bar]);
        song->GetTempoChange(bar)->SetBeatsPerBar(4);
    }
    song->RebuildPlayOrder();
    return song;
}

// The whole song as a playback renders it: every visit in blocks of kBlockFrames.
std::vector<StereoFrame> Play(CSong& song)
{
    std::vector<StereoFrame> heard;
    CSampleBuffer block;
    block.Allocate(kBlockFrames);
    for (const SongPosition& position : song.GetPlayOrder())
    {
        const int32_t length = position.beatsPerBar * CSong::kFramesPerMinute / position.tempo;
        for (int32_t offset = 0; offset < length; offset += kBlockFrames)
        {
            const int32_t count = std::min(kBlockFrames, length - offset);
            song.MixBlock(block, 0, position, offset, count, {});
            heard.insert(heard.end(), block.Data(), block.Data() + count);
        }
    }
    return heard;
}

// The song written with all its audio and read into a new song elsewhere, played.
std::vector<StereoFrame> PlayLoaded(CSong& song, records::Library& library)
{
    CArchiveWriter writer;
    CSongWriter::Write(writer, song, library.Get(), true);
    records::Library elsewhere;
    CSong loaded;
    CArchiveReader reader(writer.GetData());
    CSongReader::Read(reader, loaded, elsewhere.Get());
    loaded.RebuildPlayOrder();
    return Play(loaded);
}

uint64_t BuildsOnUse(const CSong& song)
{
    uint64_t builds = 0;
    for (const std::unique_ptr<CSound>& sound : song.GetSounds())
        builds += sound->GetBuildsOnUse();
    return builds;
}

bool SameFrames(const std::vector<StereoFrame>& a, const std::vector<StereoFrame>& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](StereoFrame x, StereoFrame y) { return x.left == y.left && x.right == y.right; });
}

struct DrumEdit
{
    const char* what;
    std::function<void(CSong&)> apply;
};

const DrumEdit kDrumEdits[] = {
    {"tuning", [](CSong& s) { s.GetSound(0)->SetTuning(-100); }},
    {"tuning off", [](CSong& s) { s.GetSound(0)->ClearTuning(); }},
    // Fades longer than the trim are shortened by the build, as a build on use shortens them.
    {"trim with long fades", [](CSong& s) { s.GetSound(0)->SetTrim(10, 2500, 5000, 30); }},
    {"trim off", [](CSong& s) { s.GetSound(2)->ClearTrim(); }},
    {"stretch on", [](CSong& s) { s.GetSound(0)->SetStretch(16, 0, 16); }},
    {"stretch changed", [](CSong& s) { s.GetSound(1)->SetStretch(4, 1, 2); }},
    {"stretch off", [](CSong& s) { s.GetSound(1)->ClearStretch(); }},
    {"reverse", [](CSong& s) { s.GetSound(2)->SetReversed(true); }},
    {"sample replaced",
     [](CSong& s)
     {
         s.GetSound(2)->SetSample(records::Ramp(1500, 3));
         s.GetSound(2)->SetSource("c.wav", "Kit/");
     }},
    {"sample loaded", [](CSong& s) { s.GetSound(0)->Load("b.wav", "Kit/", false); }},
    {"effect placed", [](CSong& s) { s.GetSound(2)->SetEffect(1, CEffectClassList::FindByName("CDelay")); }},
    {"effect removed", [](CSong& s) { s.GetSound(0)->SetEffect(0, nullptr); }},
    {"effect value",
     [](CSong& s)
     {
         s.GetSound(0)->SetEffectValue(0, 1, 7);
         s.GetSound(0)->ReapplyEffects();
     }},
    {"stored shaping",
     [](CSong& s)
     {
         CSound::Shaping shaping = s.GetSound(2)->GetShaping();
         shaping.tuningOn = 1;
         shaping.pitch = 200;
         s.GetSound(2)->SetShaping(shaping);
     }},
    {"preset",
     [](CSong& s)
     {
         CSound preset;
         preset.SetSource("a.wav", "Kit/");
         preset.SetTuning(-50);
         preset.SetTrim(0, 1000, 10, 10);
         preset.SetEffect(1, CEffectClassList::FindByName("CDelay"));
         CDrumPreset::Choices choices;
         choices.soundFile = false;
         CDrumPreset::Apply(preset, *s.GetSound(1), choices);
     }},
};

TEST(PreparedVersions, AfterEachShapingEditItsUndoAndRedoTheMixBuildsNothingAndSoundsLikeTheLoadedSong)
{
    for (const DrumEdit& edit : kDrumEdits)
    {
        records::Library library;
        const std::unique_ptr<CSong> song = MakeSong(library);
        CSongHistory history;
        history.Reset(*song);
        Play(*song); // every drum now holds the versions of the tempos it is heard at

        const auto check = [&](const char* step)
        {
            const uint64_t built = BuildsOnUse(*song);
            const std::vector<StereoFrame> heard = Play(*song);
            ASSERT_TRUE(std::any_of(heard.begin(), heard.end(), [](StereoFrame f) { return f.left != 0; }));
            EXPECT_EQ(BuildsOnUse(*song), built) << edit.what << ", " << step;
            EXPECT_TRUE(SameFrames(heard, PlayLoaded(*song, library))) << edit.what << ", " << step;
        };
        edit.apply(*song);
        check("edited");
        ASSERT_TRUE(history.Commit(*song)) << edit.what;
        history.Undo(*song);
        check("undone");
        history.Redo(*song);
        check("redone");
    }
}

TEST(PreparedVersions, PreparedSongBuildsNothingWhilePlayingEveryTempo)
{
    records::Library library;
    const std::unique_ptr<CSong> song = MakeSong(library);
    // The tuned drum is stretched too, so that two drums need a version per tempo.
    song->GetSound(0)->SetStretch(16, 0, 16);
    song->PrepareVersions();

    const std::vector<StereoFrame> heard = Play(*song);
    EXPECT_EQ(BuildsOnUse(*song), 0u);
    EXPECT_TRUE(SameFrames(heard, PlayLoaded(*song, library)));
}
} // namespace preparedversions
