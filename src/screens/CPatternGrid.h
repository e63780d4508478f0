#pragma once

#include <array>
#include <cstdint>
#include <vector>

class CBeat;
class CPatternLine;

// Where a pattern line's beats lie on the editor's grid at one bar width and scroll position, and
// which beat or triplet a point of a row stands for. The editor draws and edits with it; what is
// drawn under the grid in step with it (a lane per hit) can lay its bars out the same way.
class CPatternGrid
{
public:
    // Content position 0 lies this far right of the grid's left edge.
    static constexpr int32_t kListStart = 6;

    // The undivided beats of a line laid along the grid: beat, start in pixels, grid level.
    struct BeatList
    {
        std::vector<CBeat*> beats;
        std::vector<int32_t> starts;
        std::vector<int32_t> levels;
    };

    enum class TripletAction
    {
        None,
        Make,
        Undo
    };

    // What a click in triplet mode would do, on which beat, and the beats it shows marked.
    struct TripletTarget
    {
        TripletAction action = TripletAction::None;
        CBeat* beat = nullptr;
        std::array<CBeat*, 3> highlighted{};
    };

    // barPixels is the width of the whole bar; scroll the grid's horizontal scroll position.
    CPatternGrid(int32_t barPixels, int32_t scroll) : m_barPixels(barPixels), m_scroll(scroll) {}

    // Trees read from files may go deeper than the program subdivides; their finer lines are
    // treated like the finest the program makes (3).
    static int32_t Level(int32_t level);

    // The beats with their starts counted from `start`.
    BeatList ListBeats(CPatternLine& line, int32_t start) const;
    // The beat nearest to x (section coordinates of a grid at x = 4); without fine, the finest
    // lines are not offered. Null for a line without beats.
    CBeat* FindNearestBeat(CPatternLine& line, int32_t x, bool fine) const;
    // The triplet a click at x would make or undo at the modifier's grid level (1 to 3).
    TripletTarget FindTripletTarget(CPatternLine& line, int32_t x, int32_t modifier) const;

private:
    int32_t m_barPixels;
    int32_t m_scroll;
};
