#pragma once

#include "platform/CDeferredSynchObject.h"
#include "song/GrooveRules.h"
#include "song/HitExpression.h"

#include <cstdint>
#include <memory>
#include <vector>

struct HitVisit;
struct MixFrame;
class CPatternLine;
class CSound;

// A node of a pattern line's beat tree. Undivided beats carry the hit and accent flags and a hit's
// expression; a beat with children shares its time among them by weight (3, or 2 for a triplet).
class CBeat
{
public:
    explicit CBeat(CPatternLine* line);
    // A deep copy of the subtree, owned by the given line.
    CBeat(const CBeat& other, CPatternLine* line);
    CBeat(const CBeat&) = delete;
    CBeat& operator=(const CBeat&) = delete;

    int32_t GetHit() const;
    // Clearing the hit also sets its expression back to the defaults: a beat that is not hit
    // carries none, in memory as in the file.
    void SetHit(int32_t hit);
    int32_t GetAccent() const;
    void SetAccent(int32_t accent);
    int32_t GetTriplet() const;
    void SetTriplet(int32_t triplet);
    int32_t GetStart() const;
    void SetStart(int32_t start);
    // The frames the layout gave this beat; -1 until laid out.
    int32_t GetSpan() const;
    const HitExpression& GetExpression() const noexcept { return m_expression; }
    // Takes the expression on a hit beat; a beat that is not hit keeps the defaults and the call
    // returns false.
    bool SetExpression(const HitExpression& expression);

    bool IsUndivided() const;
    int32_t GetChildCount() const;
    CBeat* GetChild(int32_t index) const;
    // The child's index, -1 when it is not a child of this beat.
    int32_t IndexOf(const CBeat* child) const;
    CBeat* AddChild();
    std::vector<std::unique_ptr<CBeat>>& GetChildren() { return m_children; }
    const std::vector<std::unique_ptr<CBeat>>& GetChildren() const { return m_children; }

    // Sets the start of this beat and lays out its children in [start, start + length); the
    // last child always ends exactly at start + length.
    void Layout(int32_t start, int32_t length);
    // Gives every undivided beat under this one, laid out already, what the groove does to it,
    // by its place in first-level beat `beat`, which starts at beatStart and spans beatSpan.
    void LayoutGroove(const GrooveShape& shape, int32_t beat, int32_t beatStart, int32_t beatSpan);
    const GroovePlace& GetGroovePlace() const noexcept { return m_groove; }
    int32_t GetLastStart() const;
    // A frame no strike of any beat under this one can reach or pass, whatever its expression:
    // an offset moves a strike by at most half the beat's span and a ratchet strikes within it;
    // the groove's move and looseness come on top.
    int64_t GetStrikeBound() const;
    // Gives an undivided beat `levels` levels of four children; what it carried (hit, accent,
    // expression) goes to its first descendant at the bottom, where it sounds at the same time.
    void Subdivide(int32_t levels);
    int32_t GetDepth() const;
    // Turns the child and its next sibling into three triplets sharing their space.
    void MakeTriplet(CBeat* child);
    // Turns three triplets, of which the child is the first, back into two plain beats.
    void UndoTriplet(CBeat* child);
    void RemoveLastChild();

    static CBeat* FindParent(CBeat* root, const CBeat* beat);
    CBeat* GetAncestor(CBeat* root, int32_t generations);

    void SetLine(CPatternLine* line);
    CPatternLine* GetLine() const noexcept { return m_line; }

    // Lists the undivided beats under this one with their starts in the given span and their
    // grid levels (1 at beat boundaries, 2 at quarter beats, deeper levels above).
    void ListUndividedBeats(std::vector<CBeat*>& beats, std::vector<int32_t>& starts,
                            std::vector<int32_t>& levels, int32_t start, int32_t length, int32_t depth,
                            int32_t level);

    CInternalSynchObject& GetLock() const noexcept { return m_lock; }

    // Mixes every hit undivided beat under this one that starts before the window's end and
    // before barEnd, the end of the bar it is played in (CBeatRender.cpp), each as the strikes
    // its expression makes (HitStrikes). The gains are those of the window's start; its first
    // skip frames are passed over and the next count mixed. Leaf counts the undivided beats
    // walked so far in tree order, the index a hit left to chance is known by. The sound's
    // length lets a hit whose every strike has ended before the window be passed over.
    void Render(MixFrame* accumulator, int32_t accumulatorOffset, int64_t windowStart, int32_t skip,
                int32_t count, CSound& sound, int32_t leftGain, int32_t leftStep, int32_t rightGain,
                int32_t rightStep, int32_t tempo, int32_t barEnd, const HitVisit& visit, int32_t& leaf,
                int32_t soundLength) const;
    // The latest start of a hit undivided beat under this one that Render plays in a bar
    // ending at barEnd, counting every strike its expression makes; -1 when there is none.
    int32_t GetLastHitStart(int32_t barEnd) const;

private:
    int32_t Weight() const { return m_triplet != 0 ? 2 : 3; }
    // The end of child j's span relative to the parent's start: E(j) of the layout.
    int32_t SpanEnd(int32_t length, int32_t cumulativeWeight, int32_t totalWeight) const;
    int32_t TotalWeight() const;

    int32_t m_hit = 0;
    int32_t m_accent = 0;
    int32_t m_triplet = 0;
    HitExpression m_expression;
    // Laid out with the start, for the groove the line was laid out with.
    GroovePlace m_groove;
    std::vector<std::unique_ptr<CBeat>> m_children;
    int32_t m_start = -1;
    int32_t m_span = -1;
    CPatternLine* m_line;
    mutable CDeferredSynchObject m_lock;
};
