#pragma once

#include "screens/IScreenSelectionObserver.h"
#include "song/CSongHistory.h"
#include "toolkit/CGraphicTextOption.h"

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBrixPulseView;
class CCustomEdit;
class CScreenSelection;
class CPattern;
class CSound;
class CGraphicAlphaImage;
class CGraphicButton;
class CGraphicCheckbox;
class CGraphicHScroll;
class CGraphicImage;
class CGraphicNumberOption;
class CGraphicVScroll;
class CSong;
class QWidget;

// One rectangle of the main view: it paints its part of the window from the skin, owns the controls
// that sit on it and turns the input that falls on it into edits of the song. Every coordinate a
// section sees is its own (view coordinates minus its corner), so that the six sections can be laid
// out anywhere without knowing about each other. What sections share (the drum, the pattern, the
// rows, the hits) lives in the view's selection: each section observes it from its creation, and
// one section reaches another only through it.
class CSectionHandler : public IScreenSelectionObserver
{
public:
    CSectionHandler() = default;
    CSectionHandler(const CSectionHandler&) = delete;
    CSectionHandler& operator=(const CSectionHandler&) = delete;

    virtual int32_t GetWidth() const { return -1; }
    virtual int32_t GetHeight() const { return -1; }
    ~CSectionHandler() override;
    // Derived sections call this first, then load their images and create their controls.
    virtual void Create(CBrixPulseView* view, int32_t x, int32_t y);
    virtual void CancelCapture() {}
    // The canvas origin is at the section's corner and clipped to its current rectangle.
    virtual void Paint(CGraphicImage& canvas) { (void)canvas; }
    virtual void OnHScroll(int32_t id, int32_t position) { (void)id, (void)position; }
    virtual void OnVScroll(int32_t id, int32_t position) { (void)id, (void)position; }
    virtual void OnValueChanged(int32_t id, int32_t value) { (void)id, (void)value; }
    virtual void OnCommand(int32_t id) { (void)id; }
    virtual void OnPlayPosition() {}
    virtual void OnPlayStopped() {}
    virtual void OnLButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnRButtonDown(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnLButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnRButtonUp(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnMouseMove(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void OnMouseLeave() {}
    virtual void OnModifierKeys(int32_t x, int32_t y) { (void)x, (void)y; }
    // Whole notches of the wheel over the section at (x, y): positive up, or to the left when
    // across is set (a sideways wheel, or any wheel with Shift held).
    virtual void OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across)
    {
        (void)x, (void)y, (void)notches, (void)across;
    }
    // A key that no control took, while the section is shown; true when the section used it.
    virtual bool OnKeyDown(int key)
    {
        (void)key;
        return false;
    }
    // A new, opened or restored song: every reference into the old one must be dropped here.
    virtual void OnSongChanged() {}
    // An undo or redo rewrote part of the song: the section drops what pointed into it and, where
    // it can, shows the change (-1 in the change means nothing of that kind changed).
    virtual void OnSongEdited(const CSongHistory::Change& change) { (void)change; }
    // The new extra size is already stored when this is called.
    virtual void OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight)
    {
        (void)oldExtraWidth, (void)oldExtraHeight;
    }
    // The tooltip of one of the section's sliders or value controls: its value in the units a
    // musician thinks in, or the whole text a value control had to cut; empty for none.
    virtual std::string GetControlTip(int32_t id) const
    {
        (void)id;
        return {};
    }
    // The tooltip at a point of the section's own surface (section coordinates): the whole of a
    // name its cell had to cut; empty for none.
    virtual std::string GetTipAt(int32_t x, int32_t y) const
    {
        (void)x, (void)y;
        return {};
    }
    virtual bool MovesWithStretch(const QWidget* control) const
    {
        (void)control;
        return true;
    }
    virtual int32_t GetStretchColumn() const { return -1; }
    virtual int32_t GetStretchRow() const { return -1; }

    void Show();
    void Hide();
    bool IsHidden() const noexcept { return m_hidden; }
    bool OwnsControl(const QWidget* control) const noexcept;
    // View coordinates; the right and bottom edges are outside.
    bool HitTest(int32_t x, int32_t y) const noexcept;
    // Section coordinates; -1 for w or h stands for the nominal width or height.
    void Invalidate(int32_t x, int32_t y, int32_t w, int32_t h) const;
    QWidget* GetControl(int32_t id) const;
    void CaptureMouse();
    void ReleaseMouse();
    bool HasCapture() const;
    CSong& GetSong() const;
    // The view's selection; only once the section is created.
    CScreenSelection& Selection() const;
    bool IsDoubleClick() const;
    void SetControlVisible(int32_t id, bool visible);
    bool GetCheck(int32_t id) const;
    void SetCheck(int32_t id, bool checked);
    // Marks the song edited; the description says in a few words what the edit did and to which
    // drum or pattern ("Reverse on Snare"), for an undo or redo of it to tell the user.
    void SetModified(const std::string& description);
    // How descriptions name a drum (its sample's name, or its number while it has none) and a
    // pattern ("pattern Verse").
    static std::string DrumLabel(const CSong& song, int32_t drum);
    static std::string DrumLabel(const CSound& sound, int32_t drum);
    static std::string PatternLabel(const CPattern& pattern);
    // The label of a drum of this section's song.
    std::string DrumLabelOf(const CSound& sound) const;
    void RefreshHover();
    // Moves and resizes the section, moving its controls with it; see OnResized.
    void SetRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // Draws a nominal-sized image stretched to the current size by repeating the stretch column
    // and row, so that the artwork's edges stay put and only the plain middle grows.
    void PaintBackground(CGraphicImage& canvas, const CGraphicImage& image) const;

    int32_t GetX() const noexcept { return m_x; }
    int32_t GetY() const noexcept { return m_y; }
    int32_t GetExtraWidth() const noexcept { return m_extraWidth; }
    int32_t GetExtraHeight() const noexcept { return m_extraHeight; }
    QRect GetRect() const { return QRect(m_x, m_y, GetWidth() + m_extraWidth, GetHeight() + m_extraHeight); }
    CBrixPulseView* GetView() const noexcept { return m_view; }
    const std::vector<std::unique_ptr<QWidget>>& GetControls() const noexcept { return m_controls; }

protected:
    // The section's background with a sheet of button faces (w by h, with transparency) blended
    // over it at (x, y): the state sheets that controls cut their faces from.
    static CGraphicImage BlendOver(const CGraphicImage& background, const char* faces, int32_t x, int32_t y,
                                   int32_t w, int32_t h);
    // The section's nominal-sized background: the part of a whole screen's picture (screenWidth by
    // screenHeight, drawn over white) that starts at (x, y); plain white when the skin lacks it.
    std::unique_ptr<CGraphicImage> CutBackground(const char* screenImage, int32_t screenWidth,
                                                 int32_t screenHeight, int32_t x, int32_t y) const;
    // A skin image with transparency; fully transparent where the skin has no such image.
    static std::unique_ptr<CGraphicAlphaImage> LoadAlphaImage(const char* name, int32_t w, int32_t h);

    // The control factories: section coordinates in, a control on the view with that identifier
    // out. Button and checkbox sheets are section-sized, each control showing its own rectangle.
    CGraphicButton* AddButton(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                              const CGraphicImage& normal, const CGraphicImage& over,
                              const CGraphicImage& pressed, bool visible = true);
    CGraphicCheckbox* AddCheckbox(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                  const CGraphicImage& unchecked, const CGraphicImage& uncheckedPressed,
                                  const CGraphicImage& checkedPressed, const CGraphicImage& checked);
    CGraphicHScroll* AddHScroll(int32_t id, int32_t x, int32_t y, int32_t length,
                                const CGraphicImage& background, bool visible = true);
    CGraphicVScroll* AddVScroll(int32_t id, int32_t x, int32_t y, int32_t length,
                                const CGraphicImage& background, bool visible = true);
    CGraphicNumberOption* AddNumberOption(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                          int32_t minimum, int32_t maximum, const CGraphicImage& background,
                                          const CGraphicOption::Style& style = CGraphicOption::Style(),
                                          bool visible = true);
    CGraphicTextOption* AddTextOption(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                      const CGraphicImage& background,
                                      const CGraphicOption::Style& style = CGraphicOption::Style(),
                                      bool visible = true);
    CCustomEdit* AddEdit(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h);
    // Takes the control out of the section and destroys it; false when the section has no control
    // with that identifier. For sections whose number of controls follows their size.
    bool RemoveControl(int32_t id);
    // Puts a control back at rest, as if the pointer had left it. A button that starts a mode
    // holding the mouse never sees the pointer go, so it stays lit until the mode hands it back.
    void RestControl(int32_t id) const;

private:
    template <class Control> Control* Adopt(std::unique_ptr<Control> control, int32_t id);
    void MoveStretchedControls(int32_t dx, int32_t dy);

    std::vector<std::unique_ptr<QWidget>> m_controls;
    std::vector<QWidget*> m_suppressed;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_extraWidth = 0;
    int32_t m_extraHeight = 0;
    bool m_hidden = false;
    CBrixPulseView* m_view = nullptr;
};
