// The single-instance channel across real processes.
#include "run_process.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <memory>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixture giving each test its own runtime directory and at most one long-running server probe;
// every probe gets that directory as XDG_RUNTIME_DIR, so all of a test's processes meet at the
// same socket.
class SingleInstanceChannel : public ::testing::Test {
protected:
    testsupport::TempDir runtime;
    QProcess server;

    // Limits the temporary runtime directory to its owner (0700) before any probe starts.
    void SetUp() override { chmod(runtime.path().c_str(), 0700); }

    void TearDown() override
    {
        // A server that already ended, for instance after "quit", needs nothing; otherwise it is
        // killed and reaped within three seconds.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(3000);
        }
    }

    QProcessEnvironment environment() const
    {
        // Keeps the whole inherited environment and overrides only the runtime directory.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.path()));
        return env;
    }

    // Starts the running instance and returns its socket path.
    std::string startServer()
    {
        server.setProcessEnvironment(environment());
        // The probe prints "listening PATH" once its socket is up, so the first output line both
        // signals readiness and gives the socket's path.
        server.start(QStringLiteral(PROBE_PATH), {QStringLiteral("serve"), QStringLiteral("TrimvaleTest")});
        EXPECT_TRUE(server.waitForStarted(5000));
        // Waits for a complete line; after 5 s of silence it gives up, the readLine below yields
        // an empty line and the expectation fails.
        while (!server.canReadLine())
            if (!server.waitForReadyRead(5000))
                break;
        const QString line = QString::fromUtf8(server.readLine()).trimmed();
        EXPECT_TRUE(line.startsWith(QStringLiteral("listening "))) << line.toStdString();
        // Drops the 10 characters of "listening " to leave only the socket path.
        return line.mid(10).toStdString();
    }

    // A later start of the program; returns its exit status and output.
    std::pair<int, QString> start(const QStringList &text)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral(PROBE_PATH), QStringList({QStringLiteral("start"), QStringLiteral("TrimvaleTest")}) + text);
        p.waitForFinished(10000);
        // Exit code 0 means the text was handed over and 2 means nobody answered; the trimmed
        // output is "handed" or "first".
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
    }

    // Returns the server's next line without its newline, or "<nothing>" after 5 s, so a lost
    // message fails the comparison instead of hanging.
    QString nextReceived()
    {
        while (!server.canReadLine())
            if (!server.waitForReadyRead(5000))
                return QStringLiteral("<nothing>");
        return QString::fromUtf8(server.readLine()).chopped(1);
    }
};

TEST_F(SingleInstanceChannel, LaterStartsHandTheirTextToTheRunningInstance)
{
    startServer();
    const QString texts[] = {
        QStringLiteral("/music/with blanks/a b.mp3"),
        QStringLiteral("/影片/第一集.mpg∥100-200 300-400"),
        QString(),  // only brings the window forward
    };
    for (const QString &text : texts) {
        // A null entry starts the probe with no text argument, and the server must then print a
        // bare "received:".
        const auto [code, out] = start(text.isNull() ? QStringList() : QStringList({text}));
        EXPECT_EQ(code, 0);
        EXPECT_EQ(out, "handed");
        EXPECT_EQ(nextReceived(), QStringLiteral("received:") + text);
    }
    // The server's handler quits on "quit", so the finish proves that message got through too.
    start({QStringLiteral("quit")});
    EXPECT_TRUE(server.waitForFinished(5000));
}

TEST_F(SingleInstanceChannel, FirstStartFindsNobodyAndADeadInstanceIsReplaced)
{
    auto [code, out] = start({QStringLiteral("/a.mp3")});
    EXPECT_EQ(code, 2) << "nobody runs yet";
    EXPECT_EQ(out, "first");

    const std::string socket = startServer();
    // kill sends SIGKILL, so the server has no chance to remove its socket file.
    server.kill();  // dies without removing its socket
    server.waitForFinished(3000);
    struct stat st {};
    ASSERT_EQ(stat(socket.c_str(), &st), 0) << "the dead instance left its socket";
    // The leftover socket file must not count as a running instance: the start still ends with
    // status 2.
    std::tie(code, out) = start({QStringLiteral("/a.mp3")});
    EXPECT_EQ(code, 2);

    // The new server must reuse the very path the dead one left behind.
    EXPECT_EQ(startServer(), socket);
    std::tie(code, out) = start({QStringLiteral("/b.mp3")});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(nextReceived(), "received:/b.mp3");
}

