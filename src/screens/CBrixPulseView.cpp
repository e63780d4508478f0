/*
 * Hosts the sections of the main window in one widget and passes them what happens to it: mouse,
 * wheel and key input, control notifications, playback events and repaints. The song and sounds
 * screens share one area, and a switch hides one group of sections and shows the other. Input
 * finds its section by position, unless a section holds the capture, and control notifications
 * find theirs by ownership. Painting goes through an off-screen canvas that is copied to the
 * window. The capture, hover and screen switch members carry state from one event to the next, so
 * gestures have to end before a screen switch.
 */
#include "screens/CBrixPulseView.h"

#include "screens/CAudioHandler.h"
#include "screens/CControlHandler.h"
#include "screens/CCustomEdit.h"
#include "screens/CDrumsHandler.h"
#include "screens/CHelpPage.h"
#include "screens/CPatternHandler.h"
#include "screens/CScreenSelection.h"
#include "screens/CSectionHandler.h"
#include "screens/CSongHandler.h"
#include "screens/CSoundsHandler.h"
#include "screens/CStatusStrip.h"
#include "screens/CTipAdapter.h"
#include "screens/CViewKeys.h"
#include "song/CBrixPulseDoc.h"
#include "song/CSong.h"
#include "toolkit/CGraphicOption.h"
#include "toolkit/CGraphicScreenImage.h"
#include "toolkit/CGraphicalProducer.h"
#include "toolkit/CValueChangedEvent.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <utility>

namespace
{
// Milliseconds from a steady clock, which setting the system time does not disturb. The cast keeps
// the low 32 bits, so the count starts again from zero after 4294967296 ms; callers may compare
// two ticks by unsigned subtraction, not by size.
uint32_t SystemTicks()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
} // namespace

CBrixPulseView::CBrixPulseView(CBrixPulseDoc& document, QWidget* parent)
    : CBrixPulseView(document, &CBrixPulseView::MakeStandardSection, parent)
{
}

// Builds the sections through the factory, which is asked once for each index below kSectionCount
// and must return an object every time, since the results are used without a check. Tests or other
// hosts can pass a factory with sections of their own.
CBrixPulseView::CBrixPulseView(CBrixPulseDoc& document, const SectionFactory& factory, QWidget* parent)
    : QWidget(parent), m_document(document),
      m_tips(std::make_unique<CTipAdapter>([this](const QWidget* control) { return TipFor(control); })),
      m_selection(std::make_unique<CScreenSelection>()), m_steps(std::make_unique<CEditSteps>(*this)),
      m_ticks(&SystemTicks), m_help(std::make_unique<CHelpPage>())
{
    setObjectName(QStringLiteral("BrixPulseView"));
    // Without tracking, moves would arrive with a button held down and not otherwise, and hovering
    // and tips over painted parts would not work.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Every pixel is painted from the canvas, so nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    // Each section takes its place in the array before it is created, so a section can already
    // find the ones before it while creating its controls.
    struct Placement
    {
        SectionIndex index;
        int32_t x;
        int32_t y;
    };
    // The objects are made in a pass of their own because the placements below ask several of them
    // for their width or height.
    for (int32_t i = 0; i < kSectionCount; ++i)
        m_sections[static_cast<std::size_t>(i)] = factory(static_cast<SectionIndex>(i));
    const int32_t barHeight = GetSection(kControlBar).GetHeight();
    const int32_t songHeight = GetSection(kSongArranger).GetHeight();
    const Placement placements[] = {
        {kControlBar, 0, 0},
        {kSongArranger, 0, barHeight},
        {kDrumList, 0, barHeight + songHeight},
        {kPatternEditor, GetSection(kDrumList).GetWidth(), barHeight + songHeight},
        {kSoundBrowser, 0, barHeight},
        {kAudioSettings, GetSection(kSoundBrowser).GetWidth(), barHeight},
    };
    for (const Placement& placement : placements)
        GetSection(placement.index).Create(this, placement.x, placement.y);
    // The view starts on the song screen; these two lie over the same area and would otherwise be
    // hit and painted as well.
    GetSection(kAudioSettings).Hide();
    GetSection(kSoundBrowser).Hide();

    m_strip = std::make_unique<CStatusStrip>();

    m_autosaveTimer = startTimer(kAutosavePeriodMs);
    // Installed on the application, the filter sees events of objects outside this view too, which
    // is why eventFilter tests where a press belongs.
    qApp->installEventFilter(this);
    resize(kMinimumWidth, kMinimumHeight);
}

