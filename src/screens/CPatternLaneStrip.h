#pragma once

#include "screens/CHitLane.h"
#include "screens/CScreenSelection.h"

#include <cstdint>
#include <string>

class CGraphicImage;
class CPatternLine;

// Where the pattern editor shows its hit lane: a strip at the foot of the grid, three grid rows
// tall, whose first row holds the property selector and the rest the lane's bars. The grid gives
// up those rows while the strip is shown; hidden, the editor keeps its plain layout. Points are
// the section's; the lane's x is the grid's, so its bars stand under the grid's beats.
class CPatternLaneStrip
{
public:
    static constexpr int32_t kHeaderHeight = 15;
    static constexpr int32_t kRows = 3;

    CPatternLaneStrip(int32_t rowPitch, int32_t gridX);

    void SetShown(bool shown) noexcept { m_shown = shown; }
    bool IsShown() const noexcept { return m_shown; }
    // The rows the grid gives up for the strip: none while it is hidden.
    int32_t RowsTaken() const noexcept { return m_shown ? kRows : 0; }
    int32_t GetHeight() const noexcept { return kRows * m_rowPitch; }
    // The strip ends where the grid's area ends.
    void Place(int32_t gridBottom, int32_t width);
    int32_t GetTop() const noexcept { return m_top; }
    bool Contains(int32_t x, int32_t y) const;

    void SetProperty(HitProperty property) { m_lane.SetProperty(property); }
    HitProperty GetProperty() const noexcept { return m_lane.GetProperty(); }
    // Reads the row's hits again unless a stroke is under way (its hits are the ones it began on),
    // with those of the selected hits that are on the row (the pattern's line `lineIndex`).
    void Refresh(CPatternLine* line, int32_t lineIndex, const CScreenSelection::HitSet& selected,
                 int32_t barPixels, int32_t originX);
    bool IsStroking() const noexcept { return m_lane.GetBehaviour().IsStroking(); }

    // The mouse, as the lane's: true when the song's hits changed.
    bool Press(int32_t x, int32_t y, CLaneBehaviour::Modifiers modifiers);
    bool Move(int32_t x, int32_t y);
    bool Release(int32_t x, int32_t y);
    bool DoubleClick(int32_t x, CLaneBehaviour::Modifiers modifiers);
    bool Cancel() { return m_lane.Cancel(); }
    std::string TipAt(int32_t x, int32_t y, int32_t tempo) const;

    void Paint(CGraphicImage& canvas) const;

private:
    int32_t LaneX(int32_t x) const noexcept { return x - m_gridX; }
    int32_t LaneY(int32_t y) const noexcept { return y - m_top - kHeaderHeight; }

    CHitLane m_lane;
    int32_t m_rowPitch;
    int32_t m_gridX;
    int32_t m_top = 0;
    int32_t m_width = 0;
    bool m_shown = false;
};
