#include "song/CSongHistory.h"

#include "platform/CArchiveReader.h"
#include "platform/CArchiveWriter.h"
#include "platform/CSynchLock.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CSongExtension.h"
#include "song/CSongRecords.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <unordered_set>
#include <utility>

namespace
{
using Bytes = std::vector<std::uint8_t>;
using Part = std::shared_ptr<const Bytes>;

bool SameBytes(const Part& a, const Part& b)
{
    return a == b || (a && b && *a == *b);
}

// The archive's bytes as a part, or the earlier part itself when the bytes are the same, so that
// an unchanged part is stored once however many steps hold it.
Part Share(const CArchiveWriter& archive, const Part& before, int64_t& added)
{
    const Bytes& data = archive.GetData();
    if (before && *before == data)
        return before;
    added += static_cast<int64_t>(data.size());
    return std::make_shared<const Bytes>(data);
}

// A track's bars and level points as its record holds them, to find the first bar that differs.
struct TrackContent
{
    std::vector<std::array<int32_t, 3>> points;
    std::vector<int32_t> bars;
};

TrackContent ReadTrackContent(const Part& record)
{
    TrackContent content;
    if (!record)
        return content;
    CArchiveReader archive(*record);
    archive.ReadInt32(); // schema
    archive.ReadInt32(); // volume
    archive.ReadInt32(); // pan
    archive.ReadInt32(); // envelope schema
    const int32_t points = archive.ReadInt32();
    for (int32_t i = 0; i < points; ++i)
    {
        std::array<int32_t, 3> point{};
        for (int32_t& value : point)
            value = archive.ReadInt32();
        content.points.push_back(point);
    }
    const int32_t bars = archive.ReadInt32();
    for (int32_t i = 0; i < bars; ++i)
        content.bars.push_back(archive.ReadInt32());
    return content;
}

// The first index at which two runs of records of `recordBytes` each (after a 4-byte count)
// differ, or -1.
int32_t FirstDifferentRecord(const Part& a, const Part& b, std::size_t recordBytes)
{
    if (SameBytes(a, b))
        return -1;
    const Bytes empty;
    const Bytes& x = a ? *a : empty;
    const Bytes& y = b ? *b : empty;
    const std::size_t longer = std::max(x.size(), y.size());
    for (std::size_t offset = 4; offset < longer; offset += recordBytes)
    {
        const auto slice = [offset, recordBytes](const Bytes& bytes)
        {
            const std::size_t end = std::min(bytes.size(), offset + recordBytes);
            return offset < bytes.size() ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                                                 bytes.begin() + static_cast<std::ptrdiff_t>(end))
                                         : Bytes();
        };
        if (slice(x) != slice(y))
            return static_cast<int32_t>((offset - 4) / recordBytes);
    }
    return -1;
}

void KeepEarlier(int32_t& bar, int32_t candidate)
{
    if (candidate >= 0 && (bar < 0 || candidate < bar))
        bar = candidate;
}

// The object to show for a difference at index i of a list that now has `count` entries: the
// last one when the difference is that entries went.
int32_t Named(std::size_t i, std::size_t count)
{
    return i < count ? static_cast<int32_t>(i) : static_cast<int32_t>(count) - 1;
}

constexpr std::size_t kCodaBytes = 7 * 4;
constexpr std::size_t kTempoChangeBytes = 3 * 4;
// A pattern's own groove travels beside its record: a byte for whether it has one, then it.
void WriteOwnGroove(CArchiveWriter& archive, const CPattern& pattern)
{
    const std::optional<GrooveSetting> own = pattern.GetOwnGroove();
    archive.WriteByte(own ? 1 : 0);
    if (own)
        CSongExtension::WriteGrooveSetting(archive, *own);
}

void ReadOwnGroove(CArchiveReader& archive, CPattern& pattern)
{
    pattern.SetOwnGroove(archive.ReadByte() != 0 ? CSongExtension::ReadGrooveSetting(archive) : std::nullopt);
}
} // namespace

