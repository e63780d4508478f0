/*
 * Drives the tempo dialog against a real document, song and view, and checks which values it opens
 * with, which input it refuses, what it stores and what the view repaints. The fixture prepares a
 * six-bar song and clears the modified flag, then tests fill the boxes, click a button and read
 * back the bar's record, the flag and the collected messages. Most tests build the dialog
 * themselves and click without a modal loop, while the last one goes through the blocking static
 * Run. Two parameterised suites cover the input limits and the header's repaint at two window
 * widths.
 */
#include "ViewFixture.h"
#include "screens/CSetTempoDlg.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Remembers what the view repainted, so that a test can tell which rectangle an edit invalidated.
class PaintRecorder : public QObject
{
public:
    // The union of the painted regions since the filter was installed. It is not reset in between,
    // so a check after a second edit is exact only if the first one painted nothing.
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // The base class returns false, which lets the event go on to the view, so recording does
        // not stop the painting.
        return QObject::eventFilter(watched, event);
    }
};

struct Message
{
    std::string title;
    std::string text;
};

class TempoDialogTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        // Arranger() reads m_view, so the view has to be made before a dialog can be opened.
        MakeView();
        CSong& song = Song();
        // Six bars at a start tempo that is not the new song's default, so that a dialog showing
        // the defaults by mistake is told apart from one showing the song's values.
        song.GetTempoChange(0)->SetTempo(96);
        song.GetTempoChange(0)->SetBeatsPerBar(3);
        // Bars 1 to 5 join bar 0 and give the six entries that the play order test counts.
        for (int32_t bar = 1; bar < 6; ++bar)
            song.GetTrack(0)->SetPattern(bar, song.GetPattern(0));
        // Cleared last, after the edits above, so that a flag set later comes from the test
        // itself.
        m_document.SetModifiedFlag(false);
    }

    CSong& Song() { return m_document.GetSong(); }
    CSectionHandler& Arranger() { return m_view->GetSection(CBrixPulseView::kSongArranger); }

    // The dialog comes back neither shown nor run, and its buttons still answer click(). The
    // message sink captures the fixture, so the dialog must not outlive it.
    std::unique_ptr<CSetTempoDlg> OpenDialog(int32_t bar)
    {
        auto dialog = std::make_unique<CSetTempoDlg>(Arranger(), Song(), bar);
        dialog->SetMessageSink(
            [this](const QString& title, const QString& text) {
                m_messages.push_back({title.toStdString(), text.toStdString()});
            });
        return dialog;
    }

    // Only fills the boxes; the song sees nothing until Apply or OK is clicked.
    static void Type(CSetTempoDlg& dialog, const char* tempo, const char* beats)
    {
        dialog.GetTempoEdit()->setText(QString::fromUtf8(tempo));
        dialog.GetBeatsEdit()->setText(QString::fromUtf8(beats));
    }

    // Tempo and beats of the bar's own record, where 0 and 0 stand for a bar with no change of its
    // own. The record is used without a null check, so ask only for bars that have one.
    std::pair<int32_t, int32_t> Record(int32_t bar)
    {
        const CTempoChange* change = Song().GetTempoChange(bar);
        return {change->GetTempo(), change->GetBeatsPerBar()};
    }

    // Grows over the whole test and is not emptied, so its size counts the refusals so far.
    std::vector<Message> m_messages;
};

