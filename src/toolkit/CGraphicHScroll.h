#pragma once

#include "toolkit/CGraphicScrollbar.h"

// A horizontal skinned scrollbar: `length` wide, thickness high, its skin images turned;
// tells its listener OnControlHScroll.
class CGraphicHScroll : public CGraphicScrollbar
{
    Q_OBJECT

public:
    CGraphicHScroll(QWidget* parent, int32_t id, int32_t x, int32_t y, int32_t length,
                    const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                    std::string_view skinName = "Scroll", bool visible = true);
};
