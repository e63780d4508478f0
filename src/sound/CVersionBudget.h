#pragma once

#include <atomic>
#include <cstdint>

// The memory that the drums of one song may keep in prepared versions. A stretch drum keeps one
// version per tempo it plays at, so a song with a tempo per bar would otherwise hold them all.
// Each drum adds what it builds and gives back what it drops; the song then drops the versions
// used least recently until the total is back under the limit, and a dropped version is built
// again, identically, when it is needed. The versions of the bar being mixed are never dropped
// (CSong::TrimVersions), so the total can pass the limit by one version per drum while they play.
//
// The counters are atomic because drums account under their own locks, which different threads
// hold.
class CVersionBudget
{
public:
    static constexpr int64_t kDefaultLimitBytes = int64_t{512} << 20;

    explicit CVersionBudget(int64_t limitBytes = kDefaultLimitBytes) : m_limit(limitBytes) {}
    CVersionBudget(const CVersionBudget&) = delete;
    CVersionBudget& operator=(const CVersionBudget&) = delete;

    int64_t GetLimit() const noexcept { return m_limit.load(std::memory_order_relaxed); }
    void SetLimit(int64_t bytes) noexcept { m_limit.store(bytes, std::memory_order_relaxed); }
    int64_t GetUsed() const noexcept { return m_used.load(std::memory_order_relaxed); }
    bool IsOver() const noexcept { return GetUsed() > GetLimit(); }

    // Bytes taken (positive) or given back (negative) by a drum.
    void Add(int64_t bytes) noexcept { m_used.fetch_add(bytes, std::memory_order_relaxed); }
    // A stamp for a version just used; later uses get larger stamps.
    uint64_t NextUse() noexcept { return m_clock.fetch_add(1, std::memory_order_relaxed) + 1; }

private:
    std::atomic<int64_t> m_limit;
    std::atomic<int64_t> m_used{0};
    std::atomic<uint64_t> m_clock{0};
};
