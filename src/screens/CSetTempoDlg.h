#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>

class CSectionHandler;
class CSong;
class QLineEdit;
class QPushButton;

// Sets the tempo and beats per bar from one bar onward. Apply writes the values into the bar's
// tempo change at once and leaves the dialog open, so the user can hear the change while playing;
// Cancel only closes, and what was applied stays.
class CSetTempoDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Set tempo / time signature";
    static constexpr const char* kIntroText =
        "This change applies from the bar you selected onward. If you want the same tempo throughout, "
        "edit only the first bar's setting.";
    static constexpr const char* kTempoGroup = "Tempo";
    static constexpr const char* kTempoUnit = "beats per minute";
    static constexpr const char* kTimeSignatureGroup = "Time signature";
    static constexpr const char* kBeatsUnit = "beats per bar";
    static constexpr const char* kMatchText =
        "Make sure that patterns you place match the time signature of the bar they're in. You may need to "
        "use controls below the pattern to remove or add beats.";
    static constexpr const char* kMessageTitle = "brixPulse";
    static constexpr const char* kNotIntegerText = "Please enter an integer.";
    static constexpr const char* kRangeText = "Please enter an integer between %1 and %2.";

    static constexpr int32_t kMinTempo = 30;
    static constexpr int32_t kMaxTempo = 300;
    static constexpr int32_t kMinBeatsPerBar = 1;
    static constexpr int32_t kMaxBeatsPerBar = 12;

    // The arranger's bar header, in its own coordinates; it widens with the section.
    static constexpr int32_t kHeaderX = 126;
    static constexpr int32_t kHeaderY = 23;
    static constexpr int32_t kHeaderWidth = 631;
    static constexpr int32_t kHeaderHeight = 82;

    // Receives a validation message; the dialog shows a warning box unless another sink is set.
    using MessageSink = std::function<void(const QString& title, const QString& text)>;

    // Taking the bar's record creates the empty records up to it, whatever the user then does.
    CSetTempoDlg(CSectionHandler& section, CSong& song, int32_t bar, QWidget* parent = nullptr);

    // What the arranger calls for a bar of its song: runs the dialog modally over its window.
    static int Run(CSectionHandler& section, int32_t bar);

    int32_t GetBar() const noexcept { return m_bar; }
    // The values last shown or successfully read from the boxes.
    int32_t GetTempo() const noexcept { return m_tempo; }
    int32_t GetBeatsPerBar() const noexcept { return m_beatsPerBar; }

    QLineEdit* GetTempoEdit() const noexcept { return m_tempoEdit; }
    QLineEdit* GetBeatsEdit() const noexcept { return m_beatsEdit; }
    QPushButton* GetOkButton() const noexcept { return m_okButton; }
    QPushButton* GetCancelButton() const noexcept { return m_cancelButton; }
    QPushButton* GetApplyButton() const noexcept { return m_applyButton; }

    void SetMessageSink(MessageSink sink);

    // Reads both boxes and, when they are valid, stores them in the bar's tempo change; false
    // (with the message shown and the box focused) when they are not.
    bool Apply();
    // OK: nothing closes until the boxes are valid.
    void accept() override;

private:
    bool ReadFields();
    bool ReadField(QLineEdit* edit, int32_t minimum, int32_t maximum, int32_t& value);
    void ShowMessage(const QString& text);

    CSectionHandler& m_section;
    CSong& m_song;
    int32_t m_bar;
    int32_t m_tempo = 0;
    int32_t m_beatsPerBar = 0;
    MessageSink m_messageSink;
    QLineEdit* m_tempoEdit = nullptr;
    QLineEdit* m_beatsEdit = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_applyButton = nullptr;
};
