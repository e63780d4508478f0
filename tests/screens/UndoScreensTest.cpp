// Undo and redo through the screens: every kind of edit a user makes, made the way the user makes
// it, must come back to the song file's bytes before it with Ctrl+Z and to the bytes after it with
// Ctrl+Shift+Z, and the modified flag must follow.

#include "ViewFixture.h"
#include "effects/CEffectClassList.h"
#include "platform/CArchiveWriter.h"
#include "screens/CSetTempoDlg.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "song/CSongWriter.h"
#include "song/CTrack.h"
#include "sound/CDrumPreset.h"
#include "sound/CSound.h"
#include "sound/CWavFile.h"
#include "support/WheelEvents.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicOption.h"
#include "toolkit/CGraphicVScroll.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Where each section sits in the view at the nominal size.
constexpr int32_t kListY = 184;
constexpr int32_t kEditorX = 324;
constexpr int32_t kEditorY = 184;
constexpr int32_t kBrowserY = 39;
// Inside the bar of the pattern grid's first row.
constexpr int32_t kGridRow0 = 36;
constexpr int32_t kSampleFrames = 2000;

void WriteSampleFile(const std::filesystem::path& path, int32_t frames)
{
    std::filesystem::create_directories(path.parent_path());
    CSampleBuffer sample;
    sample.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        sample[i] = StereoFrame{static_cast<int16_t>(i * 7), static_cast<int16_t>(-i * 3)};
    CWavFile file;
    ASSERT_EQ(file.OpenWav(path.string()), CWavFile::Return::Success);
    ASSERT_EQ(file.Write(sample), CWavFile::Return::Success);
    ASSERT_EQ(file.Close(), CWavFile::Return::Success);
}

class UndoScreensTest : public ViewFixture
{
protected:
    UndoScreensTest()
    {
        // The library's sound folder lies beside the program, here the fixture's folder: the sound
        // browser lists (No sound), kick, snare.
        const std::filesystem::path sounds = std::filesystem::path(m_folder.path().toStdString()) / "Sounds";
        WriteSampleFile(sounds / "kick.wav", kSampleFrames);
        WriteSampleFile(sounds / "snare.wav", kSampleFrames / 2);
        m_songPath = m_folder.filePath("song.brixPulse2").toStdString();

        CBrixPulseView& view = MakeView();
        // Every press comes long after the last screen switch, so none is dropped as the second
        // half of the click that switched.
        view.SetTickSource([this]() { return m_now += 10000; });
        view.Layout(780, 538);
        m_document.OnNewDocument();
        view.OnInitialUpdate();
        Editor().SetModifierSource([this]() { return m_modifiers; });
        Editor().SetQuestion([](const std::string&, const std::string&) { return true; });
        Arranger().SetModifierSource([this]() { return m_modifiers; });
        // The dialog the arranger opens on a release over the tempo row, filled in and applied.
        Arranger().SetTempoDialog(
            [this](int32_t bar)
            {
                CSetTempoDlg dialog(Arranger(), Song(), bar);
                dialog.SetMessageSink([](const QString&, const QString& text)
                                      { ADD_FAILURE() << text.toStdString(); });
                dialog.GetTempoEdit()->setText(QStringLiteral("150"));
                dialog.GetBeatsEdit()->setText(QStringLiteral("5"));
                dialog.GetApplyButton()->click();
            });
        Sounds().SetSeams([](const std::string& caption, const std::string& text)
                          { ADD_FAILURE() << caption << ": " << text; },
                          [](const QUrl&) { return true; }, []() {});
        Audio().SetPresetSeams([]() { return std::string(); },
                               [this]() -> std::optional<CAudioHandler::ApplyRequest> {
                                   return CAudioHandler::ApplyRequest{m_presetPath, CDrumPreset::Choices()};
                               },
                               [](const std::string& caption, const std::string& text)
                               { ADD_FAILURE() << caption << ": " << text; });
    }