// Takes things down in the reverse of their dependence: first the filter and timer that could call
// back into the view, then playback, then the sections.
CBrixPulseView::~CBrixPulseView()
{
    // QObject would drop the filter by itself, but not until the members used in eventFilter were
    // gone.
    qApp->removeEventFilter(this);
    if (m_autosaveTimer != 0)
        killTimer(m_autosaveTimer);
    if (IsPlaying())
        StopPlayback();
    // The sections own their controls and must let them go before the widget deletes its children.
    m_hoverSection = nullptr;
    m_captureSection = nullptr;
    for (auto& section : m_sections)
        section.reset();
}

// The standard factory. There is no default label, so a compiler can warn when a new index is not
// handled here. Whatever is not returned inside the switch ends up as the audio settings.
std::unique_ptr<CSectionHandler> CBrixPulseView::MakeStandardSection(SectionIndex index)
{
    switch (index)
    {
    case kControlBar:
        return std::make_unique<CControlHandler>();
    case kSongArranger:
        return std::make_unique<CSongHandler>();
    case kDrumList:
        return std::make_unique<CDrumsHandler>();
    case kPatternEditor:
        return std::make_unique<CPatternHandler>();
    case kSoundBrowser:
        return std::make_unique<CSoundsHandler>();
    case kAudioSettings:
    case kSectionCount:
        break;
    }
    return std::make_unique<CAudioHandler>();
}

CSong& CBrixPulseView::GetSong() const
{
    return m_document.GetSong();
}

// Compares the exact dynamic type, so a class derived from the requested one does not match. When
// nothing matches the caller gets the control bar, not an error, and must not cast the result
// blindly.
CSectionHandler& CBrixPulseView::FindSection(const std::type_info& type) const
{
    for (const auto& section : m_sections)
    {
        if (typeid(*section) == type)
            return *section;
    }
    return GetSection(kControlBar);
}

// The hidden test decides between the screens: the point (10, 100) lies both in the song arranger
// and in the sound browser, and the answer is whichever is shown. Null means that no visible
// section is there.
CSectionHandler* CBrixPulseView::SectionAt(int32_t x, int32_t y) const
{
    for (const auto& section : m_sections)
    {
        if (!section->IsHidden() && section->HitTest(x, y))
            return section.get();
    }
    return nullptr;
}

// Places the sections of both screens, hidden ones included, so a later switch finds them at the
// right size. Below the minimum size the old rectangles stay as they are.
void CBrixPulseView::Layout(int32_t cw, int32_t ch)
{
    if (cw < kMinimumWidth || ch < kMinimumHeight)
        return;
    // The surplus over the minimum goes to the sections that can grow. With 100 pixels more width
    // and 50 more height the pattern editor becomes 556 by 391 and the audio settings 713 by 536,
    // while the drum list keeps its width of 324. Both screens end at the same row, since 39 + 486
    // and 184 + 341 are both 525, plus the extra height.
    const int32_t ew = cw - kMinimumWidth;
    const int32_t eh = ch - kMinimumHeight;
    GetSection(kControlBar).SetRect(0, 0, cw, 39);
    GetSection(kSongArranger).SetRect(0, 39, cw, 145);
    GetSection(kDrumList).SetRect(0, 184, 324, 341 + eh);
    GetSection(kPatternEditor).SetRect(324, 184, 456 + ew, 341 + eh);
    GetSection(kSoundBrowser).SetRect(0, 39, 167, 486 + eh);
    GetSection(kAudioSettings).SetRect(167, 39, 613 + ew, 486 + eh);
    update();
}

// The gesture is ended while the section it began in is still shown. The control bar belongs to
// both screens and is left alone.
void CBrixPulseView::ShowSongScreen()
{
    EndGesture();
    // Noted for DropAfterScreenSwitch, which judges the next press on the view by it.
    m_screenSwitchTime = m_ticks();
    GetSection(kSoundBrowser).Hide();
    GetSection(kAudioSettings).Hide();
    GetSection(kSongArranger).Show();
    GetSection(kDrumList).Show();
    GetSection(kPatternEditor).Show();
    Layout(width(), height());
}

