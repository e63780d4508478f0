#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

// The sound browser on the left of the sounds screen: the sample folders of the library.
class CSoundsHandler : public CSectionHandler
{
public:
    int32_t GetWidth() const override { return 167; }
    int32_t GetHeight() const override { return 486; }
    int32_t GetStretchColumn() const override { return -1; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;

private:
    std::unique_ptr<CGraphicImage> m_background;
};
