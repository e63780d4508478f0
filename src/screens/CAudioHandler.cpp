#include "screens/CAudioHandler.h"

void CAudioHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // The sounds screen's picture over white; this section shows its right part.
    m_background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    m_background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    CGraphicImage screen(780, 491);
    screen.FillRect(0, 0, 780, 491, 0xFFFFFF);
    if (screen.Load("DrumScreenBackground"))
        screen.Blit(*m_background, -167, 0, 0, 0, 780, 491);
}

void CAudioHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
}
