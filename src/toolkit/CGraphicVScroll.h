#pragma once

#include "toolkit/CGraphicScrollbar.h"

// A vertical skinned scrollbar: thickness wide, `length` high; tells its listener OnControlVScroll.
class CGraphicVScroll : public CGraphicScrollbar
{
    Q_OBJECT

public:
    CGraphicVScroll(QWidget* parent, int32_t id, int32_t x, int32_t y, int32_t length,
                    const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                    std::string_view skinName = "Scroll", bool visible = true);
};
