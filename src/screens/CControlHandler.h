#pragma once

#include "screens/CSectionHandler.h"
#include "toolkit/CGraphicImage.h"

#include <functional>
#include <memory>

class CGraphicHScroll;

// The strip along the top of both screens: Play and Stop in one place, the master volume, the
// level meter with its clip light, Undo and Redo, and the file buttons.
class CControlHandler : public CSectionHandler
{
public:
    static constexpr int32_t kPlay = 1001;
    static constexpr int32_t kNew = 1002;
    static constexpr int32_t kOpen = 1003;
    static constexpr int32_t kSave = 1004;
    static constexpr int32_t kWrite = 1005;
    static constexpr int32_t kHelp = 1006;
    static constexpr int32_t kQuit = 1007;
    static constexpr int32_t kStop = 1008;
    static constexpr int32_t kUndo = 1009;
    static constexpr int32_t kRedo = 1010;
    static constexpr int32_t kVolume = 1100;
    // Paints during which the clip light stays on after a clipping block.
    static constexpr int32_t kClipHoldPaints = 8;

    // What the file buttons, and Undo and Redo, ask of the window around the view.
    struct FileActions
    {
        std::function<void()> newSong;
        std::function<void()> openSong;
        std::function<void()> saveSongAs;
        std::function<void()> writeSong;
        std::function<void()> quit;
        std::function<void()> undo;
        std::function<void()> redo;
    };

    int32_t GetWidth() const override { return 780; }
    int32_t GetHeight() const override { return 39; }
    int32_t GetStretchColumn() const override { return 350; }

    void Create(CBrixPulseView* view, int32_t x, int32_t y) override;
    void Paint(CGraphicImage& canvas) override;
    void OnHScroll(int32_t id, int32_t position) override;
    std::string GetControlTip(int32_t id) const override;
    void OnCommand(int32_t id) override;
    void OnPlayPosition() override;
    void OnPlayStopped() override;
    void OnSongChanged() override;
    void OnSongEdited(const CSongHistory::Change& change) override;
    // A pattern loop under way follows the pattern the editor shows.
    void OnPatternChanged(int32_t pattern) override;

    void SetFileActions(FileActions actions) { m_actions = std::move(actions); }
    // Undo and Redo are disabled, and take no clicks, while the history has nothing for them;
    // both start so. May be called before Create: the buttons take the state when they are made.
    void SetUndoState(bool canUndo, bool canRedo);
    void UpdateVolumeSlider();
    int32_t GetClipHold() const noexcept { return m_clipHold; }

private:
    void InvalidateMeter() const;
    // Shows Stop while the song plays and Play otherwise.
    void ShowTransport();
    static void Run(const std::function<void()>& action);

    std::unique_ptr<CGraphicImage> m_background;
    std::unique_ptr<CGraphicImage> m_litMeter;
    CGraphicHScroll* m_volume = nullptr;
    int32_t m_clipHold = 0;
    FileActions m_actions;
    bool m_canUndo = false;
    bool m_canRedo = false;
};
