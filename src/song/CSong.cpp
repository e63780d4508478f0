#include "song/CSong.h"

#include "platform/CSynchLock.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "sound/CSound.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <unordered_set>

namespace
{
constexpr size_t ToIndex(int32_t i)
{
    return static_cast<size_t>(i);
}

// GetBarBeatsPerBar's answer for a bar that the play order never reaches.
constexpr int32_t kNotPlayed = -1;
// A bar whose passes disagree keeps this answer for good.
constexpr int32_t kPassesDiffer = -2;

// The bar about to be visited and the repeat counters of the three levels at that moment.
struct WalkState
{
    int32_t bar;
    std::array<int32_t, CCoda::kLevelCount> repeats;

    bool operator==(const WalkState& other) const = default;
};

// The walk states seen so far, in one flat open-addressed table: a long play order holds a
// million of them, which node-based sets would spread over several times the memory.
class WalkStateSet
{
public:
    // Returns false when the state was there already.
    bool Insert(const WalkState& state)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t k = Hash(state) & mask;; k = (k + 1) & mask)
        {
            if (m_slots[k].bar < 0)
            {
                m_slots[k] = state;
                ++m_count;
                return true;
            }
            if (m_slots[k] == state)
                return false;
        }
    }

private:
    static constexpr WalkState kEmpty{-1, {}};

    static size_t Hash(const WalkState& state) noexcept
    {
        uint64_t hash = static_cast<uint32_t>(state.bar);
        for (const int32_t counter : state.repeats)
            hash = (hash ^ static_cast<uint32_t>(counter)) * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(hash ^ (hash >> 29));
    }

    void Grow()
    {
        std::vector<WalkState> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), kEmpty);
        m_count = 0;
        for (const WalkState& state : old)
        {
            if (state.bar >= 0)
                Insert(state);
        }
    }

    std::vector<WalkState> m_slots;
    size_t m_count = 0;
};

// For each level and bar, the nearest bar at or before it whose start flag is set at that level,
// or -1. A repeat count jumps there, so the walk never searches back bar by bar.
using RepeatStarts = std::array<std::vector<int32_t>, CCoda::kLevelCount>;

RepeatStarts FindRepeatStarts(const std::vector<std::unique_ptr<CCoda>>& codas, int32_t length)
{
    RepeatStarts starts;
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        std::vector<int32_t>& nearest = starts[ToIndex(level)];
        nearest.resize(ToIndex(length));
        int32_t last = -1;
        for (int32_t bar = 0; bar < length; ++bar)
        {
            if (ToIndex(bar) < codas.size() && codas[ToIndex(bar)]->GetRepeatStart(level) != 0)
                last = bar;
            nearest[ToIndex(bar)] = last;
        }
    }
    return starts;
}
} // namespace

CSong::CSong()
{
    CSynchLock lock(m_lock);
    CTempoChange* start = GetTempoChange(0);
    start->SetTempo(120);
    start->SetBeatsPerBar(4);
    CPattern* pattern = AddPattern();
    pattern->SetName("1");
    AddTrack();
    AddTrack();
    m_tracks[0]->SetPattern(0, pattern);
    AddSound();
}

CSong::~CSong() = default;

// ---- The kit ---------------------------------------------------------------------------

void CSong::SetLibrary(CSoundLibrary* library)
{
    CSynchLock lock(m_lock);
    m_library = library;
    for (const std::unique_ptr<CSound>& sound : m_sounds)
        sound->SetLibrary(library);
}

CSound* CSong::AddSound()
{
    CSynchLock lock(m_lock);
    m_sounds.push_back(std::make_unique<CSound>(m_library));
    m_sounds.back()->SetVersionBudget(&m_versionBudget);
    // The new drum learns the song's tempos, for an edit that switches its stretch on.
    m_sounds.back()->ForgetVersions(m_temposInUse);
    return m_sounds.back().get();
}

int32_t CSong::GetSoundCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_sounds.size());
}

CSound* CSong::GetSound(int32_t index) const
{
    CSynchLock lock(m_lock);
    assert(index >= 0 && index < static_cast<int32_t>(m_sounds.size()));
    return m_sounds[ToIndex(index)].get();
}

