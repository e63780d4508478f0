#pragma once

#include <cstdint>

class CSound;

// What the screens tell each other, through the selection the view owns. Each notice has an empty
// default, so an observer takes only the ones it acts on. The observer that caused a notice may
// pass itself as the source and is then left out.
class IScreenSelectionObserver
{
public:
    virtual ~IScreenSelectionObserver() = default;

    // The drum the sounds screen works on was chosen, or must be shown again after an edit to it;
    // null for none.
    virtual void OnDrumChanged(CSound* drum) { (void)drum; }
    // The pattern the editor shows was chosen (-1 for none).
    virtual void OnPatternChanged(int32_t pattern) { (void)pattern; }
    // The selected hits of the shown pattern changed.
    virtual void OnHitsChanged() {}
    // The drum rows moved: the grid scrolled, the drums changed order or one was added. What
    // shows a row per drum follows the selection's first row.
    virtual void OnRowsChanged() {}
    // Something asks the grid to scroll its rows by whole wheel notches (positive up).
    virtual void OnRowsWheeled(int32_t notches) { (void)notches; }
    // Patterns were added, deleted or renamed, so lists of them and the song's length may differ.
    virtual void OnPatternsEdited() {}
    // The drum's sample changed behind the sounds screen's back (a preset brought another one).
    virtual void OnDrumSampleChanged() {}
};
