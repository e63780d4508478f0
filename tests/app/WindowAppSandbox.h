#pragma once

// What a test of the whole windowed program needs around it: the settings and the autosave in a
// folder of the test's own, the welcome advice already dismissed, environment variables set for
// the run, and everything it changed put back when it goes.

#include "app/CMainFrame.h"
#include "app/COneShotDialog.h"
#include "platform/qt/CQtSettingsStore.h"
#include "screens/CBrixPulseView.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class WindowAppSandbox
{
public:
    // The folder must exist and outlive the sandbox; "config" and "run" are made inside it.
    explicit WindowAppSandbox(const QString& folder) : m_folder(folder)
    {
        QDir(folder).mkpath(QStringLiteral("config"));
        QDir(folder).mkpath(QStringLiteral("run"));
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, m_folder.filePath(QStringLiteral("config")));
        SetEnvironment("XDG_STATE_HOME", m_folder.filePath(QStringLiteral("run")).toStdString());
        CQtSettingsStore settings;
        settings.SetInt(COneShotDialog::kSection, COneShotDialog::Key(COneShotDialog::kWelcome), 1);
        settings.Flush();
    }

    ~WindowAppSandbox()
    {
        const QString standard = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, standard);
        for (const auto& [name, old] : m_oldEnvironment)
        {
            if (old)
                setenv(name.c_str(), old->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    WindowAppSandbox(const WindowAppSandbox&) = delete;
    WindowAppSandbox& operator=(const WindowAppSandbox&) = delete;

    // Sets a variable for the run; the first value it had is restored at the end.
    void SetEnvironment(const std::string& name, const std::string& value)
    {
        if (!m_oldEnvironment.contains(name))
        {
            const char* old = std::getenv(name.c_str());
            m_oldEnvironment.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv(name.c_str(), value.c_str(), 1);
    }

    // The program's main window once it is shown, else null.
    static CMainFrame* Frame()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            if (auto* frame = qobject_cast<CMainFrame*>(widget); frame != nullptr && frame->isVisible())
                return frame;
        }
        return nullptr;
    }
    static CBrixPulseView& View() { return Frame()->GetView(); }

private:
    QDir m_folder;
    std::map<std::string, std::optional<std::string>> m_oldEnvironment;
};