int32_t CSong::GetUsedSoundCount() const
{
    CSynchLock lock(m_lock);
    for (auto i = static_cast<int32_t>(m_sounds.size()) - 1; i >= 0; --i)
    {
        if (m_sounds[ToIndex(i)]->HasSample())
            return i + 1;
    }
    return 0;
}

int32_t CSong::GetDrumAtDisplayPosition(int32_t position) const
{
    CSynchLock lock(m_lock);
    if (position >= 0 && position < static_cast<int32_t>(m_drumDisplayOrder.size()))
        return m_drumDisplayOrder[ToIndex(position)];
    return position;
}

void CSong::TrimVersions(int32_t tempo)
{
    if (!m_versionBudget.IsOver())
        return;
    CSynchLock lock(m_lock);
    struct Candidate
    {
        uint64_t lastUse;
        CSound* sound;
        int32_t tempoKey;
    };
    std::vector<Candidate> candidates;
    for (const std::unique_ptr<CSound>& sound : m_sounds)
    {
        for (const CSound::VersionUse& use : sound->GetVersionUses())
            candidates.push_back(Candidate{use.lastUse, sound.get(), use.tempoKey});
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.lastUse < b.lastUse; });
    // Down to three quarters of the limit, so that a song that needs a little more than the limit
    // does not trim after every line it renders.
    const int64_t target = m_versionBudget.GetLimit() / 4 * 3;
    for (const Candidate& candidate : candidates)
    {
        if (m_versionBudget.GetUsed() <= target)
            break;
        // What the bar being mixed plays (a stretch drum's version of its tempo, any other drum's
        // only version) stays, or the next line or block would build it again: several versions
        // of a slow tempo can together pass the limit, and would be rebuilt block after block.
        if (candidate.tempoKey == 0 || candidate.tempoKey == tempo)
            continue;
        candidate.sound->DropVersion(candidate.tempoKey);
    }
}

void CSong::PrepareVersions()
{
    struct Job
    {
        CSound* sound;
        CSound::VersionJob job;
    };
    // Declared before the lock, so that what the drums do not keep is freed after it is released.
    std::vector<Job> jobs;
    {
        CSynchLock lock(m_lock);
        const std::vector<int32_t> tempos = GetTemposInUse();
        jobs.reserve(m_sounds.size());
        for (const std::unique_ptr<CSound>& sound : m_sounds)
        {
            // As in the renderer: the versions count against this song's budget.
            if (sound->GetVersionBudget() != &m_versionBudget)
                sound->SetVersionBudget(&m_versionBudget);
            jobs.push_back(Job{sound.get(), sound->TakeVersionJob(tempos)});
        }
    }
    // The drums share the budget's room: what one builds is not there for the next.
    int64_t room = m_versionBudget.GetLimit() - m_versionBudget.GetUsed();
    for (Job& job : jobs)
    {
        if (room <= 0)
            break;
        job.job.allowance = room;
        CSound::BuildVersionJob(job.job);
        for (const CSound::Version& version : job.job.versions)
            room -= CSound::GetVersionBytes(version);
    }
    CSynchLock lock(m_lock);
    for (Job& job : jobs)
    {
        // A drum taken out of the song meanwhile may already be freed; one still listed is kept
        // alive by the lock.
        const bool listed =
            std::any_of(m_sounds.begin(), m_sounds.end(),
                        [&job](const std::unique_ptr<CSound>& sound) { return sound.get() == job.sound; });
        if (listed)
            job.sound->InstallVersionJob(job.job);
    }
}

void CSong::SwapDisplayPositions(int32_t a, int32_t b)
{
    assert(a >= 0 && b >= 0);
    CSynchLock lock(m_lock);
    // Positions past the stored order show their own drum, so extending with identity values
    // changes nothing on screen.
    for (auto i = static_cast<int32_t>(m_drumDisplayOrder.size()); i <= std::max(a, b); ++i)
        m_drumDisplayOrder.push_back(i);
    const auto holdingA = std::find(m_drumDisplayOrder.begin(), m_drumDisplayOrder.end(), a);
    const auto holdingB = std::find(m_drumDisplayOrder.begin(), m_drumDisplayOrder.end(), b);
    // A stored order that is not a permutation may lack a value; then there is nothing to swap.
    if (holdingA == m_drumDisplayOrder.end() || holdingB == m_drumDisplayOrder.end())
        return;
    std::iter_swap(holdingA, holdingB);
}

