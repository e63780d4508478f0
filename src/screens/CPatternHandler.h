#pragma once

#include "screens/CPatternGrid.h"
#include "screens/CPatternHitShaping.h"
#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <QCursor>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBeat;
class CHitMarkPainter;
class CPatternLaneStrip;
class CGraphicHScroll;
class CGraphicTextOption;
class CGraphicVScroll;
class CPattern;
class CPatternLine;

// The pattern editor at the lower right of the song screen: the step grid of one pattern, one row
// per drum in the drum list's order, with the buttons that manage the song's patterns.
class CPatternHandler : public CSectionHandler
{
public:
    static constexpr int32_t kFine = 3001;
    static constexpr int32_t kTriplets = 3002;
    static constexpr int32_t kDuplicate = 3003;
    static constexpr int32_t kRename = 3004;
    static constexpr int32_t kNameEdit = 3005;
    static constexpr int32_t kDelete = 3006;
    static constexpr int32_t kNew = 3007;
    static constexpr int32_t kAddBeat = 3008;
    static constexpr int32_t kRemoveBeat = 3009;
    static constexpr int32_t kSelector = 3010;
    static constexpr int32_t kLaneSelector = 3011;
    static constexpr int32_t kHScroll = 3020;
    static constexpr int32_t kVScroll = 3021;

    // The cursor the grid last asked for: 0 for the standard arrow, else its resource number.
    static constexpr int32_t kArrowCursor = 0;
    static constexpr int32_t kAddCursor = 106;
    static constexpr int32_t kRemoveCursor = 108;
    static constexpr int32_t kNotAllowedCursor = 109;

    enum class HintStrip
    {
        Editing,
        Triplet
    };

    // Asks a yes/no question (caption, text); true for Yes.
    using Question = std::function<bool(const std::string& caption, const std::string& text)>;
    // Reads which of Ctrl and Shift are held at this moment.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;

    CPatternHandler();
    ~CPatternHandler() override;

    int32_t GetWidth() const override { return 456; }
    int32_t GetHeight() const override { return 341; }
    int32_t GetStretchColumn() const override { return 143; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void CancelCapture() override;
    void Paint(CGraphicImage& canvas) override;
    void OnHScroll(int32_t id, int32_t position) override;
    void OnVScroll(int32_t id, int32_t position) override;
    void OnValueChanged(int32_t id, int32_t value) override;
    void OnCommand(int32_t id) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across) override;
    // Keys for the hit under the pointer: R one more ratchet strike (after 8, back to 1), F flam on
    // (20 ms) or off, 0 a plain hit. L shows or hides the hit lane; 1 to 5 pick what it shows.
    bool OnKeyDown(int key) override;
    // Over a hit's mark: its velocity and whatever else it carries beyond a plain hit.
    std::string GetTipAt(int32_t x, int32_t y) const override;
    void OnSongChanged() override;
    void OnSongEdited(const CSongHistory::Change& change) override;
    void OnPatternChanged(int32_t pattern) override;
    void OnRowsChanged() override;
    void OnRowsWheeled(int32_t notches) override;
    void OnPatternsEdited() override;
    void OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight) override;
    void OnPlayPosition() override;
    void OnPlayStopped() override;

    // The grid's top row, which the selection reads for the drum list.
    int32_t GetFirstVisibleRow() const;
    // The wheel's rows: positive notches scroll up, as the scrollbar's back arrow does.
    void WheelRows(int32_t notches);
    // The grid rectangle (4, 31, 427 + extra width, 270 + extra height).
    void InvalidateGrid() const;
    void UpdateScrollRanges();
    void SelectPattern(int32_t index);
    void FillPatternSelector();

    int32_t GetSelectedPattern() const;
    bool IsTripletMode() const noexcept { return m_tripletMode; }
    HintStrip GetHintStrip() const noexcept { return m_hintStrip; }
    int32_t GetCursorResource() const noexcept { return m_cursor; }
    // The section x of the play cursor's column; -1 while it is not on the grid.
    int32_t GetPlayCursorX() const;
    const CBeat* GetHoveredBeat() const noexcept { return m_hoveredBeat; }
    const std::array<CBeat*, 3>& GetHighlightedBeats() const noexcept { return m_highlighted; }
    // The hit lane at the foot of the grid, for the selected drum's row.
    void ShowLane(bool shown);
    bool IsLaneShown() const;
    // The delete question normally shows a message box; tests answer it themselves.
    void SetQuestion(Question question) { m_question = std::move(question); }
    // Ctrl+right-click on a hit shows its menu; tests choose from it themselves.
    void SetMenuChooser(CPatternHitShaping::MenuChooser chooser) { m_menuChooser = std::move(chooser); }
    // The keyboard is read from the application unless a test holds the keys itself.
    void SetModifierSource(ModifierSource source) { m_modifiers = std::move(source); }

