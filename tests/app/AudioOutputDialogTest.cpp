/*
 * Checks how the audio settings are saved and loaded, then works the audio output dialog through
 * its widgets without a sound system. The fixture gives the dialog three callbacks: a fixed probe
 * of the drivers, a device listing that the test can alter between choices, and a test click that
 * keeps the report for the test to call. What the dialog asks for is recorded in the fixture's
 * lists, and what it saves goes to an in-memory store that the tests load back.
 */
#include "app/CAudioOutputDlg.h"
#include "audio/AudioSettings.h"
#include "platform/CMemorySettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// GoogleTest finds this through the namespace of AudioSettings when a comparison fails, so it has
// to stay outside the unnamed namespace below. Without it the failure message would show raw
// bytes.
void PrintTo(const AudioSettings& settings, std::ostream* out)
{
    *out << "{driver \"" << settings.driver << "\", device \"" << settings.device << "\", "
         << PlaybackMode::GetLatencyName(settings.mode.latency) << ", " << settings.mode.blockFrames << "}";
}

namespace
{
// Leaves jackDrumOutputs at its default; the test that needs it ticks the box instead.
AudioSettings Settings(std::string driver, std::string device, LatencyMode latency, int32_t frames)
{
    AudioSettings settings;
    settings.driver = std::move(driver);
    settings.device = std::move(device);
    settings.mode = {latency, frames};
    return settings;
}

// The texts as displayed, in order, so a driver that does not start appears with its mark and not
// as its bare name.
std::vector<std::string> Items(const QComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i)
        items.push_back(box.itemText(i).toStdString());
    return items;
}

// Selects by the complete text, matching case, so a marked driver must be named with its mark. The
// assertion leaves just this function: when the text is missing the test is marked failed but goes
// on with the old selection. Choosing the entry that is already current signals no change to the
// dialog.
void Choose(QComboBox& box, const char* text)
{
    const int index = box.findText(QString::fromUtf8(text));
    ASSERT_GE(index, 0) << text;
    box.setCurrentIndex(index);
}

// A window with three drivers besides the default, pulseaudio not starting here; the default and
// alsa have devices. While playing is set it cannot start another driver, as the real window cannot.
class AudioOutputDialogTest : public ::testing::Test
{
protected:
    // The device and test callbacks hold this fixture and read its members when they are called,
    // so a test can change m_playing or m_notes after the dialog is open. The dialog must not
    // outlive the fixture.
    std::unique_ptr<CAudioOutputDlg> Open(const AudioSettings& current)
    {
        CAudioOutputDlg::Services services;
        services.listDrivers = []()
        {
            return std::vector<CAudioSystem::DriverProbe>{
                {"alsa", "", {"hw:0", "hw:1"}},
                {"pulseaudio", "Could not setup connection to PulseAudio", {}},
                {"disk", "", {}},
                {"jack", "", {}}};
        };
        services.listDevices = [this](const std::string& driver)
        {
            // Recorded before the refusal, so that a test can see that the dialog asked even when
            // it got no list.
            m_listed.push_back(driver);
            if (m_playing)
                return CAudioOutputDlg::DeviceList{false, {}, "Stop playback first."};
            // A driver without an entry, such as disk, gets an empty list and an empty note here
            // and still counts as listed.
            return CAudioOutputDlg::DeviceList{true, m_devices[driver], m_notes[driver]};
        };
        // Nothing is played: the choice is noted and the report kept, so that the test decides
        // when, on which thread and with what result the click ends.
        services.playTest = [this](const AudioSettings& choice, CPreviewPlayer::Report report)
        {
            m_tested.push_back(choice);
            m_report = std::move(report);
        };
        return std::make_unique<CAudioOutputDlg>(m_store, current, std::move(services));
    }