void CSong::SetDrumDisplayOrder(std::vector<int32_t> order)
{
    CSynchLock lock(m_lock);
    m_drumDisplayOrder = std::move(order);
}

// ---- Patterns and tracks ---------------------------------------------------------------

CPattern* CSong::AddPattern()
{
    CSynchLock lock(m_lock);
    m_patterns.push_back(std::make_unique<CPattern>(this));
    return m_patterns.back().get();
}

void CSong::DeletePattern(CPattern* pattern)
{
    CSynchLock lock(m_lock);
    const auto found = std::find_if(m_patterns.begin(), m_patterns.end(),
                                    [pattern](const auto& owned) { return owned.get() == pattern; });
    assert(found != m_patterns.end());
    if (found == m_patterns.end())
        return;
    const int32_t oldLength = GetLengthInBars();
    for (const auto& track : m_tracks)
        track->RemovePattern(pattern);
    m_clipboard.ForgetPattern(pattern);
    m_patterns.erase(found);
    // A pattern cleared from the last bars shortens the song; the play order must not keep
    // visiting bars that no longer exist.
    if (GetLengthInBars() != oldLength)
        RebuildPlayOrder();
}

int32_t CSong::GetPatternCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_patterns.size());
}

CPattern* CSong::GetPattern(int32_t index) const
{
    CSynchLock lock(m_lock);
    assert(index >= 0 && index < static_cast<int32_t>(m_patterns.size()));
    return m_patterns[ToIndex(index)].get();
}

int32_t CSong::GetPatternIndex(const CPattern* pattern) const
{
    CSynchLock lock(m_lock);
    for (size_t i = 0; i < m_patterns.size(); ++i)
    {
        if (m_patterns[i].get() == pattern)
            return static_cast<int32_t>(i);
    }
    return -1;
}

CTrack* CSong::AddTrack()
{
    CSynchLock lock(m_lock);
    m_tracks.push_back(std::make_unique<CTrack>(this));
    return m_tracks.back().get();
}

int32_t CSong::GetTrackCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_tracks.size());
}

CTrack* CSong::GetTrack(int32_t index) const
{
    CSynchLock lock(m_lock);
    assert(index >= 0 && index < static_cast<int32_t>(m_tracks.size()));
    return m_tracks[ToIndex(index)].get();
}

int32_t CSong::GetUsedTrackCount() const
{
    CSynchLock lock(m_lock);
    for (auto i = static_cast<int32_t>(m_tracks.size()) - 1; i >= 0; --i)
    {
        if (m_tracks[ToIndex(i)]->HasPatterns())
            return i + 1;
    }
    return 0;
}

int32_t CSong::GetLengthInBars() const
{
    CSynchLock lock(m_lock);
    int32_t length = 0;
    for (const auto& track : m_tracks)
        length = std::max(length, track->GetLength());
    return length;
}

// ---- The bar timeline ------------------------------------------------------------------

void CSong::InsertBar(int32_t index)
{
    assert(index >= 0);
    CSynchLock lock(m_lock);
    for (const auto& track : m_tracks)
        track->InsertBar(index);
    if (index < static_cast<int32_t>(m_codas.size()))
    {
        m_codas.insert(m_codas.begin() + index, std::make_unique<CCoda>(this));
        RebuildPlayOrder();
    }
    if (index < static_cast<int32_t>(m_tempoChanges.size()))
    {
        // Bar 0 holds the song's start tempo, so a bar inserted before it gets its empty
        // record in second place and the new first bar plays at the start tempo.
        const int32_t at = index == 0 ? 1 : index;
        m_tempoChanges.insert(m_tempoChanges.begin() + at, std::make_unique<CTempoChange>(this));
        RebuildPlayOrder();
    }
}

