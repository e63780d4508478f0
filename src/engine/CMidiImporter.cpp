#include "engine/CMidiImporter.h"

#include "engine/CMidiFileReader.h"
#include "platform/CSynchLock.h"
#include "platform/TextCase.h"
#include "song/CBarClipboard.h"
#include "song/CBeat.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongReader.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>

namespace
{
constexpr int32_t kFirstGeneralMidiKey = 35;
constexpr std::array<const char*, 47> kGeneralMidiNames = {
    "Acoustic Bass Drum",
    "Bass Drum 1",
    "Side Stick",
    "Acoustic Snare",
    "Hand Clap",
    "Electric Snare",
    "Low Floor Tom",
    "Closed Hi-Hat",
    "High Floor Tom",
    "Pedal Hi-Hat",
    "Low Tom",
    "Open Hi-Hat",
    "Low-Mid Tom",
    "Hi-Mid Tom",
    "Crash Cymbal 1",
    "High Tom",
    "Ride Cymbal 1",
    "Chinese Cymbal",
    "Ride Bell",
    "Tambourine",
    "Splash Cymbal",
    "Cowbell",
    "Crash Cymbal 2",
    "Vibraslap",
    "Ride Cymbal 2",
    "Hi Bongo",
    "Low Bongo",
    "Mute Hi Conga",
    "Open Hi Conga",
    "Low Conga",
    "High Timbale",
    "Low Timbale",
    "High Agogo",
    "Low Agogo",
    "Cabasa",
    "Maracas",
    "Short Whistle",
    "Long Whistle",
    "Short Guiro",
    "Long Guiro",
    "Claves",
    "Hi Wood Block",
    "Low Wood Block",
    "Mute Cuica",
    "Open Cuica",
    "Mute Triangle",
    "Open Triangle",
};

// A way to divide one beat, plainest first: `first` children, each divided into `second`
// (1: not divided); triplet children weigh 2 against 3, so three of them fill the beat.
struct Grid
{
    int32_t first;
    bool firstTriplet;
    int32_t second;
    bool secondTriplet;
    int32_t Points() const { return first * second; }
};

// Shaped as the editor shapes them (four children a level, triplets made from pairs), so that a
// hit lands on the frame where the editor's own leaf at that place would.
constexpr std::array<Grid, 9> kGrids = {{
    {1, false, 1, false},
    {2, false, 1, false},
    {3, true, 1, false},
    {4, false, 1, false},
    {6, true, 1, false},
    {4, false, 2, false},
    {4, false, 3, true},
    {4, false, 4, false},
    {4, false, 6, true},
}};

void Divide(CBeat& beat, int32_t count, bool triplet)
{
    if (count <= 1)
        return;
    for (int32_t i = 0; i < count; ++i)
        beat.AddChild()->SetTriplet(triplet ? 1 : 0);
}

void Shape(CBeat& beat, const Grid& grid)
{
    Divide(beat, grid.first, grid.firstTriplet);
    if (grid.second > 1)
    {
        for (int32_t i = 0; i < grid.first; ++i)
            Divide(*beat.GetChild(i), grid.second, grid.secondTriplet);
    }
}

CBeat* Leaf(CBeat& beat, const Grid& grid, int32_t point)
{
    if (grid.Points() == 1)
        return &beat;
    CBeat* child = beat.GetChild(point / grid.second);
    return grid.second > 1 ? child->GetChild(point % grid.second) : child;
}

// One note of one drum within its beat: where it lies in beats from the beat's start.
struct BeatNote
{
    int64_t tick;
    double position;
    int32_t velocity;
};

// One hit as it goes into a pattern: its point on the beat's grid, how many times its leaf was
// divided to hold the offset finely enough, and its expression.
struct PlacedHit
{
    int32_t point;
    int32_t depth;
    int32_t offset;
    int32_t velocity;
};

struct LineBeat
{
    int32_t grid = 0;
    std::vector<PlacedHit> hits;
};

struct FileBar
{
    int64_t start = 0;
    int64_t length = 0;
    int32_t beats = 4;
    double beatTicks = 0;
    int32_t tempo = 120;
};

// How far the beat's notes lie from the grid's points at most; meet tells whether two of them
// (at different ticks) fall on one point.
double Worst(const std::vector<BeatNote>& notes, const Grid& grid, bool& meet)
{
    const int32_t points = grid.Points();
    double worst = 0;
    int32_t previous = -1;
    meet = false;
    for (const BeatNote& note : notes)
    {
        const auto point =
            static_cast<int32_t>(std::clamp<long long>(std::llround(note.position * points), 0, points - 1));
        meet = meet || point == previous;
        previous = point;
        worst = std::max(worst, std::abs(note.position - static_cast<double>(point) / points));
    }
    return worst;
}

// The plainest grid whose points hold the notes within the tolerance; for notes played loosely,
// the plainest whose points each lie within an eighth of their spacing of their notes; failing
// both, the one whose farthest note is nearest.
int32_t ChooseGrid(const std::vector<BeatNote>& notes, double tolerance)
{
    const auto count = static_cast<int32_t>(kGrids.size());
    for (const bool loose : {false, true})
    {
        for (int32_t g = 0; g < count; ++g)
        {
            bool meet = false;
            const double worst = Worst(notes, kGrids[static_cast<size_t>(g)], meet);
            const double allowed = loose ? 1.0 / (8 * kGrids[static_cast<size_t>(g)].Points()) : tolerance;
            if (!meet && worst <= allowed)
                return g;
        }
    }
    int32_t best = count - 1;
    double bestWorst = 1e9;
    for (int32_t g = 0; g < count; ++g)
    {
        bool meet = false;
        const double worst = Worst(notes, kGrids[static_cast<size_t>(g)], meet);
        if (worst < bestWorst)
        {
            best = g;
            bestWorst = worst;
        }
    }
    return best;
}

// Places the notes of one drum in one beat (sorted by tick, one per tick) on the chosen grid.
LineBeat PlaceBeat(const std::vector<BeatNote>& notes, double beatTicks, bool quantize, int64_t& merged)
{
    LineBeat line;
    line.grid = ChooseGrid(notes, 1.0 / CMidiImporter::kToleranceDivisor);
    const int32_t points = kGrids[static_cast<size_t>(line.grid)].Points();
    for (const BeatNote& note : notes)
    {
        const auto point =
            static_cast<int32_t>(std::clamp<long long>(std::llround(note.position * points), 0, points - 1));
        if (!line.hits.empty() && line.hits.back().point == point)
        {
            // Two notes of a drum on one leaf: the louder stays, at the earlier one's place.
            ++merged;
            line.hits.back().velocity = std::max(line.hits.back().velocity, note.velocity);
            continue;
        }
        PlacedHit hit{point, 0, 0, note.velocity};
        if (!quantize)
        {
            const double distance = note.position - static_cast<double>(point) / points;
            double span = 1.0 / points;
            for (;; ++hit.depth, span /= 4)
            {
                hit.offset = static_cast<int32_t>(
                    std::clamp<long long>(std::llround(distance / span * HitExpression::kOffsetSteps),
                                          -HitExpression::kMaxOffset, HitExpression::kMaxOffset));
                const double miss = std::abs(distance - hit.offset * span / HitExpression::kOffsetSteps);
                if (miss * beatTicks <= 0.5 || hit.depth == 2)
                    break;
            }
        }
        line.hits.push_back(hit);
    }
    return line;
}

int32_t MetreTempo(int32_t microsPerQuarter, double beatTicks, int32_t ticksPerQuarter)
{
    const double quartersPerMinute = 60'000'000.0 / microsPerQuarter;
    const auto tempo = std::llround(quartersPerMinute * ticksPerQuarter / beatTicks);
    return static_cast<int32_t>(std::clamp<long long>(tempo, 1, CSongReader::kMaxTempo));
}

// The file's bars from tick 0 up to `until`, each with its beats, beat length and metre.
std::vector<FileBar> LayBars(const MidiFile& file, int64_t until, const MidiImportOptions& options,
                             const std::string& displayName)
{
    std::vector<FileBar> bars;
    size_t metre = 0;
    MidiMetre current;
    int64_t start = 0;
    const double quarter = file.ticksPerQuarter;
    while (start < until || bars.empty())
    {
        while (metre < file.metres.size() && file.metres[metre].tick <= start)
            current = file.metres[metre++];
        FileBar bar;
        bar.start = start;
        const double wholeBar = quarter * 4 * current.numerator / current.denominator;
        const bool compound = current.denominator == 8 && current.numerator % 3 == 0 &&
                              current.numerator > 3 && !options.eighthsAsBeats;
        bar.beats = compound ? current.numerator / 3 : current.numerator;
        bar.beats = std::clamp(bar.beats, 1, CSongReader::kMaxBeatsPerBar);
        bar.beatTicks = wholeBar / bar.beats;
        bar.length = std::max<int64_t>(std::llround(wholeBar), 1);
        // A metre change inside a bar starts a new bar there; the bar it cuts keeps its beats.
        if (metre < file.metres.size() && file.metres[metre].tick < start + bar.length)
            bar.length = file.metres[metre].tick - start;
        bars.push_back(bar);
        if (bars.size() > static_cast<size_t>(CMidiImporter::kMaxBars))
            throw CMidiFileReader::CError("\"" + displayName + "\" cannot be imported: it is longer than " +
                                          std::to_string(CMidiImporter::kMaxBars) + " bars.");
        start += bar.length;
    }
    return bars;
}

// A kit folder's samples, by file name.
std::vector<std::string> KitSamples(const CSoundLibrary* library, const std::string& folder)
{
    std::vector<std::string> names;
    if (!library)
        return names;
    for (const CSoundLibrary::SoundEntry& entry : library->ListAllSounds())
    {
        if (!entry.embedded && ToLowerAscii(entry.folder) == ToLowerAscii(folder))
            names.push_back(entry.fileName);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string Stem(const std::string& fileName)
{
    const size_t dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// The kit folder's sample for a key no drum of the kit has: the one named after the key's
// General MIDI name, else one whose name suggests the key, else one whose name suggests what
// the key's name suggests (a second crash goes to the crash). Empty when there is none.
std::string SampleForKey(int32_t key, const std::vector<std::string>& samples)
{
    const std::string name = ToLowerAscii(CMidiImporter::GeneralMidiName(key));
    for (const std::string& sample : samples)
    {
        if (ToLowerAscii(Stem(sample)) == name)
            return sample;
    }
    const int32_t suggested = CMidiNoteMap::GeneralMidiNote(name);
    for (const int32_t wanted : {key, suggested})
    {
        for (const std::string& sample : samples)
        {
            if (wanted >= 0 && CMidiNoteMap::GeneralMidiNote(Stem(sample)) == wanted)
                return sample;
        }
    }
    return {};
}

// Gives each key played a drum of the song, adding drums for keys the kit lacks; -1 for a key
// left out, with a notice.
std::array<int32_t, 128> MapKeys(CSong& song, const std::array<int64_t, 128>& played,
                                 const MidiImportOptions& options, std::vector<std::string>& notices)
{
    std::array<int32_t, 128> drums;
    drums.fill(-1);
    const std::vector<int32_t> kitNotes = options.notes.ChooseNotes(song);
    for (size_t d = 0; d < kitNotes.size(); ++d)
    {
        if (kitNotes[d] >= 0 && drums[static_cast<size_t>(kitNotes[d])] < 0)
            drums[static_cast<size_t>(kitNotes[d])] = static_cast<int32_t>(d);
    }
    std::vector<std::string> samples;
    bool listed = false;
    for (int32_t key = 0; key < 128; ++key)
    {
        if (played[static_cast<size_t>(key)] == 0 || drums[static_cast<size_t>(key)] >= 0)
            continue;
        if (!listed)
        {
            samples = KitSamples(song.GetLibrary(), options.kitFolder);
            listed = true;
        }
        const std::string sample = SampleForKey(key, samples);
        const std::string what = std::to_string(played[static_cast<size_t>(key)]) + " notes of key " +
                                 std::to_string(key) + " (" + CMidiImporter::GeneralMidiName(key) + ")";
        if (sample.empty())
        {
            notices.push_back(what + " were left out: no drum of the kit plays that key and " +
                              options.kitFolder + " has no sample for it.");
            continue;
        }
        int32_t drum = -1;
        for (int32_t d = 0; d < song.GetSoundCount(); ++d)
        {
            const CSound& sound = *song.GetSound(d);
            if (ToLowerAscii(sound.GetFileName()) == ToLowerAscii(sample) &&
                ToLowerAscii(sound.GetFolder()) == ToLowerAscii(options.kitFolder))
                drum = d;
        }
        if (drum < 0)
        {
            CSound* sound = song.AddSound();
            try
            {
                sound->Load(sample, options.kitFolder, true);
            }
            catch (const std::exception& error)
            {
                song.GetSounds().pop_back();
                notices.push_back(what + " were left out: " + error.what());
                continue;
            }
            drum = song.GetSoundCount() - 1;
        }
        drums[static_cast<size_t>(key)] = drum;
    }
    return drums;
}

// The bar's lines described in one string, equal exactly for bars that make equal patterns.
std::string Describe(int32_t beats, const std::vector<std::vector<LineBeat>>& lines)
{
    std::string key = std::to_string(beats) + ":";
    for (const auto& line : lines)
    {
        key += '|';
        for (const LineBeat& beat : line)
        {
            if (beat.hits.empty())
            {
                key += '.';
                continue;
            }
            key += std::to_string(beat.grid) + "(";
            for (const PlacedHit& hit : beat.hits)
                key += std::to_string(hit.point) + "," + std::to_string(hit.depth) + "," +
                       std::to_string(hit.offset) + "," + std::to_string(hit.velocity) + ";";
            key += ')';
        }
    }
    return key;
}

void BuildLine(CPatternLine& line, int32_t beats, const std::vector<LineBeat>& placed)
{
    auto root = std::make_unique<CBeat>(&line);
    for (int32_t b = 0; b < beats; ++b)
    {
        CBeat& beat = *root->AddChild();
        if (placed.empty() || placed[static_cast<size_t>(b)].hits.empty())
            continue;
        const LineBeat& lineBeat = placed[static_cast<size_t>(b)];
        const Grid& grid = kGrids[static_cast<size_t>(lineBeat.grid)];
        Shape(beat, grid);
        for (const PlacedHit& hit : lineBeat.hits)
        {
            CBeat* leaf = Leaf(beat, grid, hit.point);
            for (int32_t level = 0; level < hit.depth; ++level)
            {
                leaf->Subdivide(1);
                leaf = leaf->GetChild(0);
            }
            leaf->SetHit(1);
            HitExpression expression;
            expression.velocity =
                std::clamp(hit.velocity, HitExpression::kMinVelocity, HitExpression::kMaxVelocity);
            expression.offset = hit.offset;
            leaf->SetExpression(expression);
        }
    }
    line.SetRoot(std::move(root));
}

void ClearArrangement(CSong& song)
{
    while (song.GetPatternCount() > 0)
        song.DeletePattern(song.GetPattern(song.GetPatternCount() - 1));
    song.GetClipboard().Clear();
    song.GetTracks().clear();
    song.GetCodas().clear();
    song.GetTempoChanges().clear();
    song.SetSoloTracks({});
}
} // namespace

std::string CMidiImporter::GeneralMidiName(int32_t key)
{
    const int32_t index = key - kFirstGeneralMidiKey;
    if (index >= 0 && index < static_cast<int32_t>(kGeneralMidiNames.size()))
        return kGeneralMidiNames[static_cast<size_t>(index)];
    return "Note " + std::to_string(key);
}

CMidiImporter::Summary CMidiImporter::Import(const MidiFile& file, CSong& song,
                                             const MidiImportOptions& options, const std::string& displayName)
{
    CSynchLock lock(song.GetLock());
    Summary summary;
    const auto fail = [&displayName](const std::string& what)
    { throw CMidiFileReader::CError("\"" + displayName + "\" cannot be imported: " + what + "."); };

    // The notes of the channel taken, by tick.
    std::vector<MidiNote> notes;
    for (const MidiTrack& track : file.tracks)
    {
        for (const MidiNote& note : track.notes)
        {
            if (options.channel == MidiImportOptions::kAllChannels || note.channel == options.channel)
                notes.push_back(note);
        }
    }
    if (notes.empty())
        fail(options.channel == MidiImportOptions::kAllChannels
                 ? std::string("it holds no notes")
                 : "it holds no notes on channel " + std::to_string(options.channel + 1) +
                       " (--channel all takes every channel)");
    std::stable_sort(notes.begin(), notes.end(),
                     [](const MidiNote& a, const MidiNote& b) { return a.tick < b.tick; });

    // Bars up to the last note, and on to the end of the file when that is not too far.
    std::vector<FileBar> bars = LayBars(file, notes.back().tick + 1, options, displayName);
    try
    {
        if (file.endTick > bars.back().start + bars.back().length)
            bars = LayBars(file, file.endTick, options, displayName);
    }
    catch (const CMidiFileReader::CError&)
    {
        summary.notices.push_back("The file runs on long after its last note; the song ends with it.");
    }
    // Each bar's tempo is the one in force at its start; a change inside a bar is taken from
    // the next bar on.
    size_t tempo = 0;
    int32_t micros = 500'000;
    int32_t movedTempos = 0;
    for (FileBar& bar : bars)
    {
        while (tempo < file.tempos.size() && file.tempos[tempo].tick <= bar.start)
            micros = file.tempos[tempo++].microsPerQuarter;
        bar.tempo = MetreTempo(micros, bar.beatTicks, file.ticksPerQuarter);
        for (; tempo < file.tempos.size() && file.tempos[tempo].tick < bar.start + bar.length; ++tempo)
        {
            micros = file.tempos[tempo].microsPerQuarter;
            ++movedTempos;
        }
    }
    if (movedTempos > 0)
        summary.notices.push_back(std::to_string(movedTempos) +
                                  " tempo changes inside bars take effect at the start of the next bar.");

    const int32_t first = std::max(options.firstBar, 1) - 1;
    const int32_t last = options.lastBar > 0
                             ? std::min<int32_t>(options.lastBar, static_cast<int32_t>(bars.size()))
                             : static_cast<int32_t>(bars.size());
    if (first >= last)
        fail("it has " + std::to_string(bars.size()) + " bars, so bar " + std::to_string(first + 1) +
             " is past its end");

    // Which bar and beat each note belongs to: a note just before a beat, within the tolerance,
    // belongs to that beat.
    struct Owned
    {
        int32_t bar;
        int32_t beat;
        int32_t key;
        BeatNote note;
    };
    std::vector<Owned> owned;
    std::array<int64_t, 128> played{};
    {
        size_t bar = 0;
        for (const MidiNote& note : notes)
        {
            while (bar + 1 < bars.size() && bars[bar + 1].start <= note.tick)
                ++bar;
            size_t at = bar;
            double position = (note.tick - bars[at].start) / bars[at].beatTicks;
            int32_t beat = static_cast<int32_t>(std::floor(position + 1.0 / kToleranceDivisor));
            if (beat >= bars[at].beats && at + 1 < bars.size() &&
                note.tick + bars[at].beatTicks / kToleranceDivisor >= static_cast<double>(bars[at + 1].start))
            {
                ++at;
                position = (note.tick - bars[at].start) / bars[at].beatTicks;
                beat = 0;
            }
            beat = std::clamp(beat, 0, bars[at].beats - 1);
            if (static_cast<int32_t>(at) < first || static_cast<int32_t>(at) >= last)
                continue;
            owned.push_back(
                {static_cast<int32_t>(at), beat, note.note, {note.tick, position - beat, note.velocity}});
            ++played[static_cast<size_t>(note.note)];
        }
    }
    const std::array<int32_t, 128> drumOfKey = MapKeys(song, played, options, summary.notices);
    const int32_t drums = song.GetSoundCount();

    ClearArrangement(song);
    CTrack* track = song.AddTrack();
    song.AddTrack();
    std::vector<CPattern*> placed;
    std::map<std::string, CPattern*> patterns;
    std::vector<std::unique_ptr<CTempoChange>>& changes = song.GetTempoChanges();

    size_t next = 0;
    while (next < owned.size() && owned[next].bar < first)
        ++next;
    for (int32_t b = first; b < last; ++b)
    {
        const FileBar& bar = bars[static_cast<size_t>(b)];
        // Per drum, per beat, the notes (one per tick, the loudest).
        std::vector<std::vector<std::vector<BeatNote>>> byDrum(static_cast<size_t>(drums));
        for (; next < owned.size() && owned[next].bar == b; ++next)
        {
            const Owned& o = owned[next];
            const int32_t drum = drumOfKey[static_cast<size_t>(o.key)];
            if (drum < 0)
                continue;
            auto& beats = byDrum[static_cast<size_t>(drum)];
            beats.resize(static_cast<size_t>(bar.beats));
            auto& list = beats[static_cast<size_t>(o.beat)];
            ++summary.notes;
            if (!list.empty() && list.back().tick == o.note.tick)
            {
                // A chord of keys that one drum plays is one hit.
                list.back().velocity = std::max(list.back().velocity, o.note.velocity);
                continue;
            }
            list.push_back(o.note);
        }
        std::vector<std::vector<LineBeat>> lines(static_cast<size_t>(drums));
        for (int32_t d = 0; d < drums; ++d)
        {
            for (const auto& beatNotes : byDrum[static_cast<size_t>(d)])
                lines[static_cast<size_t>(d)].push_back(
                    beatNotes.empty()
                        ? LineBeat{}
                        : PlaceBeat(beatNotes, bar.beatTicks, options.quantize, summary.merged));
        }
        const std::string key = Describe(bar.beats, lines);
        auto [it, added] = patterns.try_emplace(key, nullptr);
        if (added)
        {
            CPattern* pattern = song.AddPattern();
            pattern->SetName(options.name + " " + std::to_string(b + 1));
            pattern->StoreBeatsPerBar(bar.beats);
            pattern->EnsureLines();
            for (int32_t d = 0; d < drums; ++d)
                BuildLine(*pattern->GetLine(d), bar.beats, lines[static_cast<size_t>(d)]);
            it->second = pattern;
        }
        placed.push_back(it->second);
        const auto index = static_cast<size_t>(b - first);
        const bool change = index == 0 || bar.tempo != bars[static_cast<size_t>(b - 1)].tempo ||
                            bar.beats != bars[static_cast<size_t>(b - 1)].beats;
        while (changes.size() <= index)
            changes.push_back(std::make_unique<CTempoChange>(&song));
        if (change)
            changes[index] = std::make_unique<CTempoChange>(&song, bar.tempo, bar.beats);
    }
    track->SetBars(std::move(placed));
    song.SetSelectionStartBar(0);
    song.SetSelectionEndBar(last - first);
    song.RebuildPlayOrder();
    summary.bars = last - first;
    summary.patterns = static_cast<int32_t>(patterns.size());
    if (summary.merged > 0)
        summary.notices.push_back(
            std::to_string(summary.merged) +
            " notes met another of their drum on one leaf of the grid and were joined.");
    return summary;
}