    CMemorySettingsStore m_store;
    // The empty name stands for the default driver, as it does in the settings.
    std::map<std::string, std::vector<std::string>> m_devices{{"", {"Speakers", "Headphones"}},
                                                              {"alsa", {"hw:0", "hw:1"}}};
    std::map<std::string, std::string> m_notes;
    bool m_playing = false;
    std::vector<std::string> m_listed;
    std::vector<AudioSettings> m_tested;
    // Replaced at each test click, so a test has to call the report of one click before it makes
    // the next.
    CPreviewPlayer::Report m_report;
};
} // namespace

TEST(AudioSettingsTest, WhatIsSavedIsLoadedAndStrayValuesReadAsTheNearestAllowed)
{
    const AudioSettings chosen = Settings("alsa", "hw:1", LatencyMode::Low, 128);
    CMemorySettingsStore store;
    chosen.Save(store);
    EXPECT_EQ(AudioSettings::Load(store), chosen);
    // A store without any keys gives the default settings.
    EXPECT_EQ(AudioSettings::Load(CMemorySettingsStore()), AudioSettings());

    // Driver and device are not written, so they read as empty. The frame counts 10 and -5 rise to
    // the minimum and 100000 falls to the maximum, while an unknown latency word becomes Standard
    // and leaves a valid count of 512 alone.
    const struct
    {
        const char* latency;
        int32_t frames;
        AudioSettings expected;
    } cases[] = {
        {"low", 10, Settings("", "", LatencyMode::Low, PlaybackMode::kMinBlockFrames)},
        {"low", 100000, Settings("", "", LatencyMode::Low, PlaybackMode::kMaxBlockFrames)},
        {"turbo", 512, Settings("", "", LatencyMode::Standard, 512)},
        {"", -5, Settings("", "", LatencyMode::Standard, PlaybackMode::kMinBlockFrames)},
    };
    for (const auto& c : cases)
    {
        CMemorySettingsStore stray;
        stray.SetString(AudioSettings::kSection, AudioSettings::kLatencyKey, c.latency);
        stray.SetInt(AudioSettings::kSection, AudioSettings::kBlockKey, c.frames);
        EXPECT_EQ(AudioSettings::Load(stray), c.expected) << c.latency << " " << c.frames;
    }
}

TEST_F(AudioOutputDialogTest, OkSavesWhatWasChosenAndCancelSavesNothing)
{
    const AudioSettings before = Settings("alsa", "hw:1", LatencyMode::Standard, 256);
    {
        auto dialog = Open(before);
        EXPECT_EQ(dialog->GetChoice(), before);
        // The driver has to come first: choosing it refills the device box, and alsa's list has no
        // Headphones.
        Choose(*dialog->GetDriverBox(), "default");
        Choose(*dialog->GetDeviceBox(), "Headphones");
        Choose(*dialog->GetModeBox(), CAudioOutputDlg::kLowName);
        dialog->GetBlockBox()->setValue(1000);
        dialog->GetCancelButton()->click();
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // Not a single key may be written on Cancel, not even one whose value is unchanged.
        EXPECT_EQ(m_store.GetKeyCount(AudioSettings::kSection), 0);
    }
    auto dialog = Open(before);
    Choose(*dialog->GetDriverBox(), "default");
    Choose(*dialog->GetDeviceBox(), "Headphones");
    Choose(*dialog->GetModeBox(), CAudioOutputDlg::kLowName);
    dialog->GetBlockBox()->setValue(1000);
    dialog->GetOkButton()->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The entry shown as "default" is saved as an empty driver name, not as that word.
    EXPECT_EQ(AudioSettings::Load(m_store), Settings("", "Headphones", LatencyMode::Low, 1000));
}

