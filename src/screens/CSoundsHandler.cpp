#include "screens/CSoundsHandler.h"

#include "song/CSong.h"
#include "sound/CSound.h"

#include <algorithm>

void CSoundsHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // The sounds screen's picture over white; this section shows its left part.
    m_background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    m_background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    CGraphicImage screen(780, 491);
    screen.FillRect(0, 0, 780, 491, 0xFFFFFF);
    if (screen.Load("DrumScreenBackground"))
        screen.Blit(*m_background, 0, 0, 0, 0, 780, 491);
}

void CSoundsHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
}

void CSoundsHandler::OnSongChanged()
{
    // The old song's drums are gone; a new drum may even sit at a freed one's address, so the
    // pointer must be replaced here rather than checked later.
    const CSong& song = GetSong();
    m_selectedDrum = song.GetSoundCount() > 0 ? song.GetSound(0) : nullptr;
    // Only when this screen is up does it now show the first drum; otherwise F6 has nothing to
    // go back to until a drum is chosen again.
    m_shown = m_selectedDrum != nullptr && !IsHidden();
}

void CSoundsHandler::SelectDrum(CSound* drum)
{
    m_selectedDrum = drum;
    m_shown = drum != nullptr;
}

bool CSoundsHandler::IsSelectedDrumInSong() const
{
    if (m_selectedDrum == nullptr)
        return false;
    const auto& sounds = GetSong().GetSounds();
    return std::any_of(sounds.begin(), sounds.end(),
                       [this](const auto& sound) { return sound.get() == m_selectedDrum; });
}

CSound* CSoundsHandler::GetDrumToReturnTo() const
{
    return m_shown && IsSelectedDrumInSong() ? m_selectedDrum : nullptr;
}
