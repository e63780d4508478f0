/*
 * Keeps one drum's beat tree in step with the pattern's beats per bar and caches its layout in
 * sample frames. UpdateLayout does the work on demand: it compares tempo, sound length and groove
 * with those of the last layout and walks the tree only when one differs. Edits of the bar length
 * reset that cache, so the next render or measurement lays the tree out again. The line's lock
 * forwards to its pattern's.
 */
#include "song/CPatternLine.h"

#include "platform/CSynchLock.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "sound/CSound.h"

#include <algorithm>
#include <cassert>
#include <mutex>

namespace
{
// The frame count of the drum's prepared sample for the tempo, built on first use.
int32_t PreparedLength(CSound& sound, int32_t tempo)
{
    // Taken while UpdateLayout holds the line's lock, so code holding a sound's lock must not go
    // on to wait for the song's.
    std::lock_guard guard(sound.GetLock());
    return sound.GetVersion(sound.GetVersionIndex(tempo)).GetFrameCount();
}
} // namespace

CPatternLine::CPatternLine(CPattern* pattern)
    : m_pattern(pattern), m_lock(pattern ? &pattern->GetLock() : nullptr)
{
    assert(pattern);
    CSynchLock lock(m_lock);
    m_root = std::make_unique<CBeat>(this);
    const int32_t beats = pattern->GetBeatsPerBar();
    for (int32_t i = 0; i < beats; ++i)
        AppendFirstLevelBeat();
}

CPatternLine::CPatternLine(const CPatternLine& other, CPattern* pattern)
    : m_lastEnd(other.m_lastEnd), m_strikeEnd(other.m_strikeEnd), m_cachedTempo(other.m_cachedTempo),
      m_cachedSoundLength(other.m_cachedSoundLength), m_cachedGroove(other.m_cachedGroove),
      m_pattern(pattern), m_lock(pattern ? &pattern->GetLock() : nullptr)
{
    // The caches are copied along with the tree, so UpdateLayout may return early on the copy;
    // this relies on the copied beats carrying their layout.
    CSynchLock lock(other.m_lock);
    m_root = std::make_unique<CBeat>(*other.m_root, this);
}

CPatternLine::~CPatternLine() = default;

void CPatternLine::SetRoot(std::unique_ptr<CBeat> root)
{
    assert(root);
    CSynchLock lock(m_lock);
    root->SetLine(this);
    m_root = std::move(root);
}

void CPatternLine::AppendFirstLevelBeat()
{
    // A new beat starts split in two, so a fresh line in a bar of 4 offers 8 places for hits.
    m_root->AddChild()->Subdivide(2);
}

void CPatternLine::OnBeatsPerBarChanged()
{
    CSynchLock lock(m_lock);
    const int32_t beats = m_pattern->GetBeatsPerBar();
    while (m_root->GetChildCount() < beats)
        AppendFirstLevelBeat();
    // Beats go from the end, with their hits: changing 4 to 3 and back to 4 leaves the fourth beat
    // new.
    while (m_root->GetChildCount() > beats)
        m_root->RemoveLastChild();
    m_lastEnd = -1;
    // UpdateLayout asserts a tempo above 0, so -1 never matches and forces a new layout.
    m_cachedTempo = -1;
    m_cachedSoundLength = -1;
}

void CPatternLine::UpdateLayout(CSound& sound, int32_t tempo, const GrooveShape& groove)
{
    assert(tempo > 0);
    CSynchLock lock(m_lock);
    // The length is part of the test because m_lastEnd and m_strikeEnd include it; a sound whose
    // prepared sample has changed length must not keep the old ends.
    if (tempo == m_cachedTempo && PreparedLength(sound, tempo) == m_cachedSoundLength &&
        groove == m_cachedGroove)
        return;
    // Multiplying before dividing rounds the bar only once, and down. The groove pass below needs
    // the starts and spans this sets.
    m_root->Layout(0, m_pattern->GetBeatsPerBar() * CSong::kFramesPerMinute / tempo);
    // The groove places each hit by where it lies in its first-level beat.
    const auto& beats = m_root->GetChildren();
    for (size_t i = 0; i < beats.size(); ++i)
        beats[i]->LayoutGroove(groove, static_cast<int32_t>(i), beats[i]->GetStart(), beats[i]->GetSpan());
    m_cachedGroove = groove;
    m_cachedSoundLength = PreparedLength(sound, tempo);
    m_lastEnd = static_cast<int64_t>(m_root->GetLastStart()) + m_cachedSoundLength;
    m_strikeEnd = std::max(m_lastEnd, m_root->GetStrikeBound() + m_cachedSoundLength);
    m_cachedTempo = tempo;
}

int64_t CPatternLine::GetLastEnd() const
{
    CSynchLock lock(m_lock);
    return m_lastEnd;
}

void CPatternLine::SetLastEnd(int64_t lastEnd)
{
    CSynchLock lock(m_lock);
    m_lastEnd = lastEnd;
}

int32_t CPatternLine::GetCachedTempo() const
{
    CSynchLock lock(m_lock);
    return m_cachedTempo;
}

void CPatternLine::SetCachedTempo(int32_t tempo)
{
    CSynchLock lock(m_lock);
    m_cachedTempo = tempo;
}

int32_t CPatternLine::GetCachedSoundLength() const
{
    CSynchLock lock(m_lock);
    return m_cachedSoundLength;
}

void CPatternLine::SetCachedSoundLength(int32_t length)
{
    CSynchLock lock(m_lock);
    m_cachedSoundLength = length;
}

// The lock must follow the pattern, or the line would go on locking through the one it left.
void CPatternLine::SetPattern(CPattern* pattern)
{
    assert(pattern);
    m_pattern = pattern;
    m_lock.SetTarget(&pattern->GetLock());
}
