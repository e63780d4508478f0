#pragma once

#include "screens/CEditSteps.h"
#include "screens/CHelpPage.h"
#include "screens/CStatusStrip.h"
#include "song/CSongHistory.h"
#include "toolkit/CControlListener.h"
#include "toolkit/CWheelAccumulator.h"

#include <QEvent>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

class CBrixPulseDoc;
class CGraphicImage;
class CGraphicScreenImage;
class CPattern;
class CScreenSelection;
class CSectionHandler;
class CTipAdapter;
class CSong;

// The whole client area of the main window: it creates the six sections, lays them out when the
// window is resized, paints them through one off-screen canvas, routes mouse, keyboard, control and
// playback notifications to them, and switches between the song screen and the sounds screen.
class CBrixPulseView : public QWidget, public CControlListener
{
    Q_OBJECT

public:
    enum SectionIndex : int32_t
    {
        kControlBar = 0,
        kSongArranger = 1,
        kDrumList = 2,
        kPatternEditor = 3,
        kSoundBrowser = 4,
        kAudioSettings = 5,
        kSectionCount = 6
    };

    static constexpr int32_t kMinimumWidth = 780;
    static constexpr int32_t kMinimumHeight = 538;
    static constexpr int32_t kStripWidth = CStatusStrip::kWidth;
    static constexpr int32_t kStripHeight = CStatusStrip::kHeight;
    static constexpr int32_t kAutosavePeriodMs = 120000;
    // How often a noted edit looks again whether the mouse has been let go.
    static constexpr int32_t kCommitPollMs = 50;
    // Notches of the wheel on one control are one undo step while each follows the one before
    // within this time (and the pointer stays on the control, and nothing else is edited).
    static constexpr int32_t kWheelRunMs = 1000;
    // The help page, relative to the program's data folder (beside Sounds and Songs).
    static constexpr const char* kHelpFileName = CHelpPage::kFileName;

    // Makes the section for a slot of the array; the window uses the six real sections, tests may
    // put recording ones with the same geometry in their places.
    using SectionFactory = std::function<std::unique_ptr<CSectionHandler>(SectionIndex)>;
    using TickSource = std::function<uint32_t()>;
    // Hands a page to the desktop's browser; false when nothing could show it.
    using UrlOpener = CHelpPage::UrlOpener;
    // Tells the user about a failure, owned by the window.
    using MessageSink = CHelpPage::MessageSink;

    explicit CBrixPulseView(CBrixPulseDoc& document, QWidget* parent = nullptr);
    CBrixPulseView(CBrixPulseDoc& document, const SectionFactory& factory, QWidget* parent = nullptr);
    ~CBrixPulseView() override;

    static std::unique_ptr<CSectionHandler> MakeStandardSection(SectionIndex index);

    CBrixPulseDoc& GetDocument() const noexcept { return m_document; }
    CSong& GetSong() const;
    // What the sections share and how they tell each other of changes to it.
    CScreenSelection& GetSelection() const noexcept { return *m_selection; }
    CSectionHandler& GetSection(int32_t index) const { return *m_sections[static_cast<std::size_t>(index)]; }
    // The first section of exactly that class; the control bar when there is none.
    CSectionHandler& FindSection(const std::type_info& type) const;
    // The first section in array order that is shown and contains the point (view coordinates).
    CSectionHandler* SectionAt(int32_t x, int32_t y) const;

    // Lays the sections out for a client area; smaller than 780 x 538 changes nothing.
    void Layout(int32_t clientWidth, int32_t clientHeight);
    void ShowSongScreen();
    void ShowSoundsScreen();
    bool IsSongScreen() const;

    // The song changed wholesale (new, opened, restored): every section re-reads it.
    void OnInitialUpdate();

    // Safe from any thread: the playback thread reports through these.
    void PostPlayPosition();
    void PostPlayStopped();
    static QEvent::Type PlayPositionEventType();
    static QEvent::Type PlayStoppedEventType();

    // A command from a control, delivered later on this thread like a posted message.
    void PostCommand(int32_t id, QWidget* control);

    // The transport: the window supplies how playback starts and stops.
    void SetPlaybackHooks(std::function<bool()> start, std::function<void()> stop);
    // Clears the notices of the last run before it starts the next.
    bool StartPlayback();
    void StopPlayback();
    bool IsPlaying() const;
    // Pattern mode: PLAY loops the pattern the editor shows instead of playing the selection.
    // The choice counts from the next start; while a loop plays, showing another pattern hands
    // it to the loop hook, which switches at the next bar line.
    void SetPatternMode(bool on);
    bool IsPatternMode() const noexcept { return m_patternMode; }
    // What a start should loop: the shown pattern in pattern mode, else null for the selection.
    CPattern* GetLoopPattern() const;
    void SetLoopHook(std::function<void(CPattern*)> hook) { m_loopPattern = std::move(hook); }
    // The shown pattern changed: a loop that plays follows it.
    void ShownPatternChanged();

    // What the view does for the save shortcut when the song has no file name yet.
    void SetSaveAsHandler(std::function<void()> handler) { m_saveAs = std::move(handler); }
    // Runs the autosave when the song has unsaved changes; what the two-minute timer does. A
    // failure is told once through AutosaveProblemChanged, and the next tick tries again.
    void RunAutosave();
    // The timer's period; the settings can shorten it (tests do) or lengthen it.
    void SetAutosavePeriod(int32_t ms);
    // Why the last autosave failed; empty while autosaving works.
    const QString& GetAutosaveProblem() const { return m_autosaveProblem; }
    // Opens the help page in the desktop's browser, or says why it cannot.
    void ShowHelp();
    // The application knows its data folder; until it tells, the page is looked for beside the
    // executable.
    void SetHelpFile(QString path);
    QString GetHelpFile() const;
    // Tests replace the browser and the message box, which would otherwise leave the test run.
    void SetHelpSeams(UrlOpener opener, MessageSink message);

