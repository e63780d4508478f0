/*
 * Runs the sounds screen over real files on disk and checks what its clicks, buttons, scrollbar
 * and painting do. A press and release on one row travel through the view to the sounds section,
 * which loads a file into the selected drum, empties the drum or toggles a folder. The tests then
 * read the drum, the library rows, the modified flag, the screen shown or the pixels of a painted
 * canvas. Messages, folder opening and the options dialog go to recorders. A file added on disk
 * gets its row only after a rescan.
 */
#include "SoundLibraryFixture.h"
#include "ViewFixture.h"
#include "song/CSong.h"
#include "sound/CDrumPreset.h"
#include "sound/CSound.h"
#include "sound/CWavFile.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicVScroll.h"

#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sndfile.h>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace soundlibrary;

class SoundBrowserTest : public ViewFixture
{
protected:
    SoundBrowserTest()
    {
        // The library's default root "Sounds/" lies beside the program, here the fixture's folder:
        // rows are (No sound), broken, kick, snare, then the folders Kits and Loops.
        m_sounds = std::filesystem::path(m_folder.path().toStdString()) / "Sounds";
        // The ending in capitals shows that the listing ignores its case, and the differing frame
        // counts tell the loaded files apart.
        WriteWav(m_sounds / "kick.WAV", 10);
        WriteWav(m_sounds / "snare.wav", 20);
        WriteWav(m_sounds / "Kits" / "tom.wav", 30);
        WriteWav(m_sounds / "Kits" / "Rock" / "crash.wav", 40);
        WriteWav(m_sounds / "Loops" / "beat.wav", 50);
        // The listing goes by the ending, not the content: broken.wav gets a row and fails when it
        // is loaded, while notes.txt gets none.
        std::ofstream(m_sounds / "broken.wav") << "not a sound";
        std::ofstream(m_sounds / "notes.txt") << "not listed";

        CBrixPulseView& view = MakeView();
        // Every press comes long after the last screen switch, so none is taken for the second
        // half of a double-click unless the test says so.
        view.SetTickSource([this]() { return m_now += 10000; });
        view.Layout(780, 538);
        view.OnInitialUpdate();
        Sounds().SetSeams([this](const std::string& caption, const std::string& text)
                          { m_messages.emplace_back(caption, text); },
                          [this](const QUrl& url)
                          {
                              // The address is recorded before the result is given, so a refused
                              // opening counts in m_opened too.
                              m_opened.push_back(url);
                              return m_openerWorks;
                          },
                          [this]() { ++m_optionsRuns; });
        view.ShowSoundsScreen();
        Painted();
    }

    CSong& Song() { return m_document.GetSong(); }
    CSoundsHandler& Sounds()
    {
        return static_cast<CSoundsHandler&>(m_view->GetSection(CBrixPulseView::kSoundBrowser));
    }
    CAudioHandler& Audio()
    {
        return static_cast<CAudioHandler&>(m_view->GetSection(CBrixPulseView::kAudioSettings));
    }
    CGraphicVScroll& Scroll() { return *static_cast<CGraphicVScroll*>(m_view->GetControl(4010)); }

    // Mouse actions in the browser's own coordinates, routed the way the window routes them.
    void Move(int32_t x, int32_t y) { m_view->RouteMouseMove(x, kSectionTop + y); }
    void Press(int32_t x, int32_t y, bool doubleClick = false)
    {
        m_view->RouteButtonDown(Qt::LeftButton, x, kSectionTop + y, doubleClick);
    }
    void Release(int32_t x, int32_t y) { m_view->RouteButtonUp(Qt::LeftButton, x, kSectionTop + y); }
    // The row is counted from the top visible row, not from the top of the tree, so after
    // scrolling the same number means another file. The double-click flag goes with the press
    // alone; the release is the same for both kinds of click.
    void ClickRow(int32_t row, bool doubleClick = false)
    {
        Move(kRowX, RowY(row));
        Press(kRowX, RowY(row), doubleClick);
        Release(kRowX, RowY(row));
        Painted();
    }