    CSong& Song() { return m_document.GetSong(); }
    CSongHandler& Arranger()
    {
        return static_cast<CSongHandler&>(m_view->GetSection(CBrixPulseView::kSongArranger));
    }
    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }
    CSoundsHandler& Sounds()
    {
        return static_cast<CSoundsHandler&>(m_view->GetSection(CBrixPulseView::kSoundBrowser));
    }
    CAudioHandler& Audio()
    {
        return static_cast<CAudioHandler&>(m_view->GetSection(CBrixPulseView::kAudioSettings));
    }

    // What the song file would hold now, every sample embedded.
    Bytes FileBytes()
    {
        CArchiveWriter archive;
        CSongWriter::Write(archive, Song(), m_library, true);
        return archive.GetData();
    }

    // The window paints every shown section after each change.
    void Repaint()
    {
        CGraphicImage canvas(m_view->width(), m_view->height());
        for (int32_t i = 0; i < CBrixPulseView::kSectionCount; ++i)
        {
            CSectionHandler& section = m_view->GetSection(i);
            if (section.IsHidden())
                continue;
            CGraphicImage::ScopedOrigin origin(canvas, section.GetX(), section.GetY());
            CGraphicImage::ScopedClip clip(canvas, 0, 0, section.GetWidth() + section.GetExtraWidth(),
                                           section.GetHeight() + section.GetExtraHeight());
            section.Paint(canvas);
        }
    }

    // The pointer passing down the pattern grid, over the row of every drum shown.
    void HoverGrid()
    {
        if (Editor().IsHidden())
            return;
        for (int32_t row = 0; row < 16; ++row)
            Move(kEditorX, kEditorY, 100, kGridRow0 + 17 * row);
        Move(kEditorX, kEditorY, 100, 5);
    }

    // A new song on the song screen, with the view's own switches back at rest.
    void FreshSong()
    {
        m_view->ShowSongScreen();
        m_modifiers = Qt::NoModifier;
        for (const int32_t id : {CPatternHandler::kFine, CSongHandler::kEnvelope, CAudioHandler::kTimeSnap})
            if (Checkbox(id).GetCheck())
                ClickCheck(id);
        m_document.OnNewDocument();
        m_view->OnInitialUpdate();
    }

    bool Undo() { return m_view->PreTranslateKey(Qt::Key_Z, Qt::ControlModifier, nullptr); }
    bool Redo()
    {
        return m_view->PreTranslateKey(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, nullptr);
    }

    // A click or a drag on a control, as the control reports it to the view.
    CGraphicCheckbox& Checkbox(int32_t id) { return *static_cast<CGraphicCheckbox*>(m_view->GetControl(id)); }
    void ClickCheck(int32_t id)
    {
        CGraphicCheckbox& box = Checkbox(id);
        box.SetCheck(!box.GetCheck());
        m_view->OnControlCommand(id, &box);
    }
    void Press(int32_t id) { m_view->OnControlCommand(id, m_view->GetControl(id)); }
    void Slide(int32_t id, int32_t position)
    {
        auto* slider = static_cast<CGraphicHScroll*>(m_view->GetControl(id));
        slider->SetPos(position);
        m_view->OnControlHScroll(id, slider->GetPos(), slider);
    }
    void Choose(int32_t id, int32_t value)
    {
        static_cast<CGraphicOption*>(m_view->GetControl(id))->SetValue(value, true);
        QCoreApplication::processEvents();
    }

    // Mouse input routed by the view, in a section's own coordinates.
    void Move(int32_t sx, int32_t sy, int32_t x, int32_t y) { m_view->RouteMouseMove(sx + x, sy + y); }
    void Click(int32_t sx, int32_t sy, Qt::MouseButton button, int32_t x, int32_t y)
    {
        m_view->RouteMouseMove(sx + x, sy + y);
        m_view->RouteButtonDown(button, sx + x, sy + y, false);
        m_view->RouteButtonUp(button, sx + x, sy + y);
    }
    void GridClick(Qt::MouseButton button, int32_t x) { Click(kEditorX, kEditorY, button, x, kGridRow0); }
    void ArrangerClick(Qt::MouseButton button, int32_t x, int32_t y) { Click(0, kArrangerTop, button, x, y); }

    // Fills bars [0, bars) of the first track with the first pattern.
    void Lengthen(int32_t bars)
    {
        for (int32_t bar = 0; bar < bars; ++bar)
            Song().GetTrack(0)->SetPattern(bar, Song().GetPattern(0));
        Arranger().UpdateScrollRanges();
    }
    void AddDrum()
    {
        Song().AddSound();
        Editor().UpdateScrollRanges();
        static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList)).RefreshRows();
    }
    void ShowEnvelopes()
    {
        if (!Checkbox(CSongHandler::kEnvelope).GetCheck())
            ClickCheck(CSongHandler::kEnvelope);
    }
    // The first drum with the kick sample, shown on the sounds screen.
    void SoundsScreenWithKick()
    {
        Song().GetSound(0)->Load("kick.wav", "", true);
        Sounds().SelectDrum(Song().GetSound(0));
        m_view->ShowSoundsScreen();
    }

    // Every control that shows a value of the song shows the song's value, and the drums the
    // sounds screen works on are drums of the song: after an undo the objects they showed before
    // may be gone.
    void ExpectScreensFollowTheSong()
    {
        CSong& song = Song();
        const auto level = [this](int32_t id)
        { return static_cast<CGraphicHScroll*>(m_view->GetControl(id))->GetPos(); };
        EXPECT_EQ(level(CControlHandler::kVolume), song.GetMasterVolume());
        EXPECT_EQ(Checkbox(CSongHandler::kLoop).GetCheck(), song.GetLoop() != 0);
        EXPECT_EQ(Arranger().GetLeftMarker(), song.GetSelectionStartBar());
        EXPECT_EQ(Arranger().GetRightMarker(), song.GetSelectionEndBar());
        for (int32_t k = 0; k < CSongHandler::kVisibleTracks; ++k)
        {
            const bool exists = k < song.GetTrackCount();
            if (!Arranger().IsHidden())
            {
                EXPECT_EQ(!m_view->GetControl(CSongHandler::kFirstLevel + k)->isHidden(), exists)
                    << "track " << k;
            }
            if (exists)
            {
                EXPECT_EQ(level(CSongHandler::kFirstLevel + k), song.GetTrack(k)->GetVolume())
                    << "track " << k;
            }
        }
        auto& drums = static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList));
        for (int32_t row = 0; row < drums.GetRowCount(); ++row)
        {
            const int32_t drum = drums.GetDrumAtRow(row);
            const bool exists = drum < song.GetSoundCount();
            if (!drums.IsHidden())
            {
                EXPECT_EQ(!m_view->GetControl(CDrumsHandler::kLevelBase + row)->isHidden(), exists)
                    << "row " << row;
            }
            if (!exists)
                continue;
            const CSound& sound = *song.GetSound(drum);
            EXPECT_EQ(level(CDrumsHandler::kLevelBase + row), sound.GetVolume()) << "row " << row;
            EXPECT_EQ(level(CDrumsHandler::kPanBase + row), sound.GetPan()) << "row " << row;
            EXPECT_EQ(Checkbox(CDrumsHandler::kMuteBase + row).GetCheck(), sound.IsMuted()) << "row " << row;
        }
        EXPECT_LT(Editor().GetSelectedPattern(), song.GetPatternCount());
        const auto inSong = [&song](const CSound* drum)
        {
            const auto& sounds = song.GetSounds();
            return std::any_of(sounds.begin(), sounds.end(),
                               [drum](const auto& s) { return s.get() == drum; });
        };
        EXPECT_TRUE(Sounds().GetSelectedDrum() == nullptr || inSong(Sounds().GetSelectedDrum()));
        CSound* shown = Audio().GetShownDrum();
        ASSERT_TRUE(shown == nullptr || inSong(shown));
        if (shown == nullptr || shown->GetFileName().empty())
            return;
        EXPECT_EQ(level(CAudioHandler::kAccent), shown->GetAccent());
        EXPECT_EQ(Checkbox(CAudioHandler::kReverse).GetCheck(), shown->IsReversed());
        EXPECT_EQ(Checkbox(CAudioHandler::kTrimOn).GetCheck(), shown->IsTrimOn());
        EXPECT_EQ(Checkbox(CAudioHandler::kStretchOn).GetCheck(), shown->IsStretchOn());
        EXPECT_EQ(Checkbox(CAudioHandler::kTuningOn).GetCheck(), shown->IsTuningOn());
        if (shown->IsTrimOn())
        {
            EXPECT_EQ(level(CAudioHandler::kTrimStart), shown->GetTrimStart());
            EXPECT_EQ(level(CAudioHandler::kFadeIn), shown->GetFadeInLength());
        }
        if (shown->IsStretchOn())
        {
            EXPECT_EQ(level(CAudioHandler::kStretchLength), shown->GetStretchLength());
        }
        for (int32_t slot = 0; slot < 2; ++slot)
            EXPECT_EQ(static_cast<CGraphicOption*>(m_view->GetControl(CAudioHandler::kEffectType + slot))
                              ->GetValue() != 0,
                      shown->GetEffect(slot) != nullptr)
                << "slot " << slot;
    }

    std::string m_songPath;
    std::string m_presetPath;
    uint32_t m_now = 0;
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
};

