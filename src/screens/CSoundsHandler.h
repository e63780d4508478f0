#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

class CSound;

// The sound browser on the left of the sounds screen: the sample folders of the library, from
// which the sample of one drum, the selected drum, is chosen.
class CSoundsHandler : public CSectionHandler
{
public:
    int32_t GetWidth() const override { return 167; }
    int32_t GetHeight() const override { return 486; }
    int32_t GetStretchColumn() const override { return -1; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;
    void OnSongChanged() override;

    // The drum the sounds screen works on from now on; it is one of the current song's drums.
    void SelectDrum(CSound* drum);
    CSound* GetSelectedDrum() const noexcept { return m_selectedDrum; }
    // Whether the selected drum is still one of the song's drums.
    bool IsSelectedDrumInSong() const;
    // The drum F6 goes back to: the one this browser last showed, while it is still in the song
    // and no other song has come since; null when there is none.
    CSound* GetDrumToReturnTo() const;

private:
    std::unique_ptr<CGraphicImage> m_background;
    CSound* m_selectedDrum = nullptr;
    // Whether the selected drum has been on screen since the song last changed.
    bool m_shown = false;
};