void CSong::DeleteBar(int32_t index)
{
    assert(index >= 0);
    CSynchLock lock(m_lock);
    for (const auto& track : m_tracks)
        track->DeleteBar(index);
    if (index < static_cast<int32_t>(m_codas.size()))
    {
        m_codas.erase(m_codas.begin() + index);
        RebuildPlayOrder();
    }
    if (index < static_cast<int32_t>(m_tempoChanges.size()))
    {
        if (index == 0 && m_tempoChanges.size() == 1)
        {
            // The start tempo is never removed.
        }
        else if (index == 0 && m_tempoChanges[1]->GetTempo() == 0)
        {
            // Bar 1 brought no change of its own: dropping its empty record instead keeps the
            // start tempo where it is.
            m_tempoChanges.erase(m_tempoChanges.begin() + 1);
        }
        else
        {
            m_tempoChanges.erase(m_tempoChanges.begin() + index);
        }
        RebuildPlayOrder();
    }
}

CCoda* CSong::GetCoda(int32_t bar)
{
    assert(bar >= 0);
    CSynchLock lock(m_lock);
    while (static_cast<int32_t>(m_codas.size()) <= bar)
        m_codas.push_back(std::make_unique<CCoda>(this));
    return m_codas[ToIndex(bar)].get();
}

CTempoChange* CSong::GetTempoChange(int32_t bar)
{
    assert(bar >= 0);
    CSynchLock lock(m_lock);
    while (static_cast<int32_t>(m_tempoChanges.size()) <= bar)
        m_tempoChanges.push_back(std::make_unique<CTempoChange>(this));
    return m_tempoChanges[ToIndex(bar)].get();
}

int32_t CSong::GetCodaCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_codas.size());
}

int32_t CSong::GetTempoChangeCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_tempoChanges.size());
}

int32_t CSong::GetStartTempo() const
{
    CSynchLock lock(m_lock);
    return m_tempoChanges.empty() ? 0 : m_tempoChanges[0]->GetTempo();
}

int32_t CSong::GetStartBeatsPerBar() const
{
    CSynchLock lock(m_lock);
    return m_tempoChanges.empty() ? 4 : m_tempoChanges[0]->GetBeatsPerBar();
}

int32_t CSong::GetMinTempo() const
{
    CSynchLock lock(m_lock);
    int32_t minimum = std::numeric_limits<int32_t>::max();
    const auto bars = std::min(static_cast<size_t>(GetLengthInBars()), m_tempoChanges.size());
    for (size_t i = 0; i < bars; ++i)
    {
        const int32_t tempo = m_tempoChanges[i]->GetTempo();
        if (tempo != 0)
            minimum = std::min(minimum, tempo);
    }
    return minimum;
}

int32_t CSong::GetBarBeatsPerBar(int32_t bar)
{
    CSynchLock lock(m_lock);
    if (m_playOrder.empty())
        RebuildPlayOrder();
    if (bar < 0 || ToIndex(bar) >= m_barBeatsPerBar.size())
        return -1;
    const int32_t beats = m_barBeatsPerBar[ToIndex(bar)];
    return beats == kPassesDiffer ? -1 : beats;
}

std::vector<SongPosition> CSong::GetBarVisits(int32_t bar)
{
    CSynchLock lock(m_lock);
    if (m_playOrder.empty())
        RebuildPlayOrder();
    std::vector<SongPosition> visits;
    for (const SongPosition& entry : m_playOrder)
    {
        if (entry.bar == bar)
            visits.push_back(entry);
    }
    return visits;
}

// ---- The play order --------------------------------------------------------------------

void CSong::RebuildPlayOrder()
{
    CSynchLock lock(m_lock);
    const PlayOrderWalk walk = WalkPlayOrder();
    // The records of every bar the walk reached exist afterwards, as the screens and the file
    // expect of a rebuilt song; the walk itself only reads them.
    if (walk.lastTempoBar >= 0)
        GetTempoChange(walk.lastTempoBar);
    if (walk.lastCodaBar >= 0)
        GetCoda(walk.lastCodaBar);
    for (const auto& sound : m_sounds)
        sound->ForgetVersions(walk.temposInUse);
    m_temposInUse = walk.temposInUse;
}