    // Hands back the canvas so that a test can keep one picture and compare it with a later one.
    CGraphicImage Painted()
    {
        CGraphicImage canvas(Sounds().GetWidth(), Sounds().GetHeight() + Sounds().GetExtraHeight());
        Sounds().Paint(canvas);
        return canvas;
    }

    // A point of row r's fill clear of its text and mark.
    static GraphicColour Fill(const CGraphicImage& canvas, int32_t row)
    {
        // Rows are 17 pixels apart from y = 31, so row 4 is read at (138, 100), just inside the
        // top of the row and 3 pixels short of its last column, 141.
        return canvas.GetPixel(8 + 130, 31 + 17 * row + 1);
    }

    std::filesystem::path m_sounds;
    uint32_t m_now = 0;
    std::vector<std::pair<std::string, std::string>> m_messages;
    std::vector<QUrl> m_opened;
    bool m_openerWorks = true;
    int m_optionsRuns = 0;
};

TEST_F(SoundBrowserTest, ListsNoSoundThenTheTopFilesThenTheFoldersWithoutExtensions)
{
    const auto& rows = m_library.GetRows();
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].name, "(No sound)");
    EXPECT_EQ(rows[2].name, "kick.WAV");
    EXPECT_EQ(rows[4].name, "Kits");

    // The list shows kick.WAV as kick: the dark text ends before an extension would begin.
    const CGraphicImage canvas = Painted();
    const CGraphicFont font("Verdana", 11);
    int32_t rightmostInk = 0;
    // For row 2 this scans x 8 to 141 and y 65 to 79. A low colour byte under 100 counts as dark
    // text, and the rightmost such column is kept.
    for (int32_t x = 8; x < 8 + 134; ++x)
        for (int32_t y = 31 + 17 * 2; y < 31 + 17 * 2 + 15; ++y)
            if ((canvas.GetPixel(x, y) & 0xFF) < 100)
                rightmostInk = std::max(rightmostInk, x);
    // Text starts 4 pixels into the row, at x = 12. Without this lower bound a row with no text at
    // all would pass the next check.
    EXPECT_GT(rightmostInk, 8 + 4);
    EXPECT_LE(rightmostInk, 8 + 4 + font.TextWidth("kick")) << "kick.WAV is drawn with its extension";
}

TEST_F(SoundBrowserTest, AClickOnAFileLoadsItIntoTheSelectedDrumAndStaysOnTheSoundsScreen)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    // Cleared after the drum is selected, so the flag checked below can only come from the click.
    m_document.SetModifiedFlag(false);

    ClickRow(2);

    EXPECT_EQ(drum->GetFileName(), "kick.WAV");
    EXPECT_EQ(drum->GetFolder(), "");
    EXPECT_EQ(drum->GetSample().GetFrameCount(), 10);
    EXPECT_TRUE(m_document.IsModified());
    EXPECT_EQ(Sounds().GetCurrentFileName(), "kick.WAV");
    EXPECT_FALSE(m_view->IsSongScreen());
    EXPECT_EQ(Audio().GetShownDrum(), drum);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SoundBrowserTest, ADoubleClickOnAFileLoadsItAndGoesBackToTheSongScreen)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);

    ClickRow(3, true);

    EXPECT_EQ(drum->GetFileName(), "snare.wav");
    EXPECT_TRUE(m_view->IsSongScreen());
    // The row is not left looking hovered for the next visit.
    EXPECT_EQ(Sounds().GetHoveredRow(), -1);
    EXPECT_FALSE(Sounds().IsPressed());
}

TEST_F(SoundBrowserTest, EscDuringAPressDropsItAndTheReleaseLoadsNothing)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    Move(kRowX, RowY(2));
    Press(kRowX, RowY(2));
    // The press captures the mouse for the section. Without that, Esc would have nothing to drop
    // and the test would prove nothing.
    ASSERT_EQ(m_view->GetCaptureSection(), &Sounds());

    m_view->PreTranslateKey(Qt::Key_Escape, Qt::NoModifier, nullptr);
    EXPECT_EQ(m_view->GetCaptureSection(), nullptr);
    EXPECT_FALSE(Sounds().IsPressed());
    // The button still comes up after Esc. It finds no press to complete, so the drum keeps its
    // empty file name.
    Release(kRowX, RowY(2));

    EXPECT_EQ(drum->GetFileName(), "");
}

