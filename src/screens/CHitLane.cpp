/*
 * Draws one bar per hit of a pattern line and turns mouse strokes on the bars into edits of the
 * hits. Show collects the hits and lays out the bars; ReadValues copies values from the hits to
 * the bars, and ApplyBars copies them back after a stroke. The bar at index k belongs to the hit
 * at index k, and all methods rely on that order. The hits are plain pointers into the line's
 * beats, so Show must run again once those are rebuilt.
 */
#include "screens/CHitLane.h"

#include "platform/CSynchLock.h"
#include "screens/CValueText.h"
#include "song/CBeat.h"
#include "song/CPatternLine.h"
#include "toolkit/CGraphicImage.h"

#include <algorithm>

namespace
{
constexpr GraphicColour kLaneColour = MakeColour(232, 229, 224);
constexpr GraphicColour kBaseColour = MakeColour(150, 146, 140);
constexpr GraphicColour kBarColour = MakeColour(20, 118, 150);
constexpr GraphicColour kSelectedColour = MakeColour(178, 58, 12);
// Rows kept free above the highest value and below the lowest.
constexpr int32_t kMargin = 2;
} // namespace

// Passes the member defaults on to m_behaviour, so that its rows and range are set before the
// first Show.
CHitLane::CHitLane()
{
    SetHeight(m_height);
    SetProperty(m_property);
}

void CHitLane::SetProperty(HitProperty property)
{
    m_property = property;
    const HitEdits::Range range = HitEdits::RangeOf(property);
    // The stroke ends without ApplyBars, so what it already wrote to the hits stays; ReadValues
    // below then loads the new property.
    m_behaviour.Cancel();
    m_behaviour.SetRange(range.minimum, range.maximum, range.standard);
    // The property is captured by value, so the snap does not refer back to the lane.
    m_behaviour.SetSnap([property](int32_t value) { return HitEdits::Snap(property, value); });
    ReadValues();
}

void CHitLane::SetHeight(int32_t height)
{
    // The least height is 6, which leaves rows 2 and 3 for values; a height of 40 leaves rows 2 to
    // 37.
    m_height = std::max(height, 2 * kMargin + 2);
    m_behaviour.SetRows(kMargin, m_height - 1 - kMargin);
}

void CHitLane::Show(CPatternLine* line, int32_t barPixels, int32_t originX)
{
    m_behaviour.Cancel();
    m_hits.clear();
    std::vector<int32_t> xs;
    if (line != nullptr && line->GetRoot() != nullptr)
    {
        // The lock covers only the reading of the tree; the bars are laid out after it is
        // released.
        CSynchLock lock(line->GetLock());
        std::vector<CBeat*> beats;
        std::vector<int32_t> starts;
        std::vector<int32_t> levels;
        line->GetRoot()->ListUndividedBeats(beats, starts, levels, originX, barPixels, 0, 1);
        for (size_t k = 0; k < beats.size(); ++k)
        {
            // A beat whose hit is zero gets no bar, so xs and m_hits grow together and stay in
            // step.
            if (beats[k]->GetHit() != 0)
            {
                m_hits.push_back(beats[k]);
                xs.push_back(starts[k]);
            }
        }
    }
    std::vector<CLaneBehaviour::Bar> bars;
    for (size_t k = 0; k < xs.size(); ++k)
    {
        // The right edge is exclusive. Hits at 100 and 104 would span 97 to 104 and 101 to 108;
        // halving the distance cuts them to 97 to 102 and 103 to 108, with column 102 free.
        int32_t left = xs[k] - kBarWidth / 2;
        int32_t right = xs[k] + kBarWidth / 2 + 1;
        // Half way to each neighbour at most, with a pixel of gap between two bars.
        if (k > 0)
            left = std::max(left, (xs[k - 1] + xs[k]) / 2 + 1);
        if (k + 1 < xs.size())
            right = std::min(right, (xs[k] + xs[k + 1]) / 2);
        // Keeps a crowded bar one pixel wide: for hits at 10, 11 and 12 the middle one would run
        // from 11 to 11 and becomes 11 to 12. The value 0 stands until ReadValues fills it in.
        bars.push_back({left, std::max(right, left + 1), 0});
    }
    m_behaviour.SetBars(std::move(bars));
    ReadValues();
    // The new bars need new flags, worked out from the selection given last.
    SetSelectedHits(m_selected);
}

