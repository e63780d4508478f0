#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <QCursor>
#include <functional>
#include <map>
#include <memory>

class CCoda;
class CTempoChange;
class CGraphicHScroll;
class CGraphicVScroll;
class CSongTimelineMouse;
class CSongTimelinePainter;
class CVariableParameter;

// The song arranger along the top of the song screen: tracks of patterns on the bar timeline,
// with the bar ruler and its repeat marks above, the tempo row below and the selection markers
// that playback and writing use. Ctrl+click on a track's level slider solos the track (several may
// be soloed; Ctrl+click again clears it); a soloed track carries a mark between its slider and the
// timeline.
class CSongHandler : public CSectionHandler
{
public:
    static constexpr int32_t kEnvelope = 2001;
    static constexpr int32_t kLoop = 2002;
    static constexpr int32_t kInsert = 2003;
    static constexpr int32_t kDelete = 2004;
    static constexpr int32_t kSelect = 2005;
    static constexpr int32_t kPaste = 2006;
    static constexpr int32_t kHScroll = 2020;
    static constexpr int32_t kVScroll = 2021;
    static constexpr int32_t kFirstLevel = 2100;
    static constexpr int32_t kVisibleTracks = 4;

    // The cursor last asked for: 0 for the standard arrow, else its resource number.
    static constexpr int32_t kArrowCursor = 0;
    static constexpr int32_t kAddCursor = 106;
    static constexpr int32_t kRemoveCursor = 108;
    static constexpr int32_t kNotAllowedCursor = 109;
    static constexpr int32_t kMarkerCursor = 110;
    static constexpr int32_t kAddPointCursor = 112;
    static constexpr int32_t kMovePointCursor = 113;
    static constexpr int32_t kInsertCursor = 114;

    // Added to a level to say which repeat mark the mouse is over.
    static constexpr int32_t kStartPart = 0x400;
    static constexpr int32_t kCountPart = 0x800;

    enum class Mode
    {
        Editing = 0,
        DraggingPoint = 1,
        InsertBar = 2,
        DeleteBar = 3,
        SelectArea = 4,
        Paste = 5
    };

    enum class HintStrip
    {
        None,
        Markers,
        Pattern,
        Envelope,
        InsertBar,
        DeleteBar,
        SelectArea,
        Paste,
        RepeatStart,
        RepeatCount,
        RepeatCountSet,
        Tempo,
        TempoSetOnly
    };

    // A rectangle of cells, corners inclusive; bar A is -1 when there is none.
    struct Area
    {
        int32_t barA = -1;
        int32_t trackA = -1;
        int32_t barB = -1;
        int32_t trackB = -1;
        bool IsSet() const noexcept { return barA >= 0; }
    };

    // Section-local geometry of the timeline, the hint strip and the envelope overlay.
    static constexpr int32_t kBarWidth = 49;
    static constexpr int32_t kTimelineX = 128;
    static constexpr int32_t kTimelineWidth = 627;
    static constexpr int32_t kRowsY = 31;
    static constexpr int32_t kRowPitch = 17;
    static constexpr int32_t kRowHeight = 15;
    static constexpr int32_t kTrackBandHeight = 66;
    static constexpr int32_t kRulerY = 23;
    static constexpr int32_t kTempoY = 99;
    static constexpr int32_t kAreaX = 126;
    static constexpr int32_t kAreaY = 23;
    static constexpr int32_t kAreaWidth = 631;
    static constexpr int32_t kAreaHeight = 82;
    static constexpr int32_t kHintX = 128;
    static constexpr int32_t kHintY = 126;
    static constexpr int32_t kHintWidth = 407;
    static constexpr int32_t kHintHeight = 18;
    static constexpr int32_t kEnvelopeHeight = 14;
    static constexpr int32_t kUnity = 256;
    static constexpr int32_t kNearPoint = 15;
    static constexpr int32_t kMaxRepeatCount = 98;
    // The top of the bar numbers and repeat counts: lower than the ruler's marks so that the
    // digits' tops are not cut off by the timeline's clip.
    static constexpr int32_t kRulerTextY = 22;
    // A soloed track's mark: a bar in the skin's accent orange in the gap between its level slider
    // and the timeline.
    static constexpr int32_t kSoloMarkX = 122;
    static constexpr int32_t kSoloMarkWidth = 4;
    static constexpr GraphicColour kPlayColour = 0x1E61FF;
    static constexpr GraphicColour kLevelColours[] = {0x671A15, 0x156728, 0x152267};

    // Reads which of Ctrl and Shift are held at this moment.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;
    // Opens the tempo dialog for a bar and returns when it is closed.
    using TempoDialog = std::function<void(int32_t bar)>;

    CSongHandler();
    ~CSongHandler() override;