TEST_F(SoundBrowserTest, NoSoundEmptiesTheDrumAndGoesBackOnADoubleClick)
{
    CSound* drum = Song().GetSound(0);
    // The drum is given a sample directly, since emptying one that is already empty would show
    // nothing.
    drum->Load("kick.WAV", "", true);
    Sounds().SelectDrum(drum);
    ASSERT_TRUE(drum->HasSample());

    ClickRow(0, true);

    EXPECT_FALSE(drum->HasSample());
    EXPECT_EQ(drum->GetFileName(), "");
    EXPECT_EQ(Sounds().GetCurrentFileName(), "");
    EXPECT_TRUE(m_view->IsSongScreen());
}

TEST_F(SoundBrowserTest, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    CSound* drum = Song().GetSound(0);
    drum->Load("snare.wav", "", true);
    Sounds().SelectDrum(drum);
    m_document.SetModifiedFlag(false);

    ClickRow(1, true);

    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].first, "Error loading sound file");
    // The reader's fixed text, then the file it is about.
    EXPECT_EQ(m_messages[0].second, CWavFile::GetMessage(CWavFile::Return::ReadError) + "\n\n" +
                                        (m_sounds / "broken.wav").string());
    EXPECT_EQ(drum->GetFileName(), "snare.wav");
    EXPECT_EQ(drum->GetSample().GetFrameCount(), 20);
    EXPECT_EQ(Sounds().GetCurrentFileName(), "snare.wav");
    EXPECT_FALSE(m_document.IsModified());
    // A failed load does not leave the sounds screen, even on a double-click.
    EXPECT_FALSE(m_view->IsSongScreen());
}

TEST_F(SoundBrowserTest, AFileRemovedSinceTheScanIsReportedAsNotFound)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    // No rescan follows, so row 2 still stands for the file that is gone. The message then gives
    // the bare name, where a file that cannot be read is reported with its whole path.
    std::filesystem::remove(m_sounds / "kick.WAV");

    ClickRow(2);

    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].second, "Could not find desired file: kick.WAV");
    EXPECT_EQ(drum->GetFileName(), "");
}

TEST_F(SoundBrowserTest, AFolderClickTogglesItsRowsAndMarkAndLoadsNothing)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    m_document.SetModifiedFlag(false);
    const CGraphicImage closed = Painted();

    // Opening Kits adds its direct children: tom at row 5 and Rock at row 6, which pushes Loops to
    // 7 and turns 6 rows into 8. Rock itself stays closed, so crash is not counted.
    ClickRow(4);
    const CGraphicImage open = Painted();
    ASSERT_EQ(m_library.GetRowCount(), 8);
    EXPECT_EQ(m_library.GetRows()[5].name, "tom.wav");
    EXPECT_EQ(m_library.GetRows()[6].kind, CSoundLibrary::Row::Kind::Folder); // Rock
    bool markChanged = false;
    // For row 4 the mark is a 9 by 9 square starting at (12, 102). One differing pixel is enough.
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            markChanged |= closed.GetPixel(8 + 4 + x, 31 + 17 * 4 + 3 + y) !=
                           open.GetPixel(8 + 4 + x, 31 + 17 * 4 + 3 + y);
    EXPECT_TRUE(markChanged) << "the plus mark did not become a minus";
    // Rock, one level down, has its mark indented by 13 pixels: the column at 4 is plain fill.
    EXPECT_EQ(open.GetPixel(8 + 4 + 4, 31 + 17 * 6 + 7), open.GetPixel(8 + 2, 31 + 17 * 6 + 7));
    // The centre of the indented mark is at x = 8 + 4 + 13 + 4 = 29 and must differ from the fill
    // at x = 10.
    EXPECT_NE(open.GetPixel(8 + 17 + 4, 31 + 17 * 6 + 7), open.GetPixel(8 + 2, 31 + 17 * 6 + 7));

    EXPECT_EQ(drum->GetFileName(), "");
    EXPECT_FALSE(m_document.IsModified());
    EXPECT_FALSE(m_view->IsSongScreen());

    ClickRow(4, true);
    EXPECT_EQ(m_library.GetRowCount(), 6);
    EXPECT_FALSE(m_view->IsSongScreen()) << "a double-click on a folder is only a toggle";
}