void CHitLane::SetSelectedHits(const std::vector<const CBeat*>& selected)
{
    // These pointers are only compared with the row's hits, never followed, so hits of other rows
    // may be among them.
    m_selected = selected;
    std::vector<bool> flags;
    for (const CBeat* hit : m_hits)
        flags.push_back(std::find(m_selected.begin(), m_selected.end(), hit) != m_selected.end());
    m_behaviour.SetSelection(std::move(flags));
}

void CHitLane::ReadValues()
{
    std::vector<CLaneBehaviour::Bar> bars = m_behaviour.GetBars();
    // Values are matched by index, so nothing is copied unless there is one bar for each hit.
    if (bars.size() != m_hits.size())
        return;
    for (size_t k = 0; k < bars.size(); ++k)
        bars[k].value = HitEdits::Get(m_hits[k]->GetExpression(), m_property);
    m_behaviour.SetBars(std::move(bars));
}

// Writes the values of all the bars, not just the one under the mouse, since a stroke may change
// several.
void CHitLane::ApplyBars()
{
    std::vector<int32_t> values;
    for (const CLaneBehaviour::Bar& bar : m_behaviour.GetBars())
        values.push_back(bar.value);
    HitEdits::SetProperty(m_hits, m_property, values);
}

bool CHitLane::Press(int32_t x, int32_t y, CLaneBehaviour::Modifiers modifiers)
{
    if (!m_behaviour.Press(x, y, modifiers))
        return false;
    ApplyBars();
    return true;
}

bool CHitLane::Move(int32_t x, int32_t y)
{
    if (!m_behaviour.Move(x, y))
        return false;
    ApplyBars();
    return true;
}

bool CHitLane::Release(int32_t x, int32_t y)
{
    if (!m_behaviour.Release(x, y))
        return false;
    ApplyBars();
    return true;
}

bool CHitLane::DoubleClick(int32_t x, CLaneBehaviour::Modifiers modifiers)
{
    if (!m_behaviour.DoubleClick(x, modifiers))
        return false;
    ApplyBars();
    return true;
}

bool CHitLane::Cancel()
{
    // Unlike the cancelling in Show and SetProperty, this one goes on to ApplyBars, which puts the
    // restored values back into the song.
    if (!m_behaviour.Cancel())
        return false;
    ApplyBars();
    return true;
}

CBeat* CHitLane::HitAt(int32_t x) const
{
    const int32_t bar = m_behaviour.BarAt(x);
    return bar < 0 ? nullptr : m_hits[static_cast<size_t>(bar)];
}

std::string CHitLane::TipAt(int32_t x, int32_t tempo) const
{
    const CBeat* hit = HitAt(x);
    if (hit == nullptr)
        return {};
    return CValueText::HitValue(m_property, hit->GetExpression(), hit->GetSpan(), tempo);
}

void CHitLane::Paint(CGraphicImage& canvas, int32_t width) const
{
    canvas.FillRect(0, 0, width, m_height, kLaneColour);
    // Velocity, chance, ratchet and flam grow up from their lowest value; an offset grows either
    // way from the grid line's value in the middle.
    const int32_t base = m_behaviour.RowOf(m_property == HitProperty::Offset ? 0 : m_behaviour.GetMinimum());
    canvas.BlendRect(0, base, width, 1, kBaseColour, 256);
    const std::vector<CLaneBehaviour::Bar>& bars = m_behaviour.GetBars();
    for (size_t k = 0; k < bars.size(); ++k)
    {
        // Rows count downwards, so a negative offset lies below the base and a positive one above;
        // min and max put the two ends in order for either.
        const int32_t row = m_behaviour.RowOf(bars[k].value);
        const bool selected = std::find(m_selected.begin(), m_selected.end(), m_hits[k]) != m_selected.end();
        const int32_t top = std::min(row, base);
        const int32_t bottom = std::max(row, base);
        // The added 1 counts both end rows, so a bar whose value sits on the base still shows one
        // row.
        canvas.FillRect(bars[k].left, top, bars[k].right - bars[k].left, bottom - top + 1,
                        selected ? kSelectedColour : kBarColour);
    }
}
