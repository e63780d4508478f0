#pragma once

#include "platform/CInternalSynchObject.h"

#include <cassert>

// Forwards to another lock, normally the parent's, so that a track, pattern, line or beat
// locks the song it belongs to.
class CDeferredSynchObject final : public CInternalSynchObject
{
public:
    explicit CDeferredSynchObject(CInternalSynchObject* target = nullptr) noexcept : m_target(target) {}

    void SetTarget(CInternalSynchObject* target) noexcept { m_target = target; }
    CInternalSynchObject* GetTarget() const noexcept { return m_target; }

    void Lock() override
    {
        assert(m_target);
        m_target->Lock();
    }
    void Unlock() override
    {
        assert(m_target);
        m_target->Unlock();
    }

private:
    CInternalSynchObject* m_target;
};