TEST_F(SoundBrowserTest, AFileInASubfolderLoadsWithItsFolder)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    ClickRow(4); // Kits
    // Kits must be open first: only then is Rock at row 6, and opening it puts crash at row 7.
    ClickRow(6); // Rock
    ASSERT_EQ(m_library.GetRows()[7].name, "crash.wav");

    ClickRow(7);

    EXPECT_EQ(drum->GetFolder(), "Kits/Rock/");
    EXPECT_EQ(drum->GetFileName(), "crash.wav");
    EXPECT_EQ(drum->GetSample().GetFrameCount(), 40);
}

TEST_F(SoundBrowserTest, ReleasingOnAnotherRowOrOutsideLoadsNothing)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);

    Move(kRowX, RowY(2));
    Press(kRowX, RowY(2));
    Move(kRowX, RowY(3));
    // A press holds on to its row: with the mouse over row 3 nothing counts as hovered, though the
    // press itself is not dropped, as the last part of this test shows.
    EXPECT_FALSE(Sounds().IsHovering());
    Release(kRowX, RowY(3));
    EXPECT_EQ(drum->GetFileName(), "");
    // After the release the hover follows the mouse again.
    EXPECT_EQ(Sounds().GetHoveredRow(), 3);
    EXPECT_TRUE(Sounds().IsHovering());

    // Out over the audio settings and back: the press ends there and nothing is chosen.
    Move(kRowX, RowY(2));
    Press(kRowX, RowY(2));
    // The press keeps the mouse captured, so the browser still hears of a release out here and can
    // end the press.
    Move(400, RowY(2));
    Release(400, RowY(2));
    EXPECT_FALSE(Sounds().IsPressed());
    EXPECT_EQ(drum->GetFileName(), "");

    // Moving back onto the pressed row before letting go still counts as a click.
    Move(kRowX, RowY(2));
    Press(kRowX, RowY(2));
    Move(kRowX, RowY(3));
    Move(kRowX, RowY(2));
    Release(kRowX, RowY(2));
    EXPECT_EQ(drum->GetFileName(), "kick.WAV");
}

