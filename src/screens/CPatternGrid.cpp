/*
 * Turns a pattern line's tree of beats into pixel positions along one bar, and a pointer position
 * back into the beat or triplet it stands for. ListBeats flattens the tree; both searches filter
 * that list by grid level and pick an entry with Nearest. The beats handed back point into the
 * line's own tree, so they must not be kept once the tree is reshaped or destroyed.
 */
#include "screens/CPatternGrid.h"

#include "song/CBeat.h"
#include "song/CPatternLine.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace
{
bool IsTriplet(const CBeat* beat)
{
    return beat != nullptr && beat->GetTriplet() != 0;
}

// The entry whose start is nearest to the position; the first of equally near ones.
int32_t Nearest(const std::vector<int32_t>& starts, int32_t position)
{
    // An empty list leaves -1, which the callers test before indexing.
    int32_t best = -1;
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    for (size_t k = 0; k < starts.size(); ++k)
    {
        const int32_t distance = std::abs(starts[k] - position);
        // Only a strictly smaller distance replaces the best: with starts 6 and 30 and position
        // 18, both are 12 away and index 0 stays.
        if (distance < bestDistance)
        {
            best = static_cast<int32_t>(k);
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

int32_t CPatternGrid::Level(int32_t level)
{
    return std::min(level, 3);
}

CPatternGrid::BeatList CPatternGrid::ListBeats(CPatternLine& line, int32_t start) const
{
    BeatList list;
    line.GetRoot()->ListUndividedBeats(list.beats, list.starts, list.levels, start, m_barPixels, 0, 1);
    return list;
}

CBeat* CPatternGrid::FindNearestBeat(CPatternLine& line, int32_t x, bool fine) const
{
    // The starts are counted without the scroll position, which is added to the pointer's x below
    // instead.
    BeatList list = ListBeats(line, kListStart);
    if (!fine)
    {
        std::vector<int32_t> starts;
        std::vector<CBeat*> beats;
        for (size_t k = 0; k < list.beats.size(); ++k)
        {
            // Beats on the finest lines drop out of both lists alike, so one index still fits
            // both; a click near such a beat goes to the nearest coarser one.
            if (Level(list.levels[k]) < 3)
            {
                beats.push_back(list.beats[k]);
                starts.push_back(list.starts[k]);
            }
        }
        list.beats = std::move(beats);
        list.starts = std::move(starts);
    }
    // The grid's left edge at 4 is taken off and the scroll added: x = 34 at scroll 24 gives 54,
    // which is 48 pixels into a bar starting at 6.
    const int32_t k = Nearest(list.starts, m_scroll + x - 4);
    return k < 0 ? nullptr : list.beats[static_cast<size_t>(k)];
}

CPatternGrid::TripletTarget CPatternGrid::FindTripletTarget(CPatternLine& line, int32_t x,
                                                            int32_t modifier) const
{
    TripletTarget target;
    const BeatList all = ListBeats(line, kListStart);
    std::vector<int32_t> starts;
    std::vector<int32_t> levels;
    std::vector<CBeat*> beats;
    for (size_t k = 0; k < all.beats.size(); ++k)
    {
        // Beats on lines finer than the modifier are left out, so modifier 1 sees just the
        // coarsest grid.
        if (Level(all.levels[k]) <= modifier)
        {
            beats.push_back(all.beats[k]);
            starts.push_back(all.starts[k]);
            levels.push_back(Level(all.levels[k]));
        }
    }
    const int32_t t = Nearest(starts, m_scroll + x - 4);
    if (t < 0)
        return target;
    CBeat* root = line.GetRoot();
    // Modifier 3 climbs 0 generations from a listed beat, 2 climbs one and 1 climbs two, so a
    // coarser modifier works on nodes higher in the tree.
    const int32_t generations = 3 - modifier;
    const auto count = static_cast<int32_t>(beats.size());
    const auto node = [&](int32_t k)
    { return beats[static_cast<size_t>(k)]->GetAncestor(root, generations); };
    const auto level = [&](int32_t k) { return levels[static_cast<size_t>(k)]; };
    // Two nodes can only be turned into a triplet, or back, when they are neighbouring children of
    // one parent; a pair across a beat or quarter boundary would reach past the parent's last child.
    const auto nextSiblings = [&](CBeat* a, CBeat* b)
    {
        CBeat* parent = a != nullptr ? CBeat::FindParent(root, a) : nullptr;
        if (parent == nullptr || b == nullptr)
            return false;
        const int32_t i = parent->IndexOf(a);
        return i >= 0 && parent->IndexOf(b) == i + 1;
    };

    if (IsTriplet(node(t)))
    {
        int32_t k = t;
        // Walks back to the run's first entry, stopping where the entry before is on a finer line:
        // with levels 1, 3, 3, 2, 3, 3 the walk from the last entry stops at the 2.
        while (k > 0 && level(k) >= level(k - 1) && IsTriplet(node(k - 1)))
            --k;
        // Splits the run into threes from its start: with k = 4 and t = 8 the group begins at 4 +
        // 3 * 1 = 7 and covers 7 to 9.
        const int32_t g = k + 3 * ((t - k) / 3);
        // A tree read from a file may hold a run that does not split into whole groups of three.
        if (g + 2 >= count || !IsTriplet(node(g + 1)) || !IsTriplet(node(g + 2)) ||
            !nextSiblings(node(g), node(g + 1)) || !nextSiblings(node(g + 1), node(g + 2)))
            return target;
        target.action = TripletAction::Undo;
        target.beat = node(g);
        for (int32_t i = 0; i < 3; ++i)
            target.highlighted[static_cast<size_t>(i)] = beats[static_cast<size_t>(g + i)];
        return target;
    }
    // The beat pairs with the one before it unless the next is no coarser and not a triplet. With
    // levels 1, 3, 2, 3, entry 1 pairs back with 0, and entry 2 pairs forward with 3.
    int32_t a = t - 1;
    if (t + 1 < count && level(t + 1) >= level(t) && !IsTriplet(node(t + 1)))
        a = t;
    // a + 1 stays inside the list: it is either t itself or t + 1, already checked against count.
    // a is -1 when the first beat has no fitting successor.
    if (a < 0 || IsTriplet(node(a)) || !nextSiblings(node(a), node(a + 1)))
        return target;
    target.action = TripletAction::Make;
    target.beat = node(a);
    // A pair fills two of the three slots; the last stays null.
    target.highlighted[0] = beats[static_cast<size_t>(a)];
    target.highlighted[1] = beats[static_cast<size_t>(a + 1)];
    return target;
}
