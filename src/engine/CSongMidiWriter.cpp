#include "engine/CSongMidiWriter.h"

#include "engine/CMidiFileWriter.h"
#include "engine/CTemporaryOutput.h"
#include "engine/CWriteAudioError.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/GrooveRules.h"
#include "song/HitStrikes.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>

namespace
{
constexpr int64_t kTicksPerQuarter = CMidiFileWriter::kTicksPerQuarter;

// A visit that renders no frames (no tempo, no beats) adds no time to the file either.
bool HasLength(const SongPosition& p)
{
    return p.tempo > 0 && p.beatsPerBar > 0;
}

int64_t BarTicks(const SongPosition& p)
{
    return static_cast<int64_t>(p.beatsPerBar) * kTicksPerQuarter;
}

int32_t BarFrames(const SongPosition& p)
{
    return p.beatsPerBar * CSong::kFramesPerMinute / p.tempo;
}

std::vector<SongPosition> Visits(CSong& song)
{
    std::vector<SongPosition> visits = CSongAudioWriter::SelectedVisits(song);
    std::erase_if(visits, [](const SongPosition& p) { return !HasLength(p); });
    return visits;
}

// One hit of a bar: where it falls in ticks and in frames of the bar, its accent, and what the
// renderer needs to strike it: its span in frames, its leaf index and its expression.
struct BarHit
{
    int64_t tick;
    int32_t frame;
    bool accent;
    int32_t span;
    int32_t leaf;
    HitExpression expression;
    GroovePlace groove;
};

// Where the groove is worked out: the first-level beat a subtree lies in, none above them.
struct GrooveBeat
{
    const GrooveShape* shape = nullptr;
    int32_t index = -1;
    int32_t start = 0;
    int32_t span = 0;
};

// Lays the beat tree out as the renderer does, in frames with the renderer's own rounding, so
// that a hit is cut at the end of the bar exactly when the audio cuts it; alongside, the exact
// position in ticks, which the frames only approximate.
void CollectHits(const CBeat& beat, int32_t startFrame, int32_t lengthFrames, long double startTick,
                 long double lengthTicks, int32_t barFrames, int32_t& leaf, std::vector<BarHit>& hits,
                 const GrooveBeat& groove)
{
    const auto& children = beat.GetChildren();
    if (children.empty())
    {
        // Every leaf counts, hit or not, cut or not: the chance hash keys hits by this index.
        const int32_t index = leaf++;
        GroovePlace place;
        if (groove.index >= 0)
            place = GrooveRules::Place(*groove.shape, groove.index, startFrame - groove.start, groove.span);
        if (beat.GetHit() != 0 && startFrame < barFrames)
            hits.push_back({std::llround(startTick), startFrame, beat.GetAccent() != 0, lengthFrames, index,
                            beat.GetExpression(), place});
        return;
    }
    // A triplet shares two plain beats' time among three: weights 2 against 3.
    const auto weight = [](const std::unique_ptr<CBeat>& child) { return child->GetTriplet() != 0 ? 2 : 3; };
    int32_t total = 0;
    for (const auto& child : children)
        total += weight(child);
    int32_t cumulative = 0;
    int32_t previousEnd = 0;
    for (size_t i = 0; i < children.size(); ++i)
    {
        const auto& child = children[i];
        const int32_t before = cumulative;
        cumulative += weight(child);
        const auto end = static_cast<int32_t>(static_cast<int64_t>(lengthFrames) * cumulative / total);
        // The root's children are the beats the groove goes by.
        const GrooveBeat inner = groove.index >= 0 || !groove.shape
                                     ? groove
                                     : GrooveBeat{groove.shape, static_cast<int32_t>(i),
                                                  startFrame + previousEnd, end - previousEnd};
        CollectHits(*child, startFrame + previousEnd, end - previousEnd,
                    startTick + lengthTicks * before / total, lengthTicks * weight(child) / total, barFrames,
                    leaf, hits, inner);
        previousEnd = end;
    }
}

// A strike's loudness against a plain hit's, Q12 as HitStrikes gives it: the strike's own factor,
// raised by the drum's accent level on an accented hit (n/256 of its level), and the track's
// volume and its envelope where the strike falls, each against its default. The drum's own level
// is left out: it travels as controller 7.
int64_t StrikeFactor(const CSound& sound, const CTrack& track, const SongPosition& visit, bool accent,
                     int32_t strikeFactor, int32_t frame, int32_t barFrames)
{
    const int64_t accentLevel = accent ? std::max(sound.GetAccent(), 0) : 256;
    const auto position = static_cast<int32_t>(static_cast<int64_t>(frame) * 256 / barFrames);
    const int64_t envelope = std::max(track.GetEnvelope().GetValue(visit.bar, position), 0);
    const int64_t volume = std::max(track.GetVolume(), 0);
    return strikeFactor * accentLevel * volume * envelope / (256LL * CTrack::kDefaultVolume * 256);
}

// Walks the notes of one drum over the visits, copies back to back: each strike's tick and level
// factor, in order, strikes of several tracks at one tick summed into one note. The strikes are
// the renderer's own (offset, ratchet, flam, chance by the same hash of the same visit and copy),
// each placed its distance in frames from the hit's exact tick. Returns false when the
// cancel flag stopped it.
bool WalkNotes(CSong& song, int32_t drum, const std::vector<SongPosition>& visits, int32_t copies,
               const SoloLists& solo, const CSongAudioWriter::Progress& progress, int64_t& barsDone,
               int64_t barsTotal, const std::function<void(int64_t tick, int64_t factor)>& note)
{
    const CSound& sound = *song.GetSound(drum);
    const bool silent = sound.IsMuted() || !sound.HasSample() || !solo.PassesDrum(drum);
    std::vector<BarHit> hits;
    std::vector<std::pair<int64_t, int64_t>> bar;
    int64_t barStart = 0;
    for (int32_t copy = 0; copy < copies; ++copy)
    {
        for (const SongPosition& visit : visits)
        {
            if (progress.cancel && progress.cancel->load())
                return false;
            const int32_t barFrames = BarFrames(visit);
            bar.clear();
            for (int32_t t = 0; !silent && t < song.GetTrackCount(); ++t)
            {
                const CTrack& track = *song.GetTrack(t);
                const CPattern* pattern = solo.PassesTrack(t) ? track.GetPattern(visit.bar) : nullptr;
                // A pattern may lag behind the kit by a line, which then plays nothing.
                if (!pattern || drum >= pattern->GetLineCount())
                    continue;
                const int32_t patternBeats = pattern->GetBeatsPerBar();
                if (patternBeats <= 0)
                    continue;
                hits.clear();
                int32_t leaf = 0;
                const GrooveShape groove = song.GetGrooveShape(*pattern);
                // The pattern is laid out at its own length and cut at the bar's, as in the render.
                CollectHits(*pattern->GetLine(drum)->GetRoot(), 0,
                            patternBeats * CSong::kFramesPerMinute / visit.tempo, 0.0L,
                            static_cast<long double>(patternBeats) * kTicksPerQuarter, barFrames, leaf, hits,
                            {&groove});
                const HitVisit chance{song.GetChanceSeed(), visit.step, copy, song.GetPatternIndex(pattern),
                                      drum};
                const long double ticksPerFrame =
                    static_cast<long double>(kTicksPerQuarter) * visit.tempo / CSong::kFramesPerMinute;
                for (const BarHit& hit : hits)
                {
                    HitStrikes::Strike strikes[HitStrikes::kMaxStrikes];
                    int32_t count = 1;
                    if (hit.expression.IsDefault() && hit.groove.IsNone())
                        strikes[0] = {hit.frame, HitStrikes::kUnityFactor};
                    else if (HitStrikes::Plays(chance, hit.leaf, hit.expression.chance))
                        count = GrooveRules::List(hit.expression, hit.groove, chance, hit.leaf, hit.frame,
                                                  hit.span, barFrames, strikes);
                    else
                        count = 0;
                    for (int32_t s = 0; s < count; ++s)
                    {
                        const int64_t factor = StrikeFactor(sound, track, visit, hit.accent,
                                                            strikes[s].factor, strikes[s].frame, barFrames);
                        if (factor <= 0)
                            continue;
                        const int64_t tick =
                            hit.tick + std::llround((strikes[s].frame - hit.frame) * ticksPerFrame);
                        bar.emplace_back(barStart + std::max<int64_t>(tick, 0), factor);
                    }
                }
            }
            std::sort(bar.begin(), bar.end());
            for (size_t i = 0; i < bar.size();)
            {
                // The audio adds hits that start together; so does the note's velocity.
                int64_t factor = 0;
                size_t j = i;
                for (; j < bar.size() && bar[j].first == bar[i].first; ++j)
                    factor += bar[j].second;
                note(bar[i].first, factor);
                i = j;
            }
            barStart += BarTicks(visit);
            ++barsDone;
            if (progress.report)
                progress.report(barsDone, barsTotal);
        }
    }
    return true;
}

int64_t TotalTicks(const std::vector<SongPosition>& visits, int32_t copies)
{
    int64_t ticks = 0;
    for (const SongPosition& visit : visits)
        ticks += BarTicks(visit);
    return ticks * copies;
}

void WriteTempoTrack(CMidiFileWriter& file, const std::vector<SongPosition>& visits, int32_t copies)
{
    file.BeginTrack();
    int64_t tick = 0;
    const SongPosition* previous = nullptr;
    for (int32_t copy = 0; copy < copies; ++copy)
    {
        for (const SongPosition& visit : visits)
        {
            if (!previous || previous->tempo != visit.tempo)
                file.Tempo(tick, visit.tempo);
            if (!previous || previous->beatsPerBar != visit.beatsPerBar)
                file.TimeSignature(tick, visit.beatsPerBar);
            previous = &visit;
            tick += BarTicks(visit);
        }
    }
    file.EndTrack(tick);
}

std::string TrackName(const CSound& sound, int32_t drum)
{
    const std::string name = sound.GetDisplayName();
    return name.empty() ? "Drum " + std::to_string(drum + 1) : name;
}
} // namespace

