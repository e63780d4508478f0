/*
 * Shows a numbered advice text in a modal box and keeps the user's wish not to see it again in the
 * settings store. The constructor reads the stored value once and builds the widgets; Run then
 * decides whether to show them, from that value and a flag shared by reference with the caller.
 * accept writes under the same section and key, so the next dialog made for that id finds the
 * suppression.
 */
#include "app/COneShotDialog.h"

#include "platform/CSettingsStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString COneShotDialog::AdviceText(int32_t id)
{
    switch (id)
    {
    case kWelcome:
        return QStringLiteral("Welcome to brixPulse!\n\nWe strongly recommend that you begin by clicking the "
                              "'Help' button at the top "
                              "right of the display. It will only take a few minutes to work through the "
                              "tutorial included there, and "
                              "that'll save you loads of time figuring out how to get started.");
    case kPaletteDisplay:
        return QStringLiteral(
            "Your computer's display is set to 256 colours.\r\n\r\nThis is not generally a good idea. "
            "brixPulse "
            "works fine in 256-colour mode and I personally quite like the graphical effect, but even so we "
            "strongly "
            "recommend that you set your computer to high-colour or true-colour mode if at all "
            "possible.\r\n\r\nTo "
            "do this, click the Start button, choose Settings/Control Panel, then double-click the Display "
            "icon and "
            "choose Settings - that screen includes an option to change the number of colours.");
    default:
        return QString();
    }
}

std::string COneShotDialog::Key(int32_t id)
{
    return std::to_string(id);
}

// Members initialise in declaration order, and m_suppressed is read with m_key, so m_key has to
// stay declared before it. The store and the flag are held by reference and must outlive the
// dialog.
COneShotDialog::COneShotDialog(int32_t id, CSettingsStore& settings, bool& adviceOpen, QWidget* parent)
    : QDialog(parent), m_key(Key(id)), m_settings(settings), m_adviceOpen(adviceOpen),
      m_suppressed(settings.GetInt(kSection, m_key, 0) != 0)
{
    setWindowTitle(QString::fromLatin1(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(AdviceText(id), this);
    text->setWordWrap(true);
    text->setMinimumWidth(340);
    layout->addWidget(text);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* bottom = new QHBoxLayout();
    m_check = new QCheckBox(QString::fromLatin1(kCheckText), this);
    // A shown advice was not suppressed, so the box starts unticked.
    m_check->setChecked(false);
    bottom->addWidget(m_check);
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // As the default button, OK also answers the Enter key, which therefore stores a ticked box
    // too.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &COneShotDialog::accept);
    bottom->addWidget(ok);
    layout->addLayout(bottom);
}

int COneShotDialog::Run()
{
    // A skipped advice returns the same result as OK, so the caller cannot tell the two apart.
    if (m_suppressed || m_adviceOpen)
        return QDialog::Accepted;
    // exec runs its own event loop, in which other code can ask for another advice; the flag is up
    // for just that time.
    m_adviceOpen = true;
    const int result = exec();
    m_adviceOpen = false;
    return result;
}

bool COneShotDialog::DontShowAgain() const
{
    return m_check->isChecked();
}

void COneShotDialog::SetDontShowAgain(bool checked)
{
    m_check->setChecked(checked);
}

void COneShotDialog::accept()
{
    // Stored before QDialog::accept ends the loop in Run. An unticked box leaves the entry
    // untouched instead of writing 0.
    if (m_check->isChecked())
        m_settings.SetInt(kSection, m_key, 1);
    QDialog::accept();
}
