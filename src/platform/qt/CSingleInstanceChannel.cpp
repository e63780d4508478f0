#include "platform/qt/CSingleInstanceChannel.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Paths are sent as UTF-8 ending in a newline, so the receiver knows when the whole name is in.
constexpr char kTerminator = '\n';
// Nobody has a path this long; a client that sends more is not one of ours.
constexpr qint64 kMaxMessage = 64 * 1024;

// The user's private runtime folder, when the session has one that really is private.
QString PrivateRuntimeFolder()
{
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || folder.front() != '/')
        return {};
    struct stat status
    {
    };
    if (lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != getuid() ||
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return {};
    return QString::fromLocal8Bit(folder);
}
} // namespace

QString CSingleInstanceChannel::DefaultName()
{
    const QString user = QString::number(static_cast<qulonglong>(getuid()));
    const QString runtime = PrivateRuntimeFolder();
    // In the shared temporary folder another user could take the name first; the private folder
    // leaves nobody that chance.
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("brixPulse2-") + user);
    return QStringLiteral("brixPulse2-") + user;
}

bool CSingleInstanceChannel::IsPeerThisUser(qintptr socket)
{
    struct ucred credentials
    {
    };
    socklen_t size = sizeof(credentials);
    if (socket < 0 || getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == getuid();
}

CSingleInstanceChannel::CSingleInstanceChannel(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name))
{
}

CSingleInstanceChannel::~CSingleInstanceChannel() = default;

bool CSingleInstanceChannel::SendToRunning(const QString& path, int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // A socket of another user's making must not learn which files this user opens.
    if (!IsPeerThisUser(socket.socketDescriptor()))
        return false;
    QByteArray message = path.toUtf8();
    message.append(kTerminator);
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool CSingleInstanceChannel::Listen()
{
    if (m_server != nullptr)
        return true;
    // Someone answering means another instance runs. The check comes before listening, since
    // listening with access options replaces an existing socket file without complaint.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(500))
            return false;
    }
    auto* server = new QLocalServer(this);
    // Only this user may connect: another user must not be able to make this window open files.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(m_name))
    {
        // A socket file left behind by a crashed instance, since nobody answered on it.
        QLocalServer::removeServer(m_name);
        if (!server->listen(m_name))
        {
            delete server;
            return false;
        }
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, &CSingleInstanceChannel::OnNewConnection);
    return true;
}

bool CSingleInstanceChannel::IsListening() const
{
    return m_server != nullptr && m_server->isListening();
}

void CSingleInstanceChannel::OnNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection())
    {
        // Only this user's own programs may make the window open files.
        if (!IsPeerThisUser(socket->socketDescriptor()))
        {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { ReadPaths(*socket); });
        // A sender that closes at once may leave its line unread when the close is seen.
        connect(socket, &QLocalSocket::disconnected, this,
                [this, socket]()
                {
                    ReadPaths(*socket);
                    socket->deleteLater();
                });
        ReadPaths(*socket);
    }
}

void CSingleInstanceChannel::ReadPaths(QLocalSocket& socket)
{
    QStringList paths;
    while (socket.canReadLine())
    {
        const QByteArray line = socket.readLine();
        const QString path = QString::fromUtf8(line.left(line.size() - 1));
        if (!path.isEmpty())
            paths.append(path);
    }
    if (socket.bytesAvailable() > kMaxMessage)
        socket.abort();
    // A receiver may well ask the user something about the song, and the event loop of that
    // question would deliver this socket's disconnection and deletion while this handler is still
    // reading from it. So the paths go out only after the handler has returned, and the socket is
    // never touched again by what they start.
    for (const QString& path : paths)
        QMetaObject::invokeMethod(
            this, [this, path]() { emit PathReceived(path); }, Qt::QueuedConnection);
}