CSongHistory::CSongHistory() = default;
CSongHistory::~CSongHistory() = default;

void CSongHistory::Reset(CSong& song, bool saved)
{
    m_states.clear();
    m_patternIds.clear();
    m_bytes = 0;
    State start = Take(song);
    start.serial = m_nextSerial++;
    start.bytes = 0;
    m_savedSerial = saved ? start.serial : 0;
    m_states.push_back(std::move(start));
    m_current = 0;
}

bool CSongHistory::Commit(CSong& song, std::string description)
{
    if (m_states.empty())
    {
        Reset(song);
        return false;
    }
    State state = Take(song);
    const State& current = m_states[m_current];
    const auto sameDrum = [](const Drum& a, const Drum& b)
    { return a.record == b.record && a.sample == b.sample; };
    const auto samePattern = [](const Pattern& a, const Pattern& b)
    { return a.id == b.id && a.record == b.record; };
    if (state.settings == current.settings && state.codas == current.codas &&
        state.tempoChanges == current.tempoChanges && state.displayOrder == current.displayOrder &&
        std::equal(state.drums.begin(), state.drums.end(), current.drums.begin(), current.drums.end(),
                   sameDrum) &&
        std::equal(state.patterns.begin(), state.patterns.end(), current.patterns.begin(),
                   current.patterns.end(), samePattern) &&
        state.tracks == current.tracks)
        return false;

    while (m_states.size() > m_current + 1)
    {
        m_bytes -= m_states.back().bytes;
        m_states.pop_back();
    }
    state.serial = m_nextSerial++;
    state.description = std::move(description);
    m_bytes += state.bytes;
    m_states.push_back(std::move(state));
    m_current = m_states.size() - 1;
    Trim();
    return true;
}

void CSongHistory::Trim()
{
    // The front state is the base of the ones after it; dropping it frees about what the next
    // state changed of it, and that state becomes the base.
    while (m_states.size() > 2 &&
           (static_cast<int32_t>(m_states.size()) - 1 > kMaxSteps || m_bytes > kMaxBytes))
    {
        m_bytes -= m_states[1].bytes;
        m_states[1].bytes = 0;
        m_states.pop_front();
        --m_current;
    }
}

CSongHistory::Change CSongHistory::Undo(CSong& song)
{
    Commit(song);
    if (!CanUndo())
        return {};
    return Move(song, m_current - 1);
}

CSongHistory::Change CSongHistory::Redo(CSong& song)
{
    // An edit made after an undo drops the steps ahead, so it is committed first here too.
    Commit(song);
    if (!CanRedo())
        return {};
    return Move(song, m_current + 1);
}

std::string CSongHistory::GetUndoDescription() const
{
    return CanUndo() ? m_states[m_current].description : std::string();
}

std::string CSongHistory::GetRedoDescription() const
{
    return CanRedo() ? m_states[m_current + 1].description : std::string();
}

void CSongHistory::MarkSaved() noexcept
{
    m_savedSerial = m_states.empty() ? 0 : m_states[m_current].serial;
}

bool CSongHistory::IsAtSaved() const noexcept
{
    return !m_states.empty() && m_states[m_current].serial == m_savedSerial;
}

CSongHistory::Change CSongHistory::Move(CSong& song, std::size_t to)
{
    const State& live = m_states[m_current];
    const State& target = m_states[to];
    Restore(song, live, target);
    const Change change = Compare(live, target);
    m_current = to;
    return change;
}