TEST_F(TempoDialogTest, BarWithoutChangeShowsStartValuesAndKeepsTheNewRecordsWhenCancelled)
{
    // Playing bars 0 to 5 already made empty records for them; bars 6 and 7 have none yet.
    ASSERT_LT(Song().GetTempoChangeCount(), 7);
    auto dialog = OpenDialog(7);
    EXPECT_EQ(dialog->GetTempoEdit()->text().toStdString(), "96");
    EXPECT_EQ(dialog->GetBeatsEdit()->text().toStdString(), "3");
    dialog->GetCancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // Opening the bar alone created empty records for bars 1 to 7.
    ASSERT_EQ(Song().GetTempoChangeCount(), 8);
    // The boxes showed 96 and 3, yet the records hold zeros: displaying the start values must not
    // write them. Nor may the longer list count as a modification of the document.
    for (int32_t bar = 1; bar <= 7; ++bar)
        EXPECT_EQ(Record(bar), std::make_pair(0, 0)) << "bar " << bar;
    EXPECT_EQ(Record(0), std::make_pair(96, 3));
    EXPECT_FALSE(m_document.IsModified());
}

// Bar 2's change lies between the start and bar 4, so a dialog that looked back for the latest
// change would show 140 and 7 for bar 4 and fail here.
TEST_F(TempoDialogTest, BarWithItsOwnChangeShowsThatChangeAndLaterBarsShowTheStart)
{
    Song().GetTempoChange(2)->SetTempo(140);
    Song().GetTempoChange(2)->SetBeatsPerBar(7);
    auto own = OpenDialog(2);
    EXPECT_EQ(own->GetTempoEdit()->text().toStdString(), "140");
    EXPECT_EQ(own->GetBeatsEdit()->text().toStdString(), "7");
    // Bar 4 plays at bar 2's tempo, but a bar without a change of its own starts from the song's.
    auto later = OpenDialog(4);
    EXPECT_EQ(later->GetTempoEdit()->text().toStdString(), "96");
    EXPECT_EQ(later->GetBeatsEdit()->text().toStdString(), "3");
}

struct FieldCase
{
    const char* name;
    const char* tempo;
    const char* beats;
    // Empty when the values are accepted.
    const char* message;
    // Read only when a message is expected; the accepted rows hold false without meaning.
    bool tempoBoxAtFault;
    // Both applied values are compared only for accepted rows, so the refused ones carry zeros.
    int32_t appliedTempo;
    int32_t appliedBeats;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase; otherwise a failure shows the parameter's raw bytes.
void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.name;
}

class TempoFieldTest : public TempoDialogTest, public ::testing::WithParamInterface<FieldCase>
{
};

TEST_P(TempoFieldTest, ApplyRefusesOrStoresTheBoxes)
{
    const FieldCase& c = GetParam();
    auto dialog = OpenDialog(3);
    dialog->show();
    // Qt reports a focus widget only within the active window, so the focus check below needs more
    // than a window that is merely exposed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    Type(*dialog, c.tempo, c.beats);
    // The focus starts on neither box, so moving it to the right one is the dialog's doing.
    dialog->GetCancelButton()->setFocus();
    dialog->GetApplyButton()->click();

    if (*c.message != '\0')
    {
        // Exactly one message, even when both boxes are wrong: 29 with 13 reports the tempo alone.
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].text, c.message);
        EXPECT_EQ(m_messages[0].title, "brixPulse");
        QLineEdit* faulty = c.tempoBoxAtFault ? dialog->GetTempoEdit() : dialog->GetBeatsEdit();
        EXPECT_EQ(QApplication::focusWidget(), faulty);
        // Neither box reached the song, not even the valid one.
        EXPECT_EQ(Record(3), std::make_pair(0, 0));
        EXPECT_FALSE(m_document.IsModified());
        EXPECT_TRUE(dialog->isVisible());
    }
    else
    {
        // The streamed text is evaluated only when the check fails, and then the list has a first
        // element.
        EXPECT_TRUE(m_messages.empty()) << m_messages.front().text;
        EXPECT_EQ(Record(3), std::make_pair(c.appliedTempo, c.appliedBeats));
        EXPECT_TRUE(m_document.IsModified());
        // Apply leaves the dialog open.
        EXPECT_TRUE(dialog->isVisible());
    }
}

