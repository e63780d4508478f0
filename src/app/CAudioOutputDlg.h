#pragma once

#include "audio/AudioSettings.h"
#include "audio/CAudioSystem.h"
#include "audio/CPreviewPlayer.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class CSettingsStore;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// The user's choice of sound output: driver, device, standard or low-latency playback and the
// block size of the latter, with a test click. OK writes the choice to the settings; the window
// then applies it from the next Play on. Cancel leaves everything as it was.
class CAudioOutputDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Audio output";
    // What the lists show for an empty name: the driver or device the system picks.
    static constexpr const char* kDefaultName = "default";
    static constexpr const char* kStandardName = "Standard";
    static constexpr const char* kLowName = "Low latency";
    static constexpr const char* kTestingText = "Playing the test click...";
    static constexpr const char* kTestPlayedText = "The test click was played.";
    static constexpr const char* kTestFailedText = "The test click could not be played.";

    // The devices of one driver, as the window could find them. When listed is false the window
    // could not start that driver now (it is playing), and the dialog keeps the list it shows.
    // note is what the user should know about the list, such as a driver that fell back to the
    // default; empty for nothing.
    struct DeviceList
    {
        bool listed = true;
        std::vector<std::string> devices;
        std::string note;
    };

    // What the dialog needs of the window; tests give stand-ins.
    struct Services
    {
        // Every driver, each with why it did not start when the window could find out; one that
        // did not is still listed, marked as `devices` marks it, since it may start another day.
        std::function<std::vector<CAudioSystem::DriverProbe>()> listDrivers;
        std::function<DeviceList(const std::string& driver)> listDevices;
        // Plays the test click with a choice not yet saved. The report may come on any thread,
        // once, when the click has ended or could not play.
        std::function<void(const AudioSettings& choice, CPreviewPlayer::Report report)> playTest;
    };

    CAudioOutputDlg(CSettingsStore& store, const AudioSettings& current, Services services,
                    QWidget* parent = nullptr);

    // What the fields say now.
    AudioSettings GetChoice() const;

    // How long a block of that many frames lasts at the output's rate, as the dialog shows it.
    static QString BlockDurationText(int32_t frames);

    QComboBox* GetDriverBox() const noexcept { return m_driver; }
    QComboBox* GetDeviceBox() const noexcept { return m_device; }
    QComboBox* GetModeBox() const noexcept { return m_mode; }
    QSpinBox* GetBlockBox() const noexcept { return m_block; }
    QCheckBox* GetJackDrumsBox() const noexcept { return m_jackDrums; }
    QLabel* GetBlockDuration() const noexcept { return m_blockDuration; }
    QLabel* GetStatus() const noexcept { return m_status; }
    QPushButton* GetTestButton() const noexcept { return m_test; }
    QPushButton* GetOkButton() const noexcept { return m_ok; }
    QPushButton* GetCancelButton() const noexcept { return m_cancel; }

    // Saves the choice, then closes.
    void accept() override;

private:
    // Lists the devices of the chosen driver, keeping the named one chosen when it is there.
    void RefreshDevices(const std::string& keep, bool addMissing);
    void UpdateBlock();
    void UpdateJackDrums();
    void OnTest();
    void ShowTestResult(bool failed, const QString& text);
    void ShowStatus(const QString& text, bool problem);

    CSettingsStore& m_store;
    Services m_services;
    QComboBox* m_driver = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_mode = nullptr;
    QSpinBox* m_block = nullptr;
    QCheckBox* m_jackDrums = nullptr;
    QLabel* m_blockDuration = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