CSongHistory::State CSongHistory::Take(CSong& song)
{
    CSynchLock lock(song.GetLock());
    static const State kNothing;
    const State& before = m_states.empty() ? kNothing : m_states[m_current];
    State state;

    {
        CArchiveWriter archive;
        archive.WriteInt32(song.GetMasterVolume());
        archive.WriteInt32(song.GetLoop());
        archive.WriteInt32(song.GetSelectionStartBar());
        archive.WriteInt32(song.GetSelectionEndBar());
        archive.WriteUInt32(song.GetChanceSeed());
        CSongExtension::WriteGrooveSetting(archive, song.GetGroove());
        archive.WriteUInt32(static_cast<uint32_t>(song.GetGrooveTemplates().size()));
        for (const GrooveTemplate& groove : song.GetGrooveTemplates())
            CSongExtension::WriteGrooveTemplate(archive, groove);
        state.settings = Share(archive, before.settings, state.bytes);
    }
    {
        // As in the file, empty records at the end are left out: the arranger makes them for the
        // bars it shows, which is no edit.
        const std::vector<std::unique_ptr<CCoda>>& codas = song.GetCodas();
        std::size_t count = codas.size();
        while (count > 0 && codas[count - 1]->IsEmpty())
            --count;
        CArchiveWriter archive;
        archive.WriteInt32(static_cast<int32_t>(count));
        for (std::size_t i = 0; i < count; ++i)
            CSongRecords::WriteCoda(archive, *codas[i]);
        state.codas = Share(archive, before.codas, state.bytes);
    }
    {
        CArchiveWriter archive;
        archive.WriteInt32(song.GetTempoChangeCount());
        for (const std::unique_ptr<CTempoChange>& change : song.GetTempoChanges())
            CSongRecords::WriteTempoChange(archive, *change);
        state.tempoChanges = Share(archive, before.tempoChanges, state.bytes);
    }
    {
        CArchiveWriter archive;
        CSongRecords::WriteDisplayOrder(archive, song.GetDrumDisplayOrder());
        state.displayOrder = Share(archive, before.displayOrder, state.bytes);
    }

    for (std::size_t i = 0; i < song.GetSounds().size(); ++i)
    {
        CSound& sound = *song.GetSounds()[i];
        const Drum* earlier = i < before.drums.size() ? &before.drums[i] : nullptr;
        CArchiveWriter archive;
        sound.Serialize(archive);
        Drum drum;
        drum.record = Share(archive, earlier ? earlier->record : Part(), state.bytes);
        drum.sample = sound.GetSharedSample();
        if (drum.sample && (earlier == nullptr || earlier->sample != drum.sample))
            state.bytes += int64_t{drum.sample->GetFrameCount()} * static_cast<int64_t>(sizeof(StereoFrame));
        state.drums.push_back(std::move(drum));
    }

    std::unordered_map<std::uint64_t, const Pattern*> earlierPatterns;
    for (const Pattern& pattern : before.patterns)
        earlierPatterns.emplace(pattern.id, &pattern);
    std::unordered_map<const CPattern*, std::uint64_t> ids;
    for (const std::unique_ptr<CPattern>& object : song.GetPatterns())
    {
        // The pattern editor gives a pattern its missing lines (one per drum) when it shows it,
        // outside any step; taking them here keeps that from looking like an edit, or from being
        // undone and made again behind the history's back.
        object->EnsureLines();
        const auto known = m_patternIds.find(object.get());
        const std::uint64_t id = known != m_patternIds.end() ? known->second : m_nextPatternId++;
        ids.emplace(object.get(), id);
        const auto earlier = earlierPatterns.find(id);
        CArchiveWriter archive;
        CSongRecords::WritePattern(archive, *object);
        // The hits' expressions travel beside the record, as the file's section carries them.
        CSongExtension::WritePatternHits(archive, *object);
        WriteOwnGroove(archive, *object);
        state.patterns.push_back(
            {id, Share(archive, earlier != earlierPatterns.end() ? earlier->second->record : Part(),
                       state.bytes)});
    }
    // Only the patterns that exist keep an id; an address freed now may hold a new pattern later.
    m_patternIds = std::move(ids);

    for (std::size_t i = 0; i < song.GetTracks().size(); ++i)
    {
        CArchiveWriter archive;
        CSongRecords::WriteTrack(archive, song, *song.GetTracks()[i]);
        state.tracks.push_back(
            Share(archive, i < before.tracks.size() ? before.tracks[i] : Part(), state.bytes));
    }
    return state;
}

