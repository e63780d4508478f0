#include "platform/qt/CSingleInstanceChannel.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <unistd.h>

namespace
{
// Paths are sent as UTF-8 ending in a newline, so the receiver knows when the whole name is in.
constexpr char kTerminator = '\n';
// Nobody has a path this long; a client that sends more is not one of ours.
constexpr qint64 kMaxMessage = 64 * 1024;
} // namespace

QString CSingleInstanceChannel::DefaultName()
{
    return QStringLiteral("brixPulse2-") + QString::number(static_cast<qulonglong>(getuid()));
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
        const auto drain = [this, socket]()
        {
            while (socket->canReadLine())
            {
                const QByteArray line = socket->readLine();
                const QString path = QString::fromUtf8(line.left(line.size() - 1));
                if (!path.isEmpty())
                    emit PathReceived(path);
            }
            if (socket->bytesAvailable() > kMaxMessage)
                socket->abort();
        };
        connect(socket, &QLocalSocket::readyRead, this, drain);
        // A sender that closes at once may leave its line unread when the close is seen.
        connect(socket, &QLocalSocket::disconnected, this,
                [drain, socket]()
                {
                    drain();
                    socket->deleteLater();
                });
        drain();
    }
}
