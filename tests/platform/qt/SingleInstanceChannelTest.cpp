/*
 * Checks the channel through which a second start of the program hands its path to the instance
 * already running. The receiver works on the test's thread and needs its event loop turned, while
 * the sender blocks on a thread of its own; the helpers join the two and limit their polling loops
 * to five seconds. Other tests cover the choice of socket name, the check of the peer's user, and
 * who gets to listen when a name is taken or left over. Nearly all of them use a fresh name, so
 * that they don't meet each other's sockets.
 */
#include "platform/qt/CSingleInstanceChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// The process id separates test runs going on at the same time, and the counter separates the
// tests within one run.
QString UniqueName()
{
    static int counter = 0;
    return QStringLiteral("brixPulse2-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// The sender blocks until the receiver has read, so it runs on a thread of its own while the
// receiver's event loop turns here.
bool SendFromThread(const QString& name, const QString& path)
{
    // -1 means still sending, 0 failed and 1 delivered. It is atomic because the sender's thread
    // writes it while this one polls.
    std::atomic<int> result{-1};
    std::thread sender(
        [&]()
        {
            // Built inside the thread, because Qt objects belong to the thread that creates them.
            CSingleInstanceChannel client(name);
            result = client.SendToRunning(path, 2000) ? 1 : 0;
        });
    QElapsedTimer timer;
    timer.start();
    while (result < 0 && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Needed after a timeout too: the lambda refers to locals of this function, and destroying a
    // joinable std::thread ends the program.
    sender.join();
    return result == 1;
}

// Gives up silently after five seconds, so the caller has to check the count itself.
void WaitForSignals(QSignalSpy& spy, int count)
{
    QElapsedTimer timer;
    timer.start();
    while (spy.count() < count && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

// Sets XDG_RUNTIME_DIR for one test and puts the old value back.
class RuntimeFolderOverride
{
public:
    // The old value is saved by the initialisers, before the body changes the variable. A null
    // array removes the variable, whereas an empty one would set it to an empty value.
    explicit RuntimeFolderOverride(const QByteArray& value)
        : m_old(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value);
    }
    ~RuntimeFolderOverride()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_old;
    // Tells a variable that was unset from one that was set but empty, so that the destructor
    // restores the right state.
    bool m_had;
};

TEST(SingleInstanceChannelTest, TheNameLivesInTheUsersPrivateFolderWhenThereIsOne)
{
    const QString user = QString::number(static_cast<qulonglong>(getuid()));
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString privateFolder = base.filePath("private");
    const QString openFolder = base.filePath("open");
    ASSERT_TRUE(QDir().mkdir(privateFolder));
    ASSERT_TRUE(QDir().mkdir(openFolder));
    // The mode is set explicitly because the one given by mkdir depends on the umask.
    ASSERT_EQ(chmod(QFile::encodeName(privateFolder).constData(), 0700), 0);
    ASSERT_EQ(chmod(QFile::encodeName(openFolder).constData(), 0755), 0);
    const QString shared = QStringLiteral("brixPulse2-") + user;

    struct Case
    {
        QByteArray runtime;
        QString expected;
    };
    // Only an existing absolute folder closed to others is used, giving a full path. Otherwise the
    // name is the bare one with the user id, as when the variable is not set at all.
    const Case cases[] = {
        {QByteArray(), shared},
        {QFile::encodeName(privateFolder), privateFolder + QStringLiteral("/brixPulse2-") + user},
        // Others could reach a socket in a folder they may enter.
        {QFile::encodeName(openFolder), shared},
        {QByteArray("relative/run"), shared},
        {QFile::encodeName(base.filePath("missing")), shared},
    };
    for (const Case& c : cases)
    {
        // Lives for one pass of the loop, so each case starts from the original environment.
        RuntimeFolderOverride runtime(c.runtime);
        EXPECT_EQ(CSingleInstanceChannel::DefaultName(), c.expected) << c.runtime.constData();
    }
}

TEST(SingleInstanceChannelTest, APeerIsRecognisedAsThisUsersOwn)
{
    const QString name = UniqueName();
    QLocalServer server;
    ASSERT_TRUE(server.listen(name));
    // Both ends are in this process, so the peer necessarily runs as the same user.
    QLocalSocket client;
    client.connectToServer(name);
    ASSERT_TRUE(client.waitForConnected(1000));
    EXPECT_TRUE(CSingleInstanceChannel::IsPeerThisUser(client.socketDescriptor()));
    // -1 is no descriptor; a peer that cannot be determined has to count as foreign.
    EXPECT_FALSE(CSingleInstanceChannel::IsPeerThisUser(-1));
}

TEST(SingleInstanceChannelTest, NoRunningInstanceMeansTheSenderStartsItself)
{
    CSingleInstanceChannel client(UniqueName());
    EXPECT_FALSE(client.SendToRunning("/tmp/a.brixPulse2", 200));
}

TEST(SingleInstanceChannelTest, ThePathReachesTheRunningInstanceWhole)
{
    const QString name = UniqueName();
    CSingleInstanceChannel running(name);
    ASSERT_TRUE(running.Listen());
    // Attached before sending, since the signal may already arrive while SendFromThread turns the
    // event loop.
    QSignalSpy received(&running, &CSingleInstanceChannel::PathReceived);

    const QString path = QString::fromUtf8("/home/user/Songs/Gr\xc3\xbcve with spaces.brixPulse2");
    ASSERT_TRUE(SendFromThread(name, path));
    WaitForSignals(received, 1);
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.at(0).at(0).toString(), path);

    // A second sender shows that the channel keeps serving after its first connection.
    ASSERT_TRUE(SendFromThread(name, "/second.brixPulse2"));
    WaitForSignals(received, 2);
    ASSERT_EQ(received.count(), 2);
    EXPECT_EQ(received.at(1).at(0).toString(), "/second.brixPulse2");
}

TEST(SingleInstanceChannelTest, AReceiverMayAskTheUserBeforeTakingThePath)
{
    const QString name = UniqueName();
    CSingleInstanceChannel running(name);
    ASSERT_TRUE(running.Listen());
    QStringList received;
    // The window asks whether to save the open song: a modal loop, in which the sender's
    // disconnection and the deletion of its socket are delivered.
    QObject::connect(&running, &CSingleInstanceChannel::PathReceived,
                     [&received](const QString& path)
                     {
                         received.append(path);
                         QEventLoop question;
                         QTimer::singleShot(300, &question, &QEventLoop::quit);
                         // Runs a nested event loop inside the signal handler for about 300 ms.
                         // The channel must therefore still work when its connection goes away
                         // before the handler returns.
                         question.exec();
                     });

    for (const QString& path : {QStringLiteral("/first.brixPulse2"), QStringLiteral("/second.brixPulse2")})
    {
        ASSERT_TRUE(SendFromThread(name, path));
        QElapsedTimer timer;
        timer.start();
        while (!received.contains(path) && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Comparing the whole list also catches a path delivered twice or out of order.
    EXPECT_EQ(received, QStringList({"/first.brixPulse2", "/second.brixPulse2"}));
}

TEST(SingleInstanceChannelTest, ASecondInstanceCannotTakeOverTheChannel)
{
    const QString name = UniqueName();
    CSingleInstanceChannel first(name);
    ASSERT_TRUE(first.Listen());
    CSingleInstanceChannel second(name);
    EXPECT_FALSE(second.Listen());
    // The failed attempt must leave the first listener and its socket in place.
    EXPECT_TRUE(first.IsListening());
}

TEST(SingleInstanceChannelTest, ASocketLeftByACrashedInstanceIsReplaced)
{
    const QString name = UniqueName();
    {
        // A server that is gone without removing its socket file, as after a crash.
        QLocalServer crashed;
        ASSERT_TRUE(crashed.listen(name));
        // Read before close(), which clears the name.
        const QString file = crashed.fullServerName();
        crashed.close();
        // Closing normally removes the socket file, so a plain file at the same path stands in for
        // the leftover: the name is taken, but nobody answers.
        if (!QFile::exists(file))
        {
            QFile stale(file);
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        }
    }
    CSingleInstanceChannel channel(name);
    EXPECT_TRUE(channel.Listen());
}