struct EditCase
{
    const char* name;
    // Brings the song to where the edit starts; what it does is saved before the edit.
    std::function<void()> setup;
    // The user's gesture.
    std::function<void()> edit;
    // False for a gesture that changes the view only and so must make no undo step.
    bool changesSong = true;
};
} // namespace

TEST_F(UndoScreensTest, EveryEditIsUndoneAndRedoneToTheFileBytes)
{
    using A = CAudioHandler;
    using P = CPatternHandler;
    using S = CSongHandler;
    const auto none = []() {};
    const EditCase cases[] = {
        // The pattern editor. A second drum keeps the last-drum rule out of the way.
        {"grid hit", [this]() { AddDrum(); }, [this]() { GridClick(Qt::LeftButton, 34); }},
        {"accent",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
         },
         [this]() { GridClick(Qt::RightButton, 34); }},
        {"hit on a fine subdivision",
         [this]()
         {
             AddDrum();
             ClickCheck(P::kFine);
         },
         [this]() { GridClick(Qt::LeftButton, 19); }},
        {"triplet made", [this]() { AddDrum(); },
         [this]()
         {
             Press(P::kTriplets);
             Move(kEditorX, kEditorY, 34, kGridRow0);
             GridClick(Qt::LeftButton, 34);
         }},
        {"triplet undone",
         [this]()
         {
             AddDrum();
             Press(P::kTriplets);
             GridClick(Qt::LeftButton, 34);
         },
         [this]()
         {
             Press(P::kTriplets);
             Move(kEditorX, kEditorY, 50, kGridRow0);
             GridClick(Qt::LeftButton, 50);
         }},
        // The wheel over a hit's mark shapes the hit.
        {"wheel: velocity",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
         },
         [this]() { TurnNotches(*m_view, QPoint(kEditorX + 34, kEditorY + kGridRow0), 1); }},
        {"Shift+wheel: offset",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
         },
         [this]()
         { TurnNotches(*m_view, QPoint(kEditorX + 34, kEditorY + kGridRow0), -1, Qt::ShiftModifier); }},
        {"Alt+wheel: chance",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
         },
         [this]()
         {
             m_modifiers = Qt::AltModifier;
             TurnNotches(*m_view, QPoint(kEditorX + 34, kEditorY + kGridRow0), -1, Qt::AltModifier);
             m_modifiers = Qt::NoModifier;
         }},
        {"key R: ratchet",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
         },
         [this]()
         {
             Move(kEditorX, kEditorY, 34, kGridRow0);
             m_view->PreTranslateKey(Qt::Key_R, Qt::NoModifier, nullptr);
         }},
        {"key F: flam",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
         },
         [this]()
         {
             Move(kEditorX, kEditorY, 34, kGridRow0);
             m_view->PreTranslateKey(Qt::Key_F, Qt::NoModifier, nullptr);
         }},
        {"key 0: plain hit",
         [this]()
         {
             AddDrum();
             GridClick(Qt::LeftButton, 34);
             TurnNotches(*m_view, QPoint(kEditorX + 34, kEditorY + kGridRow0), -3);
         },
         [this]()
         {
             Move(kEditorX, kEditorY, 34, kGridRow0);
             m_view->PreTranslateKey(Qt::Key_0, Qt::NoModifier, nullptr);
         }},
        {"add beat", none, [this]() { Press(P::kAddBeat); }},
        {"remove beat", none, [this]() { Press(P::kRemoveBeat); }},
        {"new pattern", none, [this]() { Press(P::kNew); }},
        {"duplicate pattern", [this]() { GridClick(Qt::RightButton, 58); },
         [this]() { Press(P::kDuplicate); }},
        {"rename pattern", none,
         [this]()
         {
             Press(P::kRename);
             auto* edit = static_cast<CCustomEdit*>(m_view->GetControl(P::kNameEdit));
             edit->setText(QStringLiteral("Verse"));
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(edit, &release);
             QCoreApplication::processEvents();
         }},
        {"delete pattern",
         [this]()
         {
             Lengthen(2);
             Press(P::kNew);
             ArrangerClick(Qt::LeftButton, CellX(1), RowY(1));
         },
         [this]() { Press(P::kDelete); }},
        {"drum added by the last-drum rule", none, [this]() { GridClick(Qt::LeftButton, 10); }},

        // The song arranger.
        {"pattern placed", none, [this]() { ArrangerClick(Qt::LeftButton, CellX(1), RowY(0)); }},
        {"pattern removed", [this]() { Lengthen(2); },
         [this]() { ArrangerClick(Qt::LeftButton, CellX(1), RowY(0)); }},
        {"ctrl+click makes a new pattern", none,
         [this]()
         {
             m_modifiers = Qt::ControlModifier;
             ArrangerClick(Qt::LeftButton, CellX(0), RowY(0));
             m_modifiers = Qt::NoModifier;
         }},
        {"insert bar", [this]() { Lengthen(2); },
         [this]()
         {
             Press(S::kInsert);
             ArrangerClick(Qt::LeftButton, LineX(1) + 10, RowY(0));
         }},
        {"delete bar",
         [this]()
         {
             Press(P::kNew);
             ArrangerClick(Qt::LeftButton, CellX(1), RowY(0));
         },
         [this]()
         {
             Press(S::kDelete);
             ArrangerClick(Qt::LeftButton, CellX(0), RowY(0));
         }},
        {"paste",
         [this]()
         {
             Press(P::kNew);
             ArrangerClick(Qt::LeftButton, CellX(1), RowY(0));
             // Copying changes nothing that the song file holds.
             Press(S::kSelect);
             m_view->RouteMouseMove(CellX(0), kArrangerTop + RowY(0));
             m_view->RouteButtonDown(Qt::LeftButton, CellX(0), kArrangerTop + RowY(0), false);
             m_view->RouteMouseMove(CellX(1), kArrangerTop + RowY(0));
             m_view->RouteButtonUp(Qt::LeftButton, CellX(1), kArrangerTop + RowY(0));
         },
         [this]()
         {
             Press(S::kPaste);
             ArrangerClick(Qt::LeftButton, CellX(1), RowY(1));
         }},
        {"repeat start mark", none, [this]() { ArrangerClick(Qt::LeftButton, 128 + 8, 25); }},
        {"repeat count set", none, [this]() { ArrangerClick(Qt::LeftButton, 128 + 45, 25); }},
        {"repeat count raised", [this]() { ArrangerClick(Qt::LeftButton, 128 + 45, 25); },
         [this]() { ArrangerClick(Qt::RightButton, 128 + 45, 25); }},
        {"repeat count lowered",
         [this]()
         {
             ArrangerClick(Qt::LeftButton, 128 + 45, 25);
             ArrangerClick(Qt::RightButton, 128 + 45, 25);
         },
         [this]()
         {
             m_modifiers = Qt::ControlModifier;
             ArrangerClick(Qt::RightButton, 128 + 45, 25);
             m_modifiers = Qt::NoModifier;
         }},
        {"tempo and time signature applied", [this]() { Lengthen(3); },
         [this]() { ArrangerClick(Qt::LeftButton, CellX(2), 101); }},
        {"tempo change cleared",
         [this]()
         {
             Lengthen(3);
             ArrangerClick(Qt::LeftButton, CellX(2), 101);
         },
         [this]() { ArrangerClick(Qt::RightButton, CellX(2), 101); }},
        {"level envelope point added", [this]() { ShowEnvelopes(); },
         [this]() { ArrangerClick(Qt::LeftButton, CellX(0) + 5, 31 + 17 + 1); }},
        {"level envelope point dragged",
         [this]()
         {
             ShowEnvelopes();
             Lengthen(3);
             ArrangerClick(Qt::LeftButton, CellX(0), 31 + 1);
         },
         [this]()
         {
             m_view->RouteMouseMove(CellX(0), kArrangerTop + 31 + 1);
             m_view->RouteButtonDown(Qt::LeftButton, CellX(0), kArrangerTop + 31 + 1, false);
             for (int32_t step = 1; step <= 5; ++step)
                 m_view->RouteMouseMove(CellX(0) + 10 * step, kArrangerTop + 31 + 1 + step);
             m_view->RouteButtonUp(Qt::LeftButton, CellX(0) + 50, kArrangerTop + 31 + 6);
         }},
        {"level envelope point removed",
         [this]()
         {
             ShowEnvelopes();
             ArrangerClick(Qt::LeftButton, CellX(0), 31 + 1);
         },
         [this]() { ArrangerClick(Qt::RightButton, CellX(0), 31 + 1); }},
        {"track level slider", none, [this]() { Slide(S::kFirstLevel + 1, 200); }},
        {"loop switch", none, [this]() { ClickCheck(S::kLoop); }},
        {"left selection marker", [this]() { Lengthen(4); },
         [this]() { ArrangerClick(Qt::LeftButton, LineX(3) + 2, RowY(1)); }},
        {"right selection marker", [this]() { Lengthen(4); },
         [this]() { ArrangerClick(Qt::RightButton, LineX(2) + 1, RowY(1)); }},

        // The drum list.
        {"drum dragged down the list", [this]() { AddDrum(); },
         [this]()
         {
             m_view->RouteMouseMove(kNameX, kListY + RowY(0));
             m_view->RouteButtonDown(Qt::LeftButton, kNameX, kListY + RowY(0), false);
             m_view->RouteMouseMove(kNameX, kListY + RowY(1));
             m_view->RouteButtonUp(Qt::LeftButton, kNameX, kListY + RowY(1));
         }},
        {"drum muted", none, [this]() { ClickCheck(CDrumsHandler::kMuteBase); }},
        {"drum level", none, [this]() { Slide(CDrumsHandler::kLevelBase, 200); }},
        {"drum pan", none, [this]() { Slide(CDrumsHandler::kPanBase, 7); }},

        // The sound browser: the drum's name opens it, a row loads its sample.
        {"sample loaded from the sound browser", none,
         [this]()
         {
             Click(0, kListY, Qt::LeftButton, kNameX, RowY(0));
             ASSERT_FALSE(m_view->IsSongScreen());
             // The browser's rows exist once it has been painted.
             Repaint();
             Click(0, kBrowserY, Qt::LeftButton, kNameX, RowY(1));
             ASSERT_EQ(Song().GetSound(0)->GetFileName(), "kick.wav");
         }},
        {"sample replaced from the sound browser",
         [this]()
         {
             SoundsScreenWithKick();
             Repaint();
         },
         [this]() { Click(0, kBrowserY, Qt::LeftButton, kNameX, RowY(2)); }},
        {"sample taken away with (No sound)",
         [this]()
         {
             SoundsScreenWithKick();
             Repaint();
         },
         [this]() { Click(0, kBrowserY, Qt::LeftButton, kNameX, RowY(0)); }},

        // The audio settings of a drum with a sample.
        {"reverse", [this]() { SoundsScreenWithKick(); }, [this]() { ClickCheck(A::kReverse); }},
        {"trim switched on", [this]() { SoundsScreenWithKick(); }, [this]() { ClickCheck(A::kTrimOn); }},
        {"trim start",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kTrimOn);
         },
         [this]() { Slide(A::kTrimStart, 300); }},
        {"trim length",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kTrimOn);
         },
         [this]() { Slide(A::kTrimLength, 700); }},
        {"fade in",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kTrimOn);
         },
         [this]() { Slide(A::kFadeIn, 40); }},
        {"fade out",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kTrimOn);
         },
         [this]() { Slide(A::kFadeOut, 90); }},
        {"stretch to fit switched on",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kTrimOn);
         },
         [this]() { ClickCheck(A::kStretchOn); }},
        {"stretch length",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kStretchOn);
         },
         [this]() { Slide(A::kStretchLength, 9); }},
        {"stretch output",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kStretchOn);
         },
         [this]() { Slide(A::kStretchOutput, 5); }},
        {"tuning switched on", [this]() { SoundsScreenWithKick(); }, [this]() { ClickCheck(A::kTuningOn); }},
        {"tuning semitones",
         [this]()
         {
             SoundsScreenWithKick();
             ClickCheck(A::kTuningOn);
         },
         [this]() { Choose(A::kTuningSemitones, 5); }},
        {"accent", [this]() { SoundsScreenWithKick(); }, [this]() { Slide(A::kAccent, 100); }},
        {"effect class", [this]() { SoundsScreenWithKick(); },
         [this]() { Choose(A::kEffectType + 1, MenuPosition("CDelay")); }},
        {"effect slider parameter",
         [this]()
         {
             SoundsScreenWithKick();
             Choose(A::kEffectType, MenuPosition("CDelay"));
         },
         [this]() { Slide(A::kSliderBase + 2, 100); }},
        {"effect choice parameter",
         [this]()
         {
             SoundsScreenWithKick();
             Choose(A::kEffectType, MenuPosition("CDelay"));
         },
         [this]() { Choose(A::kChoiceBase + 1, 1); }},
        // Time snap only sets how the delay sliders step; the song file does not hold it, so it is
        // no change of the song and no undo step.
        {"time snap",
         [this]()
         {
             SoundsScreenWithKick();
             Choose(A::kEffectType, MenuPosition("CDelay"));
         },
         [this]() { ClickCheck(A::kTimeSnap); }, false},
        {"preset applied",
         [this]()
         {
             CSound preset(&m_library);
             preset.Load("snare.wav", "", true);
             preset.SetAccent(77);
             preset.SetTuning(-250);
             preset.SetPan(30);
             m_presetPath = m_folder.filePath("snare.brixPulse2Preset").toStdString();
             CDrumPreset::Save(m_presetPath, preset);
             SoundsScreenWithKick();
         },
         [this]() { Press(A::kApplyPreset); }},

        // The control bar.
        {"master volume", none, [this]() { Slide(CControlHandler::kVolume, 50); }},
    };

    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshSong();
        c.setup();
        Repaint();
        m_document.OnSaveDocument(m_songPath);
        ASSERT_FALSE(m_document.IsModified());
        const Bytes before = FileBytes();
        const int32_t steps = m_document.GetHistory().GetUndoCount();

        c.edit();
        m_view->CommitEdit();
        // The window paints the change; whether that comes before the step is made or after must
        // not matter, and after is the harder case.
        Repaint();
        const Bytes after = FileBytes();
        if (!c.changesSong)
        {
            EXPECT_EQ(after, before);
            EXPECT_FALSE(m_document.IsModified());
            EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps);
            // Ctrl+Z takes back the last edit that was a change of the song, the effect chosen
            // before, and leaves the switch as it is.
            EXPECT_TRUE(Undo());
            EXPECT_EQ(Song().GetSound(0)->GetEffect(0), nullptr);
            EXPECT_TRUE(Checkbox(A::kTimeSnap).GetCheck());
            continue;
        }
        ASSERT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(m_document.IsModified());
        EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps + 1) << "one gesture, one step";

        // Painted again, and with the pointer passing over the grid, the song must stay as the
        // undo left it, or the next key would find an edit to make a step of.
        EXPECT_TRUE(Undo());
        Repaint();
        HoverGrid();
        EXPECT_EQ(FileBytes(), before) << "after Ctrl+Z";
        EXPECT_FALSE(m_document.IsModified());
        ExpectScreensFollowTheSong();

        EXPECT_TRUE(Redo());
        Repaint();
        EXPECT_EQ(FileBytes(), after) << "after Ctrl+Shift+Z";
        EXPECT_TRUE(m_document.IsModified());
        ExpectScreensFollowTheSong();

        // Made again on the screens as an undo leaves them, the edit comes out the same: nothing
        // there still points at what the undo replaced.
        EXPECT_TRUE(Undo());
        c.edit();
        m_view->CommitEdit();
        Repaint();
        EXPECT_EQ(FileBytes(), after) << "made again after Ctrl+Z";
        EXPECT_FALSE(m_document.CanRedo());
    }
}

