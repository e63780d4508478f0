#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CPattern;
class CSampleBuffer;
class CSong;
class CSound;

// The edit history of one song: undo and redo over every change a user makes.
//
// Each step is a snapshot of the song's records, the same records its file holds, kept part by
// part (settings, each drum, each pattern, each track, repeat marks, tempo changes, display
// order). A part that did not change is shared with the step before, and drum audio is shared
// with the drum itself, so a step costs about the bytes of what it changed. Taking the song back
// rewrites only the parts that differ, in the objects that are already there: a pattern keeps its
// object (screens and the bar clipboard point at it) and an unchanged drum keeps its prepared
// versions.
//
// The callers decide what one step is: they call Commit once the user's action is complete (at
// the end of a drag, not on every value it passes through). Every call takes the song's lock.
class CSongHistory
{
public:
    // The oldest steps go once there are more than this many, or once the steps together hold
    // more than kMaxBytes; the step just made always stays.
    static constexpr int32_t kMaxSteps = 500;
    static constexpr int64_t kMaxBytes = int64_t{64} * 1024 * 1024;

    // Where an undo or redo changed the song, for the screens to show it; -1 where nothing of
    // that kind changed. A pattern that no longer exists after the step is not named.
    struct Change
    {
        int32_t pattern = -1;
        int32_t drum = -1;
        int32_t bar = -1;
        bool operator==(const Change&) const = default;
    };

    CSongHistory();
    ~CSongHistory();
    CSongHistory(const CSongHistory&) = delete;
    CSongHistory& operator=(const CSongHistory&) = delete;

    // Forgets every step and takes the song as it is now as the start, as saved unless told that
    // it is not (recovered work that has no file yet).
    void Reset(CSong& song, bool saved = true);
    // Makes what changed since the last step into one step, dropping the steps that could be
    // redone; returns false, changing nothing, when the song is as the last step left it. The
    // description ("Reverse on Snare") is what an undo or redo of the step tells the user; it is
    // kept beside the step's records, never in them.
    bool Commit(CSong& song, std::string description = {});

    bool CanUndo() const noexcept { return m_current > 0; }
    bool CanRedo() const noexcept { return m_current + 1 < m_states.size(); }
    // What the next Undo or Redo takes back or brings again, as described when it was made; empty
    // when there is no such step or it was made without a description.
    std::string GetUndoDescription() const;
    std::string GetRedoDescription() const;
    // Commits what changed first, so that an edit not yet committed is what gets undone. Does
    // nothing when there is nothing to undo or redo.
    Change Undo(CSong& song);
    Change Redo(CSong& song);

    // The song is now what its file holds: undoing or redoing back to here leaves it unmodified.
    void MarkSaved() noexcept;
    bool IsAtSaved() const noexcept;

    // Steps that can be undone, and the bytes that all steps hold beyond the song itself.
    int32_t GetUndoCount() const noexcept { return static_cast<int32_t>(m_current); }
    int64_t GetBytes() const noexcept { return m_bytes; }
    // Tells the step the song is at from every other step of this history (0 before the first
    // Reset), so that a caller can attach something of its own to a step and know it again.
    std::uint64_t GetStepSerial() const noexcept { return m_states.empty() ? 0 : m_states[m_current].serial; }

private:
    using Bytes = std::vector<std::uint8_t>;
    using Part = std::shared_ptr<const Bytes>;
    struct Drum
    {
        Part record;
        std::shared_ptr<const CSampleBuffer> sample;
    };
    struct Pattern
    {
        std::uint64_t id = 0;
        Part record;
    };
    struct State
    {
        std::uint64_t serial = 0;
        Part settings;
        Part codas;
        Part tempoChanges;
        Part displayOrder;
        std::vector<Drum> drums;
        std::vector<Pattern> patterns;
        std::vector<Part> tracks;
        // What this state holds that the one before it does not.
        int64_t bytes = 0;
        // The edit that made this state out of the one before it.
        std::string description;
    };

    // The song as it is now, sharing every part that equals the current state's.
    State Take(CSong& song);
    // Rewrites the song from `live` (what it is now) to `target`.
    void Restore(CSong& song, const State& live, const State& target);
    // The drums that Restore puts in place of changed ones (null where a drum stays), made and
    // given their versions before the song's lock is taken.
    static std::vector<std::unique_ptr<CSound>> MakeDrums(CSong& song, const State& live,
                                                          const State& target);
    Change Move(CSong& song, std::size_t to);
    void Trim();
    static Change Compare(const State& from, const State& to);

    std::deque<State> m_states;
    std::size_t m_current = 0;
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_savedSerial = 0;
    int64_t m_bytes = 0;
    // Patterns are told apart by an id of their own, so that a restored step finds the very
    // object it described even after patterns before it were added or deleted.
    std::unordered_map<const CPattern*, std::uint64_t> m_patternIds;
    std::uint64_t m_nextPatternId = 1;
};
