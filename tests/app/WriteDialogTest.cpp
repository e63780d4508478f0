#include "app/CWriteDlg.h"
#include "engine/WriteRequest.h"
#include "song/RenderFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <gtest/gtest.h>

using namespace rendertest;

namespace
{
// A selection of two bars at 120 beats per minute in 4/4 (176400 frames a copy). Three tracks
// count as used (up to the last with a pattern) and two drums (up to the last with a sample), so
// the per-track and per-drum estimates differ from each other and from the single file.
std::unique_ptr<CSong> TwoBarSong()
{
    auto song = EmptySong();
    song->AddTrack();
    song->GetTrack(0)->SetPattern(0, song->GetPattern(0));
    song->GetTrack(2)->SetPattern(1, song->GetPattern(0));
    song->AddSound();
    AddDrum(*song, ConstantSample(10, 1, 1));
    song->SetSelectionStartBar(0);
    song->SetSelectionEndBar(2);
    return song;
}

// The dialog's fields as a user reaches them.
struct Fields
{
    explicit Fields(CWriteDlg& dialog)
        : copies(dialog.findChild<QLineEdit*>(CWriteDlg::kCopiesName)),
          format(dialog.findChild<QComboBox*>(CWriteDlg::kFormatName)),
          sizeText(dialog.findChild<QLabel*>(CWriteDlg::kSizeTextName))
    {
        for (int mode = 0; mode < 3; ++mode)
            modes[mode] = dialog.findChild<QRadioButton*>(CWriteDlg::kModeNames[mode]);
    }

    bool Complete() const { return copies && format && sizeText && modes[0] && modes[1] && modes[2]; }

    QLineEdit* copies;
    QComboBox* format;
    QLabel* sizeText;
    QRadioButton* modes[3] = {};
};
} // namespace

TEST(WriteDialogTest, OpensWithOneMixedWavCopyAndItsSizeAlreadyShown)
{
    auto song = TwoBarSong();
    CWriteDlg dialog(*song);
    Fields fields(dialog);
    ASSERT_TRUE(fields.Complete());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Write"));
    EXPECT_EQ(fields.copies->text(), QStringLiteral("1"));
    EXPECT_TRUE(fields.modes[0]->isChecked());
    QStringList formats;
    for (int i = 0; i < fields.format->count(); ++i)
        formats << fields.format->itemText(i);
    EXPECT_EQ(formats, (QStringList{".wav (uncompressed, 1400kb/s)", ".ogg (high quality, ~192kb/s)",
                                    ".ogg (Web quality, ~96kb/s)", "FLAC (lossless)", "MIDI file (.mid)"}));
    EXPECT_EQ(fields.format->currentIndex(), 0);
    // The template's placeholder must never be seen.
    EXPECT_EQ(dialog.GetSizeText(), QStringLiteral("(Size of file 689 KB)"));
}

TEST(WriteDialogTest, TheSizeFollowsEveryEditClickAndFormatChange)
{
    struct Step
    {
        const char* what;
        const char* copies; // nullptr: leave the field alone
        int mode;           // -1: no click
        int format;         // -1: no change
        const char* expected;
    };
    // Each step reaches the estimate through a different control, in one dialog, so a control
    // whose change is not followed leaves the previous text and fails the step.
    const Step steps[] = {
        {"two copies", "2", -1, -1, "(Size of file 1.35 MB)"},
        {"one file per drum", nullptr, 1, -1, "(Size of files 2.69 MB)"},
        {"one file per track", nullptr, 2, -1, "(Size of files 4.04 MB)"},
        {"ogg high quality", nullptr, -1, 1, "(Size of files 562 KB)"},
        {"ogg web quality", nullptr, -1, 2, "(Size of files 281 KB)"},
        {"back to one file", nullptr, 0, -1, "(Size of file 94 KB)"},
        {"99 copies", "99", -1, -1, "(Size of file 4.53 MB)"},
        {"flac", nullptr, -1, 3, "(Size of file 39.97 MB)"},
        {"back to wav", nullptr, -1, 0, "(Size of file 66.62 MB)"},
    };
    auto song = TwoBarSong();
    CWriteDlg dialog(*song);
    Fields fields(dialog);
    ASSERT_TRUE(fields.Complete());
    for (const Step& step : steps)
    {
        if (step.copies != nullptr)
            fields.copies->setText(QString::fromLatin1(step.copies));
        if (step.mode >= 0)
            fields.modes[step.mode]->click();
        if (step.format >= 0)
            fields.format->setCurrentIndex(step.format);
        EXPECT_EQ(dialog.GetSizeText().toStdString(), step.expected) << step.what;
    }
    EXPECT_EQ(dialog.GetMode(), 0);
    EXPECT_EQ(dialog.GetFormat(), 0);
}

