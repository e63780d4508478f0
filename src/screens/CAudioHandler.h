#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

// The audio settings of one drum, right of the sound browser on the sounds screen.
class CAudioHandler : public CSectionHandler
{
public:
    int32_t GetWidth() const override { return 613; }
    int32_t GetHeight() const override { return 486; }
    int32_t GetStretchColumn() const override { return 612; }
    int32_t GetStretchRow() const override { return 479; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;

private:
    std::unique_ptr<CGraphicImage> m_background;
};