void CBrixPulseView::ShowSoundsScreen()
{
    EndGesture();
    m_screenSwitchTime = m_ticks();
    GetSection(kSongArranger).Hide();
    GetSection(kDrumList).Hide();
    GetSection(kPatternEditor).Hide();
    GetSection(kSoundBrowser).Show();
    GetSection(kAudioSettings).Show();
    Layout(width(), height());
}

// The arranger stands for its whole screen, because the two switching methods hide and show it
// together with the drum list and the pattern editor.
bool CBrixPulseView::IsSongScreen() const
{
    return !GetSection(kSongArranger).IsHidden();
}

void CBrixPulseView::OnInitialUpdate()
{
    // The history started again with the new song; an edit noted on the old one is gone with it.
    m_steps->Forget();
    for (const auto& section : m_sections)
        section->OnSongChanged();
    // Reported after the sections have taken over the new song, so that the state shown belongs to
    // its history.
    m_steps->ReportUndoState();
    update();
}

void CBrixPulseView::PrepareVersionsWhilePlaying()
{
    // An edit can bring a tempo that no drum has a version for yet (a tempo change with stretch
    // to fit on, a drum newly placed). Building those here, off the song lock, usually finishes
    // long before playback reaches the bar, instead of making the playback thread build them in
    // the middle of a block. With nothing missing this costs two short lock holds.
    if (IsPlaying())
        m_document.GetSong().PrepareVersions();
}

// The number is registered on the first call and kept in a static, so the poster and event()
// compare the same value. Initialising a local static is thread-safe, so the first call may come
// from any thread.
QEvent::Type CBrixPulseView::PlayPositionEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type CBrixPulseView::PlayStoppedEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// Posting is allowed from any thread; the sections are then called from event() in the view's own
// thread. Qt takes ownership of the event and deletes it.
void CBrixPulseView::PostPlayPosition()
{
    QCoreApplication::postEvent(this, new QEvent(PlayPositionEventType()));
}

void CBrixPulseView::PostPlayStopped()
{
    QCoreApplication::postEvent(this, new QEvent(PlayStoppedEventType()));
}

// Delivers the command from the event loop, after the current handler has returned. If the control
// is deleted in between, the guard turns null, SectionOwning finds no owner and the command is
// dropped. With the view as context object, a call still queued when the view goes is dropped too.
void CBrixPulseView::PostCommand(int32_t id, QWidget* control)
{
    QPointer<QWidget> guard(control);
    QMetaObject::invokeMethod(
        this, [this, id, guard]() { DeliverCommand(id, guard.data()); }, Qt::QueuedConnection);
}

void CBrixPulseView::DeliverCommand(int32_t id, QWidget* control)
{
    CSectionHandler* owner = SectionOwning(control);
    if (owner == nullptr)
        return;
    owner->OnCommand(id);
    // An entry in an edit box is complete when it is reported: it is a step of its own, not part
    // of whatever the mouse does next.
    if (qobject_cast<CCustomEdit*>(control) != nullptr)
        CommitEditNow();
}

// Either function may be empty: StartPlayback then answers false and StopPlayback does nothing.
void CBrixPulseView::SetPlaybackHooks(std::function<bool()> start, std::function<void()> stop)
{
    m_startPlayback = std::move(start);
    m_stopPlayback = std::move(stop);
}

bool CBrixPulseView::StartPlayback()
{
    // Cleared before the start, so that what the start itself has to say (a driver that fell
    // back) stays on show.
    if (m_strip->Clear())
        InvalidateStrip();
    return m_startPlayback && m_startPlayback();
}

void CBrixPulseView::ShowNotice(const QString& text)
{
    if (m_strip->AddNotice(text))
        InvalidateStrip();
}

void CBrixPulseView::ShowLateBlocks(uint32_t total)
{
    m_strip->SetLateBlocks(total);
    InvalidateStrip();
}

QString CBrixPulseView::LateBlocksText(uint32_t total)
{
    return CStatusStrip::LateBlocksText(total);
}

// paintEvent draws this same string, so what is returned here agrees with what the strip is given
// to show.
QString CBrixPulseView::GetStatusText() const
{
    return m_strip->Text(m_steps->GetHistoryText());
}

