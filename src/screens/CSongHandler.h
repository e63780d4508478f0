#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

// The song arranger along the top of the song screen: tracks of patterns on the bar timeline.
class CSongHandler : public CSectionHandler
{
public:
    int32_t GetWidth() const override { return 780; }
    int32_t GetHeight() const override { return 145; }
    int32_t GetStretchColumn() const override { return 200; }
    int32_t GetStretchRow() const override { return -1; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;

private:
    std::unique_ptr<CGraphicImage> m_background;
};
