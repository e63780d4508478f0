#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

// The drum list at the lower left of the song screen: one row per drum of the song.
class CDrumsHandler : public CSectionHandler
{
public:
    int32_t GetWidth() const override { return 324; }
    int32_t GetHeight() const override { return 341; }
    int32_t GetStretchColumn() const override { return -1; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;
    // The rows are laid out by the list itself when it grows, not moved by the stretch rule.
    bool MovesWithStretch(const QWidget* control) const override
    {
        (void)control;
        return false;
    }

private:
    std::unique_ptr<CGraphicImage> m_background;
};