// Invalidates just the band at the bottom. paintEvent skips sections that do not reach into it, so
// frequent changes of the text stay cheap.
void CBrixPulseView::InvalidateStrip()
{
    update(0, height() - kStripHeight, width(), kStripHeight);
}

void CBrixPulseView::StopPlayback()
{
    if (m_stopPlayback)
        m_stopPlayback();
}

// The mode is stored first because ShownPatternChanged reads it. Switching the mode off sends no
// pattern to a running loop.
void CBrixPulseView::SetPatternMode(bool on)
{
    m_patternMode = on;
    ShownPatternChanged();
}

// Null stands for no loop: the mode is off or the selection names no existing pattern. With four
// patterns the indices 0 to 3 pass, while -1 and 4 give null.
CPattern* CBrixPulseView::GetLoopPattern() const
{
    const int32_t shown = m_selection->GetPattern();
    if (!m_patternMode || shown < 0 || shown >= static_cast<int32_t>(GetSong().GetPatterns().size()))
        return nullptr;
    return GetSong().GetPattern(shown);
}

void CBrixPulseView::ShownPatternChanged()
{
    // Only a loop under way is told: a stopped one takes the pattern when PLAY starts it.
    if (m_patternMode && IsPlaying() && m_loopPattern)
        if (CPattern* pattern = GetLoopPattern())
            m_loopPattern(pattern);
}

bool CBrixPulseView::IsPlaying() const
{
    return m_document.GetSong().GetPlaying() != 0;
}

// An empty text stands for success. Two failures in a row with the same message emit one signal,
// and the next success emits another with an empty text, by which a listener can take its warning
// away. The exception is caught here because it must not travel through Qt's event delivery.
void CBrixPulseView::RunAutosave()
{
    QString problem;
    try
    {
        m_document.Autosave();
    }
    catch (const std::exception& error)
    {
        problem = QString::fromStdString(error.what());
    }
    // A box every two minutes would interrupt the work it protects, so the window is told once,
    // and again only when the reason changes or autosaving works again.
    if (problem == m_autosaveProblem)
        return;
    m_autosaveProblem = problem;
    emit AutosaveProblemChanged(problem);
}

// A period of 20 ms becomes 100; zero would make Qt fire the timer whenever the event loop is
// idle. The new timer has an id of its own, and timerEvent compares with the stored one.
void CBrixPulseView::SetAutosavePeriod(int32_t ms)
{
    if (m_autosaveTimer != 0)
        killTimer(m_autosaveTimer);
    m_autosaveTimer = startTimer(std::max<int32_t>(ms, 100));
}

QString CBrixPulseView::GetHelpFile() const
{
    return m_help->GetFile();
}

void CBrixPulseView::SetHelpFile(QString path)
{
    m_help->SetFile(std::move(path));
}

void CBrixPulseView::SetHelpSeams(UrlOpener opener, MessageSink message)
{
    m_help->SetSeams(std::move(opener), std::move(message));
}

void CBrixPulseView::ShowHelp()
{
    m_help->Show(window());
}

// Makes the section the receiver of moves and presses wherever the pointer is; null ends that. The
// member is set even while the view is not visible, when a widget cannot grab the mouse, so
// routing works the same there.
void CBrixPulseView::SetCaptureSection(CSectionHandler* section)
{
    m_captureSection = section;
    // The window system's capture keeps the drag going when the pointer leaves the window.
    if (isVisible())
    {
        if (section != nullptr)
            grabMouse();
        else
            releaseMouse();
    }
}

QWidget* CBrixPulseView::GetControl(int32_t id) const
{
    const auto found = m_controls.find(id);
    return found != m_controls.end() ? found->second : nullptr;
}

// The map refers to the control without owning it, so UnregisterControl has to be called before
// the control is deleted. The assertion vanishes in release builds, where a second control with
// the same identifier would replace the first in the map.
void CBrixPulseView::RegisterControl(int32_t id, QWidget* control)
{
    assert(m_controls.find(id) == m_controls.end() && "control identifiers are unique across the view");
    m_controls[id] = control;
    m_tips->Watch(control);
}

// An unknown identifier gives a null control, which TipFor answers with an empty text.
std::string CBrixPulseView::GetControlTip(int32_t id) const
{
    return TipFor(GetControl(id));
}

