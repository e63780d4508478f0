/*
 * Reads and edits a track's bar list, volume and pan, each under a lock built on the song's. Empty
 * bars after the last pattern add to the list's size but not to the track's length, and SetPattern
 * goes by the length when deciding on a rebuild of the play order. The other edits here leave the
 * play order alone.
 */
#include "song/CTrack.h"

#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <algorithm>
#include <cassert>

CTrack::CTrack(CSong* song) : m_song(song), m_lock(song ? &song->GetLock() : nullptr)
{
    // The initialiser tests for null itself because it runs before this assert.
    assert(song);
}

int32_t CTrack::GetLength() const
{
    CSynchLock lock(m_lock);
    if (m_bars.empty())
        return 0;
    // A bar list of only empty bars still counts as one bar, so a track never vanishes from
    // the timeline just because its patterns were cleared.
    for (auto i = static_cast<int32_t>(m_bars.size()) - 1; i >= 0; --i)
    {
        // A list of empty, pattern, empty gives 2.
        if (m_bars[static_cast<size_t>(i)])
            return i + 1;
    }
    return 1;
}

bool CTrack::HasPatterns() const
{
    CSynchLock lock(m_lock);
    return std::any_of(m_bars.begin(), m_bars.end(), [](const CPattern* p) { return p != nullptr; });
}

CPattern* CTrack::GetPattern(int32_t bar) const
{
    CSynchLock lock(m_lock);
    if (bar < 0 || bar >= static_cast<int32_t>(m_bars.size()))
        return nullptr;
    return m_bars[static_cast<size_t>(bar)];
}

void CTrack::SetPattern(int32_t bar, CPattern* pattern)
{
    assert(bar >= 0);
    CSynchLock lock(m_lock);
    // Taken before the list changes. GetLength locks again inside this lock, so one thread must be
    // able to nest it.
    const int32_t oldLength = GetLength();
    // Placing in bar 5 of a two-bar list grows it to six, with bars 2 to 4 empty.
    if (bar >= static_cast<int32_t>(m_bars.size()))
        m_bars.resize(static_cast<size_t>(bar) + 1, nullptr);
    m_bars[static_cast<size_t>(bar)] = pattern;
    if (GetLength() != oldLength)
        m_song->RebuildPlayOrder();
}

void CTrack::RemovePattern(const CPattern* pattern)
{
    CSynchLock lock(m_lock);
    for (CPattern*& bar : m_bars)
    {
        // Slots are blanked, not erased, so later patterns keep their bar numbers.
        if (bar == pattern)
            bar = nullptr;
    }
}

void CTrack::InsertBar(int32_t index)
{
    CSynchLock lock(m_lock);
    if (index < 0 || index >= static_cast<int32_t>(m_bars.size()))
        return;
    m_bars.insert(m_bars.begin() + index, nullptr);
}

void CTrack::DeleteBar(int32_t index)
{
    CSynchLock lock(m_lock);
    if (index < 0 || index >= static_cast<int32_t>(m_bars.size()))
        return;
    m_bars.erase(m_bars.begin() + index);
}

int32_t CTrack::GetBarCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_bars.size());
}

void CTrack::SetBars(std::vector<CPattern*> bars)
{
    CSynchLock lock(m_lock);
    m_bars = std::move(bars);
}

int32_t CTrack::GetVolume() const
{
    CSynchLock lock(m_lock);
    return m_volume;
}

void CTrack::SetVolume(int32_t volume)
{
    CSynchLock lock(m_lock);
    m_volume = volume;
}

int32_t CTrack::GetPan() const
{
    CSynchLock lock(m_lock);
    return m_pan;
}

void CTrack::SetPan(int32_t pan)
{
    CSynchLock lock(m_lock);
    m_pan = pan;
}
