#include "engine/CMidiGroove.h"

#include "song/GrooveExtract.h"

#include <stdexcept>
#include <vector>

namespace
{
// The metre in force at a tick, and where its bars began.
struct MetreAt
{
    int64_t start = 0;
    int64_t beatTicks = 0;
};

MetreAt FindMetre(const MidiFile& file, int64_t tick)
{
    MetreAt at{0, file.ticksPerQuarter};
    for (const MidiMetre& m : file.metres)
    {
        if (m.tick > tick)
            break;
        at = {m.tick, static_cast<int64_t>(file.ticksPerQuarter) * 4 / m.denominator};
    }
    return at;
}

int32_t NumeratorAt(const MidiFile& file, int64_t tick)
{
    int32_t numerator = 4;
    for (const MidiMetre& m : file.metres)
    {
        if (m.tick > tick)
            break;
        numerator = m.numerator;
    }
    return numerator;
}
} // namespace

GrooveTemplate CMidiGroove::Extract(const MidiFile& file, int32_t slotsPerBeat, std::string name)
{
    std::vector<const MidiNote*> notes;
    double velocitySum = 0;
    for (const MidiTrack& track : file.tracks)
    {
        for (const MidiNote& note : track.notes)
        {
            notes.push_back(&note);
            velocitySum += note.velocity;
        }
    }
    if (notes.empty())
        throw std::invalid_argument("the file holds no notes to take a groove from");
    const double meanVelocity = velocitySum / static_cast<double>(notes.size());

    std::vector<GrooveExtract::Hit> hits;
    hits.reserve(notes.size());
    for (const MidiNote* note : notes)
    {
        const MetreAt metre = FindMetre(file, note->tick);
        const int64_t barTicks = metre.beatTicks * NumeratorAt(file, note->tick);
        // Beats from the start of the note's bar; a note just before a bar line belongs to the
        // next bar's downbeat, which AtBeats finds as the beat after the bar's last.
        const int64_t intoBar = (note->tick - metre.start) % barTicks;
        GrooveExtract::Hit hit = GrooveExtract::AtBeats(static_cast<double>(intoBar) / metre.beatTicks,
                                                        100.0 * note->velocity / meanVelocity, slotsPerBeat);
        hit.beat %= NumeratorAt(file, note->tick);
        hits.push_back(hit);
    }
    return GrooveExtract::FromHits(hits, slotsPerBeat, std::move(name));
}
