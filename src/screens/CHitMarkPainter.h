#pragma once

#include "song/HitExpression.h"
#include "toolkit/CGraphicAlphaImage.h"

#include <cstdint>

class CGraphicImage;

// Draws a hit's mark on the pattern grid with what it carries beyond on and off, so that a row
// reads at a glance:
// - Velocity is how much of the mark is filled, from the bottom up: the rest shows faintly, so a
//   ghost note is a pale mark with a strong base. The default (100) is the whole mark, as a hit
//   has always looked; louder hits add a line over the mark, 1 to 9 pixels long at 101 to 127.
// - A hit with an offset is drawn where it sounds, joined by a thin line to a faint mark on its
//   grid line.
// - Badges, each a dark shape with a light rim so that it reads on the plain and the accent mark
//   and on the grid: a grace dot at the top left for a flam, two upright strokes at the top right
//   for a ratchet, a small percent sign at the bottom right for a chance below 100 %.
// Everything stays inside the mark's 11 x 11 square and one pixel around it.
class CHitMarkPainter
{
public:
    static constexpr int32_t kSize = 11;
    static constexpr int32_t kHalf = 5;

    // The skin's plain and accent marks, kSize square.
    CHitMarkPainter(const CGraphicAlphaImage& normal, const CGraphicAlphaImage& accent);

    // The rows of the mark drawn at full strength: 1 for the softest hit, all from the default up.
    static int32_t FilledRows(int32_t velocity) noexcept;
    // Where a hit on the grid line at gridX sounds, its beat spanning spanPixels: moved as the
    // renderer moves it, by span x offset / 96 rounded toward zero.
    static int32_t SoundX(int32_t gridX, int32_t spanPixels, int32_t offset) noexcept;

    // Draws the mark of a hit whose grid line is at gridX and which sounds at soundX, with its top
    // at row top.
    void Draw(CGraphicImage& canvas, int32_t gridX, int32_t soundX, int32_t top, bool accent,
              const HitExpression& expression) const;

private:
    static CGraphicAlphaImage Faint(const CGraphicAlphaImage& mark);

    CGraphicAlphaImage m_normal;
    CGraphicAlphaImage m_accent;
    CGraphicAlphaImage m_normalFaint;
    CGraphicAlphaImage m_accentFaint;
};