TEST_F(AudioOutputDialogTest, TheBlockSizeIsOfferedOnlyForLowLatencyWithWhatItLasts)
{
    // 441 frames in 10.0 ms means 44100 frames a second. The duration is shown in Standard mode
    // too, although the box is disabled there.
    auto dialog = Open(Settings("", "", LatencyMode::Standard, 441));
    QSpinBox& block = *dialog->GetBlockBox();
    EXPECT_FALSE(block.isEnabled());
    EXPECT_TRUE(dialog->GetBlockDuration()->text().contains(QStringLiteral("10.0 ms")));
    Choose(*dialog->GetModeBox(), CAudioOutputDlg::kLowName);
    EXPECT_TRUE(block.isEnabled());
    // At that rate 2205 frames would last 50.0 ms. The 46.4 ms expected below is what 2048 frames
    // last, so the box has to hold the number back and the duration has to follow the value it
    // kept.
    block.setValue(2205);
    EXPECT_TRUE(dialog->GetBlockDuration()->text().contains(QStringLiteral("46.4 ms")));
    Choose(*dialog->GetModeBox(), CAudioOutputDlg::kStandardName);
    EXPECT_FALSE(block.isEnabled());
}

TEST_F(AudioOutputDialogTest, TheDeviceListFollowsTheDriverUnlessTheWindowCannotStartIt)
{
    // A device saved on another day stays the choice though the driver no longer offers it.
    auto dialog = Open(Settings("alsa", "hw:7", LatencyMode::Standard, 256));
    QComboBox& devices = *dialog->GetDeviceBox();
    // The default entry comes first, then the driver's own devices, and the saved device that is
    // not among them is added last.
    EXPECT_EQ(Items(devices), (std::vector<std::string>{"default", "hw:0", "hw:1", "hw:7"}));
    EXPECT_EQ(dialog->GetChoice().device, "hw:7");

    // A driver that can be listed replaces the whole device box, so hw:7 goes and the choice falls
    // back to the default device, an empty name.
    Choose(*dialog->GetDriverBox(), "default");
    EXPECT_EQ(m_listed.back(), "");
    EXPECT_EQ(Items(devices), (std::vector<std::string>{"default", "Speakers", "Headphones"}));
    EXPECT_EQ(dialog->GetChoice().device, "");
    Choose(devices, "Headphones");

    // A driver that fell back says so where the user looks.
    m_notes["disk"] = "The sound driver \"disk\" could not be started.";
    // The note is fetched together with the devices, so it has to be set before this choice.
    Choose(*dialog->GetDriverBox(), "disk");
    EXPECT_EQ(Items(devices), std::vector<std::string>{"default"});
    EXPECT_TRUE(dialog->GetStatus()->text().contains(QStringLiteral("could not be started")));

    Choose(*dialog->GetDriverBox(), "default");
    // Chosen again because the visit to disk, which offers just the default entry, dropped the
    // earlier device.
    Choose(devices, "Headphones");
    m_playing = true;
    Choose(*dialog->GetDriverBox(), "pulseaudio (not available: Could not setup connection to PulseAudio)");
    // The dialog did ask for the new driver's devices. As the answer was a refusal, the old list
    // and the device chosen from it stay, and the status shows the reason.
    EXPECT_EQ(m_listed.back(), "pulseaudio");
    EXPECT_EQ(Items(devices), (std::vector<std::string>{"default", "Speakers", "Headphones"}));
    EXPECT_EQ(dialog->GetChoice().device, "Headphones");
    EXPECT_EQ(dialog->GetStatus()->text(), QStringLiteral("Stop playback first."));
}

TEST_F(AudioOutputDialogTest, DriversThatDoNotStartAreMarkedAsDevicesMarksThemAndStayChoosable)
{
    // Saved on a day when pulseaudio ran, and a driver this build no longer has.
    for (const char* saved : {"pulseaudio", "esd"})
    {
        SCOPED_TRACE(saved);
        auto dialog = Open(Settings(saved, "", LatencyMode::Standard, 256));
        QComboBox& drivers = *dialog->GetDriverBox();
        std::vector<std::string> expected = {
            "default", "alsa", "pulseaudio (not available: Could not setup connection to PulseAudio)", "disk",
            "jack"};
        // The probe does not report esd, so the saved name is added at the end, without a mark. A
        // saved pulseaudio is already in the list and must not appear twice.
        if (std::string(saved) == "esd")
            expected.push_back("esd");
        EXPECT_EQ(Items(drivers), expected);
        // The mark is for the eye; the choice is the driver's name.
        EXPECT_EQ(dialog->GetChoice().driver, saved);
        Choose(drivers, "alsa");
        EXPECT_EQ(dialog->GetChoice().driver, "alsa");
    }
}

