#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class CSettingsStore;
class QCheckBox;

// A piece of advice shown once, with a box to suppress it for ever. Only one advice is on screen
// at a time: a second one asked for meanwhile is skipped as if the user had read it.
class COneShotDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kSection = "One-shot information";
    static constexpr const char* kTitle = "For your information...";
    static constexpr const char* kCheckText = "Don't show this again";
    static constexpr int32_t kWelcome = 61224;
    static constexpr int32_t kPaletteDisplay = 61225;

    // The advice's text for its string identifier; empty for an unknown one.
    static QString AdviceText(int32_t id);
    // The settings key of an advice: its identifier in decimal.
    static std::string Key(int32_t id);

    // adviceOpen is the application's flag that an advice is on screen.
    COneShotDialog(int32_t id, CSettingsStore& settings, bool& adviceOpen, QWidget* parent = nullptr);

    bool IsSuppressed() const noexcept { return m_suppressed; }
    // Shows the advice unless it was suppressed or another one is showing; Accepted then.
    int Run();
    bool DontShowAgain() const;
    void SetDontShowAgain(bool checked);

    // OK stores the suppression when the box is ticked; Esc and the close box store nothing.
    void accept() override;

private:
    std::string m_key;
    CSettingsStore& m_settings;
    bool& m_adviceOpen;
    bool m_suppressed;
    QCheckBox* m_check;
};