TEST_F(SoundBrowserTest, TheHitTestLeavesOutTheGapsTheEdgesAndRowsPastTheEnd)
{
    struct Case
    {
        int32_t x, y, row;
    };
    // A row takes x 8 to 141 and is 15 pixels high: row 0 is y 31 to 45, then 46 and 47 are a gap
    // and row 1 starts at 48. With six rows the last is 5, so the place of a row 6 gives -1.
    const Case cases[] = {
        {8, RowY(0), 0}, {141, RowY(0), 0}, {7, RowY(0), -1},    {142, RowY(0), -1},
        {kRowX, 31, 0},  {kRowX, 45, 0},    {kRowX, 46, -1},     {kRowX, 47, -1},
        {kRowX, 48, 1},  {kRowX, 30, -1},   {kRowX, RowY(5), 5}, {kRowX, RowY(6), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sounds().RowAt(c.x, c.y), c.row) << c.x << "," << c.y;
}

TEST_F(SoundBrowserTest, RowFacesFollowHoverPressAndTheCurrentSample)
{
    CSound* drum = Song().GetSound(0);
    drum->Load("kick.WAV", "", true);
    Sounds().SelectDrum(drum);

    CGraphicImage canvas = Painted();
    const GraphicColour normalFile = Fill(canvas, 3);
    // Row 2 is kick, the drum's sample. Row 3 is a file too, but neither hovered nor current, so
    // it serves as the plain colour to compare with.
    const GraphicColour currentFile = Fill(canvas, 2);
    EXPECT_NE(currentFile, normalFile);
    // "(No sound)" is not current while the drum has a sample.
    EXPECT_EQ(Fill(canvas, 0), Fill(canvas, 1));

    Move(kRowX, RowY(3));
    canvas = Painted();
    EXPECT_EQ(Fill(canvas, 3), 0xFFFFFFu);
    Press(kRowX, RowY(3));
    canvas = Painted();
    EXPECT_EQ(Fill(canvas, 3), currentFile) << "pressed and current rows share a face";

    // Read while the mouse holds row 3, so this is the folder's resting colour, taken before it is
    // hovered.
    const GraphicColour normalFolder = Fill(canvas, 4);
    Move(kRowX, RowY(4));
    // The press began on row 3, so letting go on row 4 chooses nothing: the folder stays closed
    // and kick stays the current sample.
    Release(kRowX, RowY(4));
    Move(kRowX, RowY(4));
    canvas = Painted();
    EXPECT_EQ(Fill(canvas, 4), 0x000000u);
    EXPECT_NE(normalFolder, 0x000000u);
    Press(kRowX, RowY(4));
    canvas = Painted();
    EXPECT_EQ(Fill(canvas, 4), 0x808080u);
    // This release completes a click and toggles Kits, so it comes after the last colour check.
    Release(kRowX, RowY(4));

    m_view->RouteMouseMove(400, kSectionTop + RowY(4));
    EXPECT_EQ(Sounds().GetHoveredRow(), -1);
}

TEST_F(SoundBrowserTest, SelectingADrumOpensTheFoldersDownToItsSampleAndShowsItInAudioSettings)
{
    CSound* drum = Song().AddSound();
    // The folder is given without its closing slash, and the browser reports it as Kits/Rock/
    // below. Both folders are still closed, so the row can be found only once selecting the drum
    // has opened them.
    drum->Load("crash.wav", "Kits/Rock", true);

    Sounds().SelectDrum(drum);
    Painted();

    EXPECT_EQ(Audio().GetShownDrum(), drum);
    EXPECT_EQ(Sounds().GetCurrentFolder(), "Kits/Rock/");
    // (No sound), three files and Kits take rows 0 to 4, then come tom at 5, Rock at 6 and crash
    // at 7.
    EXPECT_EQ(m_library.FindFileRow("Kits/Rock/", "crash.wav"), 7);
    const CGraphicImage canvas = Painted();
    EXPECT_NE(Fill(canvas, 7), Fill(canvas, 5)) << "crash is not marked as the current row";
}

TEST_F(SoundBrowserTest, APresetThatBringsAnotherSampleMovesTheMarkToItsRow)
{
    CSound* drum = Song().GetSound(0);
    drum->Load("tom.wav", "Kits", true);
    const std::string preset = (m_sounds.parent_path() / "tom.brixPulse2Preset").string();
    CDrumPreset::Save(preset, *drum);
    // With the preset saved, the drum goes back to kick, so that tom can only come from applying
    // the preset.
    drum->Load("kick.WAV", "", true);
    Sounds().SelectDrum(drum);
    Audio().SetPresetSeams([]() { return std::string(); },
                           [&preset]() -> std::optional<CAudioHandler::ApplyRequest> {
                               // The path is captured by reference, so the string has to live
                               // until the command below has run.
                               return CAudioHandler::ApplyRequest{preset, CDrumPreset::Choices{}};
                           },
                           [this](const std::string& caption, const std::string& text)
                           { m_messages.emplace_back(caption, text); });

    Audio().OnCommand(CAudioHandler::kApplyPreset);

    // The text is read only if the check fails, which means there is a message. Calling front() on
    // an empty vector would be undefined.
    ASSERT_TRUE(m_messages.empty()) << m_messages.front().second;
    ASSERT_EQ(drum->GetFileName(), "tom.wav");
    EXPECT_EQ(Sounds().GetCurrentFolder(), "Kits/");
    EXPECT_EQ(Sounds().GetCurrentFileName(), "tom.wav");
    // The folder of the new sample opens, so that its marked row can be seen.
    const int32_t tom = m_library.FindFileRow("Kits/", "tom.wav");
    ASSERT_EQ(tom, 5);
    const CGraphicImage canvas = Painted();
    EXPECT_NE(Fill(canvas, tom), Fill(canvas, 3)) << "tom is not marked as the current row";
    EXPECT_EQ(Fill(canvas, 2), Fill(canvas, 3)) << "kick is still marked";
}

TEST_F(SoundBrowserTest, ANewSongSelectsItsFirstDrumAndRescansTheLibrary)
{
    ClickRow(4); // Kits open
    WriteWav(m_sounds / "added.wav", 5);
    Sounds().SelectDrum(Song().GetSound(0));

    m_document.OnNewDocument();
    m_view->OnInitialUpdate();
    Painted();

    // The drum is fetched from the song again, since a pointer taken before the new document need
    // not belong to it any more.
    EXPECT_EQ(Sounds().GetSelectedDrum(), Song().GetSound(0));
    EXPECT_EQ(Audio().GetShownDrum(), Song().GetSound(0));
    EXPECT_EQ(m_library.GetRows()[1].name, "added.wav");
    // Six rows and the added file make 7. Had Kits stayed open, tom and Rock would make it 9, so
    // the folder is closed again.
    EXPECT_EQ(m_library.GetRowCount(), 7);
}

TEST_F(SoundBrowserTest, RefreshAndFolderOptionsRescanTheLibrary)
{
    WriteWav(m_sounds / "added.wav", 5);
    Painted();
    EXPECT_EQ(m_library.GetRowCount(), 6) << "the tree is rebuilt only when asked";

    Sounds().OnCommand(CSoundsHandler::kRefresh);
    Painted();
    EXPECT_EQ(m_library.GetRowCount(), 7);

    WriteWav(m_sounds / "more.wav", 5);
    // The options command rescans too, so the new file appears without a kRefresh and 7 rows
    // become 8.
    Sounds().OnCommand(CSoundsHandler::kOptions);
    EXPECT_EQ(m_optionsRuns, 1);
    Painted();
    EXPECT_EQ(m_library.GetRowCount(), 8);
}

TEST_F(SoundBrowserTest, OpenShowsTheDefaultFolderBesideTheProgram)
{
    Sounds().OnCommand(CSoundsHandler::kOpen);

    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_opened[0].isLocalFile());
    // canonical resolves links and dots, so two spellings of one folder compare equal. It throws
    // if the folder is missing, which fails the test as well.
    EXPECT_EQ(std::filesystem::canonical(m_opened[0].toLocalFile().toStdString()),
              std::filesystem::canonical(m_sounds));
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SoundBrowserTest, OpenExplainsAMissingOrUnopenableFolder)
{
    m_openerWorks = false;
    Sounds().OnCommand(CSoundsHandler::kOpen);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].first, "Couldn't open folder");
    const std::string folder = m_library.GetDefaultFolder();
    EXPECT_EQ(m_messages[0].second, "There was a problem opening the folder " + folder +
                                        ".\n\nPerhaps it does not exist? You can change the folder "
                                        "brixPulse uses in the folder options dialog.");

    m_openerWorks = true;
    m_library.AddRoot("Elsewhere/");
    // Sounds/ is root 0, so the added root has index 1. Its folder is never created.
    m_library.SetDefaultRoot(1);
    Sounds().OnCommand(CSoundsHandler::kOpen);
    EXPECT_EQ(m_opened.size(), 1u) << "a folder that does not exist is not handed to the desktop";
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_NE(m_messages[1].second.find("Elsewhere/"), std::string::npos);
}

