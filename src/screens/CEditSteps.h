#pragma once

#include "song/CSongHistory.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

class CBrixPulseView;

// Makes undo steps of the edits the view's sections report. A section reports each edit through
// NoteEdit, with what it did in a few words ("Reverse on Snare"): the song is marked modified at
// once and becomes one undo step when the user's action is complete, that is once no mouse button
// is held and no section keeps the mouse, so a drag is one step however many values it passes
// through, and a run of wheel notches on one control is one step too (see
// CBrixPulseView::kWheelRunMs). CommitEdit makes the step now if the action is complete;
// CommitEditNow makes it whatever the mouse does (an entry in an edit box is complete when it is
// reported). A press of a mouse button begins a new action, so what was noted before it is made a
// step first, and an edit box still open is reported.
class CEditSteps
{
public:
    explicit CEditSteps(CBrixPulseView& view);
    CEditSteps(const CEditSteps&) = delete;
    CEditSteps& operator=(const CEditSteps&) = delete;

    // The history started again with a new song; an edit noted on the old one is gone with it.
    void Forget();
    void NoteEdit(const std::string& description);
    bool CommitEdit();
    bool CommitEditNow();
    // A notch of the wheel turned `control`.
    void OnControlWheel(QWidget* control);
    // The pointer left `widget`; the wheel run on it, if any, ends.
    void OnLeave(const QObject* widget);
    // What a press of a mouse button on `pressed` ends before it is handled.
    void BeforePress(const QWidget* pressed);
    // A drag in progress ends first, and afterwards every section shows what changed and the
    // bottom strip says which step it was ("Undone: ...").
    void UndoStep();
    void RedoStep();
    // What the last undo or redo said; empty once something else is edited.
    const QString& GetHistoryText() const noexcept { return m_historyText; }
    // Tells the control bar and the window what can be undone or redone now.
    void ReportUndoState();

private:
    // Ends the wheel run, if any; what it edited becomes a step when the action is complete.
    void EndWheelRun();
    bool WheelRunGoing() const;
    // Reports the entry of an edit box that has the focus and is still open, as its own step.
    void FinishTextEntry(const QWidget* pressed);
    void AfterHistoryMove(const CSongHistory::Change& change, const QString& text);

    CBrixPulseView& m_view;
    bool m_editPending = false;
    // The description of the edit noted last, for the step it becomes part of.
    std::string m_pendingDescription;
    QString m_historyText;
    // The control the wheel is stepping, and when its last notch came.
    QPointer<QWidget> m_wheelControl;
    uint32_t m_wheelTime = 0;
    // Fires once the event that made an edit is handled, and again while a mouse button is held.
    QTimer m_commitTimer;
};
