#include "screens/CSongHandler.h"

void CSongHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // Its artwork is the top of the song screen's picture.
    m_background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    m_background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    CGraphicImage screen(780, 499);
    screen.FillRect(0, 0, 780, 499, 0xFFFFFF);
    if (screen.Load("SongScreenBackground"))
        screen.Blit(*m_background, 0, 0, 0, 0, 780, 499);
}

void CSongHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
}
