#include "WindowAppSandbox.h"
#include "app/CAudioOutputDlg.h"
#include "app/CBrixPulseApp.h"
#include "app/CMainFrame.h"
#include "app/COneShotDialog.h"
#include "audio/AudioSettings.h"
#include "audio/CAudioSystem.h"
#include "platform/qt/CQtSettingsStore.h"
#include "screens/CBrixPulseView.h"
#include "screens/CSoundsHandler.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace
{
// The whole windowed program with its settings and autosave in a folder of the test's own, the
// welcome advice dismissed, and SDL's silent driver as the default; the disk driver, chosen by
// name, writes into the same folder.
class AudioOutputInWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_sandbox.emplace(m_folder.path());
        m_sandbox->SetEnvironment("SDL_AUDIODRIVER", "dummy");
        m_sandbox->SetEnvironment("SDL_DISKAUDIOFILE",
                                  m_folder.filePath(QStringLiteral("disk.raw")).toStdString());
        m_app = std::make_unique<CBrixPulseApp>(QString(), QString());
        m_app->InitInstance(nullptr);
        ASSERT_TRUE(QTest::qWaitFor([]() { return Frame() != nullptr; }));
    }

    void TearDown() override
    {
        m_app.reset();
        m_sandbox.reset();
    }

    static CMainFrame* Frame() { return WindowAppSandbox::Frame(); }
    static CBrixPulseView& View() { return WindowAppSandbox::View(); }

    // Plays and stops again; the driver the window played on.
    std::string PlayOnce()
    {
        EXPECT_TRUE(View().StartPlayback());
        const std::string driver = m_app->GetRunningAudioDriver();
        View().StopPlayback();
        EXPECT_TRUE(QTest::qWaitFor([]() { return !View().IsPlaying(); }));
        return driver;
    }

    // Clicks the sounds screen's Audio button and, once the dialog is up, lets answer fill it in
    // and close it.
    static void RunDialog(const std::function<void(CAudioOutputDlg&)>& answer)
    {
        auto answered = std::make_shared<bool>(false);
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, poll,
                         [poll, answer, answered]()
                         {
                             auto* dialog = qobject_cast<CAudioOutputDlg*>(QApplication::activeModalWidget());
                             if (dialog == nullptr)
                                 return;
                             poll->deleteLater();
                             *answered = true;
                             answer(*dialog);
                         });
        poll->start(10);
        View().ShowSoundsScreen();
        QTest::mouseClick(View().GetControl(CSoundsHandler::kAudioOutput), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([answered]()
                                    { return *answered && QApplication::activeModalWidget() == nullptr; }));
    }

    QTemporaryDir m_folder;
    std::optional<WindowAppSandbox> m_sandbox;
    std::unique_ptr<CBrixPulseApp> m_app;
};

void ChooseDisk(CAudioOutputDlg& dialog)
{
    QComboBox& drivers = *dialog.GetDriverBox();
    const int disk = drivers.findText(QStringLiteral("disk"));
    ASSERT_GE(disk, 0);
    drivers.setCurrentIndex(disk);
    dialog.GetModeBox()->setCurrentIndex(
        dialog.GetModeBox()->findText(QString::fromLatin1(CAudioOutputDlg::kLowName)));
    dialog.GetBlockBox()->setValue(512);
}
} // namespace

