/*
 * Keeps a tree of beats that divides a stretch of frames among its leaves by weight. Editing
 * changes only the shape of the tree and its flags; Layout then works out starts and spans, and
 * LayoutGroove, which reads those starts, has to follow it. Beats of one line share that line's
 * lock, and methods call each other while holding it, so the same thread must be able to take it
 * again. Each beat owns its children, so removing one destroys its whole subtree.
 */
#include "song/CBeat.h"

#include "platform/CSynchLock.h"
#include "song/CPatternLine.h"

#include <algorithm>
#include <cassert>

CBeat::CBeat(CPatternLine* line) : m_line(line), m_lock(line ? &line->GetLock() : nullptr) {}

// Start, span and groove are copied as well, so the copy keeps the layout of its source. Every
// descendant gets the new line, and with it the new line's lock, whatever line the source belonged
// to.
CBeat::CBeat(const CBeat& other, CPatternLine* line)
    : m_hit(other.m_hit), m_accent(other.m_accent), m_triplet(other.m_triplet),
      m_expression(other.m_expression), m_groove(other.m_groove), m_start(other.m_start),
      m_span(other.m_span), m_line(line), m_lock(line ? &line->GetLock() : nullptr)
{
    m_children.reserve(other.m_children.size());
    for (const auto& child : other.m_children)
        m_children.push_back(std::make_unique<CBeat>(*child, line));
}

int32_t CBeat::GetHit() const
{
    CSynchLock lock(m_lock);
    return m_hit;
}

// Only the expression is reset with the hit; the accent stays as it was.
void CBeat::SetHit(int32_t hit)
{
    CSynchLock lock(m_lock);
    m_hit = hit;
    if (hit == 0)
        m_expression = {};
}

bool CBeat::SetExpression(const HitExpression& expression)
{
    CSynchLock lock(m_lock);
    // Tested under the same lock as the write, so the hit cannot be cleared between the two.
    if (m_hit == 0)
        return false;
    m_expression = expression;
    return true;
}

int32_t CBeat::GetSpan() const
{
    CSynchLock lock(m_lock);
    return m_span;
}

int32_t CBeat::GetAccent() const
{
    CSynchLock lock(m_lock);
    return m_accent;
}

void CBeat::SetAccent(int32_t accent)
{
    CSynchLock lock(m_lock);
    m_accent = accent;
}

int32_t CBeat::GetTriplet() const
{
    CSynchLock lock(m_lock);
    return m_triplet;
}

void CBeat::SetTriplet(int32_t triplet)
{
    CSynchLock lock(m_lock);
    m_triplet = triplet;
}

int32_t CBeat::GetStart() const
{
    CSynchLock lock(m_lock);
    return m_start;
}

void CBeat::SetStart(int32_t start)
{
    CSynchLock lock(m_lock);
    m_start = start;
}

bool CBeat::IsUndivided() const
{
    CSynchLock lock(m_lock);
    return m_children.empty();
}

int32_t CBeat::GetChildCount() const
{
    CSynchLock lock(m_lock);
    return static_cast<int32_t>(m_children.size());
}

CBeat* CBeat::GetChild(int32_t index) const
{
    CSynchLock lock(m_lock);
    assert(index >= 0 && index < static_cast<int32_t>(m_children.size()));
    return m_children[static_cast<size_t>(index)].get();
}