    void SetTickSource(TickSource ticks) { m_ticks = std::move(ticks); }

    // Short news about the sound that must not stop the user with a box (a driver or device that
    // fell back to the default, playback that fell behind) is written over the left of the
    // bottom strip, on both screens, until the next Play. Notices add up, each told once.
    void ShowNotice(const QString& text);
    // Playback's count of late blocks in the current run; 0 takes the warning away.
    void ShowLateBlocks(uint32_t total);
    // The line the strip shows now; empty for none.
    QString GetStatusText() const;
    static QString LateBlocksText(uint32_t total);

    // Undo and redo: a section reports each edit through NoteEdit, with what it did in a few words;
    // the edits of one action of the user become one step (see CEditSteps).
    void NoteEdit(const std::string& description) { m_steps->NoteEdit(description); }
    bool CommitEdit() { return m_steps->CommitEdit(); }
    bool CommitEditNow() { return m_steps->CommitEditNow(); }
    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y).
    void UndoStep() { m_steps->UndoStep(); }
    void RedoStep() { m_steps->RedoStep(); }
    // What the last undo or redo said; empty once something else is edited.
    const QString& GetHistoryText() const noexcept { return m_steps->GetHistoryText(); }

    // Mouse routing, in view coordinates; the window's mouse events come through here.
    void RouteMouseMove(int32_t x, int32_t y);
    void RouteButtonDown(Qt::MouseButton button, int32_t x, int32_t y, bool doubleClick);
    void RouteButtonUp(Qt::MouseButton button, int32_t x, int32_t y);
    // Whole notches of the wheel at (x, y); see CSectionHandler::OnMouseWheel.
    void RouteWheel(int32_t x, int32_t y, int32_t notches, bool across);
    // The key table applied before a key reaches any control; true when the key is consumed.
    bool PreTranslateKey(int key, Qt::KeyboardModifiers modifiers, QWidget* focus);
    // While playing, builds the drums' versions an edit has made necessary.
    void PrepareVersionsWhilePlaying();

    // The section framework's side of the view.
    bool IsDoubleClick() const noexcept { return m_doubleClick; }
    CSectionHandler* GetCaptureSection() const noexcept { return m_captureSection; }
    CSectionHandler* GetHoverSection() const noexcept { return m_hoverSection; }
    void SetCaptureSection(CSectionHandler* section);
    // Asks the section that keeps the mouse to drop what it is doing (Escape).
    void CancelCapture();
    QWidget* GetControl(int32_t id) const;
    void RegisterControl(int32_t id, QWidget* control);
    // The tooltip a control shows now, as its section words it; empty for none.
    std::string GetControlTip(int32_t id) const;
    const CTipAdapter& GetTips() const noexcept { return *m_tips; }
    void UnregisterControl(QWidget* control);
    QPoint CursorPosition() const;

    // CControlListener
    void OnControlCommand(int32_t id, QWidget* control) override;
    void OnControlHScroll(int32_t id, int32_t position, QWidget* control) override;
    void OnControlVScroll(int32_t id, int32_t position, QWidget* control) override;
    void OnControlWheel(QWidget* control) override { m_steps->OnControlWheel(control); }

signals:
    // The song was saved under a name, so the frame's caption may have to change.
    void DocumentSaved();
    // The autosave started failing (with the reason) or works again (empty).
    void AutosaveProblemChanged(const QString& problem);
    // What can be undone or redone changed, or the modified flag with it.
    void UndoStateChanged(bool canUndo, bool canRedo);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // The undo steps reach the view's ticks, its strip, its commands and its gesture.
    friend class CEditSteps;
    friend class CViewKeys;

    CSectionHandler* SectionOwning(const QWidget* control) const;
    std::string TipFor(const QWidget* control) const;
    CSectionHandler* ReceiverAt(int32_t x, int32_t y) const;
    // Cancels whatever the mouse is doing, as a switch of screens must.
    void EndGesture();
    bool DropAfterScreenSwitch();
    void DeliverCommand(int32_t id, QWidget* control);
    void ModifierKeysChanged();
    void InvalidateStrip();

    CBrixPulseDoc& m_document;
    // Made before the sections, whose controls it watches, and gone after them.
    std::unique_ptr<CTipAdapter> m_tips;
    // Made before the sections, which observe it, and gone after them.
    std::unique_ptr<CScreenSelection> m_selection;
    std::unique_ptr<CEditSteps> m_steps;
    std::array<std::unique_ptr<CSectionHandler>, kSectionCount> m_sections;
    std::map<int32_t, QWidget*> m_controls;
    CSectionHandler* m_captureSection = nullptr;
    CSectionHandler* m_hoverSection = nullptr;
    bool m_doubleClick = false;
    uint32_t m_screenSwitchTime = 0;
    bool m_ignoreLeftRelease = false;
    bool m_ignoreRightRelease = false;
    std::unique_ptr<CStatusStrip> m_strip;
    std::unique_ptr<CGraphicScreenImage> m_canvas;
    int m_autosaveTimer = 0;
    QString m_autosaveProblem;
    TickSource m_ticks;
    std::function<bool()> m_startPlayback;
    std::function<void()> m_stopPlayback;
    std::function<void(CPattern*)> m_loopPattern;
    bool m_patternMode = false;
    std::function<void()> m_saveAs;
    std::unique_ptr<CHelpPage> m_help;
    CWheelAccumulator m_wheel;
};
