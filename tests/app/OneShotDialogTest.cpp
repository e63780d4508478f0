/*
 * Runs the advice dialog against an in-memory settings store to check when the don't-show-again
 * choice is kept and that two advices never stack. The store carries the choice from one dialog
 * object to the next, while a flag shared by reference tells a second dialog that one is already
 * open.
 */
#include "app/COneShotDialog.h"
#include "platform/CMemorySettingsStore.h"

#include <QTimer>
#include <gtest/gtest.h>

TEST(OneShotDialogTest, OkWithTheBoxTickedSuppressesTheAdviceForEver)
{
    CMemorySettingsStore settings;
    bool adviceOpen = false;
    {
        COneShotDialog dialog(COneShotDialog::kWelcome, settings, adviceOpen);
        EXPECT_FALSE(dialog.IsSuppressed());
        EXPECT_FALSE(dialog.DontShowAgain());
        dialog.SetDontShowAgain(true);
        dialog.accept();
    }
    EXPECT_EQ(settings.GetInt("One-shot information", "61224", 0), 1);
    // A new dialog on the same store, so the suppression can only come from the saved setting.
    COneShotDialog again(COneShotDialog::kWelcome, settings, adviceOpen);
    EXPECT_TRUE(again.IsSuppressed());
    // A suppressed advice is not shown: Run returns at once.
    EXPECT_EQ(again.Run(), QDialog::Accepted);
    // The other advice keeps its own key.
    EXPECT_FALSE(COneShotDialog(COneShotDialog::kPaletteDisplay, settings, adviceOpen).IsSuppressed());
}

TEST(OneShotDialogTest, ClosingWithEscStoresNothingEvenWhenTicked)
{
    CMemorySettingsStore settings;
    bool adviceOpen = false;
    COneShotDialog dialog(COneShotDialog::kPaletteDisplay, settings, adviceOpen);
    dialog.SetDontShowAgain(true);
    // QDialog turns Esc into reject(), so no key press is needed.
    dialog.reject();
    EXPECT_FALSE(settings.HasKey("One-shot information", "61225"));
}

TEST(OneShotDialogTest, OkWithoutTheBoxStoresNothing)
{
    CMemorySettingsStore settings;
    bool adviceOpen = false;
    COneShotDialog dialog(COneShotDialog::kWelcome, settings, adviceOpen);
    dialog.accept();
    // Looks for the key itself, as a stored 0 would also be wrong.
    EXPECT_FALSE(settings.HasKey("One-shot information", "61224"));
}

TEST(OneShotDialogTest, OnlyOneAdviceIsOnScreenAtATime)
{
    CMemorySettingsStore settings;
    bool adviceOpen = false;
    COneShotDialog first(COneShotDialog::kWelcome, settings, adviceOpen);
    bool openWhileShown = false;
    // Neither Accepted (1) nor Rejected (0), so the check below fails if the callback never runs.
    int secondResult = -1;
    // Queued before Run() blocks; it fires inside the first dialog's event loop.
    QTimer::singleShot(0, &first,
                       [&]()
                       {
                           openWhileShown = adviceOpen;
                           // The second advice returns at once instead of stacking a dialog on the first.
                           COneShotDialog second(COneShotDialog::kPaletteDisplay, settings, adviceOpen);
                           secondResult = second.Run();
                           // Ends the first dialog's loop; without it Run() below would not
                           // return.
                           first.accept();
                       });
    EXPECT_EQ(first.Run(), QDialog::Accepted);
    EXPECT_TRUE(openWhileShown);
    EXPECT_EQ(secondResult, QDialog::Accepted);
    EXPECT_FALSE(adviceOpen);
}
