#pragma once

#include <array>
#include <cstdint>

class CSong;

// The repeat marks of one bar on three nested levels; level 2 is the innermost. A start flag
// opens a section at this bar; a count closes one here and says how often it is repeated.
class CCoda
{
public:
    static constexpr int32_t kLevelCount = 3;

    using Levels = std::array<int32_t, kLevelCount>;

    explicit CCoda(CSong* song) noexcept;
    // A record with the given marks, as read from a file: no rebuild of the play order, which
    // may not be consistent while a song is being read.
    CCoda(CSong* song, const Levels& repeatStarts, const Levels& repeatCounts) noexcept;

    int32_t GetRepeatStart(int32_t level) const;
    int32_t GetRepeatCount(int32_t level) const;
    bool IsEmpty() const;
    CSong* GetSong() const noexcept { return m_song; }

    // Each setter rebuilds the song's play order when the value changes.
    void SetRepeatStart(int32_t level, int32_t flag);
    void SetRepeatCount(int32_t level, int32_t count);

private:
    Levels m_repeatStart{};
    Levels m_repeatCount{};
    CSong* m_song;
};