int32_t CSongMidiWriter::Velocity(int64_t factor)
{
    // The inverse of HitStrikes' table: factors rise with the velocity, so the nearest is found
    // by walking up; a tie goes to the softer velocity.
    int32_t best = HitExpression::kMinVelocity;
    int64_t bestDistance = std::abs(factor - HitStrikes::VelocityFactor(best));
    for (int32_t v = best + 1; v <= HitExpression::kMaxVelocity; ++v)
    {
        const int64_t distance = std::abs(factor - HitStrikes::VelocityFactor(v));
        if (distance < bestDistance)
        {
            best = v;
            bestDistance = distance;
        }
    }
    return best;
}

int32_t CSongMidiWriter::ControllerValue(int32_t level)
{
    return std::clamp((level * 127 + 128) / 256, 0, 127);
}

std::vector<CSongMidiWriter::Note> CSongMidiWriter::DrumNotes(CSong& song, int32_t drum, int32_t copies,
                                                              const SoloLists& solo)
{
    CSynchLock lock(song.GetLock());
    std::vector<Note> notes;
    int64_t bars = 0;
    WalkNotes(song, drum, Visits(song), copies, solo, {}, bars, 0,
              [&notes](int64_t tick, int64_t factor) {
                  notes.push_back({tick, Velocity(factor)});
              });
    return notes;
}