namespace
{
// The view in a window, so that a control can be dragged with the mouse the way the window
// system delivers it: the button stays held from the press to the release.
class UndoDragTest : public UndoScreensTest
{
protected:
    void SetUp() override
    {
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The middle of a slider's thumb, in the view's coordinates.
    QPoint ThumbOf(int32_t id)
    {
        auto* slider = static_cast<CGraphicHScroll*>(m_view->GetControl(id));
        const int32_t along = slider->Skin().ArrowLength() + slider->Behaviour().ThumbOffset() +
                              slider->Behaviour().ThumbLength() / 2;
        return slider->geometry().topLeft() + QPoint(along, slider->height() / 2);
    }
};
} // namespace

// Every value a drag passes through reaches the song at once, so that it is heard, but the drag
// as a whole is one step: the commit that each value asks for waits until the mouse is let go,
// whether the window system holds the button for a control or a section holds the mouse itself.
TEST_F(UndoDragTest, AContinuousDragIsOneStep)
{
    struct Drag
    {
        const char* name;
        std::function<void()> setup;
        std::function<void()> press;
        std::function<void(int32_t step)> move;
        std::function<void()> release;
    };
    QWindow* window = m_view->windowHandle();
    QPoint grip;
    const Drag drags[] = {
        {"master volume slider", []() {},
         [&]()
         {
             grip = ThumbOf(CControlHandler::kVolume);
             QTest::mouseMove(window, grip);
             QTest::mousePress(window, Qt::LeftButton, {}, grip);
         },
         [&](int32_t step) { QTest::mouseMove(window, grip + QPoint(-4 * step, 0)); },
         [&]() { QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(-24, 0)); }},
        {"drum level slider", []() {},
         [&]()
         {
             grip = ThumbOf(CDrumsHandler::kLevelBase);
             QTest::mouseMove(window, grip);
             QTest::mousePress(window, Qt::LeftButton, {}, grip);
         },
         [&](int32_t step) { QTest::mouseMove(window, grip + QPoint(3 * step, 0)); },
         [&]() { QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(18, 0)); }},
        {"level envelope point",
         [this]()
         {
             ShowEnvelopes();
             Lengthen(3);
             ArrangerClick(Qt::LeftButton, CellX(0), 31 + 1);
             m_view->CommitEdit();
         },
         [this]()
         {
             m_view->RouteMouseMove(CellX(0), kArrangerTop + 31 + 1);
             m_view->RouteButtonDown(Qt::LeftButton, CellX(0), kArrangerTop + 31 + 1, false);
         },
         [this](int32_t step) { m_view->RouteMouseMove(CellX(0) + 8 * step, kArrangerTop + 31 + 1 + step); },
         [this]() { m_view->RouteButtonUp(Qt::LeftButton, CellX(0) + 48, kArrangerTop + 31 + 7); }},
    };
    for (const Drag& drag : drags)
    {
        SCOPED_TRACE(drag.name);
        FreshSong();
        drag.setup();
        const Bytes before = FileBytes();
        const int32_t steps = m_document.GetHistory().GetUndoCount();
        drag.press();
        for (int32_t step = 1; step <= 6; ++step)
        {
            drag.move(step);
            // Long enough for the commit to be tried again while the drag goes on.
            QTest::qWait(CBrixPulseView::kCommitPollMs / 2);
        }
        const Bytes dragged = FileBytes();
        ASSERT_NE(dragged, before) << "the drag changed nothing";
        EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps);
        drag.release();
        m_view->CommitEdit();
        EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps + 1);
        EXPECT_TRUE(Undo());
        EXPECT_EQ(FileBytes(), before);
        EXPECT_TRUE(Redo());
        EXPECT_EQ(FileBytes(), dragged);
    }
}

