#include "app/CAudioOutputDlg.h"

#include "audio/CSoundOutput.h"
#include "platform/CSettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace
{
// The blocks the size box steps through are multiples of this; any size in range may be typed.
constexpr int kBlockStep = 64;

// Fills a list with "default" and the names and selects the name to keep, or "default" when the
// list does not hold it. With addMissing such a name is added instead: a choice saved on another
// day (a device unplugged since) stays the choice until the user makes another.
void FillNames(QComboBox& box, const std::vector<std::string>& names, const std::string& keep,
               bool addMissing)
{
    const QSignalBlocker blocker(&box);
    box.clear();
    box.addItem(QString::fromLatin1(CAudioOutputDlg::kDefaultName), QString());
    for (const std::string& name : names)
        box.addItem(QString::fromStdString(name), QString::fromStdString(name));
    if (addMissing && !keep.empty() && std::find(names.begin(), names.end(), keep) == names.end())
        box.addItem(QString::fromStdString(keep), QString::fromStdString(keep));
    box.setCurrentIndex(std::max(0, box.findData(QString::fromStdString(keep))));
}

// The drivers with their names as data and, for those that did not start, the note after the name.
// A saved driver that is not built in any more stays the choice, as a missing device does.
void FillDrivers(QComboBox& box, const std::vector<CAudioSystem::DriverProbe>& drivers,
                 const std::string& keep)
{
    const QSignalBlocker blocker(&box);
    box.clear();
    box.addItem(QString::fromLatin1(CAudioOutputDlg::kDefaultName), QString());
    bool kept = keep.empty();
    for (const CAudioSystem::DriverProbe& driver : drivers)
    {
        box.addItem(QString::fromStdString(driver.name + CAudioSystem::AvailabilityNote(driver)),
                    QString::fromStdString(driver.name));
        kept = kept || driver.name == keep;
    }
    if (!kept)
        box.addItem(QString::fromStdString(keep), QString::fromStdString(keep));
    box.setCurrentIndex(std::max(0, box.findData(QString::fromStdString(keep))));
}

std::string ChosenName(const QComboBox& box)
{
    return box.currentData().toString().toStdString();
}
} // namespace

CAudioOutputDlg::CAudioOutputDlg(CSettingsStore& store, const AudioSettings& current, Services services,
                                 QWidget* parent)
    : QDialog(parent), m_store(store), m_services(std::move(services))
{
    setWindowTitle(QString::fromLatin1(kTitle));

    m_driver = new QComboBox(this);
    m_device = new QComboBox(this);
    m_mode = new QComboBox(this);
    m_mode->addItem(QString::fromLatin1(kStandardName), static_cast<int>(LatencyMode::Standard));
    m_mode->addItem(QString::fromLatin1(kLowName), static_cast<int>(LatencyMode::Low));
    m_block = new QSpinBox(this);
    m_block->setRange(PlaybackMode::kMinBlockFrames, PlaybackMode::kMaxBlockFrames);
    m_block->setSingleStep(kBlockStep);
    m_block->setSuffix(QStringLiteral(" frames"));
    m_blockDuration = new QLabel(this);
    auto* blockRow = new QHBoxLayout();
    blockRow->addWidget(m_block);
    blockRow->addWidget(m_blockDuration, 1);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("&Driver:"), m_driver);
    form->addRow(QStringLiteral("D&evice:"), m_device);
    form->addRow(QStringLiteral("&Mode:"), m_mode);
    // A row of several widgets gets no label of its own that takes the mnemonic to the size box.
    auto* blockLabel = new QLabel(QStringLiteral("&Block size:"), this);
    blockLabel->setBuddy(m_block);
    form->addRow(blockLabel, blockRow);
    m_jackDrums = new QCheckBox(QStringLiteral("Each drum also on JACK &outputs of its own"), this);
    form->addRow(QString(), m_jackDrums);

    auto* explanation = new QLabel(
        QStringLiteral("Low latency plays edits within milliseconds but needs a machine that keeps up; "
                       "if playback stutters, choose a larger block size or Standard."),
        this);
    explanation->setWordWrap(true);
    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Test stands apart at the left, away from the buttons that close the dialog.
    m_test = new QPushButton(QStringLiteral("&Test"), this);
    m_test->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(m_test);
    bottom->addStretch();
    bottom->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(explanation);
    layout->addWidget(m_status);
    layout->addLayout(bottom);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);

    FillDrivers(*m_driver,
                m_services.listDrivers ? m_services.listDrivers() : std::vector<CAudioSystem::DriverProbe>(),
                current.driver);
    FillNames(*m_device, {}, current.device, true);
    RefreshDevices(current.device, true);
    m_mode->setCurrentIndex(m_mode->findData(static_cast<int>(current.mode.latency)));
    m_block->setValue(PlaybackMode::ClampBlockFrames(current.mode.blockFrames));
    UpdateBlock();
    m_jackDrums->setChecked(current.jackDrumOutputs);
    UpdateJackDrums();

    connect(m_driver, &QComboBox::currentIndexChanged, this,
            [this]()
            {
                RefreshDevices(ChosenName(*m_device), false);
                UpdateJackDrums();
            });
    connect(m_mode, &QComboBox::currentIndexChanged, this, &CAudioOutputDlg::UpdateBlock);
    connect(m_block, &QSpinBox::valueChanged, this, &CAudioOutputDlg::UpdateBlock);
    connect(m_test, &QPushButton::clicked, this, &CAudioOutputDlg::OnTest);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAudioOutputDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAudioOutputDlg::reject);
}

