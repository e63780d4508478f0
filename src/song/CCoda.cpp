/*
 * Keeps one bar's repeat marks and has the song rebuild its play order when one changes. Reads and
 * writes after construction take the song's lock, so the song must be non-null and outlive the
 * record. The constructors take no lock and trigger no rebuild.
 */
#include "song/CCoda.h"

#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <cassert>

CCoda::CCoda(CSong* song) noexcept : m_song(song)
{
    assert(song);
}

CCoda::CCoda(CSong* song, const Levels& repeatStarts, const Levels& repeatCounts) noexcept
    : m_repeatStart(repeatStarts), m_repeatCount(repeatCounts), m_song(song)
{
    assert(song);
}

int32_t CCoda::GetRepeatStart(int32_t level) const
{
    assert(level >= 0 && level < kLevelCount);
    CSynchLock lock(m_song->GetLock());
    return m_repeatStart[static_cast<size_t>(level)];
}

int32_t CCoda::GetRepeatCount(int32_t level) const
{
    assert(level >= 0 && level < kLevelCount);
    CSynchLock lock(m_song->GetLock());
    return m_repeatCount[static_cast<size_t>(level)];
}

bool CCoda::IsEmpty() const
{
    // One lock spans the whole scan, so the answer describes a single moment; one nonzero start or
    // count on one level is enough for false.
    CSynchLock lock(m_song->GetLock());
    for (int32_t level = 0; level < kLevelCount; ++level)
    {
        if (m_repeatStart[static_cast<size_t>(level)] != 0 || m_repeatCount[static_cast<size_t>(level)] != 0)
            return false;
    }
    return true;
}

void CCoda::SetRepeatStart(int32_t level, int32_t flag)
{
    assert(level >= 0 && level < kLevelCount);
    CSynchLock lock(m_song->GetLock());
    int32_t& stored = m_repeatStart[static_cast<size_t>(level)];
    if (stored == flag)
        return;
    stored = flag;
    // Runs under the same lock as the store, so no other holder of it meets the new mark with the
    // old order.
    m_song->RebuildPlayOrder();
}

void CCoda::SetRepeatCount(int32_t level, int32_t count)
{
    assert(level >= 0 && level < kLevelCount);
    CSynchLock lock(m_song->GetLock());
    int32_t& stored = m_repeatCount[static_cast<size_t>(level)];
    if (stored == count)
        return;
    stored = count;
    m_song->RebuildPlayOrder();
}