int32_t CBeat::IndexOf(const CBeat* child) const
{
    CSynchLock lock(m_lock);
    for (size_t i = 0; i < m_children.size(); ++i)
    {
        if (m_children[i].get() == child)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The new child has start and span -1 until the next Layout, which also shrinks its siblings'
// shares. Children are held by pointer, so growing the list does not move the beats callers
// already point to.
CBeat* CBeat::AddChild()
{
    CSynchLock lock(m_lock);
    m_children.push_back(std::make_unique<CBeat>(m_line));
    return m_children.back().get();
}

// Takes no lock itself: its callers hold it already. They also return early for a beat without
// children, which keeps a zero total out of SpanEnd's division.
int32_t CBeat::TotalWeight() const
{
    int32_t total = 0;
    for (const auto& child : m_children)
        total += child->Weight();
    return total;
}

int32_t CBeat::SpanEnd(int32_t length, int32_t cumulativeWeight, int32_t totalWeight) const
{
    // Widened so that long bars at slow tempos cannot overflow the product.
    return static_cast<int32_t>(static_cast<int64_t>(length) * cumulativeWeight / totalWeight);
}

void CBeat::Layout(int32_t start, int32_t length)
{
    CSynchLock lock(m_lock);
    m_start = start;
    m_span = length;
    if (m_children.empty())
        return;
    // Each child's end is computed from the cumulative weight, never from the previous child's
    // end, so rounding does not accumulate and the last child ends exactly at start + length.
    const int32_t total = TotalWeight();
    // With length 10 and four plain children the total is 12, and the ends fall at 2, 5, 7 and 10,
    // giving spans of 2, 3, 2 and 3.
    int32_t cumulative = 0;
    int32_t previousEnd = 0;
    for (const auto& child : m_children)
    {
        cumulative += child->Weight();
        const int32_t end = SpanEnd(length, cumulative, total);
        child->Layout(start + previousEnd, end - previousEnd);
        previousEnd = end;
    }
}

void CBeat::LayoutGroove(const GrooveShape& shape, int32_t beat, int32_t beatStart, int32_t beatSpan)
{
    CSynchLock lock(m_lock);
    if (m_children.empty())
    {
        // Measured from the first-level beat, not the direct parent: a leaf at 1250 in a beat
        // starting at 1000 is placed at 250, however deep it lies.
        m_groove = GrooveRules::Place(shape, beat, m_start - beatStart, beatSpan);
        return;
    }
    for (const auto& child : m_children)
        child->LayoutGroove(shape, beat, beatStart, beatSpan);
}

int32_t CBeat::GetLastStart() const
{
    CSynchLock lock(m_lock);
    int32_t last = m_start;
    for (const auto& child : m_children)
        last = std::max(last, child->GetLastStart());
    return last;
}

int64_t CBeat::GetStrikeBound() const
{
    CSynchLock lock(m_lock);
    // An undivided beat at 100 with span 10 and no groove gives 100 + 10 + 5 + 1 = 116. A groove
    // that moves strikes earlier does not lower the bound, hence the max with 0.
    if (m_children.empty())
        return static_cast<int64_t>(m_start) + m_span + m_span / 2 + 1 + std::max(m_groove.shift, 0) +
               m_groove.jitterFrames;
    int64_t bound = 0;
    for (const auto& child : m_children)
        bound = std::max(bound, child->GetStrikeBound());
    return bound;
}

void CBeat::Subdivide(int32_t levels)
{
    if (levels <= 0)
        return;
    CSynchLock lock(m_lock);
    // Noted before the loop adds children. A beat that already had some gains four more after
    // them, and nothing is carried down.
    const bool undivided = m_children.empty();
    for (int32_t i = 0; i < 4; ++i)
        AddChild()->Subdivide(levels - 1);
    if (!undivided)
        return;
    // Only undivided beats sound, so the first child takes over what this one carried.
    CBeat* first = m_children.front().get();
    // With levels above 1 the first child is itself divided, so the walk goes on to the leaf at
    // the bottom.
    while (!first->m_children.empty())
        first = first->m_children.front().get();
    first->m_hit = m_hit;
    first->m_accent = m_accent;
    first->m_expression = m_expression;
    m_hit = 0;
    m_accent = 0;
    m_expression = {};
}

// Follows first children only, so it gives the depth along the first branch, even where a later
// sibling is divided further.
int32_t CBeat::GetDepth() const
{
    CSynchLock lock(m_lock);
    return m_children.empty() ? 0 : 1 + m_children.front()->GetDepth();
}

// Two plain beats weigh 3 + 3 and three triplets 2 + 2 + 2, both 6, so the other siblings keep
// their shares. The third is divided as deep as the first, and is silent until hit.
void CBeat::MakeTriplet(CBeat* child)
{
    CSynchLock lock(m_lock);
    const int32_t i = IndexOf(child);
    assert(i >= 0 && i + 1 < static_cast<int32_t>(m_children.size()));
    const auto at = static_cast<size_t>(i);
    m_children[at]->SetTriplet(1);
    m_children[at + 1]->SetTriplet(1);
    auto third = std::make_unique<CBeat>(m_line);
    third->m_triplet = 1;
    third->Subdivide(m_children[at]->GetDepth());
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at + 2), std::move(third));
}