std::string CBrixPulseView::TipFor(const QWidget* control) const
{
    const auto* producer = qobject_cast<const CGraphicalProducer*>(control);
    const CSectionHandler* owner = SectionOwning(control);
    if (producer == nullptr || owner == nullptr)
        return {};
    std::string text = owner->GetControlTip(producer->Id());
    // A value control with nothing more to say still shows a text it had to cut in full.
    if (const auto* option = qobject_cast<const CGraphicOption*>(control); option != nullptr && text.empty())
        text = option->GetCutText();
    return text;
}

// Searches by widget, as the caller need not know the identifier. The loop has to end after the
// erase, which invalidates the iterator.
void CBrixPulseView::UnregisterControl(QWidget* control)
{
    for (auto it = m_controls.begin(); it != m_controls.end(); ++it)
    {
        if (it->second == control)
        {
            m_controls.erase(it);
            return;
        }
    }
}

QPoint CBrixPulseView::CursorPosition() const
{
    return mapFromGlobal(QCursor::pos());
}

// Unlike SectionAt this includes hidden sections, so a notification from a control still arrives
// when its screen has just been switched away.
CSectionHandler* CBrixPulseView::SectionOwning(const QWidget* control) const
{
    if (control == nullptr)
        return nullptr;
    for (const auto& section : m_sections)
    {
        if (section->OwnsControl(control))
            return section.get();
    }
    return nullptr;
}

// Runs the command at once, within the caller's handler; PostCommand is the way for commands that
// must wait until that handler has returned.
void CBrixPulseView::OnControlCommand(int32_t id, QWidget* control)
{
    if (CSectionHandler* owner = SectionOwning(control))
        owner->OnCommand(id);
}

// The section handles the new position first, so the refreshed tip can show its result.
void CBrixPulseView::OnControlHScroll(int32_t id, int32_t position, QWidget* control)
{
    if (CSectionHandler* owner = SectionOwning(control))
        owner->OnHScroll(id, position);
    m_tips->Refresh(control);
}

void CBrixPulseView::OnControlVScroll(int32_t id, int32_t position, QWidget* control)
{
    if (CSectionHandler* owner = SectionOwning(control))
        owner->OnVScroll(id, position);
    m_tips->Refresh(control);
}

CSectionHandler* CBrixPulseView::ReceiverAt(int32_t x, int32_t y) const
{
    return m_captureSection != nullptr ? m_captureSection : SectionAt(x, y);
}

// Sections get coordinates relative to their own corner: with the audio settings at (167, 39), the
// point (200, 100) arrives as (33, 61). During a capture these can be negative or lie beyond the
// section's size, and hover and tips are left alone.
void CBrixPulseView::RouteMouseMove(int32_t x, int32_t y)
{
    if (m_captureSection != nullptr)
    {
        m_captureSection->OnMouseMove(x - m_captureSection->GetX(), y - m_captureSection->GetY());
        return;
    }
    CSectionHandler* section = SectionAt(x, y);
    if (section == nullptr)
        return;
    // The section left behind is told before the new one gets its first move, so two sections are
    // not highlighted at once.
    if (section != m_hoverSection)
    {
        if (m_hoverSection != nullptr)
            m_hoverSection->OnMouseLeave();
        m_hoverSection = section;
    }
    section->OnMouseMove(x - section->GetX(), y - section->GetY());
    m_tips->ShowAt(this, mapToGlobal(QPoint(x, y)),
                   section->GetTipAt(x - section->GetX(), y - section->GetY()));
}

// Tells whether a press follows a screen switch so closely that it is probably the second half of
// a double click, which would hit whatever the new screen has under the pointer. With an interval
// of 400 ms and a switch at 10000, a press at 10250 is dropped and one at 10500 is not.
bool CBrixPulseView::DropAfterScreenSwitch()
{
    // Zero means that no switch is waiting to be judged.
    if (m_screenSwitchTime == 0)
        return false;
    // Unsigned subtraction keeps the elapsed time right across the 49-day wrap of the tick count.
    const uint32_t elapsed = m_ticks() - m_screenSwitchTime;
    // One press uses up the mark, dropped or not, so a further press at 10300 already goes
    // through.
    m_screenSwitchTime = 0;
    const auto limit = static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    return elapsed <= limit;
}