CSongAudioWriter::Result CSongMidiWriter::Write(CSong& song, const WriteRequest& request,
                                                const CSongAudioWriter::Progress& progress)
{
    assert(request.copies >= 1 && request.format == WriteRequest::kMidi);
    CSynchLock lock(song.GetLock());
    const std::vector<CSongAudioWriter::OutputFile> files = CSongAudioWriter::PlanFiles(song, request);
    const std::vector<SongPosition> visits = Visits(song);
    const std::vector<int32_t> notes = request.midiNotes.ChooseNotes(song);
    const int64_t totalTicks = TotalTicks(visits, request.copies);
    const int32_t drums = song.GetSoundCount();
    const int64_t barsTotal =
        static_cast<int64_t>(visits.size()) * request.copies * drums * static_cast<int64_t>(files.size());
    int64_t barsDone = 0;

    CSongAudioWriter::Result result;
    std::string current;
    try
    {
        std::vector<std::unique_ptr<CTemporaryOutput>> finished;
        for (const CSongAudioWriter::OutputFile& file : files)
        {
            current = file.name;
            auto output = std::make_unique<CTemporaryOutput>(file.name);
            // Only drums that sound get a track, which is begun at the drum's first note.
            CMidiFileWriter writer(output->GetPath(), file.name);
            WriteTempoTrack(writer, visits, request.copies);
            for (int32_t drum = 0; drum < drums; ++drum)
            {
                const int32_t note = notes[static_cast<size_t>(drum)];
                bool started = false;
                int64_t pendingOff = -1;
                const auto play = [&](int64_t tick, int64_t factor)
                {
                    if (!started)
                    {
                        writer.BeginTrack();
                        writer.TrackName(TrackName(*song.GetSound(drum), drum));
                        // The drum's mix, once, for the sampler's channel volume and pan.
                        writer.Controller(0, 7, ControllerValue(song.GetSound(drum)->GetVolume()));
                        writer.Controller(0, 10, ControllerValue(song.GetSound(drum)->GetPan()));
                        started = true;
                    }
                    // A note is let go a 32nd after it starts, or when the drum sounds again first.
                    if (pendingOff >= 0)
                        writer.NoteOff(std::min(pendingOff, tick), note);
                    writer.NoteOn(tick, note, Velocity(factor));
                    pendingOff = tick + kNoteTicks;
                };
                if (note < 0)
                {
                    barsDone += static_cast<int64_t>(visits.size()) * request.copies;
                    continue;
                }
                if (!WalkNotes(song, drum, visits, request.copies, file.solo, progress, barsDone, barsTotal,
                               play))
                {
                    result.cancelled = true;
                    return result;
                }
                if (started)
                {
                    writer.NoteOff(pendingOff, note);
                    writer.EndTrack(totalTicks);
                }
            }
            writer.Close();
            output->Sync();
            finished.push_back(std::move(output));
        }
        // Every file of a split takes its name only once all are complete.
        CTemporaryOutput::CommitTogether(finished, result.files, current);
    }
    catch (const std::bad_alloc&)
    {
        throw CWriteAudioError::OutOfMemory(current);
    }
    return result;
}