// The third triplet is destroyed with all it carried, and pointers to it become invalid; the first
// two keep their contents.
void CBeat::UndoTriplet(CBeat* child)
{
    CSynchLock lock(m_lock);
    const int32_t i = IndexOf(child);
    assert(i >= 0 && i + 2 < static_cast<int32_t>(m_children.size()));
    const auto at = static_cast<size_t>(i);
    m_children[at]->SetTriplet(0);
    m_children[at + 1]->SetTriplet(0);
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(at + 2));
}

void CBeat::RemoveLastChild()
{
    CSynchLock lock(m_lock);
    assert(!m_children.empty());
    m_children.pop_back();
}

// Searches depth first by address. The result is null for the root itself as well as for a beat
// outside the tree.
CBeat* CBeat::FindParent(CBeat* root, const CBeat* beat)
{
    CSynchLock lock(root->m_lock);
    for (const auto& child : root->m_children)
    {
        if (child.get() == beat)
            return root;
        if (CBeat* found = FindParent(child.get(), beat))
            return found;
    }
    return nullptr;
}

// Zero generations gives this beat. Going past the root gives null, which also ends the loop.
CBeat* CBeat::GetAncestor(CBeat* root, int32_t generations)
{
    CSynchLock lock(m_lock);
    CBeat* beat = this;
    for (int32_t i = 0; i < generations && beat; ++i)
        beat = FindParent(root, beat);
    return beat;
}

// The lock is pointed at the new line throughout the subtree, so no beat goes on locking the line
// it left.
void CBeat::SetLine(CPatternLine* line)
{
    m_line = line;
    m_lock.SetTarget(line ? &line->GetLock() : nullptr);
    for (const auto& child : m_children)
        child->SetLine(line);
}

// Starts are worked out from the arguments with the same rounding as Layout, so the stored layout
// is neither read nor changed.
void CBeat::ListUndividedBeats(std::vector<CBeat*>& beats, std::vector<int32_t>& starts,
                               std::vector<int32_t>& levels, int32_t start, int32_t length, int32_t depth,
                               int32_t level)
{
    CSynchLock lock(m_lock);
    if (m_children.empty())
    {
        beats.push_back(this);
        starts.push_back(start);
        levels.push_back(level == -1 ? 3 : level);
        return;
    }
    const int32_t total = TotalWeight();
    int32_t cumulative = 0;
    int32_t previousEnd = 0;
    for (size_t j = 0; j < m_children.size(); ++j)
    {
        cumulative += m_children[j]->Weight();
        // Called with depth 0 and level 0 on two children of four beats each, this lists levels 0,
        // 2, 2, 2, 1, 2, 2, 2.
        const int32_t end = SpanEnd(length, cumulative, total);
        // A first child starts where its parent does, so it shares the parent's grid line.
        const int32_t childLevel = j == 0 ? level : depth + 1;
        m_children[j]->ListUndividedBeats(beats, starts, levels, start + previousEnd, end - previousEnd,
                                          depth + 1, childLevel);
        previousEnd = end;
    }
}
