/*
 * Builds the write dialog and keeps the user's choices in plain members that the getters return
 * once it closes. Clicks on the mode, tail and format controls store their value at once, whereas
 * the number of copies is stored only when accept finds the text valid. CheckCopies judges that
 * text both for accept, which reports a refusal, and for UpdateSizeText, which silently keeps the
 * old estimate. The song is touched while the dialog is built, to preselect a tail, and whenever
 * the size estimate is refreshed.
 */
#include "app/CWriteDlg.h"

#include "engine/CSongAudioWriter.h"
#include "engine/WriteRequest.h"
#include "engine/WriteSizeText.h"
#include "platform/CSynchLock.h"
#include "song/CSong.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <iterator>

namespace
{
// The format list, in the order of WriteRequest's format numbers; a new format is one more entry.
constexpr const char* kFormatLabels[] = {
    ".wav (uncompressed, 1400kb/s)",
    ".ogg (high quality, ~192kb/s)",
    ".ogg (Web quality, ~96kb/s)",
    "FLAC (lossless)",
    "MIDI file (.mid)",
};
// The list index is used directly as the format number, so a missing label would make a format
// impossible to pick. This checks the count alone; the order must be kept by hand.
static_assert(std::size(kFormatLabels) == WriteRequest::kFormatCount, "one label for every format");

QLabel* WrappedLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

// Explanations sit under their choice, indented to the choice's text.
QLabel* Explanation(const char* text, QWidget* parent)
{
    QLabel* label = WrappedLabel(text, parent);
    label->setContentsMargins(22, 0, 0, 4);
    return label;
}
} // namespace