CSong::PlayOrderWalk CSong::WalkPlayOrder()
{
    PlayOrderWalk walk;
    std::vector<int32_t>& temposInUse = walk.temposInUse;
    m_playOrder.clear();
    m_playOrderCut = false;
    m_playOrderCutByBars = false;
    const int32_t length = GetLengthInBars();
    m_barBeatsPerBar.assign(ToIndex(length), kNotPlayed);
    std::vector<int32_t> visits(ToIndex(length), 0);
    const RepeatStarts starts = FindRepeatStarts(m_codas, length);
    std::array<int32_t, CCoda::kLevelCount> repeats{};
    std::unordered_set<int32_t> tempoSeen;
    SongPosition current{0, 0, 0, 0, 0};
    int64_t frames = 0;

    // Where play goes next depends only on the bar and the three repeat counters. Marks that
    // do not nest (an outer section that restarts an inner count on every jump) can bring play
    // back to a bar with the same counters, from where it would go round forever; the walk
    // stops before visiting such a state a second time, which never happens for marks that
    // end.
    WalkStateSet seen;

    int32_t i = 0;
    while (length > 0)
    {
        if (!seen.Insert(WalkState{i, repeats}))
            break;
        walk.lastTempoBar = std::max(walk.lastTempoBar, i);
        walk.lastCodaBar = std::max(walk.lastCodaBar, i);
        const CTempoChange* change =
            ToIndex(i) < m_tempoChanges.size() ? m_tempoChanges[ToIndex(i)].get() : nullptr;
        if (change != nullptr && change->GetTempo() != 0)
        {
            // A bar without a change keeps what the previous entry had, so a bar reached by a
            // jump back plays at the tempo of the bar the jump came from.
            current.tempo = change->GetTempo();
            current.beatsPerBar = change->GetBeatsPerBar();
            if (tempoSeen.insert(current.tempo).second)
                temposInUse.push_back(current.tempo);
        }
        const int64_t barFrames =
            current.tempo > 0 ? int64_t{current.beatsPerBar} * kFramesPerMinute / current.tempo : 0;
        if (static_cast<int32_t>(m_playOrder.size()) >= kMaxPlayVisits || frames + barFrames > kMaxPlayFrames)
        {
            m_playOrderCut = true;
            m_playOrderCutByBars = BarsPassTheLimit();
            break;
        }
        frames += barFrames;
        m_playOrder.push_back(current);
        ++visits[ToIndex(i)];
        ++current.step;
        int32_t& barBeats = m_barBeatsPerBar[ToIndex(i)];
        if (barBeats == kNotPlayed)
            barBeats = current.beatsPerBar;
        else if (barBeats != current.beatsPerBar)
            barBeats = kPassesDiffer;

        // The innermost level that still has jumps left is served first.
        const CCoda* coda = CodaOrNull(i);
        int32_t target = -1;
        int32_t jumpLevel = -1;
        for (int32_t level = CCoda::kLevelCount - 1; level >= 0 && target < 0 && coda != nullptr; --level)
        {
            const int32_t count = coda->GetRepeatCount(level);
            if (count == 0 || repeats[ToIndex(level)] >= count)
                continue;
            const int32_t start = starts[ToIndex(level)][ToIndex(i)];
            if (start >= 0)
            {
                ++repeats[ToIndex(level)];
                target = start;
                jumpLevel = level;
            }
        }

        const int32_t next = target >= 0 ? target : i + 1;
        const int32_t resetLevel = target >= 0 ? jumpLevel + 1 : 0;
        if (next >= length)
            break;
        current.bar = next;
        current.pass = visits[ToIndex(next)];
        walk.lastCodaBar = std::max(walk.lastCodaBar, next);
        // Entering a section's start bar restarts its count; a jump restarts only the deeper
        // sections that start on its target.
        const CCoda* entered = CodaOrNull(next);
        for (int32_t level = resetLevel; level < CCoda::kLevelCount && entered != nullptr; ++level)
        {
            if (entered->GetRepeatStart(level) != 0)
                repeats[ToIndex(level)] = 0;
        }
        i = next;
    }
    return walk;
}

bool CSong::BarsPassTheLimit() const
{
    // Each bar once, in order, at the tempo the bars before it set.
    const int32_t length = GetLengthInBars();
    if (length > kMaxPlayVisits)
        return true;
    int32_t tempo = 0;
    int32_t beatsPerBar = 0;
    int64_t frames = 0;
    for (int32_t bar = 0; bar < length; ++bar)
    {
        const CTempoChange* change =
            ToIndex(bar) < m_tempoChanges.size() ? m_tempoChanges[ToIndex(bar)].get() : nullptr;
        if (change != nullptr && change->GetTempo() != 0)
        {
            tempo = change->GetTempo();
            beatsPerBar = change->GetBeatsPerBar();
        }
        frames += tempo > 0 ? int64_t{beatsPerBar} * kFramesPerMinute / tempo : 0;
        if (frames > kMaxPlayFrames)
            return true;
    }
    return false;
}