TEST_F(SoundBrowserTest, BackReturnsToTheSongScreenWithTheNewSampleName)
{
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    ClickRow(3);

    Sounds().OnCommand(CSoundsHandler::kBack);

    EXPECT_TRUE(m_view->IsSongScreen());
    EXPECT_EQ(drum->GetDisplayName(), "snare");
}

TEST_F(SoundBrowserTest, TheButtonsSitInTheirPlacesAndReachTheirCommandsThroughTheView)
{
    struct Case
    {
        int32_t id, x, y, w, h;
    };
    const Case cases[] = {
        {CSoundsHandler::kRefresh, 8, 441, 60, 12}, {CSoundsHandler::kOptions, 72, 441, 59, 12},
        {CSoundsHandler::kOpen, 25, 457, 43, 12},   {CSoundsHandler::kAudioOutput, 72, 457, 39, 12},
        {CSoundsHandler::kBack, 115, 466, 50, 12},
    };
    for (const Case& c : cases)
    {
        QWidget* button = m_view->GetControl(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        // The table holds the browser's own coordinates while the widget's geometry is the view's,
        // hence kSectionTop is added to y.
        EXPECT_EQ(button->geometry(), QRect(c.x, kSectionTop + c.y, c.w, c.h)) << c.id;
    }

    m_view->OnControlCommand(CSoundsHandler::kOptions, m_view->GetControl(CSoundsHandler::kOptions));
    // Lets Qt deliver whatever the command has queued before its effect is checked. Back is tried
    // last because it leaves the sounds screen.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_optionsRuns, 1);
    m_view->OnControlCommand(CSoundsHandler::kBack, m_view->GetControl(CSoundsHandler::kBack));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_view->IsSongScreen());
}

