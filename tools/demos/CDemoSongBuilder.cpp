/*
 * Builds a demo song in memory and writes it to a file. Drums come first, then patterns, whose
 * lines are filled from text grids, then the placing of patterns on tracks, with mix, envelope,
 * tempo and repeats set around that. The CSong is owned here, while the sound library is borrowed
 * and must outlive the builder. Steps given out of order or grids that do not fit throw
 * std::logic_error, and Save completes the drum list and the lines before writing.
 */
#include "CDemoSongBuilder.h"

#include "effects/CEffectClassList.h"
#include "platform/CArchiveWriter.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <stdexcept>

namespace
{
// A beat may be divided several levels deep. Following the first child down reaches the undivided
// part that starts at the same moment, which is where a hit belongs.
CBeat* FirstLeaf(CBeat* beat)
{
    while (!beat->IsUndivided())
        beat = beat->GetChild(0);
    return beat;
}

// The beat's hit places for the given steps per beat, turning it into triplets where needed.
std::vector<CBeat*> StepsOfBeat(CBeat* beat, int32_t steps)
{
    std::vector<CBeat*> leaves;
    switch (steps)
    {
    case 1:
    case 2:
    case 4:
        // The beat must still have its four children. The index i * 4 / steps spreads the steps
        // evenly: one step takes child 0, two take 0 and 2, four take 0 to 3.
        for (int32_t i = 0; i < steps; ++i)
            leaves.push_back(FirstLeaf(beat->GetChild(i * 4 / steps)));
        break;
    case 3:
        // Three triplets over the beat's first half, then the second half removed: the three
        // share the whole beat.
        beat->MakeTriplet(beat->GetChild(0));
        // The triplet replaced two of the four children by three, leaving five, so two removals
        // leave just the triplet.
        beat->RemoveLastChild();
        beat->RemoveLastChild();
        for (int32_t i = 0; i < 3; ++i)
            leaves.push_back(FirstLeaf(beat->GetChild(i)));
        break;
    case 6:
        beat->MakeTriplet(beat->GetChild(0));
        // The second half starts at index 3 now, not 2, because the first triplet has already
        // turned two children into three.
        beat->MakeTriplet(beat->GetChild(3));
        for (int32_t i = 0; i < 6; ++i)
            leaves.push_back(FirstLeaf(beat->GetChild(i)));
        break;
    default:
        // An empty grid also ends here, since it gives 0 steps per beat.
        throw std::logic_error("a grid needs 1, 2, 3, 4 or 6 steps per beat");
    }
    return leaves;
}
} // namespace

CDemoSongBuilder::CDemoSongBuilder(CSoundLibrary& library)
    : m_library(library), m_song(std::make_unique<CSong>())
{
    // The new song's own pattern would stay unused in the list.
    m_song->DeletePattern(m_song->GetPattern(0));
}

// Defined here, where CSong is a complete type, as the unique_ptr needs that to delete it.
CDemoSongBuilder::~CDemoSongBuilder() = default;

int32_t CDemoSongBuilder::AddDrum(const std::string& name, int32_t volume, int32_t pan, int32_t accent)
{
    // AddPattern makes a pattern's lines for the drums known at that moment, so a drum added later
    // would have none for SetLine to fill.
    if (m_song->GetPatternCount() != 0)
        throw std::logic_error("drums must be added before the patterns");
    // A new song already holds one sound, which becomes the first drum; later drums are appended.
    // The index returned below is therefore the last in the list.
    CSound* sound = m_firstDrumUsed ? m_song->AddSound() : m_song->GetSound(0);
    m_firstDrumUsed = true;
    sound->SetLibrary(&m_library);
    sound->Load(name + ".wav", kKitFolder, true);
    sound->SetVolume(volume);
    sound->SetPan(pan);
    sound->SetAccent(accent);
    return m_song->GetSoundCount() - 1;
}

// Replaces what is in the slot and returns the new effect, so that the caller can set its
// parameters and then call ApplyEffects for the same drum. An unknown class name throws before the
// sound is touched.
CEffect& CDemoSongBuilder::SetEffect(int32_t drum, int slot, const char* className)
{
    const CEffectClassList::Record* record = CEffectClassList::FindByName(className);
    if (!record)
        throw std::logic_error(std::string("no effect class ") + className);
    CSound* sound = m_song->GetSound(drum);
    sound->SetEffect(slot, record);
    return *sound->GetEffect(slot);
}

void CDemoSongBuilder::ApplyEffects(int32_t drum)
{
    m_song->GetSound(drum)->ReapplyEffects();
}