TEST_F(UndoScreensTest, CtrlZInAnEditBoxEditsTheTextAndUndoesNothing)
{
    Press(CPatternHandler::kAddBeat);
    m_view->CommitEdit();
    const Bytes edited = FileBytes();
    Press(CPatternHandler::kRename);
    auto* edit = static_cast<CCustomEdit*>(m_view->GetControl(CPatternHandler::kNameEdit));
    ASSERT_FALSE(edit->isHidden());
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Z, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                         std::pair{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                                         std::pair{Qt::Key_Y, Qt::KeyboardModifiers(Qt::ControlModifier)}})
    {
        EXPECT_FALSE(m_view->PreTranslateKey(key, modifiers, edit)) << key;
        EXPECT_EQ(FileBytes(), edited) << key;
        EXPECT_TRUE(m_document.CanUndo()) << key;
    }
    // Out of the box the same keys take the beat back and bring it again.
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Song().GetPattern(0)->GetBeatsPerBar(), 4);
    EXPECT_TRUE(m_view->PreTranslateKey(Qt::Key_Y, Qt::ControlModifier, m_view.get()));
    EXPECT_EQ(FileBytes(), edited);
}

TEST_F(UndoScreensTest, AnEditAfterAnUndoDropsWhatCouldBeRedone)
{
    Press(CPatternHandler::kAddBeat);
    m_view->CommitEdit();
    ASSERT_TRUE(Undo());
    ASSERT_TRUE(m_document.CanRedo());
    // The new edit is not committed yet when the key comes; it still counts.
    Press(CPatternHandler::kNew);
    EXPECT_TRUE(Redo());
    EXPECT_FALSE(m_document.CanRedo());
    EXPECT_EQ(Song().GetPatternCount(), 2);
    EXPECT_EQ(Song().GetPattern(0)->GetBeatsPerBar(), 4);
    const Bytes edited = FileBytes();
    // Undo takes back the new pattern, and then nothing more: the added beat is gone for good.
    EXPECT_TRUE(Undo());
    EXPECT_EQ(Song().GetPatternCount(), 1);
    EXPECT_FALSE(m_document.CanUndo());
    EXPECT_TRUE(Redo());
    EXPECT_EQ(FileBytes(), edited);
}