const char* const kTempoRange = "Please enter an integer between 30 and 300.";
const char* const kBeatsRange = "Please enter an integer between 1 and 12.";
const char* const kNotInteger = "Please enter an integer.";

// Both limits are inclusive: 30 and 300 are stored, 29 and 301 refused. "-4" is an integer and
// gets the range message, while "4.5" does not parse as one. 4294967416 is 2^32 + 120, so cutting
// it to 32 bits would yield the valid tempo 120; it must be refused instead. The names become part
// of the test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, TempoFieldTest,
    ::testing::Values(FieldCase{"TempoBelowRange", "29", "4", kTempoRange, true, 0, 0},
                      FieldCase{"TempoAboveRange", "301", "4", kTempoRange, true, 0, 0},
                      FieldCase{"BeatsZero", "120", "0", kBeatsRange, false, 0, 0},
                      FieldCase{"BeatsAboveRange", "120", "13", kBeatsRange, false, 0, 0},
                      FieldCase{"NegativeBeats", "120", "-4", kBeatsRange, false, 0, 0},
                      FieldCase{"TempoNotANumber", "abc", "4", kNotInteger, true, 0, 0},
                      FieldCase{"TempoEmpty", "", "4", kNotInteger, true, 0, 0},
                      FieldCase{"BeatsEmpty", "120", "", kNotInteger, false, 0, 0},
                      FieldCase{"BeatsFraction", "120", "4.5", kNotInteger, false, 0, 0},
                      FieldCase{"TempoTrailingText", "120bpm", "4", kNotInteger, true, 0, 0},
                      FieldCase{"TempoDoubleSign", "+-120", "4", kNotInteger, true, 0, 0},
                      FieldCase{"TempoBeyond32Bits", "4294967416", "4", kNotInteger, true, 0, 0},
                      FieldCase{"BothBadTempoFirst", "29", "13", kTempoRange, true, 0, 0},
                      FieldCase{"LowestTempo", "30", "4", "", false, 30, 4},
                      FieldCase{"HighestTempo", "300", "4", "", false, 300, 4},
                      FieldCase{"FewestBeats", "120", "1", "", false, 120, 1},
                      FieldCase{"MostBeats", "120", "12", "", false, 120, 12},
                      FieldCase{"BlanksAroundAndPlusSign", " +150 ", " 7", "", false, 150, 7}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The result tells which button closed the dialog, not whether the song changed: it is Rejected
// although Apply has already stored the values.
TEST_F(TempoDialogTest, ApplyThenCancelKeepsTheValuesAndThePlayOrderFollowsThem)
{
    auto dialog = OpenDialog(3);
    Type(*dialog, "150", "5");
    dialog->GetApplyButton()->click();
    dialog->GetCancelButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    EXPECT_EQ(Record(3), std::make_pair(150, 5));
    EXPECT_TRUE(m_document.IsModified());
    const std::vector<SongPosition> order = Song().GetPlayOrder();
    ASSERT_EQ(order.size(), 6u);
    for (const SongPosition& position : order)
    {
        // Bars 4 and 5 have no change of their own and carry on with bar 3's, so bars 0 to 2 play
        // at 96 with 3 beats and bars 3 to 5 at 150 with 5.
        const bool changed = position.bar >= 3;
        EXPECT_EQ(position.tempo, changed ? 150 : 96) << "bar " << position.bar;
        EXPECT_EQ(position.beatsPerBar, changed ? 5 : 3) << "bar " << position.bar;
    }
}

TEST_F(TempoDialogTest, OkStaysOpenOnBadInputAndClosesOnceItApplies)
{
    auto dialog = OpenDialog(0);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    Type(*dialog, "120", "13");
    dialog->GetOkButton()->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(m_messages.size(), 1u);
    // The tempo 120 was valid, but 13 beats were not, so bar 0 keeps both old values.
    EXPECT_EQ(Record(0), std::make_pair(96, 3));

    Type(*dialog, "132", "6");
    dialog->GetOkButton()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Record(0), std::make_pair(132, 6));
    EXPECT_EQ(Song().GetPlayOrder().front().tempo, 132);
    EXPECT_TRUE(m_document.IsModified());
}