TEST_F(SingleInstanceChannel, StartsAtTheSameMomentSettleOnOneListener)
{
    const QString mode = QStringLiteral("claim");
    std::vector<std::unique_ptr<QProcess>> starts;
    for (int i = 0; i < 4; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        // All four start without waiting, so their claims race; distinct file names let the
        // listener's output show which ones arrived.
        p->start(QStringLiteral(PROBE_PATH), {mode, QStringLiteral("TrimvaleTest"), QStringLiteral("/f%1.mp3").arg(i)});
        starts.push_back(std::move(p));
    }
    // Three hand over and end; one stays to listen.
    auto finished = [&] {
        int n = 0;
        for (auto &p : starts)
            n += p->state() == QProcess::NotRunning;
        return n;
    };
    // Polls each process for 10 ms in turn until three have ended, counting 50 ms per round
    // against a 10 s budget.
    for (int waited = 0; finished() < 3 && waited < 10000; waited += 50)
        for (auto &p : starts)
            p->waitForFinished(10);
    int listeners = 0, handed = 0;
    QProcess *listener = nullptr;
    for (auto &p : starts) {
        if (p->state() == QProcess::NotRunning) {
            ++handed;
            // A finished claim must have exited 0, meaning it handed over; its output is printed
            // if not.
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().toStdString();
        } else {
            ++listeners;
            listener = p.get();
        }
    }
    EXPECT_EQ(listeners, 1);
    EXPECT_EQ(handed, 3);
    if (listener) {
        QString out;
        // Gathers the listener's output until three "received:/f" lines have appeared or the 5 s
        // budget is spent.
        for (int waited = 0; out.count(QStringLiteral("received:/f")) < 3 && waited < 5000; waited += 50) {
            listener->waitForReadyRead(50);
            out += QString::fromUtf8(listener->readAllStandardOutput());
        }
        EXPECT_EQ(out.count(QStringLiteral("received:/f")), 3) << out.toStdString();
        // The listener is not the fixture's server, so TearDown would not stop it.
        listener->kill();
        listener->waitForFinished(3000);
    }
}

// What arrives on the socket from something other than a later start: the running instance
// drops it (or, for bytes that are not UTF-8, passes them on replaced) and keeps serving.
TEST_F(SingleInstanceChannel, MalformedMessagesAreDroppedAndTheChannelGoesOn)
{
    const std::string socket = startServer();
    // Talks to the socket directly, bypassing the probe, to put arbitrary bytes on the wire.
    const auto sendRaw = [&](const std::string &bytes, bool waitForClose) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        char reply[8];
        // With waitForClose, read blocks until the server replies or closes: 0 means closed
        // without a receipt, and the 1 expected below is a one-byte receipt.
        const ssize_t got = waitForClose ? read(fd, reply, sizeof reply) : 0;
        close(fd);
        return got;
    };
    // A length past the largest message: the connection is dropped without a receipt.
    EXPECT_EQ(sendRaw(std::string("\x00\x10\x00\x01", 4) + "x", true), 0);
    // A message that stops short, and a bare half header.
    sendRaw(std::string("\x00\x00\x00\x0a", 4) + "abc", false);
    sendRaw(std::string("\x00\x00", 2), false);
    // Bytes that are not UTF-8 reach the program as replacement characters.
    EXPECT_EQ(sendRaw(std::string("\x00\x00\x00\x03", 4) + "\xff\xfe" + "a", true), 1);
    // Each of the two invalid bytes becomes one U+FFFD, and the valid "a" passes unchanged.
    EXPECT_EQ(nextReceived(), QStringLiteral("received:\uFFFD\uFFFDa"));

    // After all the malformed traffic, an ordinary start must still be handed over.
    const auto [code, out] = start({QStringLiteral("/after.mp3")});
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(nextReceived(), "received:/after.mp3");
}

TEST_F(SingleInstanceChannel, OnlyTheSameUserCanReachIt)
{
    const std::string socket = startServer();
    struct stat st {};
    ASSERT_EQ(stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    // Keeps only the group and other permission bits; any of them set fails.
    EXPECT_EQ(st.st_mode & 077, 0u) << "no access for group or others";

    if (geteuid() != 0)
        GTEST_SKIP() << "checking another account needs root to become it";
    const pid_t pid = fork();
    if (pid == 0) {
        // Switches to uid and gid 65534, group first while the process still may change it; exit 3
        // marks a failed switch, which the parent reports as a wrong status.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
        const bool connected = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        // Status 0 means the connection was refused, 1 that the other account reached the channel.
        _exit(connected ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that died by a signal instead of exiting fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another account connected to the channel";
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