TEST_F(SoundBrowserTest, AClickOnAudioRunsTheAudioOutputDialogAndTheButtonCoversNoOtherControl)
{
    QWidget* audio = m_view->GetControl(CSoundsHandler::kAudioOutput);
    ASSERT_NE(audio, nullptr);
    for (const int32_t other : {CSoundsHandler::kRefresh, CSoundsHandler::kOptions, CSoundsHandler::kOpen,
                                CSoundsHandler::kBack, CSoundsHandler::kVScroll})
        EXPECT_FALSE(audio->geometry().intersects(m_view->GetControl(other)->geometry())) << other;
    EXPECT_EQ(m_view->GetControlTip(CSoundsHandler::kAudioOutput), CSoundsHandler::kAudioOutputTip);

    // Without a runner the button does nothing; the window gives it the dialog.
    QTest::mouseClick(audio, Qt::LeftButton);
    QCoreApplication::processEvents();
    int runs = 0;
    // The runner refers to a local counter, so it must not be called once this test has returned.
    Sounds().SetAudioOutputRunner([&runs]() { ++runs; });
    QTest::mouseClick(audio, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_optionsRuns, 0);
    EXPECT_FALSE(m_view->IsSongScreen());
}

TEST_F(SoundBrowserTest, TheScrollbarCoversTheRowsBeyondOnePageAndScrollingMovesTheRows)
{
    for (int i = 0; i < 40; ++i)
        WriteWav(m_sounds / ("extra" + std::to_string(100 + i) + ".wav"), 1);
    Sounds().OnCommand(CSoundsHandler::kRefresh);
    Painted();
    ASSERT_EQ(m_library.GetRowCount(), 46);

    // Forty files and the usual 6 rows make 46. With 24 on a page the last start is 22, which
    // brings row 45 to the bottom.
    EXPECT_EQ(Scroll().Behaviour().Maximum(), 46 - 24);
    EXPECT_EQ(Scroll().Behaviour().Page(), 24);

    // With the first visible row at the tree's row 22, a click on the top row loads extra120.
    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    // SetPos moves the bar and OnVScroll passes the same position to the section. The extras sort
    // between broken at row 1 and kick, so extra100 is row 2 and extra120 is row 22.
    Scroll().SetPos(22);
    Sounds().OnVScroll(4010, 22);
    Painted();
    ClickRow(0);
    EXPECT_EQ(drum->GetFileName(), "extra120.wav");
}

