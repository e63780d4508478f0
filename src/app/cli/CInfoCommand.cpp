#include "app/cli/CInfoCommand.h"

#include "app/cli/CCliError.h"
#include "app/cli/CJsonWriter.h"
#include "app/cli/CSongSession.h"
#include "effects/CEffectClassList.h"
#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "song/HitExpression.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

namespace
{
// Bars are counted from 1 here, as the arranger, --bars and every message count them; the song
// model's own indexes start at 0.
int32_t BarNumber(int32_t barIndex)
{
    return barIndex + 1;
}

void WritePosition(CJsonWriter& json, const SongPosition& position)
{
    if (position.IsEmpty())
    {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("step");
    json.Int(position.step);
    json.Key("bar");
    json.Int(BarNumber(position.bar));
    json.Key("pass");
    json.Int(position.pass);
    json.Key("tempo");
    json.Int(position.tempo);
    json.Key("beatsPerBar");
    json.Int(position.beatsPerBar);
    json.EndObject();
}

void WriteFlag(CJsonWriter& json, const char* key, bool value)
{
    json.Key(key);
    json.Bool(value);
}

void WriteNumber(CJsonWriter& json, const char* key, int64_t value)
{
    json.Key(key);
    json.Int(value);
}

// The settings of the sounds screen and the drum list, in the units the song stores: levels 0 to
// 256 (accent to 512), frames for the trim and fades, sixteenths for the stretch, 1/288 octave for
// the tuning. A shaping switched off keeps its values, which come back when it is switched on.
void WriteDrumSettings(CJsonWriter& json, const CSound& sound)
{
    WriteNumber(json, "volume", sound.GetVolume());
    WriteNumber(json, "accent", sound.GetAccent());
    WriteNumber(json, "pan", sound.GetPan());
    WriteFlag(json, "muted", sound.IsMuted());
    WriteFlag(json, "reversed", sound.IsReversed());
    const CSound::Shaping shaping = sound.GetShaping();
    json.Key("trim");
    json.BeginObject();
    WriteFlag(json, "on", shaping.trimOn != 0);
    WriteNumber(json, "startFrame", shaping.trimStart);
    WriteNumber(json, "lengthFrames", shaping.trimLength);
    WriteNumber(json, "fadeInFrames", shaping.fadeInLength);
    WriteNumber(json, "fadeOutFrames", shaping.fadeOutLength);
    json.EndObject();
    json.Key("tuning");
    json.BeginObject();
    WriteFlag(json, "on", shaping.tuningOn != 0);
    WriteNumber(json, "pitch", shaping.pitch);
    json.EndObject();
    json.Key("stretch");
    json.BeginObject();
    WriteFlag(json, "on", shaping.stretchOn != 0);
    WriteNumber(json, "lengthSixteenths", shaping.stretchLength);
    WriteNumber(json, "startSixteenths", shaping.stretchStart);
    WriteNumber(json, "outputSixteenths", shaping.stretchOutputLength);
    json.EndObject();
}

void WriteDrums(CJsonWriter& json, const CSong& song, const CSoundLibrary& library,
                const std::vector<int32_t>& notes)
{
    json.BeginArray();
    for (int32_t i = 0; i < song.GetSoundCount(); ++i)
    {
        const CSound* sound = song.GetSound(i);
        json.BeginObject();
        json.Key("index");
        json.Int(i);
        json.Key("name");
        json.String(sound->GetDisplayName());
        json.Key("fileName");
        json.String(sound->GetFileName());
        json.Key("folder");
        json.String(sound->GetFolder());
        json.Key("found");
        json.Bool(sound->HasSample());
        json.Key("midiNote");
        if (notes[static_cast<size_t>(i)] >= 0)
            json.Int(notes[static_cast<size_t>(i)]);
        else
            json.Null();
        json.Key("embedded");
        json.Bool(!sound->GetFileName().empty() &&
                  library.GetEmbeddedStore().Has(sound->GetFolder(), sound->GetFileName()));
        WriteDrumSettings(json, *sound);
        json.Key("effects");
        json.BeginArray();
        for (int slot = 0; slot < CSound::kEffectSlotCount; ++slot)
        {
            const CEffect* effect = sound->GetEffect(slot);
            const CEffectClassList::Record* record =
                effect ? CEffectClassList::FindByEffect(*effect) : nullptr;
            if (record)
                json.String(record->className);
            else
                json.Null();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}

// A place in the bar in beats, exact: triplets make thirds that no binary fraction holds.
struct BeatFraction
{
    int64_t numerator = 0;
    int64_t denominator = 1;

    BeatFraction Reduced() const
    {
        const int64_t divisor = std::gcd(numerator, denominator);
        return divisor > 1 ? BeatFraction{numerator / divisor, denominator / divisor} : *this;
    }
};

BeatFraction Add(BeatFraction a, BeatFraction b)
{
    return BeatFraction{a.numerator * b.denominator + b.numerator * a.denominator,
                        a.denominator * b.denominator}
        .Reduced();
}

BeatFraction Scale(BeatFraction a, int64_t numerator, int64_t denominator)
{
    return BeatFraction{a.numerator * numerator, a.denominator * denominator}.Reduced();
}

// "1" for the bar's first beat, "2+1/4" a sixteenth after the second, "3+2/3" a triplet.
std::string BeatText(BeatFraction position)
{
    const int64_t whole = position.numerator / position.denominator;
    const int64_t rest = position.numerator % position.denominator;
    std::string text = std::to_string(whole + 1);
    if (rest != 0)
        text += "+" + std::to_string(rest) + "/" + std::to_string(position.denominator);
    return text;
}

struct ListedHit
{
    const CBeat* beat = nullptr;
    int32_t leaf = 0;
    BeatFraction position;
};

// Walks the undivided beats in tree order, the order the song file counts its leaf indexes in,
// sharing each beat's span among its children by weight as the layout does (2 for a triplet, else
// 3).
void ListLeaves(const CBeat& beat, BeatFraction start, BeatFraction span, int32_t& leaf,
                std::vector<ListedHit>& hits)
{
    if (beat.GetChildren().empty())
    {
        if (beat.GetHit() != 0 && !beat.GetExpression().IsDefault())
            hits.push_back({&beat, leaf, start});
        ++leaf;
        return;
    }
    const auto weight = [](const CBeat& child) { return child.GetTriplet() != 0 ? 2 : 3; };
    int64_t total = 0;
    for (const auto& child : beat.GetChildren())
        total += weight(*child);
    int64_t before = 0;
    for (const auto& child : beat.GetChildren())
    {
        ListLeaves(*child, Add(start, Scale(span, before, total)), Scale(span, weight(*child), total), leaf,
                   hits);
        before += weight(*child);
    }
}

const char* ShapeName(HitExpression::RatchetShape shape)
{
    switch (shape)
    {
    case HitExpression::RatchetShape::Rising:
        return "rising";
    case HitExpression::RatchetShape::Falling:
        return "falling";
    case HitExpression::RatchetShape::Flat:
        break;
    }
    return "flat";
}

// Only the hits that play otherwise than a plain hit, each with all its properties; a plain hit
// is told by the pattern's beats alone.
void WriteExpressiveHits(CJsonWriter& json, const CSong& song, const CPattern& pattern)
{
    json.BeginArray();
    const auto& lines = pattern.GetLines();
    for (size_t line = 0; line < lines.size(); ++line)
    {
        std::vector<ListedHit> hits;
        int32_t leaf = 0;
        ListLeaves(*lines[line]->GetRoot(), BeatFraction{}, BeatFraction{pattern.GetBeatsPerBar(), 1}, leaf,
                   hits);
        for (const ListedHit& hit : hits)
        {
            const HitExpression& expression = hit.beat->GetExpression();
            json.BeginObject();
            WriteNumber(json, "drum", static_cast<int64_t>(line));
            json.Key("drumName");
            const CSound* sound = static_cast<int32_t>(line) < song.GetSoundCount()
                                      ? song.GetSound(static_cast<int32_t>(line))
                                      : nullptr;
            if (sound)
                json.String(sound->GetDisplayName());
            else
                json.Null();
            WriteNumber(json, "leaf", hit.leaf);
            json.Key("beat");
            json.String(BeatText(hit.position));
            WriteFlag(json, "accent", hit.beat->GetAccent() != 0);
            WriteNumber(json, "velocity", expression.velocity);
            WriteNumber(json, "offset", expression.offset);
            WriteNumber(json, "chance", expression.chance);
            WriteNumber(json, "ratchet", expression.ratchet);
            json.Key("shape");
            json.String(ShapeName(expression.shape));
            WriteNumber(json, "flamMs", expression.flamMs);
            WriteNumber(json, "grace", expression.grace);
            json.EndObject();
        }
    }
    json.EndArray();
}

// Swing as the user sets it: a percentage with its one decimal ("66.7").
std::string SwingText(int32_t swing)
{
    return std::to_string(swing / 10) + "." + std::to_string(swing % 10);
}

// The groove a pattern plays with, and whether it is the song's or its own.
void WriteGroove(CJsonWriter& json, const CSong& song, const CPattern& pattern)
{
    const GrooveSetting groove = song.GetEffectiveGroove(pattern);
    json.BeginObject();
    json.Key("follows");
    json.String(pattern.GetOwnGroove() ? "own" : "song");
    json.Key("swing");
    json.String(SwingText(groove.swing));
    json.Key("grid");
    json.String(groove.grid == GrooveSetting::Grid::Eighths ? "8" : "16");
    json.Key("template");
    const auto& templates = song.GetGrooveTemplates();
    if (groove.templateIndex >= 0 && groove.templateIndex < static_cast<int32_t>(templates.size()))
        json.String(templates[static_cast<size_t>(groove.templateIndex)].name);
    else
        json.Null();
    WriteNumber(json, "timingAmount", groove.timingAmount);
    WriteNumber(json, "velocityAmount", groove.velocityAmount);
    WriteNumber(json, "humaniseMs", groove.humaniseMs);
    WriteNumber(json, "humaniseVelocity", groove.humaniseVelocity);
    json.EndObject();
}

void WritePatterns(CJsonWriter& json, const CSong& song)
{
    json.BeginArray();
    for (int32_t i = 0; i < song.GetPatternCount(); ++i)
    {
        const CPattern* pattern = song.GetPattern(i);
        json.BeginObject();
        json.Key("index");
        json.Int(i);
        json.Key("name");
        json.String(pattern->GetName());
        json.Key("beatsPerBar");
        json.Int(pattern->GetBeatsPerBar());
        json.Key("groove");
        WriteGroove(json, song, *pattern);
        json.Key("hits");
        WriteExpressiveHits(json, song, *pattern);
        json.EndObject();
    }
    json.EndArray();
}

void WriteTracks(CJsonWriter& json, const CSong& song)
{
    json.BeginArray();
    for (int32_t i = 0; i < song.GetTrackCount(); ++i)
    {
        const CTrack* track = song.GetTrack(i);
        json.BeginObject();
        json.Key("index");
        json.Int(i);
        json.Key("volume");
        json.Int(track->GetVolume());
        json.Key("pan");
        json.Int(track->GetPan());
        json.Key("envelopePoints");
        json.Int(track->GetEnvelope().GetPointCount());
        json.Key("bars");
        json.BeginArray();
        for (const CPattern* pattern : track->GetBars())
        {
            if (pattern)
                json.Int(song.GetPatternIndex(pattern));
            else
                json.Null();
        }
        json.EndArray();
        json.EndObject();
    }
    json.EndArray();
}
} // namespace

std::string CInfoCommand::Describe(CSong& song, const CSoundLibrary& library, const CMidiNoteMap& notes)
{
    CSynchLock lock(song.GetLock());
    // A song just read has no play order yet; lookups would build it, but the listing below reads
    // it directly.
    song.RebuildPlayOrder();

    CJsonWriter json;
    json.BeginObject();
    json.Key("lengthInBars");
    json.Int(song.GetLengthInBars());
    json.Key("masterVolume");
    json.Int(song.GetMasterVolume());
    json.Key("chanceSeed");
    json.Int(song.GetChanceSeed());
    json.Key("drums");
    WriteDrums(json, song, library, notes.ChooseNotes(song));
    json.Key("patterns");
    WritePatterns(json, song);
    json.Key("tracks");
    WriteTracks(json, song);

    // A play order of repeats nested on three levels runs to a million visits; the length says
    // how long it is, and only its first visits are listed.
    const std::vector<SongPosition> order = song.GetPlayOrder();
    json.Key("playOrderLength");
    json.Int(static_cast<int64_t>(order.size()));
    json.Key("playOrderCut");
    json.Bool(song.IsPlayOrderCut());
    json.Key("playOrder");
    json.BeginArray();
    const size_t listed = std::min(order.size(), static_cast<size_t>(kListedVisits));
    for (size_t i = 0; i < listed; ++i)
        WritePosition(json, order[i]);
    json.EndArray();

    json.Key("selection");
    json.BeginObject();
    // The first and the last selected bar; the model keeps the end as the bar after the last.
    json.Key("startBar");
    json.Int(BarNumber(song.GetSelectionStartBar()));
    json.Key("endBar");
    json.Int(song.GetSelectionEndBar());
    json.Key("loop");
    json.Bool(song.GetLoop() != 0);
    json.Key("start");
    WritePosition(json, song.GetSelectionStart());
    json.Key("end");
    WritePosition(json, song.GetSelectionEnd());
    json.EndObject();

    json.Key("selectionLengthInFrames");
    json.Int(song.GetSelectionLengthInSamples());
    json.EndObject();
    return json.GetText();
}

int CInfoCommand::Run(const Options& options)
{
    CSongSession session(options.libraryFolders, options.defaultLibrary);
    session.Open(options.song);
    session.WarnOfUnmatchedNotes(options.midiNotes);
    const std::string text = Describe(session.GetSong(), session.GetLibrary(), options.midiNotes);
    std::fputs(text.c_str(), stdout);
    return CCliError::kSuccess;
}
