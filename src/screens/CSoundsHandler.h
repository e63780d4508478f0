#pragma once

#include "screens/CScreenSelection.h"
#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicImage.h"

#include <functional>
#include <memory>
#include <string>

class CGraphicFont;
class CGraphicVScroll;
class CSound;
class CSoundLibrary;
class QUrl;

// The sound browser on the left of the sounds screen: the sample folders of the library as a
// scrolling list, from which the sample of one drum, the selected drum, is chosen.
class CSoundsHandler : public CSectionHandler
{
public:
    static constexpr int32_t kRefresh = 4001;
    static constexpr int32_t kOptions = 4002;
    static constexpr int32_t kBack = 4003;
    static constexpr int32_t kOpen = 4004;
    static constexpr int32_t kAudioOutput = 4005;
    static constexpr int32_t kVScroll = 4010;

    static constexpr int32_t kListX = 8;
    static constexpr int32_t kListY = 31;
    static constexpr int32_t kRowPitch = 17;
    static constexpr int32_t kRowHeight = 15;
    static constexpr int32_t kListHeight = 406;
    // Rows one notch of the wheel scrolls the list by.
    static constexpr int32_t kWheelRows = 3;

    static constexpr const char* kLoadErrorCaption = "Error loading sound file";
    static constexpr const char* kOpenErrorCaption = "Couldn't open folder";
    static constexpr const char* kOpenErrorText =
        "There was a problem opening the folder %s.\n\nPerhaps it does not exist? You can change the "
        "folder brixPulse uses in the folder options dialog.";

    // Tells the user about a failure with a warning box owned by the window.
    using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;
    // Shows a folder in the desktop's file browser; false when nothing could.
    using FolderOpener = std::function<bool(const QUrl&)>;
    // Runs the folder options dialog to its end.
    using OptionsRunner = std::function<void()>;
    // Runs the Audio output dialog to its end; the window owns the sound system it changes.
    using AudioOutputRunner = std::function<void()>;
    static constexpr const char* kAudioOutputTip = "Audio output: sound driver, device and latency";

    CSoundsHandler();
    ~CSoundsHandler() override;

    int32_t GetWidth() const override { return 167; }
    int32_t GetHeight() const override { return 486; }
    int32_t GetStretchColumn() const override { return -1; }
    int32_t GetStretchRow() const override { return 100; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void CancelCapture() override;
    void Paint(CGraphicImage& canvas) override;
    void OnVScroll(int32_t id, int32_t position) override;
    void OnCommand(int32_t id) override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    void OnLButtonUp(int32_t x, int32_t y) override;
    // A right click on a file row plays that file as a test, without giving it to the drum; a
    // second one on the same row while it plays stops it.
    void OnRButtonDown(int32_t x, int32_t y) override;
    // Up and Down move the row highlight, scrolling as needed; Enter chooses the highlighted row
    // as a click does.
    bool OnKeyDown(int key) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    std::string GetTipAt(int32_t x, int32_t y) const override;
    std::string GetControlTip(int32_t id) const override;
    void OnMouseLeave() override;
    void OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across) override;
    void OnSongChanged() override;
    void OnSongEdited(const CSongHistory::Change& change) override;
    void OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight) override;

    // The drum the sounds screen works on from now on; it is one of the current song's drums.
    // The list opens the folders down to its sample and the audio settings show it.
    void SelectDrum(CSound* drum);
    // The selection's drum; null before the section is created.
    CSound* GetSelectedDrum() const;
    void OnDrumChanged(CSound* drum) override;
    void OnDrumSampleChanged() override;
    // Marks the selected drum's sample again, opening the folders down to it, after something
    // other than this list (a preset) has changed it.
    void ShowSelectedSample();
    // Whether the selected drum is still one of the song's drums.
    bool IsSelectedDrumInSong() const;
    // The drum F6 goes back to: the one this browser last showed, while it is still in the song
    // and no other song has come since; null when there is none.
    CSound* GetDrumToReturnTo() const;

    void UpdateScrollRanges();

    // Tests replace the message box, the desktop's file browser and the modal dialog, which would
    // otherwise leave the test run.
    void SetSeams(MessageSink message, FolderOpener opener, OptionsRunner options);
    // The Audio button does nothing until the window says how to run the dialog.
    void SetAudioOutputRunner(AudioOutputRunner runner) { m_runAudioOutput = std::move(runner); }

    // The sample whose row is marked as current.
    const std::string& GetCurrentFolder() const noexcept { return m_currentFolder; }
    const std::string& GetCurrentFileName() const noexcept { return m_currentFileName; }
    // Visible row index under the mouse, or -1.
    int32_t GetHoveredRow() const noexcept { return m_hoveredRow; }
    bool IsHovering() const noexcept { return m_hover; }
    bool IsPressed() const noexcept { return m_pressed; }
    int32_t GetFirstVisibleRow() const;
    // The file the last right click played (folder and name), empty when none is playing.
    const std::string& GetAuditionFolder() const noexcept { return m_auditionFolder; }
    const std::string& GetAuditionFileName() const noexcept { return m_auditionFileName; }
    // The visible row at a point in section coordinates, or -1 (edges and the gaps between rows).
    int32_t RowAt(int32_t x, int32_t y) const;

private:
    CSoundLibrary* Library() const;
    void InvalidateRow(int32_t row) const;
    void InvalidateList() const;
    void ChooseRow(int32_t index);
    void OpenDefaultFolder();
    void ShowDrumSettings();
    // The audio settings' player, through the selection; null when there is none.
    const CScreenSelection::IPreview* Preview() const;
    void StopAudition();
    void MoveHighlight(int32_t step);
    // Takes the selected drum's folder and file as the marked row and opens the folders to it.
    void MarkSelectedSample();
    void Tell(const std::string& caption, const std::string& text) const;

    std::unique_ptr<CGraphicImage> m_background;
    std::unique_ptr<CGraphicAlphaImage> m_plus;
    std::unique_ptr<CGraphicAlphaImage> m_minus;
    std::unique_ptr<CGraphicFont> m_font;
    CGraphicVScroll* m_vScroll = nullptr;

    std::string m_currentFolder;
    std::string m_currentFileName;
    int32_t m_hoveredRow = -1;
    bool m_hover = false;
    bool m_pressed = false;
    // The rows the tree had at the last paint; the scrollbar's range follows it.
    int32_t m_rowsDrawn = 0;
    bool m_doubleClick = false;
    std::string m_auditionFolder;
    std::string m_auditionFileName;
    // Whether the selected drum has been on screen since the song last changed.
    bool m_shown = false;

    MessageSink m_message;
    FolderOpener m_openFolder;
    OptionsRunner m_runOptions;
    AudioOutputRunner m_runAudioOutput;
};