void CBrixPulseView::RouteButtonDown(Qt::MouseButton button, int32_t x, int32_t y, bool doubleClick)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const bool left = button == Qt::LeftButton;
    // The release of a dropped press must be swallowed too, or a section would get a release
    // without its press. Left and right have separate flags because both buttons can be down
    // together.
    if (DropAfterScreenSwitch())
    {
        (left ? m_ignoreLeftRelease : m_ignoreRightRelease) = true;
        return;
    }
    m_steps->BeforePress(this);
    if (left)
        setFocus(Qt::MouseFocusReason);
    CSectionHandler* section = ReceiverAt(x, y);
    if (section == nullptr)
        return;
    // Set for the length of the call below, so that the section can ask the view whether the press
    // is a double click.
    m_doubleClick = doubleClick;
    if (left)
        section->OnLButtonDown(x - section->GetX(), y - section->GetY());
    else
        section->OnRButtonDown(x - section->GetX(), y - section->GetY());
    m_doubleClick = false;
}

void CBrixPulseView::RouteButtonUp(Qt::MouseButton button, int32_t x, int32_t y)
{
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    const bool left = button == Qt::LeftButton;
    // A reference, so that clearing it resets the member of the button in question.
    bool& ignore = left ? m_ignoreLeftRelease : m_ignoreRightRelease;
    if (ignore)
    {
        ignore = false;
        return;
    }
    // While a section holds the capture it gets the release even outside its area, which lets it
    // finish the drag.
    CSectionHandler* section = ReceiverAt(x, y);
    if (section == nullptr)
        return;
    if (left)
        section->OnLButtonUp(x - section->GetX(), y - section->GetY());
    else
        section->OnRButtonUp(x - section->GetX(), y - section->GetY());
}

void CBrixPulseView::RouteWheel(int32_t x, int32_t y, int32_t notches, bool across)
{
    // A drag in progress keeps what it is dragging where it is.
    if (m_captureSection != nullptr || notches == 0)
        return;
    if (CSectionHandler* section = SectionAt(x, y))
        section->OnMouseWheel(x - section->GetX(), y - section->GetY(), notches, across);
}

// Asks the section to give up its gesture; whether it also releases the mouse is left to it, which
// is why EndGesture looks again.
void CBrixPulseView::CancelCapture()
{
    if (m_captureSection != nullptr)
        m_captureSection->CancelCapture();
}

void CBrixPulseView::EndGesture()
{
    // A drag or a one-shot mode belongs to the screen it began on. Left running, the hidden
    // section would keep the mouse, and presses on the other screen would edit what cannot be
    // seen.
    CancelCapture();
    // A section with nothing of its own to cancel must still give the mouse back.
    if (m_captureSection != nullptr)
        SetCaptureSection(nullptr);
}

bool CBrixPulseView::PreTranslateKey(int key, Qt::KeyboardModifiers modifiers, QWidget* focus)
{
    return CViewKeys(*this).Translate(key, modifiers, focus);
}

// Pressing or releasing a modifier key brings no mouse move, so the pointer position is fetched
// here and the section under it is told.
void CBrixPulseView::ModifierKeysChanged()
{
    const QPoint cursor = CursorPosition();
    if (CSectionHandler* section = SectionAt(cursor.x(), cursor.y()))
        section->OnModifierKeys(cursor.x() - section->GetX(), cursor.y() - section->GetY());
}

bool CBrixPulseView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave)
        m_steps->OnLeave(watched);
    // A press on one of the controls; presses on the view itself come through RouteButtonDown.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched != this)
    {
        // The filter also sees objects that are no widgets, for which the cast gives null, and
        // widgets of other windows such as dialogs, which must not count as a press in this view.
        // The press itself is passed on.
        auto* pressed = qobject_cast<QWidget*>(watched);
        if (pressed != nullptr && pressed->window() == window() && isAncestorOf(pressed))
            m_steps->BeforePress(pressed);
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    // An empty result leaves the key to the default handling; otherwise the value tells Qt whether
    // the event stops here.
    if (const std::optional<bool> taken = CViewKeys(*this).Filter(watched, *static_cast<QKeyEvent*>(event)))
        return *taken;
    return QWidget::eventFilter(watched, event);
}