    int32_t GetWidth() const override { return 780; }
    int32_t GetHeight() const override { return 145; }
    int32_t GetStretchColumn() const override { return 200; }
    int32_t GetStretchRow() const override { return -1; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void CancelCapture() override;
    void Paint(CGraphicImage& canvas) override;
    void OnHScroll(int32_t id, int32_t position) override;
    void OnVScroll(int32_t id, int32_t position) override;
    void OnCommand(int32_t id) override;
    std::string GetControlTip(int32_t id) const override;
    std::string GetTipAt(int32_t x, int32_t y) const override;
    void OnPlayPosition() override;
    void OnPlayStopped() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnRButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    void OnModifierKeys(int32_t x, int32_t y) override;
    void OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across) override;
    void OnSongChanged() override;
    void OnSongEdited(const CSongHistory::Change& change) override;
    // The patterns' strip shows names and lengths, and a deleted pattern may have shortened the song.
    void OnPatternsEdited() override;
    void OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight) override;

    void UpdateScrollRanges();
    void UpdateTrackSliders();
    // The bottom strip's words for patterns placed in bars [first, last] when some of them lie
    // outside the selection [left, right); empty when all are inside. Bars are counted from 1.
    static std::string OutsideSelectionText(int32_t left, int32_t right, int32_t first, int32_t last);
    // Repaints the bar header, the tracks and the tempo row.
    void InvalidateTimeline() const;

    Mode GetMode() const noexcept { return m_mode; }
    int32_t GetLeftMarker() const noexcept { return m_leftMarker; }
    int32_t GetRightMarker() const noexcept { return m_rightMarker; }
    int32_t GetInsertMark() const noexcept { return m_insertMark; }
    int32_t GetDeleteMark() const noexcept { return m_deleteMark; }
    const Area& GetArea() const noexcept { return m_area; }
    int32_t GetRepeatHoverBar() const noexcept { return m_repeatHoverBar; }
    int32_t GetRepeatHoverPart() const noexcept { return m_repeatHoverPart; }
    int32_t GetTempoHoverBar() const noexcept { return m_tempoHoverBar; }
    HintStrip GetHintStrip() const noexcept { return m_hint; }
    int32_t GetCursorResource() const noexcept { return m_cursor; }
    int32_t GetPlayCursorBar() const noexcept { return m_playBar; }
    int32_t GetPlayCursorSixteenth() const noexcept { return m_playSixteenth; }

    // The keyboard is read from the application unless a test holds the keys itself.
    void SetModifierSource(ModifierSource source) { m_modifiers = std::move(source); }
    // The tempo dialog normally runs modally over the window; tests answer it themselves.
    void SetTempoDialog(TempoDialog dialog) { m_tempoDialog = std::move(dialog); }

private:
    // The timeline's drawing and its mouse work on the handler's state.
    friend class CSongTimelinePainter;
    friend class CSongTimelineMouse;

    // Ends whatever pointed into the bars or acted on them (a mode, a drag, marks, hovers) and
    // reads the markers, the loop switch and the scroll ranges from the song again.
    void ForgetTheBars();
    struct RepeatHit
    {
        int32_t bar = -1;
        int32_t level = 0;
        bool count = false;
    };

    int32_t ScrollX() const;
    int32_t FirstTrack() const;
    int32_t Length() const;
    bool Ctrl() const;
    bool InTracks(int32_t x, int32_t y) const;
    bool NearBarLine(int32_t x) const;
    int32_t Boundary(int32_t x) const;
    int32_t BarAt(int32_t x) const;
    int32_t TrackAt(int32_t y) const;
    bool TrackExists(int32_t track) const;
    bool IsSoloed(int32_t track) const;
    void ToggleSolo(int32_t track);
    void InvalidateSoloMarks() const;
    RepeatHit FindRepeatMark(int32_t x, int32_t y) const;
    int32_t TempoRowBar(int32_t x, int32_t y) const;
    const CCoda* FindCoda(int32_t bar) const;
    const CTempoChange* FindTempoChange(int32_t bar) const;
    bool HasRepeatMarks(int32_t bar) const;
    bool HasTempoChange(int32_t bar) const;

    void SetHint(HintStrip strip);
    void SetCursor(int32_t resource);
    void SetRepeatHover(int32_t bar, int32_t part);
    void SetTempoHover(int32_t bar);
    void SetArea(const Area& area);
    void EnterMode(Mode mode);
    void EndMode();
    void StoreSelection(int32_t left, int32_t right);
    // A selection that ended at the song's last bar goes on ending there when an edit lengthened
    // the song, so that bars added at the end are heard.
    void FollowSongEnd(int32_t oldLength);
    // Says in the bottom strip when patterns were just placed in bars [first, last] that lie
    // outside the selection, which Play and Write leave out.
    void TellIfOutsideSelection(int32_t first, int32_t last) const;
    void AddTrackIfLast(int32_t track);

    std::unique_ptr<CGraphicImage> m_background;
    std::unique_ptr<CSongTimelinePainter> m_painter;
    std::unique_ptr<CSongTimelineMouse> m_mouse;
    CGraphicHScroll* m_hScroll = nullptr;
    CGraphicVScroll* m_vScroll = nullptr;
    std::map<int32_t, QCursor> m_cursors;

    Mode m_mode = Mode::Editing;
    int32_t m_leftMarker = 0;
    int32_t m_rightMarker = 1;
    int32_t m_insertMark = -1;
    int32_t m_deleteMark = -1;
    Area m_area;
    int32_t m_repeatHoverBar = -1;
    int32_t m_repeatHoverPart = 0;
    int32_t m_playBar = -1;
    int32_t m_playSixteenth = 0;
    // The envelope point being dragged.
    int32_t m_dragPoint = -1;
    CVariableParameter* m_dragEnvelope = nullptr;
    int32_t m_anchorBar = -1;
    int32_t m_anchorTrack = -1;
    int32_t m_tempoHoverBar = -1;
    HintStrip m_hint = HintStrip::None;

    int32_t m_cursor = kArrowCursor;
    ModifierSource m_modifiers;
    TempoDialog m_tempoDialog;
};
