/*
 * Keeps a stop flag pointer for each thread and throws from Check once that thread's flag is set.
 */
#include "sound/CBuildCancel.h"

#include <utility>

namespace
{
thread_local const std::atomic<bool>* t_flag = nullptr;

std::function<void()>& ChunkHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

CBuildCancel::Scope::Scope(const std::atomic<bool>* flag) noexcept : m_previous(t_flag)
{
    t_flag = flag;
}

CBuildCancel::Scope::~Scope()
{
    // Going back to the outer flag rather than to null lets scopes nest, provided they end in
    // reverse order.
    t_flag = m_previous;
}

void CBuildCancel::Check()
{
    if (const std::function<void()>& hook = ChunkHook())
        hook();
    if (t_flag != nullptr && t_flag->load(std::memory_order_relaxed))
        throw CBuildCancelled();
}

void CBuildCancel::SetChunkHook(std::function<void()> hook)
{
    ChunkHook() = std::move(hook);
}
