#pragma once

// The lock interface shared by every object of the song model. Objects below the song hold
// a forwarding lock, so the whole model is guarded by the song's one recursive lock.
class CInternalSynchObject
{
public:
    virtual ~CInternalSynchObject() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};
