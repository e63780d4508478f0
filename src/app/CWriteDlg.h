#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class CSong;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

// The "Write" dialog: how many copies of the selected bars, one file or one per drum or track,
// what becomes of the sounds still ringing at the end, and the file format, with an estimate of
// the size of what will be written.
class CWriteDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr const char* kTitle = "Write";
    static constexpr const char* kNotAnInteger = "Please enter an integer.";
    static constexpr const char* kOutOfRange = "Please enter an integer between 1 and 99.";
    static constexpr int32_t kMinCopies = 1;
    static constexpr int32_t kMaxCopies = 99;

    // Object names of the fields, so that tests and accessibility tools can find them.
    static constexpr const char* kCopiesName = "copies";
    static constexpr const char* kSizeTextName = "sizeText";
    static constexpr const char* kFormatName = "format";
    static constexpr const char* kModeNames[3] = {"singleFile", "filePerDrum", "filePerTrack"};
    // In the order of WriteRequest's tail modes.
    static constexpr const char* kTailNames[3] = {"tailWrap", "tailRing", "tailCut"};

    // Shows a validation message; the default is a warning box over the dialog.
    using MessageHandler = std::function<void(const QString& text)>;

    // The copies typed, when they are an integer from 1 to 99; otherwise the message that refuses
    // them. Leading and trailing blanks are allowed, as the framework's number fields allow them.
    struct CopiesCheck
    {
        std::optional<int32_t> copies;
        QString message;
    };
    static CopiesCheck CheckCopies(const QString& text);

    CWriteDlg(CSong& song, QWidget* parent = nullptr);

    // The values as last accepted (copies) or chosen (mode, format).
    int32_t GetCopies() const noexcept { return m_copies; }
    int32_t GetMode() const noexcept { return m_mode; }
    int32_t GetFormat() const noexcept { return m_format; }
    // One of WriteRequest's tail modes; at first the seamless loop when the song loops, else the
    // exact length.
    int32_t GetTail() const noexcept { return m_tail; }
    QString GetSizeText() const;

    void SetMessageHandler(MessageHandler handler) { m_showMessage = std::move(handler); }

    // "Write...": refuses invalid copies with a message and the focus back on the field.
    void accept() override;

private:
    void UpdateSizeText();

    CSong& m_song;
    QLineEdit* m_copiesEdit;
    QButtonGroup* m_modes;
    QButtonGroup* m_tails;
    QComboBox* m_formatBox;
    QLabel* m_sizeText;
    int32_t m_copies = 1;
    int32_t m_mode = 0;
    int32_t m_format = 0;
    int32_t m_tail = 0;
    MessageHandler m_showMessage;
};
