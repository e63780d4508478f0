#include "screens/CHitMarkPainter.h"

#include "toolkit/CGraphicImage.h"

#include <algorithm>

namespace
{
constexpr GraphicColour kBadge = MakeColour(24, 24, 28);
constexpr GraphicColour kRim = MakeColour(255, 255, 255);
constexpr int32_t kRimAlpha = 210;
// The unfilled part of a mark, and the mark left on the grid line of a moved hit.
constexpr int32_t kFaintAlpha = 80;
constexpr int32_t kLinkAlpha = 110;

// A badge: its rim rectangle first, then its dark pixels, given as rows of a small picture.
void DrawBadge(CGraphicImage& canvas, int32_t x, int32_t y, int32_t w, int32_t h, const char* const* rows)
{
    canvas.BlendRect(x - 1, y - 1, w + 2, h + 2, kRim, kRimAlpha);
    for (int32_t r = 0; r < h; ++r)
    {
        for (int32_t c = 0; c < w; ++c)
        {
            if (rows[r][c] == 'X')
                canvas.BlendPixel(x + c, y + r, kBadge, 256);
        }
    }
}
} // namespace

CHitMarkPainter::CHitMarkPainter(const CGraphicAlphaImage& normal, const CGraphicAlphaImage& accent)
    : m_normal(normal), m_accent(accent), m_normalFaint(Faint(normal)), m_accentFaint(Faint(accent))
{
}

CGraphicAlphaImage CHitMarkPainter::Faint(const CGraphicAlphaImage& mark)
{
    CGraphicAlphaImage faint = mark;
    for (int32_t y = 0; y < faint.Height(); ++y)
    {
        for (int32_t x = 0; x < faint.Width(); ++x)
        {
            uint8_t* pixel = faint.PixelAddress(x, y);
            pixel[0] = static_cast<uint8_t>(pixel[0] * kFaintAlpha / 256);
        }
    }
    return faint;
}

int32_t CHitMarkPainter::FilledRows(int32_t velocity) noexcept
{
    // The default velocity fills the whole mark, so a song without dynamics looks as it always has.
    const int32_t v = std::clamp(velocity, HitExpression::kMinVelocity, HitExpression::kDefaultVelocity);
    return (kSize * v + HitExpression::kDefaultVelocity - 1) / HitExpression::kDefaultVelocity;
}

int32_t CHitMarkPainter::SoundX(int32_t gridX, int32_t spanPixels, int32_t offset) noexcept
{
    return gridX + spanPixels * offset / HitExpression::kOffsetSteps;
}

void CHitMarkPainter::Draw(CGraphicImage& canvas, int32_t gridX, int32_t soundX, int32_t top, bool accent,
                           const HitExpression& expression) const
{
    const CGraphicAlphaImage& mark = accent ? m_accent : m_normal;
    const CGraphicAlphaImage& faint = accent ? m_accentFaint : m_normalFaint;
    if (soundX != gridX)
    {
        faint.Draw(canvas, gridX - kHalf, top, 0, 0, kSize, kSize);
        // Only in the gap between the two marks, so that neither is drawn over.
        const int32_t from = std::min(gridX, soundX) + kHalf + 1;
        const int32_t to = std::max(gridX, soundX) - kHalf;
        if (to > from)
            canvas.BlendRect(from, top + kHalf, to - from, 1, kBadge, kLinkAlpha);
    }
    const int32_t x = soundX - kHalf;
    const int32_t filled = FilledRows(expression.velocity);
    faint.Draw(canvas, x, top, 0, 0, kSize, kSize - filled);
    mark.Draw(canvas, x, top + kSize - filled, 0, kSize - filled, kSize, filled);
    if (expression.velocity > HitExpression::kDefaultVelocity)
    {
        // Louder than the drum's level: a line over the mark, longer the louder.
        const int32_t above = expression.velocity - HitExpression::kDefaultVelocity - 1;
        const int32_t width =
            1 + 2 * (above * 4 / (HitExpression::kMaxVelocity - HitExpression::kDefaultVelocity - 1));
        canvas.BlendRect(soundX - width / 2, top - 1, width, 1, kBadge, 256);
    }

    if (expression.flamMs > 0)
    {
        static const char* const grace[] = {"XX", "XX"};
        DrawBadge(canvas, x, top, 2, 2, grace);
    }
    if (expression.ratchet > 1)
    {
        static const char* const strokes[] = {"X.X", "X.X", "X.X", "X.X"};
        DrawBadge(canvas, x + 7, top, 3, 4, strokes);
    }
    if (expression.chance < HitExpression::kMaxChance)
    {
        static const char* const percent[] = {"X..X", "..X.", ".X..", "X..X"};
        DrawBadge(canvas, x + 7, top + 7, 4, 4, percent);
    }
}
