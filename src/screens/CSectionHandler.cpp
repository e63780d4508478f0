/*
 * Gives a section of the view its controls, its place and its share of the mouse. Create ties the
 * section to the view and must come before controls are added, because their positions are offset
 * by the section's corner and they are registered with the view by identifier. The section owns
 * its controls, while the view keeps plain pointers to them, so both sides are updated whenever
 * one comes or goes. SetRect later moves the section and spreads any extra size over the controls
 * and the background.
 */
#include "screens/CSectionHandler.h"

#include "screens/CBrixPulseView.h"
#include "screens/CCustomEdit.h"
#include "screens/CScreenSelection.h"
#include "song/CBrixPulseDoc.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicVScroll.h"
#include "toolkit/CGraphicalProducer.h"

#include <algorithm>
#include <cassert>

CSectionHandler::~CSectionHandler()
{
    // A section that was never created has nothing to undo. Otherwise the view must drop its
    // pointers here, while the controls still exist: they are destroyed only after this body has
    // run.
    if (m_view != nullptr)
    {
        for (const auto& control : m_controls)
            m_view->UnregisterControl(control.get());
        if (m_view->GetCaptureSection() == this)
            m_view->SetCaptureSection(nullptr);
        m_view->GetSelection().RemoveObserver(this);
    }
}

void CSectionHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    assert(view != nullptr && m_view == nullptr && "a section is created once, on a view");
    m_view = view;
    m_x = x;
    m_y = y;
    view->GetSelection().AddObserver(this);
}

CScreenSelection& CSectionHandler::Selection() const
{
    return m_view->GetSelection();
}

// Controls switched off through SetControlVisible stay hidden when the section comes back.
void CSectionHandler::Show()
{
    for (const auto& control : m_controls)
    {
        if (std::find(m_suppressed.begin(), m_suppressed.end(), control.get()) == m_suppressed.end())
            control->show();
    }
    m_hidden = false;
    Invalidate(0, 0, -1, -1);
}

// Hides every control but leaves the suppressed list alone, so Show can tell which of them were
// off by choice.
void CSectionHandler::Hide()
{
    for (const auto& control : m_controls)
        control->hide();
    m_hidden = true;
    Invalidate(0, 0, -1, -1);
}

bool CSectionHandler::OwnsControl(const QWidget* control) const noexcept
{
    return std::any_of(m_controls.begin(), m_controls.end(),
                       [control](const auto& owned) { return owned.get() == control; });
}

bool CSectionHandler::HitTest(int32_t x, int32_t y) const noexcept
{
    // The right and bottom edges are outside. At x 100 with a width of 200 and 50 extra, the
    // section takes x from 100 to 349.
    return x >= m_x && x < m_x + GetWidth() + m_extraWidth && y >= m_y &&
           y < m_y + GetHeight() + m_extraHeight;
}

// Takes the section's coordinates and asks the view for a repaint in its own. Qt only queues the
// repaint, so the painting happens later.
void CSectionHandler::Invalidate(int32_t x, int32_t y, int32_t w, int32_t h) const
{
    if (m_view == nullptr)
        return;
    if (w == -1)
        w = GetWidth();
    if (h == -1)
        h = GetHeight();
    m_view->update(QRect(m_x + x, m_y + y, w, h));
}

QWidget* CSectionHandler::GetControl(int32_t id) const
{
    // Identifiers are looked up in the whole view, so the result need not be a control of this
    // section.
    return m_view != nullptr ? m_view->GetControl(id) : nullptr;
}

void CSectionHandler::CaptureMouse()
{
    m_view->SetCaptureSection(this);
}

void CSectionHandler::ReleaseMouse()
{
    // Gives up only a capture of its own; one that another section has taken since is left in
    // place.
    if (HasCapture())
        m_view->SetCaptureSection(nullptr);
}

bool CSectionHandler::HasCapture() const
{
    return m_view != nullptr && m_view->GetCaptureSection() == this;
}

CSong& CSectionHandler::GetSong() const
{
    return m_view->GetDocument().GetSong();
}

bool CSectionHandler::IsDoubleClick() const
{
    return m_view != nullptr && m_view->IsDoubleClick();
}

// Changes a control's visibility and remembers it for the next Show. While the section is hidden
// only the memory changes, so that a control does not appear on a screen that is not shown. The
// list holds a control at most once.
void CSectionHandler::SetControlVisible(int32_t id, bool visible)
{
    QWidget* control = GetControl(id);
    assert(control != nullptr && "no control with this identifier");
    if (control == nullptr)
        return;
    if (!m_hidden)
        control->setVisible(visible);
    const auto found = std::find(m_suppressed.begin(), m_suppressed.end(), control);
    if (visible && found != m_suppressed.end())
        m_suppressed.erase(found);
    else if (!visible && found == m_suppressed.end())
        m_suppressed.push_back(control);
}