const CCoda* CSong::CodaOrNull(int32_t bar) const
{
    return ToIndex(bar) < m_codas.size() ? m_codas[ToIndex(bar)].get() : nullptr;
}

void CSong::ClearPlayOrder()
{
    CSynchLock lock(m_lock);
    m_playOrder.clear();
    m_temposInUse.clear();
    m_playOrderCut = false;
    m_playOrderCutByBars = false;
    m_barBeatsPerBar.clear();
}

std::vector<SongPosition> CSong::GetPlayOrder() const
{
    CSynchLock lock(m_lock);
    return m_playOrder;
}

std::vector<int32_t> CSong::GetTemposInUse()
{
    CSynchLock lock(m_lock);
    if (m_playOrder.empty())
        RebuildPlayOrder();
    return m_temposInUse;
}

int32_t CSong::GetPlayOrderLength() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_playOrder.size());
}

bool CSong::IsPlayOrderCut()
{
    CSynchLock lock(m_lock);
    if (m_playOrder.empty())
        RebuildPlayOrder();
    return m_playOrderCut;
}

std::string CSong::GetPlayOrderCutMessage()
{
    CSynchLock lock(m_lock);
    if (!IsPlayOrderCut())
        return {};
    return m_playOrderCutByBars ? kTooManyBarsMessage : kTooLongMessage;
}

int32_t CSong::FindPosition(const SongPosition& key)
{
    CSynchLock lock(m_lock);
    if (m_playOrder.empty())
        RebuildPlayOrder();
    const auto count = static_cast<int32_t>(m_playOrder.size());
    if (key.step >= 0 && key.step < count)
    {
        const SongPosition& entry = m_playOrder[ToIndex(key.step)];
        if (entry.bar == key.bar && entry.pass == key.pass)
            return key.step;
    }
    int32_t found = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const SongPosition& entry = m_playOrder[ToIndex(i)];
        if (entry.bar != key.bar)
            continue;
        if (entry.pass > key.pass)
            break;
        found = i;
    }
    return found;
}

SongPosition CSong::PositionAt(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(m_playOrder.size()))
        return SongPosition{};
    return m_playOrder[ToIndex(index)];
}

SongPosition CSong::GetPreviousPosition(const SongPosition& position, bool wrap)
{
    CSynchLock lock(m_lock);
    const int32_t index = FindPosition(position);
    if (index < 0)
        return SongPosition{};
    if (index > 0)
        return PositionAt(index - 1);
    if (wrap && m_loop != 0)
        return PositionAt(static_cast<int32_t>(m_playOrder.size()) - 1);
    return SongPosition{};
}

SongPosition CSong::GetLookBackPosition(const SongPosition& position, TailWrap wrap)
{
    switch (wrap)
    {
    case TailWrap::Never:
        return GetPreviousPosition(position, false);
    case TailWrap::Always:
    {
        CSynchLock lock(m_lock);
        const int32_t index = FindPosition(position);
        if (index < 0)
            return SongPosition{};
        return PositionAt(index > 0 ? index - 1 : static_cast<int32_t>(m_playOrder.size()) - 1);
    }
    case TailWrap::IfLooping:
        break;
    }
    return GetPreviousPosition(position, true);
}

SongPosition CSong::GetNextPosition(const SongPosition& position, bool wrap)
{
    CSynchLock lock(m_lock);
    const int32_t index = FindPosition(position);
    if (index < 0)
        return SongPosition{};
    if (index + 1 < static_cast<int32_t>(m_playOrder.size()))
        return PositionAt(index + 1);
    if (wrap && m_loop != 0)
        return PositionAt(0);
    return SongPosition{};
}

SongPosition CSong::FindBarStart(int32_t bar)
{
    return PositionAt(FindPosition(SongPosition{-1, bar, 0, 0, 0}));
}

SongPosition CSong::GetSelectionStart()
{
    CSynchLock lock(m_lock);
    return FindBarStart(m_selectionStartBar);
}

