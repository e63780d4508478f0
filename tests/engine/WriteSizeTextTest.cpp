#include "engine/WriteSizeText.h"

#include "song/RenderFixture.h"

#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// Three tracks and three drums, of which the last of each is in use; a selection of two bars
// at 120 beats per minute in 4/4 (176400 frames, 705600 bytes a copy).
std::unique_ptr<CSong> TwoBarSong()
{
    auto song = EmptySong();
    song->AddTrack();
    song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
    song->GetTrack(2)->SetPattern(1, song->GetPattern(0));
    song->AddSound();
    song->AddSound();
    AddDrum(*song, ConstantSample(10, 1, 1));
    song->SetSelectionEndBar(2);
    return song;
}

struct SizeCase
{
    int32_t copies;
    int32_t mode;
    int32_t format;
    const char* text;
};

void PrintTo(const SizeCase& c, std::ostream* out)
{
    *out << c.text;
}

class WriteSizeText : public ::testing::TestWithParam<SizeCase>
{
};
} // namespace

TEST_P(WriteSizeText, EstimatesTheBytesOfEveryFile)
{
    const SizeCase c = GetParam();
    auto song = TwoBarSong();
    EXPECT_EQ(FormatWriteSizeText(*song, c.copies, c.mode, c.format), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    WriteSize, WriteSizeText,
    ::testing::Values(SizeCase{2, 0, 0, "(Size of file 1.35 MB)"},
                      // 0.67 MB is below one, so it is given in KB.
                      SizeCase{1, 0, 0, "(Size of file 689 KB)"},
                      // Three drums in use, up to the last with a sample.
                      SizeCase{1, 1, 0, "(Size of files 2.02 MB)"},
                      // Three tracks in use, up to the last with a pattern; Ogg at 192 kbit/s.
                      SizeCase{99, 2, 1, "(Size of files 27.19 MB)"},
                      SizeCase{1, 0, 1, "(Size of file 94 KB)"}, SizeCase{1, 0, 2, "(Size of file 47 KB)"},
                      // FLAC is estimated at 60 per cent of the WAV size.
                      SizeCase{2, 0, 3, "(Size of file 827 KB)"},
                      SizeCase{99, 1, 3, "(Size of files 119.91 MB)"}));

TEST(WriteSize, CopiesOutsideOneToNinetyNineLeaveTheTextAlone)
{
    auto song = TwoBarSong();
    for (int32_t copies : {0, -1, 100})
        EXPECT_FALSE(FormatWriteSizeText(*song, copies, 0, 0).has_value()) << copies;
}

TEST(WriteSize, ALongSongDoesNotWrapToANegativeSize)
{
    // 400 bars of 4/4 at 120 with 99 copies is about 14 GB, far past a 32-bit byte count.
    auto song = EmptySong();
    song->GetTrack(0)->SetPattern(399, song->GetPattern(0));
    song->SetSelectionEndBar(400);
    EXPECT_EQ(FormatWriteSizeText(*song, 99, 0, 0), "(Size of file 13323.67 MB)");
}

TEST(WriteSize, AMidiFileIsEstimatedFromItsHitsNotItsLength)
{
    // 400 bars of 4/4: as WAV about 135 MB, as MIDI next to nothing until the bars hold hits.
    auto song = EmptySong();
    for (int32_t bar = 0; bar < 400; ++bar)
        song->GetTrack(0)->SetPattern(bar, song->GetPattern(0));
    song->SetSelectionEndBar(400);
    AddDrum(*song, ConstantSample(10, 1, 1));
    EXPECT_EQ(FormatWriteSizeText(*song, 1, 0, 4), "(Size of file 1 KB)");

    // Sixteen hits a bar are 6400 notes of about eight bytes each.
    for (int32_t sixteenth = 0; sixteenth < 16; ++sixteenth)
        rendertest::Hit(*song->GetPattern(0), 0, sixteenth * 4);
    EXPECT_EQ(FormatWriteSizeText(*song, 1, 0, 4), "(Size of file 50 KB)");
    EXPECT_EQ(FormatWriteSizeText(*song, 2, 0, 4), "(Size of file 100 KB)");
}
