/*
 * Checks that the scoped guard and the recursive lock keep their levels balanced. The depth
 * counter is the main evidence: each guard adds one level and gives back exactly one, whether it
 * ends by scope, by exception or by an explicit unlock.
 */
#include "platform/CDeferredSynchObject.h"
#include "platform/CRealSynchObject.h"
#include "platform/CSynchLock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

TEST(SynchLock, RecursiveLockCountsDepthAndReleasesAtZero)
{
    CRealSynchObject lock;
    // Forwards to the same lock, so the guard on it raises the depth of "lock" to 2.
    CDeferredSynchObject forward(&lock);
    {
        CSynchLock outer(lock);
        CSynchLock inner(forward);
        EXPECT_EQ(lock.GetDepth(), 2);
        EXPECT_TRUE(lock.IsHeldByCurrentThread());
    }
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
    EXPECT_EQ(lock.GetDepth(), 0);

    // Another thread can take it now; it would block forever if a level had leaked.
    bool taken = false;
    std::thread other([&] {
        CSynchLock guard(lock);
        taken = true;
    });
    // The join orders the write to "taken" before the read below, so a plain bool is enough.
    other.join();
    EXPECT_TRUE(taken);
}

TEST(SynchLock, ExceptionUnlocksOnceAndExplicitUnlockIsNotRepeated)
{
    CRealSynchObject lock;
    // This outer level makes a double unlock visible: the depth would drop to 0 instead of staying
    // at 1.
    lock.Lock();
    try
    {
        CSynchLock guard(lock);
        EXPECT_EQ(lock.GetDepth(), 2);
        throw std::runtime_error("edit failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(lock.GetDepth(), 1);
    {
        CSynchLock guard(lock);
        guard.Unlock();
        EXPECT_EQ(lock.GetDepth(), 1);
    }
    EXPECT_EQ(lock.GetDepth(), 1);
    lock.Unlock();
    EXPECT_FALSE(lock.IsHeldByCurrentThread());
}