private:
    friend class CPatternCommands;
    friend class CPatternGridPainter;
    friend class CPatternHitShaping;
    using TripletAction = CPatternGrid::TripletAction;
    using TripletTarget = CPatternGrid::TripletTarget;

    CPattern* SelectedPattern() const;
    int32_t BarPixels() const;
    bool IsFine() const;
    bool InGrid(int32_t x, int32_t y) const;
    bool IsClickable(int32_t x, int32_t y) const;
    // The line of the drum shown in the row under a clickable point, lines made first.
    CPatternLine* LineAt(int32_t y) const;
    // The grid's beat geometry at the current bar width and scroll position.
    CPatternGrid Grid() const;
    int32_t ModifierLevel() const;
    // Grid rows shown: the nominal sixteen, those the taller section adds, less the lane's.
    int32_t VisibleRows() const;
    // The lane reads the selected drum's row as the grid lays it out now.
    void RefreshLane();
    // Makes what a stroke of the lane changed the edit of the selected drum's row.
    void NoteLaneEdit();

    void SetHitAndMaybeGrow(CBeat& beat, const CPatternLine& line, int32_t accent);
    void SetCursor(int32_t resource);
    void ChooseHintStrip(HintStrip strip);
    // Leaves triplet mode: the mouse goes back and the Triplets button goes dark.
    void EndTripletMode();
    HintStrip ModeStrip() const noexcept { return m_tripletMode ? HintStrip::Triplet : HintStrip::Editing; }
    bool ClearHover();
    bool ClearHighlights();
    // Tells the sections that follow the grid's rows to read them again.
    void RefreshDrumList();
    // Tells the other sections that the patterns' names or lengths changed.
    void InvalidateArrangerPatterns();
    // Repaints the one grid column the play cursor stands on at this offset.
    void InvalidatePlayColumn(int32_t offset) const;

    // "Kick in pattern 1": the drum of the grid row at y and the pattern shown.
    std::string LineLabel(int32_t y) const;

    std::unique_ptr<CGraphicImage> m_background;
    std::unique_ptr<CGraphicAlphaImage> m_normalHit;
    std::unique_ptr<CGraphicAlphaImage> m_accentHit;
    std::unique_ptr<CHitMarkPainter> m_marks;
    std::unique_ptr<CPatternLaneStrip> m_lane;
    std::unique_ptr<CGraphicAlphaImage> m_mouseOver;
    std::unique_ptr<CGraphicImage> m_editingHints;
    std::unique_ptr<CGraphicImage> m_tripletHints;
    CGraphicHScroll* m_hScroll = nullptr;
    CGraphicVScroll* m_vScroll = nullptr;
    CGraphicTextOption* m_selector = nullptr;
    CGraphicTextOption* m_laneSelector = nullptr;
    std::array<QCursor, 3> m_cursors;

    // The pattern the name box's entry is for while the box is open.
    CPattern* m_renaming = nullptr;
    CBeat* m_hoveredBeat = nullptr;
    std::array<CBeat*, 3> m_highlighted{};
    HintStrip m_hintStrip = HintStrip::Editing;
    bool m_tripletMode = false;
    // The play cursor's distance from the bar's start as last painted, -1 for none.
    int32_t m_playOffset = -1;

    int32_t m_cursor = kArrowCursor;
    Question m_question;
    ModifierSource m_modifiers;
    CPatternHitShaping::MenuChooser m_menuChooser;
};