TEST_F(AudioOutputDialogTest, TestPlaysTheUnsavedChoiceAndSaysWhyItFailed)
{
    auto dialog = Open(Settings("", "", LatencyMode::Standard, 256));
    Choose(*dialog->GetDriverBox(), "alsa");
    Choose(*dialog->GetDeviceBox(), "hw:1");
    Choose(*dialog->GetModeBox(), CAudioOutputDlg::kLowName);
    dialog->GetBlockBox()->setValue(128);
    dialog->GetTestButton()->click();
    // Stops the test here if no click arrived, as the next line reads the first element.
    ASSERT_EQ(m_tested.size(), 1u);
    EXPECT_EQ(m_tested[0], Settings("alsa", "hw:1", LatencyMode::Low, 128));
    EXPECT_EQ(m_store.GetKeyCount(AudioSettings::kSection), 0);
    // The button stays disabled until the report arrives, and the waits below use its return as
    // the sign that the report was handled.
    EXPECT_FALSE(dialog->GetTestButton()->isEnabled());

    // The report comes on the player's thread.
    std::thread([this]() { m_report(true, "Failed to open the sound device.\n\nNo such device"); }).join();
    // The thread has already ended, but the dialog can take in its report only while this thread
    // runs the event loop, which the wait does.
    ASSERT_TRUE(QTest::qWaitFor([&dialog]() { return dialog->GetTestButton()->isEnabled(); }));
    EXPECT_TRUE(
        dialog->GetStatus()->text().startsWith(QString::fromLatin1(CAudioOutputDlg::kTestFailedText)));
    EXPECT_TRUE(dialog->GetStatus()->text().contains(QStringLiteral("No such device")));

    dialog->GetTestButton()->click();
    // The first argument says whether the test failed; this time the report comes on the dialog's
    // own thread.
    m_report(false, {});
    ASSERT_TRUE(QTest::qWaitFor([&dialog]() { return dialog->GetTestButton()->isEnabled(); }));
    EXPECT_EQ(dialog->GetStatus()->text(), QString::fromLatin1(CAudioOutputDlg::kTestPlayedText));

    // A click that ends after the dialog has gone reports to nobody.
    dialog->GetTestButton()->click();
    // The fixture still holds the report of the click just made, so it can be called with the
    // dialog destroyed.
    dialog.reset();
    std::thread([this]() { m_report(true, "too late"); }).join();
    // Delivers whatever the late report may have queued, so that a use of the destroyed dialog
    // would show up within this test.
    QCoreApplication::processEvents();
}

TEST_F(AudioOutputDialogTest, JackDrumOutputsAreOfferedWithJackAloneAndSavedWithTheChoice)
{
    auto dialog = Open(Settings("alsa", "hw:0", LatencyMode::Standard, 256));
    QCheckBox& drums = *dialog->GetJackDrumsBox();
    EXPECT_FALSE(drums.isEnabled()) << "alsa has no outputs to spare";
    EXPECT_FALSE(drums.isChecked());

    Choose(*dialog->GetDriverBox(), "jack");
    ASSERT_TRUE(drums.isEnabled());
    drums.setChecked(true);
    EXPECT_TRUE(dialog->GetChoice().jackDrumOutputs);
    // Accepting directly, without the OK button, has to save the choice as well.
    dialog->accept();
    const AudioSettings saved = AudioSettings::Load(m_store);
    EXPECT_EQ(saved.driver, "jack");
    EXPECT_TRUE(saved.jackDrumOutputs);

    // Opened again on that choice, the box is ticked; another driver keeps it but greys it out.
    auto again = Open(saved);
    EXPECT_TRUE(again->GetJackDrumsBox()->isChecked());
    EXPECT_TRUE(again->GetJackDrumsBox()->isEnabled());
    Choose(*again->GetDriverBox(), "disk");
    EXPECT_FALSE(again->GetJackDrumsBox()->isEnabled());
}
