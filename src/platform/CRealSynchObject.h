#pragma once

#include "platform/CInternalSynchObject.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// A recursive lock: the owning thread may lock again and must unlock as often as it locked.
// The owner and depth are kept explicitly so that tests and assertions can ask who holds it.
class CRealSynchObject final : public CInternalSynchObject
{
public:
    void Lock() override;
    void Unlock() override;

    bool IsHeldByCurrentThread() const noexcept;
    int32_t GetDepth() const noexcept { return m_depth; }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int32_t m_depth = 0;
};
