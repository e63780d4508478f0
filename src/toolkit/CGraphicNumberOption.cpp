/*
 * Keeps the limits of a whole-number control and turns its value into decimal text; the base class
 * does the stepping, drawing and event handling and asks for these through virtual methods.
 */
#include "toolkit/CGraphicNumberOption.h"

CGraphicNumberOption::CGraphicNumberOption(QWidget* parent, int32_t id, const QRect& rect, int32_t minimum,
                                           int32_t maximum, const CGraphicImage& backgroundSheet,
                                           const QPoint& backgroundAt, const Style& style, bool visible)
    : CGraphicOption(parent, id, rect, backgroundSheet, backgroundAt, style, visible), m_minimum(minimum),
      m_maximum(maximum)
{
}

std::string CGraphicNumberOption::ValueText(int32_t value) const
{
    return std::to_string(value);
}
