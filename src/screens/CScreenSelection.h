#pragma once

#include "screens/IScreenSelectionObserver.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

class CSampleBuffer;

// What the screens share: the drum the sounds screen works on, the pattern the editor shows, the
// grid's first visible row and the selected hits. The view owns it; the sections read it, change
// it and hear of each other's changes through it, so that no section has to know another.
class CScreenSelection
{
public:
    // One hit of the shown pattern: the drum's line and the leaf (the beat's place on that line).
    struct Hit
    {
        int32_t line = 0;
        int32_t leaf = 0;
        auto operator<=>(const Hit&) const = default;
    };
    using HitSet = std::set<Hit>;

    // Plays a drum or file to hear it, outside the song: the audio settings do it for the screens.
    class IPreview
    {
    public:
        virtual ~IPreview() = default;
        virtual void PlayPreview(CSampleBuffer sample) const = 0;
        virtual void StopPreview() const = 0;
        virtual bool IsPreviewPlaying() const = 0;
    };

    CScreenSelection() = default;
    CScreenSelection(const CScreenSelection&) = delete;
    CScreenSelection& operator=(const CScreenSelection&) = delete;

    // Observers are told in the order they were added; each must remove itself before it goes.
    void AddObserver(IScreenSelectionObserver* observer);
    void RemoveObserver(IScreenSelectionObserver* observer);

    CSound* GetDrum() const noexcept { return m_drum; }
    // Tells every observer but the source, even when the drum stays: it may have been edited.
    void SetDrum(CSound* drum, IScreenSelectionObserver* source = nullptr);

    int32_t GetPattern() const noexcept { return m_pattern; }
    // Tells every observer but the source when the index differs.
    void SetPattern(int32_t pattern, IScreenSelectionObserver* source = nullptr);
    // Stores the index without telling anyone: for the editor while it reads a new song.
    void ResetPattern(int32_t pattern) noexcept { m_pattern = pattern; }

    const HitSet& GetHits() const noexcept { return m_hits; }
    void SetHits(HitSet hits, IScreenSelectionObserver* source = nullptr);
    void ClearHits(IScreenSelectionObserver* source = nullptr);

    // The display position of the drum in the grid's top row, read from the grid's scrollbar
    // through the source the grid lends; 0 while there is none.
    int32_t GetFirstRow() const { return m_firstRowSource ? m_firstRowSource() : 0; }
    void SetFirstRowSource(std::function<int32_t()> source) { m_firstRowSource = std::move(source); }

    void RowsChanged(IScreenSelectionObserver* source = nullptr);
    void WheelRows(int32_t notches, IScreenSelectionObserver* source = nullptr);
    void PatternsEdited(IScreenSelectionObserver* source = nullptr);
    void DrumSampleChanged(IScreenSelectionObserver* source = nullptr);

    // The preview player, or null while there is none.
    IPreview* GetPreview() const noexcept { return m_preview; }
    void SetPreview(IPreview* preview) noexcept { m_preview = preview; }

private:
    template <class Notice> void Tell(IScreenSelectionObserver* source, Notice notice);

    std::vector<IScreenSelectionObserver*> m_observers;
    CSound* m_drum = nullptr;
    int32_t m_pattern = -1;
    std::function<int32_t()> m_firstRowSource;
    HitSet m_hits;
    IPreview* m_preview = nullptr;
};