AudioSettings CAudioOutputDlg::GetChoice() const
{
    AudioSettings choice;
    choice.driver = ChosenName(*m_driver);
    choice.device = ChosenName(*m_device);
    choice.mode.latency = static_cast<LatencyMode>(m_mode->currentData().toInt());
    choice.mode.blockFrames = PlaybackMode::ClampBlockFrames(m_block->value());
    choice.jackDrumOutputs = m_jackDrums->isChecked();
    return choice;
}

QString CAudioOutputDlg::BlockDurationText(int32_t frames)
{
    const double ms = 1000.0 * frames / CSoundOutput::SampleRate;
    return QStringLiteral("= %1 ms at 44.1 kHz").arg(ms, 0, 'f', 1);
}

void CAudioOutputDlg::accept()
{
    GetChoice().Save(m_store);
    QDialog::accept();
}

void CAudioOutputDlg::RefreshDevices(const std::string& keep, bool addMissing)
{
    if (!m_services.listDevices)
        return;
    const DeviceList list = m_services.listDevices(ChosenName(*m_driver));
    if (list.listed)
        FillNames(*m_device, list.devices, keep, addMissing);
    ShowStatus(QString::fromStdString(list.note), !list.note.empty());
}

void CAudioOutputDlg::UpdateBlock()
{
    // Standard playback renders by the bar and ignores the block size.
    m_block->setEnabled(m_mode->currentData().toInt() == static_cast<int>(LatencyMode::Low));
    m_blockDuration->setText(BlockDurationText(m_block->value()));
}

void CAudioOutputDlg::UpdateJackDrums()
{
    // Only JACK has outputs to spare; the choice is kept for when it is chosen again.
    m_jackDrums->setEnabled(CAudioSystem::IsJack(ChosenName(*m_driver)));
}

void CAudioOutputDlg::OnTest()
{
    if (!m_services.playTest)
        return;
    m_test->setEnabled(false);
    ShowStatus(QString::fromLatin1(kTestingText), false);
    // The report comes on the player's thread, perhaps after the dialog has closed.
    QPointer<CAudioOutputDlg> guard(this);
    m_services.playTest(GetChoice(),
                        [guard](bool failed, const std::string& text)
                        {
                            QMetaObject::invokeMethod(
                                QCoreApplication::instance(),
                                [guard, failed, text = QString::fromStdString(text)]()
                                {
                                    if (guard)
                                        guard->ShowTestResult(failed, text);
                                },
                                Qt::QueuedConnection);
                        });
}

void CAudioOutputDlg::ShowTestResult(bool failed, const QString& text)
{
    m_test->setEnabled(true);
    if (failed)
    {
        ShowStatus(QString::fromLatin1(kTestFailedText) + QStringLiteral("\n") + text, true);
        return;
    }
    ShowStatus(text.isEmpty() ? QString::fromLatin1(kTestPlayedText)
                              : QString::fromLatin1(kTestPlayedText) + QStringLiteral(" ") + text,
               false);
}

void CAudioOutputDlg::ShowStatus(const QString& text, bool problem)
{
    m_status->setStyleSheet(problem ? QStringLiteral("color: #b00000;") : QString());
    m_status->setText(text);
}
