#pragma once

class CGraphicImage;
class CPatternHandler;

// Draws the pattern editor: its hint strip, the lane and every visible row of the grid with its
// beat lines, hit marks, the play cursor and the marks the pointer lights. It reads the editor's
// state and changes none of it but the lane's layout.
class CPatternGridPainter
{
public:
    CPatternGridPainter() = delete;

    static void Paint(CPatternHandler& handler, CGraphicImage& canvas);
};