TEST_F(SoundBrowserTest, AResizedSectionShowsMoreRowsAndMovesItsButtons)
{
    for (int i = 0; i < 40; ++i)
        WriteWav(m_sounds / ("extra" + std::to_string(100 + i) + ".wav"), 1);
    Sounds().OnCommand(CSoundsHandler::kRefresh);
    Painted();
    const int32_t openTop = m_view->GetControl(CSoundsHandler::kOpen)->y();

    // 170 pixels are exactly ten rows of 17: the page grows from 24 to 34, and the last start
    // drops from 22 to 12.
    m_view->Layout(780, 538 + 170);
    Painted();

    EXPECT_EQ(m_view->GetControl(CSoundsHandler::kOpen)->y(), openTop + 170);
    EXPECT_EQ(Scroll().Behaviour().Maximum(), 46 - 10 - 24);
    EXPECT_EQ(Scroll().Behaviour().Page(), 34);
    EXPECT_EQ(Sounds().RowAt(kRowX, RowY(33)), 33);
}
} // namespace

namespace
{
// A 16-bit stereo 44.1 kHz file in one of libsndfile's containers, each frame holding its index.
void WriteSndfile(const std::filesystem::path& path, int format, int32_t frames)
{
    SF_INFO info{};
    info.channels = 2;
    info.samplerate = 44100;
    // libsndfile takes the container and the sample coding in one number, so the two are combined
    // with OR.
    info.format = format | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT leaves this helper only, and the calling test carries on. With no file
    // handle, sf_strerror gives the error of the failed open.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> samples;
    // Left and right are stored side by side, so 12 frames make 24 values: 0, 0, 1, 1 and so on up
    // to 11, 11.
    for (int32_t i = 0; i < frames; ++i)
        samples.insert(samples.end(), {static_cast<short>(i), static_cast<short>(i)});
    // This call counts frames, not single values, so the vector has to hold two values for each.
    // Closing then completes the file before the library reads it.
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}
} // namespace

TEST_F(SoundBrowserTest, FlacAndAiffFilesAreListedWithoutTheirEndingsAndLoad)
{
    WriteSndfile(m_sounds / "aaa.Flac", SF_FORMAT_FLAC, 12);
    WriteSndfile(m_sounds / "aab.AIFF", SF_FORMAT_AIFF, 14);
    WriteSndfile(m_sounds / "aac.aif", SF_FORMAT_AIFF, 16);
    // The three names sort ahead of broken, so they take rows 1 to 3 and the count goes from 6 to
    // 9.
    Sounds().OnCommand(CSoundsHandler::kRefresh);
    const CGraphicImage canvas = Painted();
    const auto& rows = m_library.GetRows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1].name, "aaa.Flac");
    EXPECT_EQ(rows[2].name, "aab.AIFF");
    EXPECT_EQ(rows[3].name, "aac.aif");

    // Each is drawn as its bare name, like kick.WAV: the dark text ends before an ending would.
    const CGraphicFont font("Verdana", 11);
    for (int32_t row = 1; row <= 3; ++row)
    {
        // Starts over for each row, or a wide name would spoil the check of the rows after it.
        int32_t rightmostInk = 0;
        for (int32_t x = 8; x < 8 + 134; ++x)
            for (int32_t y = 31 + 17 * row; y < 31 + 17 * row + 15; ++y)
                if ((canvas.GetPixel(x, y) & 0xFF) < 100)
                    rightmostInk = std::max(rightmostInk, x);
        EXPECT_LE(rightmostInk, 8 + 4 + font.TextWidth("aaa"))
            << rows[row].name << " is drawn with its ending";
    }

    CSound* drum = Song().GetSound(0);
    Sounds().SelectDrum(drum);
    ClickRow(1);
    EXPECT_EQ(drum->GetFileName(), "aaa.Flac");
    ASSERT_EQ(drum->GetSample().GetFrameCount(), 12);
    // Frame 11 is the last of 12 and holds its own index, so this checks that the samples came
    // through and not just their number. FLAC is lossless, so the value is exact.
    EXPECT_EQ(drum->GetSample()[11].right, 11);
    ClickRow(2);
    EXPECT_EQ(drum->GetSample().GetFrameCount(), 14);
    EXPECT_TRUE(m_messages.empty());
}
