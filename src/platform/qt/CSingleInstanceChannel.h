#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Lets a second start of the program hand its song to the window that is already running, the way
// a file opened from the desktop goes to the running instance. The channel is a local socket whose
// name belongs to the user, so two users on one machine each get their own window.
class CSingleInstanceChannel : public QObject
{
    Q_OBJECT

public:
    // "brixPulse2-" followed by the user's numeric id, inside the user's private runtime folder
    // when the session has one, otherwise a name in the shared temporary folder.
    static QString DefaultName();
    // Whether the program at the other end of a connected local socket runs as this user.
    static bool IsPeerThisUser(qintptr socket);

    explicit CSingleInstanceChannel(QString name = DefaultName(), QObject* parent = nullptr);
    ~CSingleInstanceChannel() override;

    // Sends a path to the running instance; false when none answers within the time.
    bool SendToRunning(const QString& path, int timeoutMs = 1000) const;
    // Becomes the running instance. A socket left behind by a crashed instance is removed first,
    // but only after checking that nobody answers on it. False when another instance listens.
    bool Listen();
    bool IsListening() const;

signals:
    // A path sent by another start of the program, delivered from the event loop once the
    // connection's own handler has finished with the socket.
    void PathReceived(const QString& path);

private:
    void OnNewConnection();
    // Takes every complete line the socket holds and queues one PathReceived for each.
    void ReadPaths(QLocalSocket& socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
};