SongPosition CSong::GetSelectionEnd()
{
    CSynchLock lock(m_lock);
    return FindBarStart(m_selectionEndBar);
}

SongPosition CSong::GetLastSelectedPosition()
{
    CSynchLock lock(m_lock);
    return FindBarStart(m_selectionEndBar - 1);
}

int64_t CSong::GetSelectionLengthInSamples()
{
    CSynchLock lock(m_lock);
    const SongPosition end = GetSelectionEnd();
    int64_t frames = 0;
    for (SongPosition p = GetSelectionStart(); !p.IsEmpty() && !p.IsSameVisit(end);
         p = GetNextPosition(p, false))
    {
        // A song whose first bar has no tempo has no length in time; it must not divide by 0.
        if (p.tempo > 0)
            frames += p.beatsPerBar * kFramesPerMinute / p.tempo;
    }
    return frames;
}

// ---- Plain settings --------------------------------------------------------------------

int32_t CSong::GetMasterVolume() const
{
    CSynchLock lock(m_lock);
    return m_masterVolume;
}

void CSong::SetMasterVolume(int32_t volume)
{
    CSynchLock lock(m_lock);
    m_masterVolume = volume;
}

int32_t CSong::GetLoop() const
{
    CSynchLock lock(m_lock);
    return m_loop;
}

void CSong::SetLoop(int32_t loop)
{
    CSynchLock lock(m_lock);
    m_loop = loop;
}

int32_t CSong::GetPlaying() const
{
    CSynchLock lock(m_lock);
    return m_playing;
}

void CSong::SetPlaying(int32_t playing)
{
    CSynchLock lock(m_lock);
    m_playing = playing;
}

int32_t CSong::GetLastReportedLevel() const
{
    CSynchLock lock(m_lock);
    return m_lastReportedLevel;
}

void CSong::SetLastReportedLevel(int32_t level)
{
    CSynchLock lock(m_lock);
    m_lastReportedLevel = level;
}

int32_t CSong::GetLastReportedBar() const
{
    CSynchLock lock(m_lock);
    return m_lastReportedBar;
}

void CSong::SetLastReportedBar(int32_t bar)
{
    CSynchLock lock(m_lock);
    m_lastReportedBar = bar;
}

int32_t CSong::GetLastReportedSixteenth() const
{
    CSynchLock lock(m_lock);
    return m_lastReportedSixteenth;
}

void CSong::SetLastReportedSixteenth(int32_t sixteenth)
{
    CSynchLock lock(m_lock);
    m_lastReportedSixteenth = sixteenth;
}

const CPattern* CSong::GetLastReportedPattern() const
{
    CSynchLock lock(m_lock);
    return m_lastReportedPattern;
}

void CSong::SetLastReportedPattern(const CPattern* pattern)
{
    CSynchLock lock(m_lock);
    m_lastReportedPattern = pattern;
}

int32_t CSong::GetSelectionStartBar() const
{
    CSynchLock lock(m_lock);
    return m_selectionStartBar;
}

void CSong::SetSelectionStartBar(int32_t bar)
{
    CSynchLock lock(m_lock);
    m_selectionStartBar = bar;
}

int32_t CSong::GetSelectionEndBar() const
{
    CSynchLock lock(m_lock);
    return m_selectionEndBar;
}

void CSong::SetSelectionEndBar(int32_t bar)
{
    CSynchLock lock(m_lock);
    m_selectionEndBar = bar;
}

std::vector<int32_t> CSong::GetSoloTracks() const
{
    CSynchLock lock(m_lock);
    return m_soloTracks;
}

void CSong::SetSoloTracks(std::vector<int32_t> tracks)
{
    CSynchLock lock(m_lock);
    m_soloTracks = std::move(tracks);
}

std::vector<int32_t> CSong::GetSoloDrums() const
{
    CSynchLock lock(m_lock);
    return m_soloDrums;
}

void CSong::SetSoloDrums(std::vector<int32_t> drums)
{
    CSynchLock lock(m_lock);
    m_soloDrums = std::move(drums);
}

int32_t CSong::GetEmbedAllAudio() const
{
    CSynchLock lock(m_lock);
    return m_embedAllAudio;
}

void CSong::SetEmbedAllAudio(int32_t embed)
{
    CSynchLock lock(m_lock);
    m_embedAllAudio = embed;
}
