#include "toolkit/CGraphicTextOption.h"

CGraphicTextOption::CGraphicTextOption(QWidget* parent, int32_t id, const QRect& rect,
                                       const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                                       const Style& style, bool visible)
    : CGraphicOption(parent, id, rect, backgroundSheet, backgroundAt, style, visible)
{
}

std::string CGraphicTextOption::ValueText(int32_t value) const
{
    // Painting clamps first, so only a caller outside the range gets the empty text.
    if (value < 0 || value >= static_cast<int32_t>(m_strings.size()))
    {
        return {};
    }
    return m_strings[static_cast<std::size_t>(value)];
}