CPattern* CDemoSongBuilder::AddPattern(const std::string& name, int32_t beatsPerBar)
{
    CPattern* pattern = m_song->AddPattern();
    pattern->SetName(name);
    // Before the lines exist, so that each is made with this many beats.
    pattern->SetBeatsPerBar(beatsPerBar);
    pattern->EnsureLines();
    return pattern;
}

// In a grid 'X' is an accented hit, 'x' a plain hit and '.' a rest; spaces and bars are skipped
// and may stand anywhere. "X... x... x... x..." in a pattern of 4 beats has 16 steps, so 4 per
// beat. Grids of 3 or 6 steps per beat reshape the line's beats, so such a line should be set
// once, while its beats are still in four parts.
void CDemoSongBuilder::SetLine(CPattern* pattern, int32_t drum, std::string_view grid)
{
    std::string steps;
    for (const char c : grid)
    {
        if (c == 'X' || c == 'x' || c == '.')
            steps += c;
        else if (c != ' ' && c != '|')
            throw std::logic_error("unexpected character in grid: " + std::string(grid));
    }
    const int32_t beats = pattern->GetBeatsPerBar();
    const auto stepCount = static_cast<int32_t>(steps.size());
    // Uneven grids are refused before the line is changed: 14 steps over 4 beats leave 2 over.
    if (stepCount % beats != 0)
        throw std::logic_error("grid does not fill whole beats: " + std::string(grid));
    const int32_t stepsPerBeat = stepCount / beats;

    CBeat* root = pattern->GetLine(drum)->GetRoot();
    for (int32_t b = 0; b < beats; ++b)
    {
        const std::vector<CBeat*> leaves = StepsOfBeat(root->GetChild(b), stepsPerBeat);
        for (int32_t s = 0; s < stepsPerBeat; ++s)
        {
            const char c = steps[static_cast<size_t>(b * stepsPerBeat + s)];
            // Rests are written too, clearing any hit or accent the place had before.
            leaves[static_cast<size_t>(s)]->SetHit(c != '.' ? 1 : 0);
            leaves[static_cast<size_t>(s)]->SetAccent(c == 'X' ? 1 : 0);
        }
    }
}

// Fills count bars from firstBar on. Missing tracks are added up to the index asked for: track 2
// in a song with one track adds two. The other track methods add none, so place a pattern on a
// track before setting its mix or envelope.
void CDemoSongBuilder::Place(int32_t track, int32_t firstBar, CPattern* pattern, int32_t count)
{
    while (m_song->GetTrackCount() <= track)
        m_song->AddTrack();
    for (int32_t bar = firstBar; bar < firstBar + count; ++bar)
        m_song->GetTrack(track)->SetPattern(bar, pattern);
}

void CDemoSongBuilder::SetTrackMix(int32_t track, int32_t volume, int32_t pan)
{
    m_song->GetTrack(track)->SetVolume(volume);
    m_song->GetTrack(track)->SetPan(pan);
}

void CDemoSongBuilder::SetEnvelopePoint(int32_t track, int32_t bar, int32_t position, int32_t value)
{
    m_song->GetTrack(track)->GetEnvelope().SetPoint(bar, position, value);
}

void CDemoSongBuilder::SetTempo(int32_t bar, int32_t tempo, int32_t beatsPerBar)
{
    CTempoChange* change = m_song->GetTempoChange(bar);
    change->SetTempo(tempo);
    change->SetBeatsPerBar(beatsPerBar);
}

void CDemoSongBuilder::SetRepeatStart(int32_t bar, int32_t level)
{
    m_song->GetCoda(bar)->SetRepeatStart(level, 1);
}

void CDemoSongBuilder::SetRepeatCount(int32_t bar, int32_t level, int32_t count)
{
    m_song->GetCoda(bar)->SetRepeatCount(level, count);
}

// The end bar is the song's length at the time of the call, so place the patterns first.
void CDemoSongBuilder::SelectAll(bool loop)
{
    m_song->SetSelectionStartBar(0);
    m_song->SetSelectionEndBar(m_song->GetLengthInBars());
    m_song->SetLoop(loop ? 1 : 0);
}

void CDemoSongBuilder::Save(const std::filesystem::path& path)
{
    // The drum list always ends with an unused drum, ready for the next sound.
    if (m_song->GetSound(m_song->GetSoundCount() - 1)->HasSample())
        m_song->AddSound();
    // Every pattern has a line for every drum, as the pattern editor gives it on showing it, so
    // that the window saves an unedited demo song byte for byte as it came.
    for (int32_t i = 0; i < m_song->GetPatternCount(); ++i)
        m_song->GetPattern(i)->EnsureLines();
    m_song->SetEmbedAllAudio(0);
    CArchiveWriter archive(path);
    CSongWriter::Write(archive, *m_song, m_library);
    // Commit comes last, so it is not reached when writing the song throws.
    archive.Commit();
}