int64_t CSongMidiWriter::EstimateBytes(CSong& song, int32_t copies, int32_t mode)
{
    CSynchLock lock(song.GetLock());
    const std::vector<SongPosition> visits = Visits(song);
    // Hits per pattern, counted once: a long song places the same few patterns again and again.
    std::map<const CPattern*, int64_t> hitsIn;
    const auto countHits = [&song](const CPattern& pattern)
    {
        int64_t hits = 0;
        const int32_t lines = std::min(pattern.GetLineCount(), song.GetSoundCount());
        for (int32_t d = 0; d < lines; ++d)
        {
            const CSound& sound = *song.GetSound(d);
            if (sound.IsMuted() || !sound.HasSample())
                continue;
            std::function<void(const CBeat&)> walk = [&](const CBeat& beat)
            {
                if (beat.GetChildren().empty())
                    hits += beat.GetHit() != 0;
                for (const auto& child : beat.GetChildren())
                    walk(*child);
            };
            walk(*pattern.GetLine(d)->GetRoot());
        }
        return hits;
    };
    int64_t notes = 0;
    for (const SongPosition& visit : visits)
    {
        for (const std::unique_ptr<CTrack>& track : song.GetTracks())
        {
            const CPattern* pattern = track->GetPattern(visit.bar);
            if (!pattern)
                continue;
            auto [it, added] = hitsIn.try_emplace(pattern, 0);
            if (added)
                it->second = countHits(*pattern);
            notes += it->second;
        }
    }
    int64_t files = 1;
    if (mode == WriteRequest::kFilePerDrum)
        files = song.GetUsedSoundCount();
    else if (mode == WriteRequest::kFilePerTrack)
        files = song.GetUsedTrackCount();
    int64_t changes = 0;
    for (size_t i = 0; i < visits.size(); ++i)
        changes += i == 0 || visits[i].tempo != visits[i - 1].tempo ||
                   visits[i].beatsPerBar != visits[i - 1].beatsPerBar;
    // A note on and its note off take about eight bytes with their delta times; every file holds
    // the tempo map, and every track a name and an end.
    constexpr int64_t kBytesPerNote = 8;
    constexpr int64_t kBytesPerChange = 16;
    constexpr int64_t kBytesPerTrack = 24;
    const int64_t tracks = files + song.GetUsedSoundCount();
    return notes * copies * kBytesPerNote + files * changes * copies * kBytesPerChange +
           tracks * kBytesPerTrack + 14 * files;
}
