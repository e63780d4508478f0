#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CBeat;
class CPatternHandler;
struct HitExpression;

// What the pattern editor does to one hit beyond setting it: the wheel over its mark, the keys on
// the hit under the pointer, its tip, and its own menu. Each change is one step.
class CPatternHitShaping
{
public:
    // Shows the per-hit menu's entries ("Ratchet/3 strikes", "Reset hit") and answers the index
    // chosen, or -1 when the menu was dismissed. The editor shows a real menu at the pointer
    // unless a test chooses.
    using MenuChooser = std::function<int32_t(const std::vector<std::string>& entries)>;

    // The hit whose mark is under a point of the grid, or null.
    static CBeat* HitUnderMark(const CPatternHandler& h, int32_t x, int32_t y);
    // Over a hit the wheel shapes it; false leaves the wheel to scroll the grid.
    static bool Wheel(CPatternHandler& h, int32_t x, int32_t y, int32_t notches, bool across);
    static std::string Tip(const CPatternHandler& h, int32_t x, int32_t y);
    static bool Key(CPatternHandler& h, int key);
    // The menu of the hit under the mark at a point; false away from any hit.
    static bool Menu(CPatternHandler& h, int32_t x, int32_t y, const MenuChooser& chooser);

private:
    // Gives the hit its new expression as one edit described by `what` and the hit's row.
    static void Apply(CPatternHandler& h, CBeat& hit, const HitExpression& e, const std::string& what);
};