bool CBrixPulseView::event(QEvent* event)
{
    if (event->type() == PlayPositionEventType())
    {
        // Hidden sections are told as well, so they are in step with playback when their screen is
        // shown.
        for (const auto& section : m_sections)
            section->OnPlayPosition();
        return true;
    }
    if (event->type() == PlayStoppedEventType())
    {
        for (const auto& section : m_sections)
            section->OnPlayStopped();
        return true;
    }
    if (event->type() == CValueChangedEvent::EventType())
    {
        const auto* changed = static_cast<CValueChangedEvent*>(event);
        QWidget* control = changed->Control();
        if (CSectionHandler* owner = SectionOwning(control))
        {
            // The value is read from the control at delivery, not from the event. A control that
            // is no option causes no OnValueChanged, though its tip is still refreshed.
            if (const auto* option = dynamic_cast<const CGraphicOption*>(control))
                owner->OnValueChanged(changed->Id(), option->GetValue());
        }
        m_tips->Refresh(control);
        return true;
    }
    // The release of the button may go to another window, so a drag is not left waiting for it.
    // There is no return here, because the base class has to see the event too.
    if (event->type() == QEvent::WindowDeactivate)
        CancelCapture();
    // A name's tip belongs to a point of the window and goes when the pointer leaves it.
    if (event->type() == QEvent::Leave)
        m_tips->ShowAt(this, QPoint(), std::string());
    return QWidget::event(event);
}

void CBrixPulseView::paintEvent(QPaintEvent* event)
{
    const int32_t cw = width();
    const int32_t ch = height();
    // A canvas of the wrong size is replaced. Parts of the new one that have not been painted do
    // not reach the window, as the copy at the end covers the clip rectangle alone.
    if (!m_canvas || m_canvas->Width() != cw || m_canvas->Height() != ch)
        m_canvas = std::make_unique<CGraphicScreenImage>(cw, ch);
    const QRect clip = event->rect();
    {
        // Sections outside the invalid region are not painted at all.
        CGraphicImage::ScopedClip invalid(*m_canvas, clip.x(), clip.y(), clip.width(), clip.height());
        for (const auto& section : m_sections)
        {
            if (section->IsHidden() || !section->GetRect().intersects(clip))
                continue;
            // The origin has to move first, since the clip after it is given in the section's own
            // coordinates. Both are undone at the end of each pass, before the next section is
            // painted.
            CGraphicImage::ScopedOrigin origin(*m_canvas, section->GetX(), section->GetY());
            CGraphicImage::ScopedClip own(*m_canvas, 0, 0, section->GetWidth() + section->GetExtraWidth(),
                                          section->GetHeight() + section->GetExtraHeight());
            section->Paint(*m_canvas);
        }
        m_strip->Paint(*m_canvas, cw, ch, GetStatusText());
    }
    QPainter painter(this);
    m_canvas->CopyToDC(painter, clip.x(), clip.y(), clip.x(), clip.y(), clip.width(), clip.height());
}

void CBrixPulseView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Layout(width(), height());
}

void CBrixPulseView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    RouteMouseMove(at.x(), at.y());
}

void CBrixPulseView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    RouteButtonDown(event->button(), at.x(), at.y(), false);
}

void CBrixPulseView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    RouteButtonUp(event->button(), at.x(), at.y());
}

// Qt sends this event in place of the second press, so it is routed as a press with the flag set;
// otherwise the sections would miss every second click of a fast series.
void CBrixPulseView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    RouteButtonDown(event->button(), at.x(), at.y(), true);
}

void CBrixPulseView::wheelEvent(QWheelEvent* event)
{
    // An event left unaccepted would travel on to the parent widget.
    event->accept();
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    // Fine-grained devices send many small deltas, so an event may yield no whole notch;
    // RouteWheel ignores a count of zero.
    const CWheelAccumulator::Turn turn = m_wheel.Add(angle.x(), angle.y(), pixels.x(), pixels.y());
    const QPoint at = event->position().toPoint();
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    // Shift turns an ordinary wheel into a sideways one.
    RouteWheel(at.x(), at.y(), turn.notches, turn.sideways || shift);
}

void CBrixPulseView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_autosaveTimer)
    {
        RunAutosave();
        return;
    }
    QWidget::timerEvent(event);
}
