/*
 * Stores the shared state and passes each change on to the observers through Tell, which leaves
 * out the source so that a section does not hear its own change. State is stored before anyone is
 * told, so an observer reading the selection during a notice sees the new value. The observers are
 * held as plain pointers and are not owned.
 */
#include "screens/CScreenSelection.h"

#include <algorithm>

void CScreenSelection::AddObserver(IScreenSelectionObserver* observer)
{
    // A second registration is ignored, so no observer is told twice of one change.
    if (std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CScreenSelection::RemoveObserver(IScreenSelectionObserver* observer)
{
    std::erase(m_observers, observer);
}

// Runs the notice over a copy of the list. An observer added meanwhile waits for the next notice,
// and one removed meanwhile is skipped, since its pointer may no longer be valid. A null source
// leaves nobody out.
template <class Notice> void CScreenSelection::Tell(IScreenSelectionObserver* source, Notice notice)
{
    // A copy: an observer told may add or remove observers (a section made or dropped on a notice).
    const std::vector<IScreenSelectionObserver*> observers = m_observers;
    for (IScreenSelectionObserver* observer : observers)
    {
        if (observer != source &&
            std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            notice(*observer);
    }
}

void CScreenSelection::SetDrum(CSound* drum, IScreenSelectionObserver* source)
{
    m_drum = drum;
    Tell(source, [drum](IScreenSelectionObserver& observer) { observer.OnDrumChanged(drum); });
}

void CScreenSelection::SetPattern(int32_t pattern, IScreenSelectionObserver* source)
{
    // An unchanged index ends here, which also stops observers that set the same pattern in reply
    // from going round in circles.
    if (pattern == m_pattern)
        return;
    m_pattern = pattern;
    // Hits belong to the pattern they were chosen in.
    if (!m_hits.empty())
        ClearHits(source);
    // Observers hear of the cleared hits before they hear of the pattern, but the new index is
    // already stored by then.
    Tell(source, [pattern](IScreenSelectionObserver& observer) { observer.OnPatternChanged(pattern); });
}

void CScreenSelection::SetHits(HitSet hits, IScreenSelectionObserver* source)
{
    m_hits = std::move(hits);
    Tell(source, [](IScreenSelectionObserver& observer) { observer.OnHitsChanged(); });
}

void CScreenSelection::ClearHits(IScreenSelectionObserver* source)
{
    SetHits({}, source);
}

void CScreenSelection::RowsChanged(IScreenSelectionObserver* source)
{
    Tell(source, [](IScreenSelectionObserver& observer) { observer.OnRowsChanged(); });
}

void CScreenSelection::WheelRows(int32_t notches, IScreenSelectionObserver* source)
{
    Tell(source, [notches](IScreenSelectionObserver& observer) { observer.OnRowsWheeled(notches); });
}

void CScreenSelection::PatternsEdited(IScreenSelectionObserver* source)
{
    Tell(source, [](IScreenSelectionObserver& observer) { observer.OnPatternsEdited(); });
}

void CScreenSelection::DrumSampleChanged(IScreenSelectionObserver* source)
{
    Tell(source, [](IScreenSelectionObserver& observer) { observer.OnDrumSampleChanged(); });
}