// A wrong identifier or another kind of control stops a debug build; a release build answers
// false.
bool CSectionHandler::GetCheck(int32_t id) const
{
    const auto* checkbox = dynamic_cast<const CGraphicCheckbox*>(GetControl(id));
    assert(checkbox != nullptr && "not a checkbox");
    return checkbox != nullptr && checkbox->GetCheck();
}

void CSectionHandler::SetCheck(int32_t id, bool checked)
{
    auto* checkbox = dynamic_cast<CGraphicCheckbox*>(GetControl(id));
    assert(checkbox != nullptr && "not a checkbox");
    if (checkbox != nullptr)
        checkbox->SetCheck(checked);
}

void CSectionHandler::SetModified(const std::string& description)
{
    m_view->NoteEdit(description);
}

std::string CSectionHandler::DrumLabel(const CSong& song, int32_t drum)
{
    // Drums are counted from 0 but shown from 1, so index 0 without a sound is "drum 1".
    if (drum < 0 || drum >= song.GetSoundCount())
        return "drum " + std::to_string(drum + 1);
    return DrumLabel(*song.GetSound(drum), drum);
}

std::string CSectionHandler::DrumLabel(const CSound& sound, int32_t drum)
{
    const std::string name = sound.GetDisplayName();
    return name.empty() ? "drum " + std::to_string(drum + 1) : name;
}

// Finds the drum's index by address, not by name, as two drums may share a name. The index shows
// only when the drum has no name.
std::string CSectionHandler::DrumLabelOf(const CSound& sound) const
{
    const auto& sounds = GetSong().GetSounds();
    const auto found =
        std::find_if(sounds.begin(), sounds.end(), [&sound](const auto& s) { return s.get() == &sound; });
    return DrumLabel(sound, static_cast<int32_t>(found - sounds.begin()));
}

std::string CSectionHandler::PatternLabel(const CPattern& pattern)
{
    return "pattern " + pattern.GetName();
}

// Replays a mouse move at the cursor's present place, for when what lies under a resting pointer
// has changed.
void CSectionHandler::RefreshHover()
{
    const QPoint cursor = m_view->CursorPosition();
    OnMouseMove(cursor.x() - m_x, cursor.y() - m_y);
}

// Takes the place and the full size, in two steps: the whole section is moved first, then the
// difference in size is handed out. The new corner has to be stored before the second step, which
// measures the controls from it.
void CSectionHandler::SetRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (x != m_x || y != m_y)
    {
        const QPoint offset(x - m_x, y - m_y);
        for (const auto& control : m_controls)
            control->move(control->pos() + offset);
        m_x = x;
        m_y = y;
    }
    const int32_t extraWidth = w - GetWidth();
    const int32_t extraHeight = h - GetHeight();
    if (extraWidth == m_extraWidth && extraHeight == m_extraHeight)
        return;
    // Only the change since the last call is passed on. With a base width of 400, going from 450
    // to 480 raises the extra width from 50 to 80 and moves the controls by 30.
    MoveStretchedControls(extraWidth - m_extraWidth, extraHeight - m_extraHeight);
    const int32_t oldExtraWidth = m_extraWidth;
    const int32_t oldExtraHeight = m_extraHeight;
    m_extraWidth = extraWidth;
    m_extraHeight = extraHeight;
    // Called after the new extra size is stored, so the section can compare it with the old values
    // it is given.
    OnResized(oldExtraWidth, oldExtraHeight);
}

// Moves the controls at or beyond the stretch column or row; those before it keep their place, and
// -1 means no stretch in that direction. A section can hold single controls back through
// MovesWithStretch.
void CSectionHandler::MoveStretchedControls(int32_t dx, int32_t dy)
{
    const int32_t column = GetStretchColumn();
    const int32_t row = GetStretchRow();
    for (const auto& control : m_controls)
    {
        if (!MovesWithStretch(control.get()))
            continue;
        const QPoint at = control->pos();
        const int32_t moveX = column != -1 && at.x() - m_x >= column ? dx : 0;
        const int32_t moveY = row != -1 && at.y() - m_y >= row ? dy : 0;
        if (moveX != 0 || moveY != 0)
            control->move(at.x() + moveX, at.y() + moveY);
    }
}

