#include "screens/CSetTempoDlg.h"

#include "platform/CSynchLock.h"
#include "screens/CBrixPulseView.h"
#include "screens/CSectionHandler.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cassert>
#include <charconv>
#include <optional>
#include <string>

namespace
{
// A whole number with an optional sign, surrounded by nothing but blanks; anything else,
// including a number too large for 32 bits, is not an integer to the user.
std::optional<int32_t> ParseInteger(const QString& text)
{
    const std::string trimmed = text.trimmed().toStdString();
    const char* first = trimmed.data();
    const char* last = first + trimmed.size();
    // from_chars takes a minus sign but not a plus, and a plus must be followed by a digit.
    if (first != last && *first == '+')
    {
        ++first;
        if (first == last || *first < '0' || *first > '9')
            return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

QLineEdit* MakeNumberEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 24);
    return edit;
}

QLabel* MakeWrappedText(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

CSetTempoDlg::CSetTempoDlg(CSectionHandler& section, CSong& song, int32_t bar, QWidget* parent)
    : QDialog(parent), m_section(section), m_song(song), m_bar(bar)
{
    assert(bar >= 0 && "bars count from 0");
    {
        CSynchLock lock(m_song.GetLock());
        const CTempoChange* change = m_song.GetTempoChange(m_bar);
        // A bar without a change of its own starts from the song's opening values rather than
        // from the empty record's zeros, which the boxes would refuse.
        if (change->GetTempo() != 0)
        {
            m_tempo = change->GetTempo();
            m_beatsPerBar = change->GetBeatsPerBar();
        }
        else
        {
            m_tempo = m_song.GetStartTempo();
            m_beatsPerBar = m_song.GetStartBeatsPerBar();
        }
    }

    setWindowTitle(QString::fromUtf8(kTitle));

    auto* left = new QVBoxLayout();
    left->addWidget(MakeWrappedText(kIntroText, this));

    auto* tempoGroup = new QGroupBox(QString::fromUtf8(kTempoGroup), this);
    auto* tempoRow = new QHBoxLayout(tempoGroup);
    m_tempoEdit = MakeNumberEdit(tempoGroup);
    m_tempoEdit->setText(QString::number(m_tempo));
    tempoRow->addWidget(m_tempoEdit);
    tempoRow->addWidget(new QLabel(QString::fromUtf8(kTempoUnit), tempoGroup));
    tempoRow->addStretch();
    left->addWidget(tempoGroup);

    auto* signatureGroup = new QGroupBox(QString::fromUtf8(kTimeSignatureGroup), this);
    auto* signatureColumn = new QVBoxLayout(signatureGroup);
    auto* beatsRow = new QHBoxLayout();
    m_beatsEdit = MakeNumberEdit(signatureGroup);
    m_beatsEdit->setText(QString::number(m_beatsPerBar));
    beatsRow->addWidget(m_beatsEdit);
    beatsRow->addWidget(new QLabel(QString::fromUtf8(kBeatsUnit), signatureGroup));
    beatsRow->addStretch();
    signatureColumn->addLayout(beatsRow);
    signatureColumn->addWidget(MakeWrappedText(kMatchText, signatureGroup));
    left->addWidget(signatureGroup);

    auto* buttons = new QVBoxLayout();
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_applyButton = new QPushButton(QStringLiteral("Apply"), this);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_applyButton);
    buttons->addStretch();
    connect(m_okButton, &QPushButton::clicked, this, &CSetTempoDlg::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &CSetTempoDlg::reject);
    connect(m_applyButton, &QPushButton::clicked, this, [this]() { Apply(); });

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
    // The texts wrap; this width keeps each of them to a few lines.
    setMinimumWidth(fontMetrics().averageCharWidth() * 56);
    m_tempoEdit->setFocus();
    m_tempoEdit->selectAll();
}

int CSetTempoDlg::Run(CSectionHandler& section, int32_t bar)
{
    QWidget* owner = section.GetView() != nullptr ? section.GetView()->window() : nullptr;
    CSetTempoDlg dialog(section, section.GetSong(), bar, owner);
    return dialog.exec();
}

void CSetTempoDlg::SetMessageSink(MessageSink sink)
{
    m_messageSink = std::move(sink);
}

bool CSetTempoDlg::Apply()
{
    if (!ReadFields())
        return false;
    {
        // One hold over both setters, so that playback never renders a bar with the new tempo and
        // the old beats per bar. The record is looked up again because the list may have changed
        // while the dialog was open.
        CSynchLock lock(m_song.GetLock());
        CTempoChange* change = m_song.GetTempoChange(m_bar);
        change->SetTempo(m_tempo);
        change->SetBeatsPerBar(m_beatsPerBar);
    }
    m_section.SetModified("Tempo at bar " + std::to_string(m_bar + 1));
    // Each Apply is a step of its own, whatever the window does once the dialog has closed.
    if (CBrixPulseView* view = m_section.GetView())
        view->CommitEditNow();
    m_section.Invalidate(kHeaderX, kHeaderY, kHeaderWidth + m_section.GetExtraWidth(), kHeaderHeight);
    return true;
}

void CSetTempoDlg::accept()
{
    if (Apply())
        QDialog::accept();
}

bool CSetTempoDlg::ReadFields()
{
    // Both are read before either is kept, so a refused beats box leaves the tempo as it was.
    int32_t tempo = 0;
    int32_t beatsPerBar = 0;
    if (!ReadField(m_tempoEdit, kMinTempo, kMaxTempo, tempo) ||
        !ReadField(m_beatsEdit, kMinBeatsPerBar, kMaxBeatsPerBar, beatsPerBar))
        return false;
    m_tempo = tempo;
    m_beatsPerBar = beatsPerBar;
    return true;
}

bool CSetTempoDlg::ReadField(QLineEdit* edit, int32_t minimum, int32_t maximum, int32_t& value)
{
    const std::optional<int32_t> parsed = ParseInteger(edit->text());
    QString problem;
    if (!parsed)
        problem = QString::fromUtf8(kNotIntegerText);
    else if (*parsed < minimum || *parsed > maximum)
        problem = QString::fromUtf8(kRangeText).arg(minimum).arg(maximum);
    if (!problem.isEmpty())
    {
        ShowMessage(problem);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    value = *parsed;
    return true;
}

void CSetTempoDlg::ShowMessage(const QString& text)
{
    const QString title = QString::fromUtf8(kMessageTitle);
    if (m_messageSink)
    {
        m_messageSink(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box.exec();
}
