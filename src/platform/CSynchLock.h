#pragma once

#include "platform/CInternalSynchObject.h"

// Scope guard for the model's locks: locks on construction and unlocks exactly once when it
// goes out of scope or an exception passes, unless Unlock was already called.
class CSynchLock
{
public:
    explicit CSynchLock(CInternalSynchObject& object) : m_object(object)
    {
        m_object.Lock();
        m_locked = true;
    }
    ~CSynchLock()
    {
        if (m_locked)
            m_object.Unlock();
    }
    CSynchLock(const CSynchLock&) = delete;
    CSynchLock& operator=(const CSynchLock&) = delete;

    void Unlock()
    {
        if (m_locked)
        {
            m_locked = false;
            m_object.Unlock();
        }
    }
    void Lock()
    {
        if (!m_locked)
        {
            m_object.Lock();
            m_locked = true;
        }
    }
    bool IsLocked() const noexcept { return m_locked; }

private:
    CInternalSynchObject& m_object;
    bool m_locked = false;
};
