/*
 * Turns the section's points into the lane's own and passes painting, tips and mouse strokes on to
 * it. Place must have set the top edge before points or painting come out right, since every y is
 * measured from it. Refresh feeds the lane one row of the pattern and the selection on that row,
 * and stands still while a stroke runs.
 */
#include "screens/CPatternLaneStrip.h"

#include "song/CBeat.h"
#include "song/CPatternLine.h"
#include "toolkit/CGraphicImage.h"

#include <vector>

namespace
{
constexpr GraphicColour kHeaderColour = MakeColour(206, 202, 196);
} // namespace

CPatternLaneStrip::CPatternLaneStrip(int32_t rowPitch, int32_t gridX) : m_rowPitch(rowPitch), m_gridX(gridX)
{
    // Three rows less the header: a row pitch of 20 gives 60 - 15 = 45 pixels of bars.
    m_lane.SetHeight(GetHeight() - kHeaderHeight);
}

void CPatternLaneStrip::Place(int32_t gridBottom, int32_t width)
{
    m_top = gridBottom - GetHeight();
    m_width = width;
}

bool CPatternLaneStrip::Contains(int32_t x, int32_t y) const
{
    // The header row is left out, so a point on the property selector is not taken for the lane.
    return m_shown && x >= m_gridX && x < m_gridX + m_width && y >= m_top + kHeaderHeight &&
           y < m_top + GetHeight();
}

void CPatternLaneStrip::Refresh(CPatternLine* line, int32_t lineIndex,
                                const CScreenSelection::HitSet& selected, int32_t barPixels, int32_t originX)
{
    if (IsStroking())
        return;
    std::vector<const CBeat*> hits;
    if (line != nullptr && line->GetRoot() != nullptr)
    {
        // A selected hit names its leaf: its place among the row's undivided beats.
        std::vector<CBeat*> beats;
        std::vector<int32_t> starts;
        std::vector<int32_t> levels;
        line->GetRoot()->ListUndividedBeats(beats, starts, levels, 0, barPixels, 0, 1);
        // A leaf outside the row's present beats is skipped, as the selection holds only indices
        // and not the beats themselves. With a null line the lane is still shown, with no selected
        // hits.
        for (const CScreenSelection::Hit& hit : selected)
            if (hit.line == lineIndex && hit.leaf >= 0 && hit.leaf < static_cast<int32_t>(beats.size()))
                hits.push_back(beats[static_cast<size_t>(hit.leaf)]);
    }
    m_lane.SetSelectedHits(hits);
    m_lane.Show(line, barPixels, originX);
}

bool CPatternLaneStrip::Press(int32_t x, int32_t y, CLaneBehaviour::Modifiers modifiers)
{
    return m_lane.Press(LaneX(x), LaneY(y), modifiers);
}

bool CPatternLaneStrip::Move(int32_t x, int32_t y)
{
    // Without a stroke begun by Press, a move changes nothing and answers false.
    return IsStroking() && m_lane.Move(LaneX(x), LaneY(y));
}

bool CPatternLaneStrip::Release(int32_t x, int32_t y)
{
    return IsStroking() && m_lane.Release(LaneX(x), LaneY(y));
}

bool CPatternLaneStrip::DoubleClick(int32_t x, CLaneBehaviour::Modifiers modifiers)
{
    return m_lane.DoubleClick(LaneX(x), modifiers);
}

std::string CPatternLaneStrip::TipAt(int32_t x, int32_t y, int32_t tempo) const
{
    return Contains(x, y) ? m_lane.TipAt(LaneX(x), tempo) : std::string();
}

void CPatternLaneStrip::Paint(CGraphicImage& canvas) const
{
    if (!m_shown)
        return;
    // The selector sits on the header row; the rest of the row is a plain band that parts the lane
    // from the grid above it.
    canvas.FillRect(m_gridX, m_top, m_width, kHeaderHeight, kHeaderColour);
    // The clip is given in the section's coordinates, before the origin moves to the lane's
    // corner.
    CGraphicImage::ScopedClip clip(canvas, m_gridX, m_top + kHeaderHeight, m_width,
                                   GetHeight() - kHeaderHeight);
    CGraphicImage::ScopedOrigin origin(canvas, m_gridX, m_top + kHeaderHeight);
    m_lane.Paint(canvas, m_width);
}
