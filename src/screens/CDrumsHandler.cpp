#include "screens/CDrumsHandler.h"

void CDrumsHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // Its artwork is the song screen's picture below the arranger, left of the pattern editor.
    m_background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    m_background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    CGraphicImage screen(780, 499);
    screen.FillRect(0, 0, 780, 499, 0xFFFFFF);
    if (screen.Load("SongScreenBackground"))
        screen.Blit(*m_background, 0, -145, 0, 0, 780, 499);
}

void CDrumsHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
}