void CSongHistory::Restore(CSong& song, const State& live, const State& target)
{
    // Drums replaced here are destroyed after the lock is released, so that the renderer does
    // not wait while their audio and versions are freed.
    std::vector<std::unique_ptr<CSound>> replaced;
    std::vector<std::unique_ptr<CSound>> made = MakeDrums(song, live, target);
    CSynchLock lock(song.GetLock());

    if (!SameBytes(live.settings, target.settings))
    {
        CArchiveReader archive(*target.settings);
        song.SetMasterVolume(archive.ReadInt32());
        song.SetLoop(archive.ReadInt32());
        song.SetSelectionStartBar(archive.ReadInt32());
        song.SetSelectionEndBar(archive.ReadInt32());
        song.SetChanceSeed(archive.ReadUInt32());
        song.SetGroove(CSongExtension::ReadGrooveSetting(archive).value_or(GrooveSetting{}));
        std::vector<GrooveTemplate> templates(archive.ReadUInt32());
        for (GrooveTemplate& groove : templates)
            groove = CSongExtension::ReadGrooveTemplate(archive);
        song.SetGrooveTemplates(std::move(templates));
    }

    // Patterns: the objects that both steps hold stay, rewritten where their record differs;
    // the ones the target lacks go the way a deleted pattern goes (out of every track and the
    // clipboard); the ones it adds are made new.
    const bool patternsMoved =
        !std::equal(live.patterns.begin(), live.patterns.end(), target.patterns.begin(),
                    target.patterns.end(), [](const Pattern& a, const Pattern& b) { return a.id == b.id; });
    std::unordered_map<std::uint64_t, const Pattern*> livePatterns;
    for (const Pattern& pattern : live.patterns)
        livePatterns.emplace(pattern.id, &pattern);
    std::unordered_set<std::uint64_t> targetIds;
    for (const Pattern& pattern : target.patterns)
        targetIds.insert(pattern.id);
    std::vector<CPattern*> gone;
    for (const std::unique_ptr<CPattern>& object : song.GetPatterns())
    {
        if (targetIds.count(m_patternIds.at(object.get())) == 0)
            gone.push_back(object.get());
    }
    for (CPattern* object : gone)
    {
        m_patternIds.erase(object);
        song.DeletePattern(object);
    }
    std::unordered_map<std::uint64_t, std::unique_ptr<CPattern>> pool;
    for (std::unique_ptr<CPattern>& object : song.GetPatterns())
    {
        const std::uint64_t id = m_patternIds.at(object.get());
        pool.emplace(id, std::move(object));
    }
    std::vector<std::unique_ptr<CPattern>> patterns;
    patterns.reserve(target.patterns.size());
    for (const Pattern& pattern : target.patterns)
    {
        std::unique_ptr<CPattern> object;
        const auto found = pool.find(pattern.id);
        if (found != pool.end())
        {
            object = std::move(found->second);
            const auto before = livePatterns.find(pattern.id);
            if (before == livePatterns.end() || !SameBytes(before->second->record, pattern.record))
            {
                CArchiveReader archive(*pattern.record);
                CSongRecords::ReadPattern(archive, *object);
                CSongExtension::ReadPatternHits(archive, *object);
                ReadOwnGroove(archive, *object);
            }
        }
        else
        {
            object = std::make_unique<CPattern>(&song);
            CArchiveReader archive(*pattern.record);
            CSongRecords::ReadPattern(archive, *object);
            CSongExtension::ReadPatternHits(archive, *object);
            ReadOwnGroove(archive, *object);
            m_patternIds.emplace(object.get(), pattern.id);
        }
        patterns.push_back(std::move(object));
    }
    song.GetPatterns() = std::move(patterns);

    std::vector<std::unique_ptr<CTrack>>& tracks = song.GetTracks();
    tracks.resize(std::min(tracks.size(), target.tracks.size()));
    while (tracks.size() < target.tracks.size())
        tracks.push_back(std::make_unique<CTrack>(&song));
    for (std::size_t i = 0; i < target.tracks.size(); ++i)
    {
        // A bar names its pattern by index, so the same bytes mean another pattern once the list
        // has changed.
        if (patternsMoved || i >= live.tracks.size() || !SameBytes(live.tracks[i], target.tracks[i]))
        {
            CArchiveReader archive(*target.tracks[i]);
            CSongRecords::ReadTrack(archive, *tracks[i], song.GetPatterns());
        }
    }

    if (!SameBytes(live.codas, target.codas))
    {
        CArchiveReader archive(*target.codas);
        std::vector<std::unique_ptr<CCoda>> codas;
        const int32_t count = archive.ReadInt32();
        // The history reads back what it wrote from the song itself, so it takes the values as
        // they were rather than judging them as a file from elsewhere is judged.
        for (int32_t i = 0; i < count; ++i)
        {
            archive.ReadInt32(); // schema
            CCoda::Levels starts{};
            CCoda::Levels counts{};
            for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
            {
                starts[static_cast<std::size_t>(level)] = archive.ReadInt32();
                counts[static_cast<std::size_t>(level)] = archive.ReadInt32();
            }
            codas.push_back(std::make_unique<CCoda>(&song, starts, counts));
        }
        song.GetCodas() = std::move(codas);
    }
    if (!SameBytes(live.tempoChanges, target.tempoChanges))
    {
        CArchiveReader archive(*target.tempoChanges);
        std::vector<std::unique_ptr<CTempoChange>> changes;
        const int32_t count = archive.ReadInt32();
        for (int32_t i = 0; i < count; ++i)
        {
            archive.ReadInt32(); // schema
            const int32_t tempo = archive.ReadInt32();
            const int32_t beatsPerBar = archive.ReadInt32();
            changes.push_back(std::make_unique<CTempoChange>(&song, tempo, beatsPerBar));
        }
        song.GetTempoChanges() = std::move(changes);
    }

    // Drums: an unchanged drum keeps its object and with it its prepared versions.
    std::vector<std::unique_ptr<CSound>>& sounds = song.GetSounds();
    while (sounds.size() > target.drums.size())
    {
        replaced.push_back(std::move(sounds.back()));
        sounds.pop_back();
    }
    for (std::size_t i = 0; i < target.drums.size(); ++i)
    {
        std::unique_ptr<CSound>& sound = made[i];
        if (!sound)
            continue;
        if (i < sounds.size())
        {
            replaced.push_back(std::move(sounds[i]));
            sounds[i] = std::move(sound);
        }
        else
        {
            sounds.push_back(std::move(sound));
        }
    }
    if (!SameBytes(live.displayOrder, target.displayOrder))
    {
        CArchiveReader archive(*target.displayOrder);
        song.SetDrumDisplayOrder(CSongRecords::ReadDisplayOrder(archive));
    }

    song.RebuildPlayOrder();
}