TEST(WriteDialogTest, AnInvalidCopiesValueLeavesTheSizeAsItWas)
{
    auto song = TwoBarSong();
    CWriteDlg dialog(*song);
    Fields fields(dialog);
    ASSERT_TRUE(fields.Complete());
    fields.copies->setText(QStringLiteral("2"));
    const QString twoCopies = QStringLiteral("(Size of file 1.35 MB)");
    ASSERT_EQ(dialog.GetSizeText(), twoCopies);

    for (const char* typed : {"", "-", "0", "100", "x2", "1.5", "99999999999"})
    {
        fields.copies->setText(QString::fromLatin1(typed));
        EXPECT_EQ(dialog.GetSizeText(), twoCopies) << '"' << typed << '"';
    }
    // A click while the copies are invalid still has nothing valid to estimate.
    fields.modes[2]->click();
    EXPECT_EQ(dialog.GetSizeText(), twoCopies);
    // Once the number is valid again the estimate catches up with the click made meanwhile.
    fields.copies->setText(QStringLiteral("1"));
    EXPECT_EQ(dialog.GetSizeText(), QStringLiteral("(Size of files 2.02 MB)"));
}

TEST(WriteDialogTest, WriteAcceptsOnlyAnIntegerFrom1To99)
{
    struct Case
    {
        const char* typed;
        const char* message; // nullptr: accepted
        int copies;
    };
    const Case cases[] = {
        {"7", nullptr, 7},
        {" 12 ", nullptr, 12},
        {"+3", nullptr, 3},
        {"1", nullptr, 1},
        {"99", nullptr, 99},
        {"", "Please enter an integer.", 1},
        {"abc", "Please enter an integer.", 1},
        {"2.5", "Please enter an integer.", 1},
        {"3x", "Please enter an integer.", 1},
        {"0", "Please enter an integer between 1 and 99.", 1},
        {"100", "Please enter an integer between 1 and 99.", 1},
        {"-4", "Please enter an integer between 1 and 99.", 1},
        {"123456789012345678901234567890", "Please enter an integer between 1 and 99.", 1},
    };
    auto song = TwoBarSong();
    for (const Case& c : cases)
    {
        CWriteDlg dialog(*song);
        Fields fields(dialog);
        ASSERT_TRUE(fields.Complete());
        QStringList messages;
        dialog.SetMessageHandler([&messages](const QString& text) { messages << text; });
        fields.format->setFocus();
        fields.copies->setText(QString::fromLatin1(c.typed));
        dialog.accept();
        if (c.message == nullptr)
        {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_TRUE(messages.isEmpty()) << c.typed;
        }
        else
        {
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.typed;
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)}) << c.typed;
            // The user goes straight back to the field to correct it.
            EXPECT_EQ(dialog.focusWidget(), fields.copies) << c.typed;
        }
        EXPECT_EQ(dialog.GetCopies(), c.copies) << c.typed;
    }
}

TEST(WriteDialogTest, TheTailChoiceStartsFromTheLoopSwitchAndFollowsClicks)
{
    struct Case
    {
        int32_t loop;
        int32_t checked;
    };
    for (const Case c : {Case{1, WriteRequest::kTailWrap}, Case{0, WriteRequest::kTailCut}})
    {
        SCOPED_TRACE(c.loop != 0 ? "looping" : "not looping");
        auto song = TwoBarSong();
        song->SetLoop(c.loop);
        CWriteDlg dialog(*song);
        QRadioButton* tails[3] = {};
        for (int tail = 0; tail < 3; ++tail)
        {
            tails[tail] = dialog.findChild<QRadioButton*>(CWriteDlg::kTailNames[tail]);
            ASSERT_NE(tails[tail], nullptr) << CWriteDlg::kTailNames[tail];
            EXPECT_EQ(tails[tail]->isChecked(), tail == c.checked) << CWriteDlg::kTailNames[tail];
        }
        EXPECT_EQ(dialog.GetTail(), c.checked);
        EXPECT_EQ(tails[0]->text(), QStringLiteral("Seamless loop"));
        EXPECT_EQ(tails[1]->text(), QStringLiteral("Ring out"));
        EXPECT_EQ(tails[2]->text(), QStringLiteral("Exact length"));

        tails[WriteRequest::kTailRing]->click();
        EXPECT_EQ(dialog.GetTail(), WriteRequest::kTailRing);
        // Notes have no tails: the choice is out of reach while MIDI is the format.
        auto* format = dialog.findChild<QComboBox*>(CWriteDlg::kFormatName);
        format->setCurrentIndex(WriteRequest::kMidi);
        EXPECT_FALSE(tails[0]->isEnabled());
        format->setCurrentIndex(WriteRequest::kFlac);
        EXPECT_TRUE(tails[0]->isEnabled());
        EXPECT_EQ(dialog.GetTail(), WriteRequest::kTailRing);
    }
}