// Draws the section's image at its stretched size without scaling it: the pixels at the stretch
// column and row are repeated to fill the extra space, and the parts beyond them are shifted.
void CSectionHandler::PaintBackground(CGraphicImage& canvas, const CGraphicImage& image) const
{
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    const int32_t sx = GetStretchColumn();
    const int32_t sy = GetStretchRow();
    // A section that does not stretch in a direction never gets extra size in it from the layout.
    const int32_t ew = sx == -1 ? 0 : m_extraWidth;
    const int32_t eh = sy == -1 ? 0 : m_extraHeight;
    if (ew <= 0 && eh <= 0)
    {
        image.Blit(canvas, 0, 0, 0, 0, w, h);
    }
    else if (eh <= 0)
    {
        // With a width of 400, stretch column 200 and 50 extra, source columns 0 to 199 stay in
        // place, column 200 is repeated over 200 to 249, and columns 200 to 399 land on 250 to
        // 449.
        image.Blit(canvas, 0, 0, 0, 0, sx, h);
        for (int32_t i = 0; i < ew; ++i)
            image.Blit(canvas, sx + i, 0, sx, 0, 1, h);
        image.Blit(canvas, sx + ew, 0, sx, 0, w - sx, h);
    }
    else if (ew <= 0)
    {
        image.Blit(canvas, 0, 0, 0, 0, w, sy);
        for (int32_t i = 0; i < eh; ++i)
            image.Blit(canvas, 0, sy + i, 0, sy, w, 1);
        image.Blit(canvas, 0, sy + eh, 0, sy, w, h - sy);
    }
    else
    {
        // Stretched both ways, the four corners are placed first, then the edges between them are
        // filled with repeated columns and rows.
        image.Blit(canvas, 0, 0, 0, 0, sx, sy);
        image.Blit(canvas, sx + ew, 0, sx, 0, w - sx, sy);
        image.Blit(canvas, 0, sy + eh, 0, sy, sx, h - sy);
        image.Blit(canvas, sx + ew, sy + eh, sx, sy, w - sx, h - sy);
        for (int32_t i = 0; i < ew; ++i)
        {
            image.Blit(canvas, sx + i, 0, sx, 0, 1, sy);
            image.Blit(canvas, sx + i, sy + eh, sx, sy, 1, h - sy);
        }
        for (int32_t i = 0; i < eh; ++i)
        {
            image.Blit(canvas, 0, sy + i, 0, sy, sx, 1);
            image.Blit(canvas, sx + ew, sy + i, sx, sy, w - sx, 1);
        }
        // The middle gets the single colour found where the stretch column and row cross, so the
        // image should be plain there.
        canvas.FillRect(sx, sy, ew, eh, image.GetPixel(sx, sy));
    }
}

// Registers the control with the view and takes ownership. The plain pointer is taken first
// because the move empties the smart pointer. Callers may use the returned pointer only until
// RemoveControl or the end of the section.
template <class Control> Control* CSectionHandler::Adopt(std::unique_ptr<Control> control, int32_t id)
{
    Control* raw = control.get();
    m_view->RegisterControl(id, raw);
    m_controls.push_back(std::move(control));
    return raw;
}

CGraphicButton* CSectionHandler::AddButton(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                           const CGraphicImage& normal, const CGraphicImage& over,
                                           const CGraphicImage& pressed, bool visible)
{
    // The rectangle is in the view's coordinates, but the point that goes with each image is in
    // the section's, so every face is expected in its sheet at the place where the control stands.
    const QPoint at(x, y);
    auto button = std::make_unique<CGraphicButton>(m_view, id, QRect(m_x + x, m_y + y, w, h), normal, at,
                                                   over, at, pressed, at);
    // On a hidden section the button starts hidden whatever was asked for.
    button->setVisible(visible && !m_hidden);
    return Adopt(std::move(button), id);
}

// The order of the images matters: unchecked, unchecked pressed, checked pressed, checked. All
// four have the same type, so the compiler does not notice a swap.
CGraphicCheckbox* CSectionHandler::AddCheckbox(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                               const CGraphicImage& unchecked,
                                               const CGraphicImage& uncheckedPressed,
                                               const CGraphicImage& checkedPressed,
                                               const CGraphicImage& checked)
{
    const QPoint at(x, y);
    auto checkbox =
        std::make_unique<CGraphicCheckbox>(m_view, id, QRect(m_x + x, m_y + y, w, h), unchecked, at,
                                           uncheckedPressed, at, checkedPressed, at, checked, at);
    checkbox->setVisible(!m_hidden);
    return Adopt(std::move(checkbox), id);
}

CGraphicHScroll* CSectionHandler::AddHScroll(int32_t id, int32_t x, int32_t y, int32_t length,
                                             const CGraphicImage& background, bool visible)
{
    // Unlike the button, the scrollbar is given its visibility when it is constructed.
    auto scroll = std::make_unique<CGraphicHScroll>(m_view, id, m_x + x, m_y + y, length, background,
                                                    QPoint(x, y), "Scroll", visible && !m_hidden);
    return Adopt(std::move(scroll), id);
}

