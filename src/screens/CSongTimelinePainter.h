#pragma once

#include "screens/CSongHandler.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CGraphicFont;

// Draws the arranger over its background: the hint strip, the solo marks, the patterns on the bar
// timeline, the ruler with its markers, numbers and repeat marks, the envelopes, the tempo row and
// what the mouse is doing (insert and delete marks, the area, the play cursor). It reads the
// handler's state and changes none of it.
class CSongTimelinePainter
{
public:
    explicit CSongTimelinePainter(const CSongHandler& handler);
    ~CSongTimelinePainter();
    CSongTimelinePainter(const CSongTimelinePainter&) = delete;
    CSongTimelinePainter& operator=(const CSongTimelinePainter&) = delete;

    // Loads the artwork; the hint strips are cut from the section's background and from its
    // button pictures as the buttons show normally, with Ctrl held and under the mouse.
    void Load(const CGraphicImage& background, const CGraphicImage& normal, const CGraphicImage& alt,
              const CGraphicImage& over);
    void Paint(CGraphicImage& canvas) const;
    // True when a pattern's name fits its cell whole; a shortened one needs a tip.
    bool ShowsWholeName(const std::string& name) const;

private:
    void PaintEnvelopes(CGraphicImage& canvas, int32_t first, int32_t last) const;
    // A bar's number and the repeat counts of the sections that end there, in the ruler.
    void PaintRulerText(CGraphicImage& canvas, int32_t bar) const;
    void PaintRepeatMarks(CGraphicImage& canvas, int32_t bar) const;

    const CSongHandler& m_handler;
    std::map<CSongHandler::HintStrip, std::unique_ptr<CGraphicImage>> m_hints;
    std::unique_ptr<CGraphicAlphaImage> m_gridLine;
    std::unique_ptr<CGraphicAlphaImage> m_markerLine;
    std::unique_ptr<CGraphicAlphaImage> m_left;
    std::unique_ptr<CGraphicAlphaImage> m_right;
    std::unique_ptr<CGraphicAlphaImage> m_blank;
    std::unique_ptr<CGraphicAlphaImage> m_pattern;
    std::unique_ptr<CGraphicAlphaImage> m_misfit;
    std::unique_ptr<CGraphicAlphaImage> m_repeatGrey;
    std::unique_ptr<CGraphicAlphaImage> m_repeatColour;
    std::unique_ptr<CGraphicAlphaImage> m_tempoSign;
    std::unique_ptr<CGraphicFont> m_nameFont;
    std::unique_ptr<CGraphicFont> m_smallFont;
    // The repeat counts in the ruler, in bold so that they stand out from the bar numbers.
    std::unique_ptr<CGraphicFont> m_countFont;
    std::string m_timesSign;
};