TEST_F(UndoScreensTest, ANewOrOpenedSongStartsWithoutHistory)
{
    struct Replace
    {
        const char* name;
        std::function<void()> replace;
    };
    const Replace replacements[] = {
        {"new", [this]() { m_document.OnNewDocument(); }},
        {"open",
         [this]()
         {
             const auto message = m_document.OnOpenDocument(m_songPath);
             ASSERT_FALSE(message) << message->text;
         }},
    };
    for (const Replace& r : replacements)
    {
        SCOPED_TRACE(r.name);
        FreshSong();
        m_document.OnSaveDocument(m_songPath);
        // One step to redo, one to undo, and one edit not yet committed.
        Press(CPatternHandler::kAddBeat);
        m_view->CommitEdit();
        Press(CPatternHandler::kNew);
        m_view->CommitEdit();
        ASSERT_TRUE(Undo());
        Press(CPatternHandler::kRemoveBeat);
        ASSERT_TRUE(m_document.CanUndo());

        r.replace();
        m_view->OnInitialUpdate();
        const Bytes fresh = FileBytes();
        EXPECT_FALSE(m_document.CanUndo());
        EXPECT_FALSE(m_document.CanRedo());
        EXPECT_FALSE(m_document.IsModified());
        EXPECT_FALSE(m_view->CommitEdit());
        EXPECT_TRUE(Undo());
        EXPECT_TRUE(Redo());
        EXPECT_EQ(FileBytes(), fresh);
        EXPECT_FALSE(m_document.IsModified());
    }
}

