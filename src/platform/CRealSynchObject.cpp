/*
 * Builds recursion on a plain mutex by tracking the owning thread and its depth.
 */
#include "platform/CRealSynchObject.h"

#include <cassert>

void CRealSynchObject::Lock()
{
    const auto self = std::this_thread::get_id();
    // Relaxed order suffices: only this thread stores its own id, so a match proves it already
    // holds the mutex.
    if (m_owner.load(std::memory_order_relaxed) != self)
    {
        m_mutex.lock();
        m_owner.store(self, std::memory_order_relaxed);
    }
    ++m_depth;
}

void CRealSynchObject::Unlock()
{
    assert(IsHeldByCurrentThread() && m_depth > 0);
    if (--m_depth == 0)
    {
        // Cleared before unlocking; afterwards it could wipe out the next owner's id.
        m_owner.store(std::thread::id{}, std::memory_order_relaxed);
        m_mutex.unlock();
    }
}

bool CRealSynchObject::IsHeldByCurrentThread() const noexcept
{
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
