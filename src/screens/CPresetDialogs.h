#pragma once

#include "sound/CDrumPreset.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The questions the audio settings ask about drum presets (where to save one, which one to apply
// and which of its groups) and the box that tells a preset's failure. Tests put answers of their
// own in place of the dialogs, which would otherwise wait for a user.
class CPresetDialogs
{
public:
    // Asks where to save a preset; empty when the user cancels.
    using SaveChooser = std::function<std::string()>;
    // The preset to apply and which groups of it to take over.
    struct ApplyRequest
    {
        std::string path;
        CDrumPreset::Choices choices;
    };
    // Asks which preset to apply; nothing when the user cancels.
    using ApplyChooser = std::function<std::optional<ApplyRequest>()>;
    // Tells the user about a failure.
    using MessageSink = std::function<void(const std::string& caption, const std::string& text)>;

    void SetSeams(SaveChooser save, ApplyChooser apply, MessageSink message);

    // The dialogs are parented to the given widget.
    std::string ChooseSave(QWidget* parent) const;
    std::optional<ApplyRequest> ChooseApply(QWidget* parent) const;
    void ShowMessage(QWidget* parent, const std::string& caption, const std::string& text) const;

private:
    SaveChooser m_chooseSave;
    ApplyChooser m_chooseApply;
    MessageSink m_message;
};
