#pragma once

#include "toolkit/CTextMask.h"
#include "toolkit/GraphicColour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CGraphicImage;
class QFont;

// One font of the skinned window and the drawing of smooth text with it into the toolkit's images.
// The window system only measures and rasterises a one-bit mask; the smoothing, colouring and
// blending are the toolkit's own (CTextMask). With supersampling the font is made three times as
// large and every 3 x 3 block of mask pixels becomes one graded pixel. Needs a QGuiApplication.
// Texts are UTF-8.
class CGraphicFont
{
public:
    CGraphicFont(std::string_view faceName, int32_t size, bool supersample = false, bool italic = false,
                 bool bold = false, bool underline = false);
    ~CGraphicFont();
    CGraphicFont(CGraphicFont&&) noexcept;
    CGraphicFont& operator=(CGraphicFont&&) noexcept;

    // The line height: character height plus external leading, in output pixels.
    int32_t Height() const noexcept;
    int32_t TextWidth(std::string_view text) const;
    // Draws the text with its top-left corner at (x, y) through the canvas's origin and clip and
    // returns its width. colour over the canvas (background kNoColour); colour on an opaque
    // background block; or (colour kNoColour) the background painted around the glyphs as a stencil.
    int32_t DrawText(CGraphicImage& canvas, int32_t x, int32_t y, std::string_view text, GraphicColour colour,
                     GraphicColour background = kNoColour) const;
    // The text as it fits in width pixels: whole when it fits, else cut between two characters
    // with an ellipsis after the part kept; empty when not even the ellipsis fits.
    std::string Elide(std::string_view text, int32_t width) const;
    // DrawText of the text cut to width (Elide), so that a long name ends inside its own cell
    // instead of running into the next; returns the width drawn.
    int32_t DrawTextWithin(CGraphicImage& canvas, int32_t x, int32_t y, int32_t width, std::string_view text,
                           GraphicColour colour) const;

    // The text as the window system rasterises it, in font pixels (three times the output size when
    // supersampled).
    CTextMask Rasterise(std::string_view text) const;

    bool IsSupersampled() const noexcept { return m_supersample; }
    // The family the window system actually chose, e.g. after a missing face fell back to another.
    std::string ResolvedFamily() const;
    // Whether the chosen family draws the character itself rather than a stand-in box.
    bool HasCharacter(char32_t character) const;

private:
    std::unique_ptr<QFont> m_font;
    bool m_supersample;
    int32_t m_lineHeight;
};
