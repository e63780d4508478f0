#include "screens/CViewKeys.h"

#include "screens/CBrixPulseView.h"
#include "screens/CCustomEdit.h"
#include "screens/CSectionHandler.h"
#include "screens/CSoundsHandler.h"
#include "song/CBrixPulseDoc.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace
{
// The identifiers of the transport buttons and the audio settings' test buttons, which the
// keyboard shortcuts stand in for.
constexpr int32_t kPlayCommand = 1001;
constexpr int32_t kStopCommand = 1008;
constexpr int32_t kAudioShortcutA = 5001;
constexpr int32_t kAudioShortcutB = 5002;
} // namespace

bool CViewKeys::Translate(int key, Qt::KeyboardModifiers modifiers, QWidget* focus) const
{
    const bool ctrl = (modifiers & Qt::ControlModifier) != 0;
    switch (key)
    {
    case Qt::Key_Escape:
        m_view.CancelCapture();
        return false;
    case Qt::Key_Space:
        if (qobject_cast<CCustomEdit*>(focus) == nullptr)
        {
            const int32_t id = m_view.IsPlaying() ? kStopCommand : kPlayCommand;
            m_view.PostCommand(id, m_view.GetControl(id));
        }
        return false;
    case Qt::Key_S:
    case Qt::Key_F4:
        if (!ctrl)
            return false;
        SaveQuietly();
        return true;
    case Qt::Key_Z:
    case Qt::Key_Y:
        // In an edit box the keys edit its text.
        if (!ctrl || qobject_cast<CCustomEdit*>(focus) != nullptr)
            return false;
        if (key == Qt::Key_Y || (modifiers & Qt::ShiftModifier) != 0)
            m_view.RedoStep();
        else
            m_view.UndoStep();
        return true;
    case Qt::Key_F5:
        m_view.ShowSongScreen();
        return true;
    case Qt::Key_F6:
        // Back to the drum the sound browser last showed, while the song still has it.
        if (auto* sounds = dynamic_cast<CSoundsHandler*>(&m_view.GetSection(CBrixPulseView::kSoundBrowser)))
        {
            if (CSound* drum = sounds->GetDrumToReturnTo())
            {
                sounds->SelectDrum(drum);
                m_view.ShowSoundsScreen();
            }
        }
        return true;
    case Qt::Key_F7:
    case Qt::Key_F8:
        if (!m_view.GetSection(CBrixPulseView::kAudioSettings).IsHidden())
            m_view.GetSection(CBrixPulseView::kAudioSettings)
                .OnCommand(key == Qt::Key_F7 ? kAudioShortcutA : kAudioShortcutB);
        return true;
    case Qt::Key_F9:
        m_view.GetSection(CBrixPulseView::kControlBar)
            .OnCommand(m_view.IsPlaying() ? kStopCommand : kPlayCommand);
        return true;
    case Qt::Key_F10:
        m_view.SetPatternMode(!m_view.IsPatternMode());
        return true;
    case Qt::Key_R:
    case Qt::Key_F:
    case Qt::Key_0:
    case Qt::Key_L:
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
    case Qt::Key_5:
        // The pattern editor's keys for the hit under the pointer and for its lane; with Ctrl or
        // Alt they are not.
        if ((modifiers & (Qt::ControlModifier | Qt::AltModifier)) != 0)
            return false;
        [[fallthrough]];
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // An edit box keeps its own keys; elsewhere a shown section that moves through rows
        // takes them.
        if (qobject_cast<CCustomEdit*>(focus) != nullptr || m_view.GetCaptureSection() != nullptr)
            return false;
        for (int32_t i = 0; i < CBrixPulseView::kSectionCount; ++i)
        {
            CSectionHandler& section = m_view.GetSection(i);
            if (!section.IsHidden() && section.OnKeyDown(key))
                return true;
        }
        return false;
    default:
        return false;
    }
}

std::optional<bool> CViewKeys::Filter(QObject* watched, const QKeyEvent& key) const
{
    auto* target = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    // Only keys meant for this window, and each only at its first receiver (the focus widget, or
    // the window when nothing has the focus): a key that a child ignores is offered to its parents
    // too, and must not be acted on twice.
    const bool firstReceiver = focus != nullptr ? target == focus : target != nullptr && target->isWindow();
    if (!firstReceiver || target->window() != m_view.window())
        return std::nullopt;
    if (key.key() == Qt::Key_Control || key.key() == Qt::Key_Shift)
    {
        m_view.ModifierKeysChanged();
        return false;
    }
    if (key.type() == QEvent::KeyPress)
        return m_view.PreTranslateKey(key.key(), key.modifiers(), focus);
    return false;
}

void CViewKeys::SaveQuietly() const
{
    if (m_view.m_document.GetPathName().empty())
    {
        if (m_view.m_saveAs)
            m_view.m_saveAs();
        return;
    }
    // The edit not yet made a step is saved too; it keeps its description for an undo.
    if (m_view.m_captureSection == nullptr)
        m_view.CommitEditNow();
    try
    {
        if (!m_view.m_document.OnSaveDocument(m_view.m_document.GetPathName()))
            return;
        m_view.m_document.DeleteAutosave();
        emit m_view.DocumentSaved();
    }
    catch (const std::exception& error)
    {
        const CBrixPulseDoc::Message message = CBrixPulseDoc::MakeSaveErrorMessage(error);
        QMessageBox::warning(m_view.window(), QString::fromStdString(message.title),
                             QString::fromStdString(message.text));
    }
}
