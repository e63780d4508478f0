/*
 * Builds a scrollbar fixed to the horizontal axis and passes everything else on to
 * CGraphicScrollbar, whose behaviour it uses unchanged.
 */
#include "toolkit/CGraphicHScroll.h"

CGraphicHScroll::CGraphicHScroll(QWidget* parent, int32_t id, int32_t x, int32_t y, int32_t length,
                                 const CGraphicImage& backgroundSheet, const QPoint& backgroundAt,
                                 std::string_view skinName, bool visible)
    : CGraphicScrollbar(parent, id, CScrollSkin::Axis::Horizontal, x, y, length, backgroundSheet,
                        backgroundAt, skinName, visible, "CGraphicHScroll")
{
}