TEST_F(UndoScreensTest, AfterAnUndoTheScreensShowWhatChanged)
{
    // Three patterns and a song long enough to scroll; the edit is to the second pattern, shown
    // in bar 25 of the second track, and to the level of drum 18 of 20.
    for (int32_t i = 1; i < 20; ++i)
        Song().AddSound();
    Song().AddPattern()->SetName("2");
    Song().AddPattern()->SetName("3");
    Lengthen(30);
    Editor().UpdateScrollRanges();
    m_view->OnInitialUpdate();
    m_document.OnSaveDocument(m_songPath);
    auto* timeline = static_cast<CGraphicHScroll*>(m_view->GetControl(CSongHandler::kHScroll));
    auto* rows = static_cast<CGraphicVScroll*>(m_view->GetControl(CPatternHandler::kVScroll));
    const auto scrollTo = [this](QWidget* control, int32_t id, int32_t position, bool vertical)
    {
        if (vertical)
        {
            static_cast<CGraphicVScroll*>(control)->SetPos(position);
            m_view->OnControlVScroll(id, position, control);
        }
        else
        {
            static_cast<CGraphicHScroll*>(control)->SetPos(position);
            m_view->OnControlHScroll(id, position, control);
        }
    };

    struct Case
    {
        const char* name;
        std::function<void()> edit;
        std::function<void()> expect;
    };
    const Case cases[] = {
        {"a pattern edited while another is shown",
         [&]()
         {
             Choose(CPatternHandler::kSelector, 1);
             GridClick(Qt::LeftButton, 34);
             m_view->CommitEdit();
             Choose(CPatternHandler::kSelector, 2);
         },
         [&]() { EXPECT_EQ(Editor().GetSelectedPattern(), 1); }},
        {"a bar far along the timeline",
         [&]()
         {
             scrollTo(timeline, CSongHandler::kHScroll, 49 * 20, false);
             ArrangerClick(Qt::LeftButton, CellX(25) - timeline->GetPos(), RowY(1));
             ASSERT_NE(Song().GetTrack(1)->GetPattern(25), nullptr);
             m_view->CommitEdit();
             scrollTo(timeline, CSongHandler::kHScroll, 0, false);
         },
         [&]()
         {
             const int32_t left = 49 * 25;
             EXPECT_LE(timeline->GetPos(), left);
             EXPECT_GE(timeline->GetPos() + CSongHandler::kTimelineWidth, left + 49);
         }},
        {"a drum far down the list",
         [&]()
         {
             scrollTo(rows, CPatternHandler::kVScroll, 4, true);
             Slide(CDrumsHandler::kLevelBase + 14, 33);
             ASSERT_EQ(Song().GetSound(18)->GetVolume(), 33);
             m_view->CommitEdit();
             scrollTo(rows, CPatternHandler::kVScroll, 0, true);
         },
         [&]()
         {
             const int32_t first = Editor().GetFirstVisibleRow();
             EXPECT_LE(first, 18);
             EXPECT_GT(first + 16, 18);
             auto& drums = static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList));
             EXPECT_EQ(drums.GetFirstRow(), first);
         }},
        {"a drum's sound while another drum is shown",
         [&]()
         {
             Song().GetSound(3)->Load("kick.wav", "", true);
             Song().GetSound(5)->Load("snare.wav", "", true);
             m_view->CommitEdit();
             Sounds().SelectDrum(Song().GetSound(3));
             m_view->ShowSoundsScreen();
             Slide(CAudioHandler::kAccent, 99);
             m_view->CommitEdit();
             Sounds().SelectDrum(Song().GetSound(5));
         },
         [&]()
         {
             EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(3));
             EXPECT_EQ(Audio().GetShownDrum(), Song().GetSound(3));
             EXPECT_EQ(static_cast<CGraphicHScroll*>(m_view->GetControl(CAudioHandler::kAccent))->GetPos(),
                       CSound::kDefaultAccent);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.edit();
        ASSERT_TRUE(Undo());
        c.expect();
        ExpectScreensFollowTheSong();
    }
}

namespace
{
// The view in an active window, so that an edit box takes the keyboard focus and gives it up as
// it does for the user.
class EditBoxTest : public UndoDragTest
{
protected:
    void SetUp() override
    {
        UndoDragTest::SetUp();
        m_view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    }

    static bool AnyHit(const CBeat* beat)
    {
        if (beat == nullptr)
            return false;
        if (beat->GetHit() != 0)
            return true;
        for (int32_t i = 0; i < beat->GetChildCount(); ++i)
            if (AnyHit(beat->GetChild(i)))
                return true;
        return false;
    }
    bool PatternHasHits(int32_t pattern)
    {
        CPattern* p = Song().GetPattern(pattern);
        p->EnsureLines();
        return AnyHit(p->GetLine(0)->GetRoot());
    }