std::vector<std::unique_ptr<CSound>> CSongHistory::MakeDrums(CSong& song, const State& live,
                                                             const State& target)
{
    // Only this thread changes the list of drums, so what is read here still holds when the
    // lock is taken again to put the new drums in.
    std::size_t count = 0;
    std::vector<bool> heard;
    std::vector<int32_t> tempos;
    {
        CSynchLock lock(song.GetLock());
        const std::vector<std::unique_ptr<CSound>>& sounds = song.GetSounds();
        count = sounds.size();
        for (const std::unique_ptr<CSound>& sound : sounds)
            heard.push_back(!sound->GetVersionUses().empty());
        tempos = song.GetTemposInUse();
    }

    std::vector<std::unique_ptr<CSound>> made(target.drums.size());
    for (std::size_t i = 0; i < target.drums.size(); ++i)
    {
        const Drum& drum = target.drums[i];
        if (i < count && i < live.drums.size() && SameBytes(live.drums[i].record, drum.record) &&
            live.drums[i].sample == drum.sample)
            continue;
        auto sound = std::make_unique<CSound>(song.GetLibrary());
        sound->SetVersionBudget(&song.GetVersionBudget());
        CArchiveReader archive(*drum.record);
        sound->Serialize(archive, false);
        sound->SetSharedSample(drum.sample);
        // The drum it replaces was being heard: the renderer finds the new one's versions ready
        // rather than building them on its thread with the song locked.
        if (i < count && heard[i])
        {
            // As far as the budget has room: a song of thousands of slow tempos would otherwise
            // build gigabytes here that the renderer drops at once.
            CVersionBudget& budget = song.GetVersionBudget();
            sound->PrepareVersions(tempos, budget.GetLimit() - budget.GetUsed());
        }
        made[i] = std::move(sound);
    }
    return made;
}

