#include "screens/CEditSteps.h"

#include "screens/CBrixPulseView.h"
#include "screens/CControlHandler.h"
#include "screens/CCustomEdit.h"
#include "screens/CSectionHandler.h"
#include "song/CBrixPulseDoc.h"

#include <QApplication>
#include <QGuiApplication>
#include <algorithm>
#include <utility>

namespace
{
// A step made where no screen said what it was (a save that took in an edit not yet committed by
// an older path) is still told as something.
QString Described(const std::string& description)
{
    return description.empty() ? QStringLiteral("a change to the song") : QString::fromStdString(description);
}
} // namespace

CEditSteps::CEditSteps(CBrixPulseView& view) : m_view(view)
{
    m_commitTimer.setSingleShot(true);
    QObject::connect(&m_commitTimer, &QTimer::timeout, &m_commitTimer, [this]() { CommitEdit(); });
}

void CEditSteps::Forget()
{
    m_editPending = false;
    m_pendingDescription.clear();
    m_historyText.clear();
    m_wheelControl = nullptr;
    m_commitTimer.stop();
}

void CEditSteps::OnLeave(const QObject* widget)
{
    if (widget == m_wheelControl)
        EndWheelRun();
}

void CEditSteps::NoteEdit(const std::string& description)
{
    const bool wasModified = m_view.GetDocument().IsModified();
    m_view.GetDocument().SetModifiedFlag(true);
    const bool wasPending = m_editPending;
    m_editPending = true;
    if (!description.empty())
        m_pendingDescription = description;
    // What the last undo said is history now.
    if (!m_historyText.isEmpty())
    {
        m_historyText.clear();
        m_view.InvalidateStrip();
    }
    // The caption's mark and the Undo button show from the first edit, before the step is made.
    if (!wasModified || !wasPending)
        ReportUndoState();
    if (!m_commitTimer.isActive())
        m_commitTimer.start(0);
    m_view.PrepareVersionsWhilePlaying();
}

bool CEditSteps::CommitEdit()
{
    if (!m_editPending)
        return false;
    // A drag, a held scroll arrow or a slider still moving: the step ends when the mouse is let go.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || m_view.GetCaptureSection() != nullptr)
    {
        m_commitTimer.start(CBrixPulseView::kCommitPollMs);
        return false;
    }
    // The wheel still turning on the same control: the step ends when the turning stops.
    if (WheelRunGoing())
    {
        const uint32_t elapsed = m_view.m_ticks() - m_wheelTime;
        m_commitTimer.start(std::clamp<int32_t>(CBrixPulseView::kWheelRunMs - static_cast<int32_t>(elapsed),
                                                1, CBrixPulseView::kWheelRunMs));
        return false;
    }
    return CommitEditNow();
}

bool CEditSteps::CommitEditNow()
{
    m_wheelControl = nullptr;
    if (!m_editPending)
        return false;
    m_editPending = false;
    m_commitTimer.stop();
    const bool made = m_view.GetDocument().CommitStep(std::exchange(m_pendingDescription, std::string()));
    ReportUndoState();
    return made;
}

bool CEditSteps::WheelRunGoing() const
{
    return m_wheelControl != nullptr &&
           m_view.m_ticks() - m_wheelTime < static_cast<uint32_t>(CBrixPulseView::kWheelRunMs);
}

void CEditSteps::EndWheelRun()
{
    if (m_wheelControl == nullptr)
        return;
    m_wheelControl = nullptr;
    CommitEdit();
}

void CEditSteps::OnControlWheel(QWidget* control)
{
    const uint32_t now = m_view.m_ticks();
    if (control != m_wheelControl || now - m_wheelTime >= static_cast<uint32_t>(CBrixPulseView::kWheelRunMs))
    {
        // A new run: what came before it is a step of its own.
        if (m_view.GetCaptureSection() == nullptr && QGuiApplication::mouseButtons() == Qt::NoButton)
            CommitEditNow();
        m_wheelControl = control;
    }
    m_wheelTime = now;
}

void CEditSteps::BeforePress(const QWidget* pressed)
{
    // A drag in progress takes its further presses into the same step.
    if (m_view.GetCaptureSection() != nullptr)
        return;
    CommitEditNow();
    FinishTextEntry(pressed);
}

void CEditSteps::FinishTextEntry(const QWidget* pressed)
{
    auto* edit = qobject_cast<CCustomEdit*>(QApplication::focusWidget());
    if (edit == nullptr || edit == pressed || m_view.SectionOwning(edit) == nullptr || !edit->TakeEntry())
        return;
    m_view.DeliverCommand(edit->Id(), edit);
    CommitEditNow();
}

void CEditSteps::UndoStep()
{
    // A drag half done is cancelled first, so that what is undone is a finished step.
    m_view.EndGesture();
    CommitEditNow();
    const std::string description = m_view.GetDocument().GetHistory().GetUndoDescription();
    const bool any = m_view.GetDocument().CanUndo();
    const CSongHistory::Change change = m_view.GetDocument().Undo();
    AfterHistoryMove(change, any ? QStringLiteral("Undone: %1").arg(Described(description))
                                 : QStringLiteral("Nothing to undo"));
}

void CEditSteps::RedoStep()
{
    m_view.EndGesture();
    CommitEditNow();
    const std::string description = m_view.GetDocument().GetHistory().GetRedoDescription();
    const bool any = m_view.GetDocument().CanRedo();
    const CSongHistory::Change change = m_view.GetDocument().Redo();
    AfterHistoryMove(change, any ? QStringLiteral("Redone: %1").arg(Described(description))
                                 : QStringLiteral("Nothing to redo"));
}

void CEditSteps::AfterHistoryMove(const CSongHistory::Change& change, const QString& text)
{
    m_view.PrepareVersionsWhilePlaying();
    for (int32_t i = 0; i < CBrixPulseView::kSectionCount; ++i)
        m_view.GetSection(i).OnSongEdited(change);
    m_historyText = text;
    ReportUndoState();
    m_view.update();
}

void CEditSteps::ReportUndoState()
{
    const bool canUndo = m_view.GetDocument().CanUndo() || m_editPending;
    const bool canRedo = m_view.GetDocument().CanRedo() && !m_editPending;
    // Tests may put another kind of section in the control bar's place.
    if (auto* bar = dynamic_cast<CControlHandler*>(&m_view.GetSection(CBrixPulseView::kControlBar)))
        bar->SetUndoState(canUndo, canRedo);
    emit m_view.UndoStateChanged(canUndo, canRedo);
}
