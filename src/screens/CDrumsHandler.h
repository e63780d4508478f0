#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <memory>

class CGraphicFont;

// The drum list at the lower left of the song screen: one row per drum of the song, in the song's
// display order and scrolled together with the pattern editor's rows. A row shows the drum's name,
// its mute switch and its level and pan sliders; clicking a name opens the sounds screen for that
// drum and dragging a name carries the drum up or down the list. Ctrl+click on a mute switch solos
// the drum instead (several may be soloed; Ctrl+click again clears it), and a soloed row carries a
// mark at the end of its name cell.
class CDrumsHandler : public CSectionHandler
{
public:
    static constexpr int32_t kLevelBase = 6100;
    static constexpr int32_t kPanBase = 6200;
    static constexpr int32_t kMuteBase = 6300;
    // The identifier ranges of the three controls are 100 apart, so no more rows than that can
    // have controls without one row's slider taking another control's identifier.
    static constexpr int32_t kMaxRows = 100;
    static constexpr int32_t kNominalRows = 16;
    static constexpr int32_t kRowTop = 31;
    static constexpr int32_t kRowPitch = 17;
    static constexpr const char* kUnsetName = "(Click to set...)";

    CDrumsHandler();
    ~CDrumsHandler() override;

    int32_t GetWidth() const override { return 324; }
    int32_t GetHeight() const override { return 341; }
    int32_t GetStretchColumn() const override { return -1; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void CancelCapture() override;
    void Paint(CGraphicImage& canvas) override;
    void OnHScroll(int32_t id, int32_t position) override;
    std::string GetControlTip(int32_t id) const override;
    std::string GetTipAt(int32_t x, int32_t y) const override;
    void OnCommand(int32_t id) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across) override;
    void OnSongChanged() override;
    void OnSongEdited(const CSongHistory::Change& change) override;
    void OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight) override;
    void OnRowsChanged() override;
    // The rows are laid out by the list itself when it grows, not moved by the stretch rule.
    bool MovesWithStretch(const QWidget* control) const override
    {
        (void)control;
        return false;
    }

    // Re-reads the selection's first row and puts every row's controls in step with the drum it
    // now shows; the rows-changed notice (the grid scrolled, a drum was added) calls it.
    void RefreshRows();

    // Rows that fit the current height (and so have controls).
    int32_t GetRowCount() const noexcept;
    int32_t GetFirstRow() const noexcept { return m_firstRow; }
    // The drum index a visible row shows; at or past the song's drum count when the row is empty.
    int32_t GetDrumAtRow(int32_t row) const;
    // The drum whose name cell holds the point (section coordinates), or -1.
    int32_t HitName(int32_t x, int32_t y) const;
    int32_t GetHoveredDrum() const noexcept { return m_hoveredDrum; }
    int32_t GetPressedDrum() const noexcept { return m_pressedDrum; }

private:
    bool DrumExists(int32_t drum) const;
    bool IsSoloed(int32_t drum) const;
    // The name a drum's cell shows whole or cut, and the room it has there.
    std::string CellName(int32_t drum) const;
    int32_t NameRoom(int32_t drum) const;
    void ShowRows(int32_t first);
    void AddRowControls(int32_t row);
    void RemoveRowControls(int32_t row);
    void SetHoveredDrum(int32_t drum);
    void SetPressedDrum(int32_t drum);
    void InvalidateNames() const;

    std::unique_ptr<CGraphicImage> m_background;
    std::unique_ptr<CGraphicImage> m_nameNormal;
    std::unique_ptr<CGraphicImage> m_nameOver;
    std::unique_ptr<CGraphicImage> m_namePressed;
    // The faces of one row's mute switch, for the rows below the sixteen the artwork holds.
    std::unique_ptr<CGraphicImage> m_stripAlt;
    std::unique_ptr<CGraphicImage> m_stripPressedAlt;
    std::unique_ptr<CGraphicImage> m_stripNormal;
    std::unique_ptr<CGraphicImage> m_stripPressed;
    std::unique_ptr<CGraphicFont> m_font;
    int32_t m_rowsWithControls = 0;
    int32_t m_hoveredDrum = -1;
    int32_t m_pressedDrum = -1;
    bool m_moved = false;
    int32_t m_firstRow = 0;
};