CGraphicVScroll* CSectionHandler::AddVScroll(int32_t id, int32_t x, int32_t y, int32_t length,
                                             const CGraphicImage& background, bool visible)
{
    auto scroll = std::make_unique<CGraphicVScroll>(m_view, id, m_x + x, m_y + y, length, background,
                                                    QPoint(x, y), "Scroll", visible && !m_hidden);
    return Adopt(std::move(scroll), id);
}

CGraphicNumberOption* CSectionHandler::AddNumberOption(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                                       int32_t minimum, int32_t maximum,
                                                       const CGraphicImage& background,
                                                       const CGraphicOption::Style& style, bool visible)
{
    auto option =
        std::make_unique<CGraphicNumberOption>(m_view, id, QRect(m_x + x, m_y + y, w, h), minimum, maximum,
                                               background, QPoint(x, y), style, visible && !m_hidden);
    return Adopt(std::move(option), id);
}

CGraphicTextOption* CSectionHandler::AddTextOption(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h,
                                                   const CGraphicImage& background,
                                                   const CGraphicOption::Style& style, bool visible)
{
    auto option = std::make_unique<CGraphicTextOption>(m_view, id, QRect(m_x + x, m_y + y, w, h), background,
                                                       QPoint(x, y), style, visible && !m_hidden);
    return Adopt(std::move(option), id);
}

CCustomEdit* CSectionHandler::AddEdit(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto edit = std::make_unique<CCustomEdit>(m_view, id, QRect(m_x + x, m_y + y, w, h));
    edit->setVisible(!m_hidden);
    return Adopt(std::move(edit), id);
}

// Takes out one of the section's own controls. It answers false for an unknown identifier and for
// a control that another section owns.
bool CSectionHandler::RemoveControl(int32_t id)
{
    QWidget* control = GetControl(id);
    const auto owned = std::find_if(m_controls.begin(), m_controls.end(),
                                    [control](const auto& candidate) { return candidate.get() == control; });
    if (control == nullptr || owned == m_controls.end())
        return false;
    // The control is destroyed by the last erase, so the plain pointers go first. One left in the
    // suppressed list could later match a new control at the same address and keep it hidden.
    m_suppressed.erase(std::remove(m_suppressed.begin(), m_suppressed.end(), control), m_suppressed.end());
    m_view->UnregisterControl(control);
    m_controls.erase(owned);
    return true;
}

void CSectionHandler::RestControl(int32_t id) const
{
    // A missing control or one of another kind is passed over without an assertion.
    if (auto* control = dynamic_cast<CGraphicalProducer*>(GetControl(id)))
        control->CancelMode();
}

// Makes a sheet of faces for a control by drawing them over a copy of the background, which itself
// stays unchanged. The faces land at x, y, the same place the Add methods point to.
CGraphicImage CSectionHandler::BlendOver(const CGraphicImage& background, const char* faces, int32_t x,
                                         int32_t y, int32_t w, int32_t h)
{
    CGraphicImage sheet(background.Width(), background.Height());
    background.Blit(sheet, 0, 0, 0, 0, background.Width(), background.Height());
    CGraphicAlphaImage overlay(w, h);
    // The result of Load is not checked, so the fill gives the overlay known contents beforehand.
    overlay.Fill(0, 0);
    overlay.Load(faces);
    overlay.Draw(sheet, x, y, 0, 0, w, h);
    return sheet;
}

// Cuts the section's background out of a whole screen's picture. If the picture cannot be loaded,
// the result is a plain white image and never null.
std::unique_ptr<CGraphicImage> CSectionHandler::CutBackground(const char* screenImage, int32_t screenWidth,
                                                              int32_t screenHeight, int32_t x,
                                                              int32_t y) const
{
    auto background = std::make_unique<CGraphicImage>(GetWidth(), GetHeight());
    background->FillRect(0, 0, GetWidth(), GetHeight(), 0xFFFFFF);
    CGraphicImage screen(screenWidth, screenHeight);
    screen.FillRect(0, 0, screenWidth, screenHeight, 0xFFFFFF);
    // The negative offset brings the screen's point x, y to the image's corner: for a section at
    // 120, 40 the screen's pixel 120, 40 lands on 0, 0.
    if (screen.Load(screenImage))
        screen.Blit(*background, -x, -y, 0, 0, screenWidth, screenHeight);
    return background;
}

std::unique_ptr<CGraphicAlphaImage> CSectionHandler::LoadAlphaImage(const char* name, int32_t w, int32_t h)
{
    auto image = std::make_unique<CGraphicAlphaImage>(w, h);
    image->Fill(0, 0);
    image->Load(name);
    return image;
}
