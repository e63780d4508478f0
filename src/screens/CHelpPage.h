#pragma once

#include <QString>
#include <functional>

class QUrl;
class QWidget;

// The help page, opened in the desktop's browser, or a box that says why it cannot be.
class CHelpPage
{
public:
    // The page, relative to the program's data folder (beside Sounds and Songs).
    static constexpr const char* kFileName = "help/index.html";

    // Hands a page to the desktop's browser; false when nothing could show it.
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Tells the user about a failure.
    using MessageSink = std::function<void(const QString& caption, const QString& text)>;

    // The application knows its data folder; until it tells, the page is looked for beside the
    // executable.
    void SetFile(QString path) { m_file = std::move(path); }
    QString GetFile() const;
    // Tests replace the browser and the message box, which would otherwise leave the test run.
    void SetSeams(UrlOpener opener, MessageSink message);
    // The box, if any, is parented to the given window.
    void Show(QWidget* parent) const;

private:
    QString m_file;
    UrlOpener m_openUrl;
    MessageSink m_message;
};
