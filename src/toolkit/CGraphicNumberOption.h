#pragma once

#include "toolkit/CGraphicOption.h"

// A value control for a whole number between a minimum and a maximum, shown in decimal.
class CGraphicNumberOption : public CGraphicOption
{
    Q_OBJECT

public:
    CGraphicNumberOption(QWidget* parent, int32_t id, const QRect& rect, int32_t minimum, int32_t maximum,
                         const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                         const Style& style = Style(), bool visible = true);

    int32_t MinValue() const override { return m_minimum; }
    int32_t MaxValue() const override { return m_maximum; }
    std::string ValueText(int32_t value) const override;

private:
    int32_t m_minimum;
    int32_t m_maximum;
};
