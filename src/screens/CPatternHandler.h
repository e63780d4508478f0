#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

// The pattern editor at the lower right of the song screen: the step grid of one pattern.
class CPatternHandler : public CSectionHandler
{
public:
    int32_t GetWidth() const override { return 456; }
    int32_t GetHeight() const override { return 341; }
    int32_t GetStretchColumn() const override { return 143; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;

private:
    std::unique_ptr<CGraphicImage> m_background;
};