    std::vector<std::string> PatternNames(const CSong& song)
    {
        std::vector<std::string> names;
        for (const auto& pattern : song.GetPatterns())
            names.push_back(pattern->GetName());
        return names;
    }
    CCustomEdit& NameBox()
    {
        return *static_cast<CCustomEdit*>(m_view->GetControl(CPatternHandler::kNameEdit));
    }
    // A press and release of the left button at a point of the view, as the window system sends it.
    void ClickAt(QPoint at)
    {
        QTest::mouseClick(m_view->windowHandle(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    QPoint CentreOf(int32_t id) { return m_view->GetControl(id)->geometry().center(); }
    void TurnSelectorOneNotch()
    {
        TurnNotches(*m_view, CentreOf(CPatternHandler::kSelector), 1);
        QCoreApplication::processEvents();
    }
};
} // namespace

// The steps of the trial: Rename, a name typed and Enter; the pattern chooser wheeled on to the
// next pattern; a click in that pattern's grid. The name stays with the first pattern, in the
// window and in the saved file, and the rename and the click are two undo steps.
TEST_F(EditBoxTest, ARenameReachesOnlyItsPatternAndIsAStepOfItsOwn)
{
    AddDrum();
    Press(CPatternHandler::kNew);
    Choose(CPatternHandler::kSelector, 0);
    m_view->CommitEdit();
    const int32_t steps = m_document.GetHistory().GetUndoCount();

    ClickAt(CentreOf(CPatternHandler::kRename));
    ASSERT_FALSE(NameBox().isHidden());
    ASSERT_TRUE(NameBox().hasFocus());
    QTest::keyClicks(&NameBox(), QStringLiteral("Verse"));
    QTest::keyClick(&NameBox(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(NameBox().isHidden());
    ASSERT_EQ(PatternNames(Song()), (std::vector<std::string>{"Verse", "2"}));

    TurnSelectorOneNotch();
    ASSERT_EQ(Editor().GetSelectedPattern(), 1);
    ClickAt(QPoint(kEditorX + 34, kEditorY + kGridRow0));
    m_view->CommitEdit();
    EXPECT_EQ(PatternNames(Song()), (std::vector<std::string>{"Verse", "2"}));
    EXPECT_TRUE(PatternHasHits(1)) << "the click's hit";
    EXPECT_FALSE(PatternHasHits(0));

    m_document.SaveAs(m_songPath, false);
    CBrixPulseDoc saved(m_library, std::filesystem::path());
    ASSERT_FALSE(saved.OnOpenDocument(m_songPath));
    EXPECT_EQ(PatternNames(saved.GetSong()), (std::vector<std::string>{"Verse", "2"}));

    EXPECT_EQ(m_document.GetHistory().GetUndoCount(), steps + 2);
    ASSERT_TRUE(Undo());
    EXPECT_FALSE(PatternHasHits(1));
    EXPECT_EQ(PatternNames(Song()), (std::vector<std::string>{"Verse", "2"}));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(PatternNames(Song()), (std::vector<std::string>{"1", "2"}));
}

// However an entry ends (Enter, a click elsewhere, the chooser turned to another pattern while
// the name is still being typed), the name goes to the pattern Rename was pressed on, once, as a
// step of its own before whatever comes next.
TEST_F(EditBoxTest, AnEntryEndedAnyWayNamesThePatternItWasStartedOn)
{
    struct Ending
    {
        const char* name;
        std::function<void()> end;
    };
    const Ending endings[] = {
        {"Enter", [this]() { QTest::keyClick(&NameBox(), Qt::Key_Return); }},
        {"a click in the grid", [this]() { ClickAt(QPoint(kEditorX + 34, kEditorY + kGridRow0)); }},
        {"a click on a control", [this]() { ClickAt(CentreOf(CPatternHandler::kAddBeat)); }},
        {"the chooser turned", [this]() { TurnSelectorOneNotch(); }},
    };
    for (const Ending& ending : endings)
    {
        SCOPED_TRACE(ending.name);
        FreshSong();
        AddDrum();
        Press(CPatternHandler::kNew);
        Choose(CPatternHandler::kSelector, 0);
        m_view->CommitEdit();
        const Bytes before = FileBytes();
        const int32_t steps = m_document.GetHistory().GetUndoCount();

        ClickAt(CentreOf(CPatternHandler::kRename));
        ASSERT_TRUE(NameBox().hasFocus());
        QTest::keyClicks(&NameBox(), QStringLiteral("Intro"));
        ending.end();
        QCoreApplication::processEvents();
        // The chooser may show the other pattern now; a click afterwards must not name it too.
        TurnSelectorOneNotch();
        ClickAt(QPoint(kEditorX + 58, kEditorY + kGridRow0));
        m_view->CommitEdit();

        EXPECT_TRUE(NameBox().isHidden());
        EXPECT_EQ(PatternNames(Song()), (std::vector<std::string>{"Intro", "2"}));
        // Back through the later steps to the rename, which takes back the name and nothing else.
        const int32_t later = m_document.GetHistory().GetUndoCount() - steps - 1;
        for (int32_t i = 0; i < later; ++i)
            ASSERT_TRUE(Undo());
        EXPECT_EQ(PatternNames(Song()), (std::vector<std::string>{"Intro", "2"}));
        ASSERT_TRUE(Undo());
        EXPECT_EQ(FileBytes(), before);
    }
}

// Reverse switched on from the sounds screen and taken back from the song screen: the strip says
// what went, the sound browser shows that drum again, and redo says it too.
TEST_F(UndoScreensTest, UndoAndRedoSayInTheStripWhatTheyTookBackAndShowItsDrum)
{
    Song().GetSound(0)->Load("kick.wav", "", true);
    AddDrum();
    Song().GetSound(1)->Load("snare.wav", "", true);
    m_document.CommitStep();
    Sounds().SelectDrum(Song().GetSound(1));
    m_view->ShowSoundsScreen();
    ClickCheck(CAudioHandler::kReverse);
    m_view->CommitEdit();
    ASSERT_TRUE(Song().GetSound(1)->IsReversed());
    Sounds().SelectDrum(Song().GetSound(0));
    m_view->ShowSongScreen();

    ASSERT_TRUE(Undo());
    EXPECT_FALSE(Song().GetSound(1)->IsReversed());
    EXPECT_EQ(m_view->GetStatusText().toStdString(), "Undone: Reverse on snare");
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(1));
    ASSERT_TRUE(Redo());
    EXPECT_EQ(m_view->GetStatusText().toStdString(), "Redone: Reverse on snare");
    // The next edit is news of its own: the strip lets the undo go.
    Press(CPatternHandler::kAddBeat);
    EXPECT_EQ(m_view->GetStatusText().toStdString(), "");
}

// Each kind of step is told by its edit and the drum or pattern it touched, counted as the user
// counts them.
TEST_F(UndoScreensTest, EveryStepIsToldByTheEditAndWhatItTouched)
{
    struct Told
    {
        const char* said;
        std::function<void()> edit;
    };
    const Told cases[] = {
        {"Hit on drum 1 in pattern 1", [this]() { GridClick(Qt::LeftButton, 34); }},
        {"Beat added to pattern 1", [this]() { Press(CPatternHandler::kAddBeat); }},
        {"Rename of pattern 1 to Verse",
         [this]()
         {
             Press(CPatternHandler::kRename);
             auto* edit = static_cast<CCustomEdit*>(m_view->GetControl(CPatternHandler::kNameEdit));
             edit->setText(QStringLiteral("Verse"));
             QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
             QCoreApplication::sendEvent(edit, &release);
             QCoreApplication::processEvents();
         }},
        {"Level of drum 1", [this]() { Slide(CDrumsHandler::kLevelBase, 200); }},
        {"Pattern placed in bar 2, track 1", [this]() { ArrangerClick(Qt::LeftButton, CellX(1), RowY(0)); }},
        {"Tempo at bar 3",
         [this]()
         {
             Lengthen(3);
             m_document.CommitStep();
             ArrangerClick(Qt::LeftButton, CellX(2), 101);
         }},
        {"Master volume", [this]() { Slide(CControlHandler::kVolume, 50); }},
    };
    for (const Told& c : cases)
    {
        SCOPED_TRACE(c.said);
        FreshSong();
        AddDrum();
        m_document.CommitStep();
        c.edit();
        m_view->CommitEdit();
        ASSERT_TRUE(Undo());
        EXPECT_EQ(m_view->GetStatusText().toStdString(), std::string("Undone: ") + c.said);
        ASSERT_TRUE(Redo());
        EXPECT_EQ(m_view->GetStatusText().toStdString(), std::string("Redone: ") + c.said);
    }
}
