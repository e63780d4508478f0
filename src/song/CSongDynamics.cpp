// The song's share of per-hit dynamics: the chance seed and what reading its file reported.

#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <algorithm>
#include <random>

uint32_t CSong::GetChanceSeed() const
{
    CSynchLock lock(m_lock);
    return m_chanceSeed;
}

void CSong::SetChanceSeed(uint32_t seed)
{
    CSynchLock lock(m_lock);
    m_chanceSeed = seed;
}

// Draws from std::random_device and touches no member of the song, so it needs no lock; the caller
// passes the result to SetChanceSeed.
uint32_t CSong::MakeRandomSeed()
{
    std::random_device device;
    return static_cast<uint32_t>(device());
}

void CSong::AddReadNotice(const std::string& notice)
{
    CSynchLock lock(m_lock);
    // A notice already listed is dropped, so a file with many skipped chunks of one kind reports
    // that once.
    if (std::find(m_readNotices.begin(), m_readNotices.end(), notice) == m_readNotices.end())
        m_readNotices.push_back(notice);
}

bool CSong::HoldsNewerData() const
{
    CSynchLock lock(m_lock);
    return m_holdsNewerData;
}

void CSong::SetHoldsNewerData(bool holds)
{
    CSynchLock lock(m_lock);
    m_holdsNewerData = holds;
}