// The dialog may start the driver it lists the devices of, but only a saved choice is what the next
// Play uses; the test click goes through the chosen driver before anything is saved.
TEST_F(AudioOutputInWindowTest, ASavedDriverIsTheOneTheNextPlayUsesAndACancelledOneIsNot)
{
    EXPECT_EQ(PlayOnce(), "dummy");

    RunDialog(
        [](CAudioOutputDlg& dialog)
        {
            ChooseDisk(dialog);
            dialog.GetTestButton()->click();
            ASSERT_TRUE(QTest::qWaitFor([&dialog]() { return dialog.GetTestButton()->isEnabled(); }, 10000));
            EXPECT_EQ(dialog.GetStatus()->text(), QString::fromLatin1(CAudioOutputDlg::kTestPlayedText));
            dialog.GetCancelButton()->click();
        });
    EXPECT_EQ(AudioSettings::Load(CQtSettingsStore()), AudioSettings());
    EXPECT_EQ(PlayOnce(), "dummy");
    EXPECT_EQ(m_app->GetPlaybackMode(), PlaybackMode());

    RunDialog(
        [](CAudioOutputDlg& dialog)
        {
            ChooseDisk(dialog);
            dialog.GetOkButton()->click();
        });
    AudioSettings chosen;
    chosen.driver = "disk";
    chosen.mode = {LatencyMode::Low, 512};
    EXPECT_EQ(AudioSettings::Load(CQtSettingsStore()), chosen);
    EXPECT_EQ(m_app->GetAudioSettings(), chosen);
    EXPECT_EQ(PlayOnce(), "disk");
    EXPECT_EQ(m_app->GetPlaybackMode(), chosen.mode);

    // Back to the default driver: the disk driver's system goes and the next Play starts the default.
    RunDialog(
        [](CAudioOutputDlg& dialog)
        {
            dialog.GetDriverBox()->setCurrentIndex(0);
            dialog.GetOkButton()->click();
        });
    EXPECT_EQ(PlayOnce(), "dummy");
}

// The driver list marks the drivers that do not start here in the words `devices` uses. While the
// rhythm plays the drivers are not tried again, which would silence it: the last findings stand.
TEST_F(AudioOutputInWindowTest, DriversThatDoNotStartAreMarkedAsDevicesMarksThem)
{
    // A sound server that is not there, so that at least one driver cannot start on any machine.
    m_sandbox->SetEnvironment("PULSE_SERVER",
                              "unix:" + m_folder.filePath(QStringLiteral("no-server")).toStdString());
    // Nothing has played yet, so the window has no sound system for the probe to disturb.
    std::vector<std::string> expected{CAudioOutputDlg::kDefaultName};
    for (const CAudioSystem::DriverProbe& probe : CAudioSystem::ProbeDrivers())
        expected.push_back(probe.name + CAudioSystem::AvailabilityNote(probe));
    ASSERT_NE(std::find_if(expected.begin(), expected.end(),
                           [](const std::string& item)
                           { return item.rfind("pulseaudio (not available: ", 0) == 0; }),
              expected.end());

    const auto listed = []()
    {
        std::vector<std::string> items;
        RunDialog(
            [&items](CAudioOutputDlg& dialog)
            {
                for (int i = 0; i < dialog.GetDriverBox()->count(); ++i)
                    items.push_back(dialog.GetDriverBox()->itemText(i).toStdString());
                dialog.GetCancelButton()->click();
            });
        return items;
    };
    EXPECT_EQ(listed(), expected);
    ASSERT_TRUE(View().StartPlayback());
    EXPECT_EQ(listed(), expected);
    EXPECT_TRUE(View().IsPlaying());
    View().StopPlayback();
}

// A saved change stops what plays, so that nothing keeps sounding through the output given up; OK
// on the choice as it was leaves the rhythm playing.
TEST_F(AudioOutputInWindowTest, OnlyAChangedChoiceStopsPlayback)
{
    ASSERT_TRUE(View().StartPlayback());
    RunDialog([](CAudioOutputDlg& dialog) { dialog.GetOkButton()->click(); });
    EXPECT_TRUE(View().IsPlaying());
    RunDialog(
        [](CAudioOutputDlg& dialog)
        {
            dialog.GetModeBox()->setCurrentIndex(
                dialog.GetModeBox()->findText(QString::fromLatin1(CAudioOutputDlg::kLowName)));
            dialog.GetOkButton()->click();
        });
    EXPECT_FALSE(View().IsPlaying());
    EXPECT_EQ(m_app->GetAudioSettings().mode.latency, LatencyMode::Low);
    EXPECT_EQ(m_app->GetPlaybackMode(), std::nullopt);
}