struct HeaderCase
{
    const char* name;
    int32_t clientWidth;
    // The width the arranger gains over the 780-pixel window: 900 - 780 = 120.
    int32_t extraWidth;
};

void PrintTo(const HeaderCase& c, std::ostream* out)
{
    *out << c.name;
}

class TempoHeaderTest : public TempoDialogTest, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(TempoHeaderTest, ApplyRepaintsTheArrangersBarHeaderOnly)
{
    const HeaderCase& c = GetParam();
    m_view->resize(c.clientWidth, CBrixPulseView::kMinimumHeight);
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    ASSERT_EQ(Arranger().GetExtraWidth(), c.extraWidth);
    // Let the first full paint go by, so that only what the dialog asks for is repainted.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    m_view->installEventFilter(&recorder);

    // This dialog is never shown, so it cannot cover or expose part of the view and add a repaint
    // of its own.
    auto dialog = OpenDialog(2);
    Type(*dialog, "29", "4");
    dialog->GetApplyButton()->click();
    QCoreApplication::processEvents();
    // Has to hold before the second Apply, because the recorder keeps adding to the same region.
    EXPECT_TRUE(recorder.painted.isEmpty()) << "a refused Apply repaints nothing";

    Type(*dialog, "110", "4");
    dialog->GetApplyButton()->click();
    QCoreApplication::processEvents();
    // The arranger sits below the 39-pixel control bar; its header is 631 pixels plus its extra width.
    const QRect header(126, 39 + 23, 631 + c.extraWidth, 82);
    // Equality fails for a repaint that is too large as well as for one too small. In the
    // 900-pixel window the header is 631 + 120 = 751 pixels wide, starting at x 126 and y 62.
    EXPECT_EQ(recorder.painted, QRegion(header));
    m_view->removeEventFilter(&recorder);
}

INSTANTIATE_TEST_SUITE_P(Widths, TempoHeaderTest,
                         ::testing::Values(HeaderCase{"MinimumWindow", 780, 0},
                                           HeaderCase{"WiderWindow", 900, 120}),
                         [](const ::testing::TestParamInfo<HeaderCase>& info)
                         { return std::string(info.param.name); });

TEST_F(TempoDialogTest, RunOpensOverTheViewForTheSectionsSong)
{
    QWidget* owner = nullptr;
    // Run blocks until the dialog closes, so the clicks are queued beforehand and carried out by
    // the dialog's own event loop. The captured locals stay alive because Run returns within this
    // test.
    QTimer::singleShot(0, m_view.get(),
                       [&]()
                       {
                           QWidget* modal = QApplication::activeModalWidget();
                           auto* dialog = qobject_cast<CSetTempoDlg*>(modal);
                           if (dialog == nullptr)
                           {
                               ADD_FAILURE() << "the tempo dialog is not the modal window";
                               // Closing whatever is modal lets a blocked Run return, so the test
                               // fails instead of hanging.
                               if (modal != nullptr)
                                   modal->close();
                               return;
                           }
                           owner = dialog->parentWidget();
                           EXPECT_EQ(dialog->windowTitle().toStdString(), "Set tempo / time signature");
                           EXPECT_EQ(dialog->GetBar(), 4);
                           Type(*dialog, "88", "2");
                           dialog->GetOkButton()->click();
                       });
    EXPECT_EQ(CSetTempoDlg::Run(Arranger(), 4), QDialog::Accepted);
    // The owner stays null if the timer found no tempo dialog, so this check fails then too.
    EXPECT_EQ(owner, m_view.get());
    EXPECT_EQ(Record(4), std::make_pair(88, 2));
    EXPECT_TRUE(m_document.IsModified());
}
} // namespace