// Returns either a number and an empty message, or no number and the message to show. " +07 "
// gives 7; "1.5" and an empty field are not integers; "0" and "100" are integers out of range.
CWriteDlg::CopiesCheck CWriteDlg::CheckCopies(const QString& text)
{
    // The pattern is needed because a failed conversion alone cannot tell letters from a number
    // with too many digits, and the two get different messages.
    static const QRegularExpression integer(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    if (!integer.match(text).hasMatch())
        return {std::nullopt, QString::fromLatin1(kNotAnInteger)};
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // Digits too many for any integer are still out of range rather than not a number.
    if (!ok || value < kMinCopies || value > kMaxCopies)
        return {std::nullopt, QString::fromLatin1(kOutOfRange)};
    // The cast loses nothing, as the value lies between 1 and 99 here.
    return {static_cast<int32_t>(value), QString()};
}

// Only a reference to the song is kept, so the song must outlive the dialog. The controls are
// filled before any signal is connected, so setting their starting values runs none of the
// handlers below.
CWriteDlg::CWriteDlg(CSong& song, QWidget* parent) : QDialog(parent), m_song(song)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(WrappedLabel("The selected portion of the song will be written to a .wav audio file. "
                                   "You can then import it into other music software.",
                                   this));

    auto* copiesGroup = new QGroupBox(QStringLiteral("Number of copies"), this);
    auto* copiesLayout = new QVBoxLayout(copiesGroup);
    // The label starts as a child of the dialog; the layout moves it into the group box that it
    // manages.
    copiesLayout->addWidget(WrappedLabel(
        "If you would like more than one copy of the selected portion, specify that here.", this));
    auto* copiesRow = new QHBoxLayout();
    auto* copiesLabel = new QLabel(QStringLiteral("Copies"), copiesGroup);
    // A plain field rather than a spin box: the user may type anything, and "Write..." says what
    // is wrong with it.
    m_copiesEdit = new QLineEdit(QString::number(m_copies), copiesGroup);
    m_copiesEdit->setObjectName(QString::fromLatin1(kCopiesName));
    m_copiesEdit->setMaximumWidth(60);
    copiesLabel->setBuddy(m_copiesEdit);
    copiesRow->addWidget(copiesLabel);
    copiesRow->addWidget(m_copiesEdit);
    copiesRow->addStretch();
    copiesLayout->addLayout(copiesRow);
    layout->addWidget(copiesGroup);

    auto* outputGroup = new QGroupBox(QStringLiteral("Output"), this);
    auto* outputLayout = new QVBoxLayout(outputGroup);
    m_modes = new QButtonGroup(this);
    const char* const modeTexts[] = {"Write all sounds to a single file",
                                     "Write each drum to a different file",
                                     "Write each track to a different file"};
    const char* const modeExplanations[] = {
        nullptr,
        "For use with multitrack recording software. The files will have the name you select, but with the "
        "appropriate drum name added to the end of each.",
        "For use with multitrack recording software. The files will have the name you select, but with a "
        "number added to the end for each track."};
    // The mode number is the button's id and also the index into the texts, explanations and
    // object names. Each of those arrays has three entries, so the modes must stay within 0 to 2
    // or the arrays must grow with them.
    for (int32_t mode = WriteRequest::kSingleFile; mode <= WriteRequest::kFilePerTrack; ++mode)
    {
        auto* radio = new QRadioButton(QString::fromLatin1(modeTexts[mode]), outputGroup);
        radio->setObjectName(QString::fromLatin1(kModeNames[mode]));
        radio->setChecked(mode == m_mode);
        m_modes->addButton(radio, mode);
        outputLayout->addWidget(radio);
        if (modeExplanations[mode] != nullptr)
            outputLayout->addWidget(Explanation(modeExplanations[mode], outputGroup));
    }
    layout->addWidget(outputGroup);

    {
        // The lock covers just this look at the song and is released before the remaining widgets
        // are built.
        CSynchLock lock(song.GetLock());
        // Turns "decide from the loop" into a concrete tail mode. It must come before the loop
        // below, which checks the button whose number equals m_tail.
        m_tail = CSongAudioWriter::ResolveTail(song, WriteRequest::kTailFromLoop);
    }
    auto* tailGroup = new QGroupBox(QStringLiteral("Sounds still ringing at the end"), this);
    auto* tailLayout = new QVBoxLayout(tailGroup);
    m_tails = new QButtonGroup(this);
    const char* const tailTexts[] = {"Seamless loop", "Ring out", "Exact length"};
    const char* const tailExplanations[] = {
        "They wrap round into the start, so that the file loops without a seam in other software.",
        "The file runs on until they end (at most as long as the longest sample), fading out over its "
        "last 10 ms if a sound is cut.",
        "The file ends with the selection and starts in silence, as playing it does."};
    for (int32_t tail = WriteRequest::kTailWrap; tail <= WriteRequest::kTailCut; ++tail)
    {
        auto* radio = new QRadioButton(QString::fromLatin1(tailTexts[tail]), tailGroup);
        radio->setObjectName(QString::fromLatin1(kTailNames[tail]));
        radio->setChecked(tail == m_tail);
        m_tails->addButton(radio, tail);
        tailLayout->addWidget(radio);
        tailLayout->addWidget(Explanation(tailExplanations[tail], tailGroup));
    }
    layout->addWidget(tailGroup);

    auto* formatGroup = new QGroupBox(QStringLiteral("File format and compression"), this);
    auto* formatLayout = new QVBoxLayout(formatGroup);
    m_formatBox = new QComboBox(formatGroup);
    m_formatBox->setObjectName(QString::fromLatin1(kFormatName));
    for (const char* label : kFormatLabels)
        m_formatBox->addItem(QString::fromLatin1(label));
    m_formatBox->setCurrentIndex(m_format);
    formatLayout->addWidget(m_formatBox);
    // Placeholder that the UpdateSizeText call at the end of the constructor replaces if an
    // estimate is available.
    m_sizeText = new QLabel(QStringLiteral("(Total size of files nn MB)"), formatGroup);
    m_sizeText->setObjectName(QString::fromLatin1(kSizeTextName));
    formatLayout->addWidget(m_sizeText);
    layout->addWidget(formatGroup);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* write = new QPushButton(QStringLiteral("Write..."), this);
    // Enter in the copies field therefore acts as "Write..." and goes through the same check.
    write->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(write);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(write, &QPushButton::clicked, this, &CWriteDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CWriteDlg::reject);
    connect(m_copiesEdit, &QLineEdit::textChanged, this, [this]() { UpdateSizeText(); });
    connect(m_modes, &QButtonGroup::idClicked, this,
            [this](int mode)
            {
                m_mode = mode;
                UpdateSizeText();
            });
    // The size estimate is not given the tail, so there is nothing to refresh here.
    connect(m_tails, &QButtonGroup::idClicked, this, [this](int tail) { m_tail = tail; });
    // A MIDI file holds notes, which have no tails to choose about.
    connect(m_formatBox, &QComboBox::currentIndexChanged, this,
            [this, tailGroup](int format)
            {
                m_format = format;
                // Disabling the group leaves m_tail untouched, so going to MIDI and back keeps the
                // earlier choice, and GetTail still returns it.
                tailGroup->setEnabled(format != WriteRequest::kMidi);
                UpdateSizeText();
            });

    // Default handler, which SetMessageHandler can replace. With an empty one, accept still
    // refuses bad input but shows nothing.
    m_showMessage = [this](const QString& text)
    { QMessageBox::warning(this, QCoreApplication::applicationName(), text); };
    UpdateSizeText();
}

QString CWriteDlg::GetSizeText() const
{
    return m_sizeText->text();
}

void CWriteDlg::UpdateSizeText()
{
    // While the copies are being typed they may be briefly invalid; the estimate simply waits
    // for a valid number instead of interrupting the typing with a message.
    const CopiesCheck check = CheckCopies(m_copiesEdit->text());
    if (!check.copies)
        return;
    // Uses the number just typed, since m_copies does not change until accept. When no text comes
    // back, the label keeps its previous one.
    if (const auto text = FormatWriteSizeText(m_song, *check.copies, m_mode, m_format))
        m_sizeText->setText(QString::fromStdString(*text));
}

// On a refusal QDialog::accept is not reached, so the dialog stays open and m_copies keeps its
// last value.
void CWriteDlg::accept()
{
    const CopiesCheck check = CheckCopies(m_copiesEdit->text());
    if (!check.copies)
    {
        if (m_showMessage)
            m_showMessage(check.message);
        m_copiesEdit->setFocus(Qt::OtherFocusReason);
        // With the whole text selected, the next key typed replaces the bad entry.
        m_copiesEdit->selectAll();
        return;
    }
    // Stored before the base class ends the dialog, so that whoever reacts to the acceptance
    // already reads the new number.
    m_copies = *check.copies;
    QDialog::accept();
}
