#pragma once

#include "screens/CPatternGrid.h"
#include "toolkit/GraphicColour.h"

#include <cstdint>

// Where the pattern editor's grid, marks and hint strip sit in its section, shared by the editor's
// behaviour and its drawing.
namespace patterngeometry
{
constexpr int32_t kGridX = 4;
constexpr int32_t kGridY = 31;
constexpr int32_t kGridWidth = 427;
constexpr int32_t kGridHeight = 270;
constexpr int32_t kRowPitch = 17;
constexpr int32_t kBarHeight = 15;
constexpr int32_t kNominalRows = 16;
constexpr int32_t kPixelsPerBeat = 96;
// Content position 0 is drawn this far into the section.
constexpr int32_t kContentX = 10;
// The listing starts where the grid's origin puts content position 0.
constexpr int32_t kListStart = CPatternGrid::kListStart;
static_assert(kListStart == kContentX - kGridX);
constexpr int32_t kPatternMarkSize = 11;
// The play cursor's colour, as in the arranger.
constexpr GraphicColour kPlayColour = 0x1E61FF;
constexpr int32_t kMarkHalf = 5;
constexpr int32_t kHScrollLength = 300;
constexpr int32_t kVScrollLength = 270;
constexpr int32_t kHintX = 4;
constexpr int32_t kHintY = 323;
constexpr int32_t kHintWidth = 370;
constexpr int32_t kHintHeight = 18;
// The button sheets sit at (8, 7) of the song screen; this section starts at (324, 145) of it.
constexpr int32_t kPatternSheetX = 8 - 324;
constexpr int32_t kPatternSheetY = 7 - 145;
constexpr int32_t kLineOpacity[] = {0, 256, 128, 50};
} // namespace patterngeometry
