#pragma once

#include "song/HitEdits.h"
#include "toolkit/CLaneBehaviour.h"

#include <cstdint>
#include <string>
#include <vector>

class CBeat;
class CGraphicImage;
class CPatternLine;

// The lane strip under the pattern grid for one drum's row: one bar per hit, at the hit's grid
// line, showing one property at a time. It turns the lane's strokes into edits of the hits: a
// stroke changes the song as it goes (so that playback hears it), and the caller commits the
// history once when Release says the stroke changed something, which makes the stroke one undo
// step. Drawing and hit testing use the lane's own coordinates (x as the grid's, y from the
// lane's top).
class CHitLane
{
public:
    // Bars are this wide at most, centred on the hit's grid line, and never reach a neighbour's.
    static constexpr int32_t kBarWidth = 7;

    CHitLane();

    void SetProperty(HitProperty property);
    HitProperty GetProperty() const noexcept { return m_property; }
    void SetHeight(int32_t height);
    int32_t GetHeight() const noexcept { return m_height; }

    // Shows the hits of a line (none for null) laid along barPixels as the grid lays its beats, the
    // line's start at originX. Ends any stroke: what it changed stays in the song, to be committed.
    // The lane holds the row's beats: show it again after anything that may rebuild them (undo,
    // redo, another song, an edit of the tree).
    void Show(CPatternLine* line, int32_t barPixels, int32_t originX);
    // Marks the hits of the row that are selected, for strokes limited to the selection.
    void SetSelectedHits(const std::vector<const CBeat*>& selected);
    const std::vector<CBeat*>& GetHits() const noexcept { return m_hits; }
    const CLaneBehaviour& GetBehaviour() const noexcept { return m_behaviour; }

    // The mouse. Each returns true when the lane's values (and the song) changed; Release and
    // DoubleClick return true when there is a change for the caller to commit as one step.
    bool Press(int32_t x, int32_t y, CLaneBehaviour::Modifiers modifiers);
    bool Move(int32_t x, int32_t y);
    bool Release(int32_t x, int32_t y);
    bool DoubleClick(int32_t x, CLaneBehaviour::Modifiers modifiers);
    // Puts the hits back as they were before the stroke (the capture was lost).
    bool Cancel();

    // The hit whose bar is under x, null for none.
    CBeat* HitAt(int32_t x) const;
    // The value under x in the property's unit, for the tooltip; empty away from any bar.
    std::string TipAt(int32_t x, int32_t tempo) const;

    void Paint(CGraphicImage& canvas, int32_t width) const;

private:
    void ApplyBars();
    void ReadValues();

    HitProperty m_property = HitProperty::Velocity;
    int32_t m_height = 40;
    std::vector<CBeat*> m_hits;
    std::vector<const CBeat*> m_selected;
    CLaneBehaviour m_behaviour;
};