CSongHistory::Change CSongHistory::Compare(const State& from, const State& to)
{
    Change change;

    const std::size_t patterns = std::max(from.patterns.size(), to.patterns.size());
    for (std::size_t i = 0; i < patterns && change.pattern < 0; ++i)
    {
        const bool same = i < from.patterns.size() && i < to.patterns.size() &&
                          from.patterns[i].id == to.patterns[i].id &&
                          SameBytes(from.patterns[i].record, to.patterns[i].record);
        if (!same)
            change.pattern = Named(i, to.patterns.size());
    }

    const std::size_t drums = std::max(from.drums.size(), to.drums.size());
    for (std::size_t i = 0; i < drums && change.drum < 0; ++i)
    {
        const bool same = i < from.drums.size() && i < to.drums.size() &&
                          SameBytes(from.drums[i].record, to.drums[i].record) &&
                          from.drums[i].sample == to.drums[i].sample;
        if (!same)
            change.drum = Named(i, to.drums.size());
    }

    int32_t bar = -1;
    const std::size_t tracks = std::max(from.tracks.size(), to.tracks.size());
    for (std::size_t i = 0; i < tracks; ++i)
    {
        const Part a = i < from.tracks.size() ? from.tracks[i] : Part();
        const Part b = i < to.tracks.size() ? to.tracks[i] : Part();
        if (SameBytes(a, b))
            continue;
        const TrackContent x = ReadTrackContent(a);
        const TrackContent y = ReadTrackContent(b);
        const std::size_t length = std::max(x.bars.size(), y.bars.size());
        for (std::size_t j = 0; j < length; ++j)
        {
            const int32_t p = j < x.bars.size() ? x.bars[j] : -1;
            const int32_t q = j < y.bars.size() ? y.bars[j] : -1;
            if (p != q)
            {
                KeepEarlier(bar, static_cast<int32_t>(j));
                break;
            }
        }
        const std::size_t points = std::max(x.points.size(), y.points.size());
        for (std::size_t j = 0; j < points; ++j)
        {
            if (j >= x.points.size() || j >= y.points.size() || x.points[j] != y.points[j])
            {
                KeepEarlier(bar, j < y.points.size() ? y.points[j][0] : x.points[j][0]);
                break;
            }
        }
    }
    KeepEarlier(bar, FirstDifferentRecord(from.codas, to.codas, kCodaBytes));
    KeepEarlier(bar, FirstDifferentRecord(from.tempoChanges, to.tempoChanges, kTempoChangeBytes));
    if (!SameBytes(from.settings, to.settings))
    {
        // A selection that moved is shown from where it now starts.
        CArchiveReader a(*from.settings);
        CArchiveReader b(*to.settings);
        std::array<int32_t, 4> x{}, y{};
        for (std::size_t i = 0; i < 4; ++i)
        {
            x[i] = a.ReadInt32();
            y[i] = b.ReadInt32();
        }
        if (x[2] != y[2] || x[3] != y[3])
            KeepEarlier(bar, std::min(y[2], y[3]));
    }
    change.bar = bar;
    return change;
}
