#pragma once

#include "effects/CEffectClassList.h"
#include "platform/CMemorySettingsStore.h"
#include "screens/CAudioHandler.h"
#include "screens/CBrixPulseView.h"
#include "screens/CControlHandler.h"
#include "screens/CCustomEdit.h"
#include "screens/CDrumsHandler.h"
#include "screens/CPatternHandler.h"
#include "screens/CSongHandler.h"
#include "screens/CSoundsHandler.h"
#include "song/CBrixPulseDoc.h"
#include "sound/CSoundLibrary.h"
#include "toolkit/CGraphicImage.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Section-local places shared by the section tests: the middle of a row of the arranger's tracks,
// of the drum list or of the sound browser; the arranger's cells and bar lines; the drum list's
// name column.
inline int32_t RowY(int32_t row)
{
    return 31 + 17 * row + 7;
}
inline int32_t CellX(int32_t bar)
{
    return 128 + 49 * bar + 24;
}
inline int32_t LineX(int32_t boundary)
{
    return 128 + 49 * boundary;
}
inline constexpr int32_t kNameX = 50;

// Whether two paintings agree on every pixel of the rectangle.
inline bool SameIn(const CGraphicImage& a, const CGraphicImage& b, int32_t x, int32_t y, int32_t w, int32_t h)
{
    for (int32_t j = y; j < y + h; ++j)
        for (int32_t i = x; i < x + w; ++i)
            if (a.GetPixel(i, j) != b.GetPixel(i, j))
                return false;
    return true;
}
// The arranger's top in the view, below the control bar.
inline constexpr int32_t kArrangerTop = 39;

// What a section was told, one line per call, with section-local coordinates.
struct SectionLog
{
    std::vector<std::string> calls;
};

// A real section that also writes down the calls the view routes to it.
template <class Base> class RecordingSection : public Base
{
public:
    RecordingSection(std::string name, SectionLog& log) : m_name(std::move(name)), m_log(log) {}

    void CancelCapture() override { Note("CancelCapture"); }
    void OnCommand(int32_t id) override
    {
        Note("OnCommand " + std::to_string(id));
        Base::OnCommand(id);
    }
    void OnPlayPosition() override { Note("OnPlayPosition"); }
    void OnPlayStopped() override { Note("OnPlayStopped"); }
    void OnLButtonDown(int32_t x, int32_t y) override
    {
        Note("OnLButtonDown " + Point(x, y) + (this->IsDoubleClick() ? " double" : ""));
    }
    void OnRButtonDown(int32_t x, int32_t y) override { Note("OnRButtonDown " + Point(x, y)); }
    void OnLButtonUp(int32_t x, int32_t y) override { Note("OnLButtonUp " + Point(x, y)); }
    void OnRButtonUp(int32_t x, int32_t y) override { Note("OnRButtonUp " + Point(x, y)); }
    void OnMouseMove(int32_t x, int32_t y) override { Note("OnMouseMove " + Point(x, y)); }
    void OnMouseLeave() override { Note("OnMouseLeave"); }
    void OnSongChanged() override { Note("OnSongChanged"); }

    // The edit box factory is for sections only; the tests make one as their section would.
    CCustomEdit* MakeEdit(int32_t id, int32_t x, int32_t y, int32_t w, int32_t h)
    {
        return this->AddEdit(id, x, y, w, h);
    }

private:
    static std::string Point(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }
    void Note(const std::string& call) { m_log.calls.push_back(m_name + " " + call); }

    std::string m_name;
    SectionLog& m_log;
};

// A view on a fresh document whose library and autosave live in a temporary folder.
class ViewFixture : public ::testing::Test
{
protected:
    ViewFixture()
        : m_library(&m_settings, m_folder.path().toStdString()),
          m_document(m_library, std::filesystem::path())
    {
    }

    // The real six sections.
    CBrixPulseView& MakeView()
    {
        m_view = std::make_unique<CBrixPulseView>(m_document);
        return *m_view;
    }

    // Recording sections with the real geometry and controls.
    CBrixPulseView& MakeRecordingView()
    {
        m_view = std::make_unique<CBrixPulseView>(
            m_document,
            [this](CBrixPulseView::SectionIndex index) -> std::unique_ptr<CSectionHandler>
            {
                switch (index)
                {
                case CBrixPulseView::kControlBar:
                    return std::make_unique<RecordingSection<CControlHandler>>("bar", m_log);
                case CBrixPulseView::kSongArranger:
                    return std::make_unique<RecordingSection<CSongHandler>>("song", m_log);
                case CBrixPulseView::kDrumList:
                    return std::make_unique<RecordingSection<CDrumsHandler>>("drums", m_log);
                case CBrixPulseView::kPatternEditor:
                    return std::make_unique<RecordingSection<CPatternHandler>>("pattern", m_log);
                case CBrixPulseView::kSoundBrowser:
                    return std::make_unique<RecordingSection<CSoundsHandler>>("sounds", m_log);
                default:
                    return std::make_unique<RecordingSection<CAudioHandler>>("audio", m_log);
                }
            });
        return *m_view;
    }

    QTemporaryDir m_folder;
    CMemorySettingsStore m_settings;
    CSoundLibrary m_library;
    CBrixPulseDoc m_document;
    SectionLog m_log;
    std::unique_ptr<CBrixPulseView> m_view;
};

// The position of an offered effect class in the audio settings' effect type chooser (0 is no
// effect); -1 when the class is not offered.
inline int32_t MenuPosition(const char* className)
{
    const auto offered = CEffectClassList::GetOfferedClasses();
    const auto found =
        std::find_if(offered.begin(), offered.end(),
                     [className](const auto* record) { return std::string(record->className) == className; });
    return found == offered.end() ? -1 : static_cast<int32_t>(found - offered.begin()) + 1;
}
