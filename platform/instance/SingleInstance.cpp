// Local-socket channel between a running instance and later starts of the program.
#include "SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A message is a 4-byte big-endian length and that many bytes of UTF-8; the receipt is one byte.
constexpr quint32 kMaxMessage = 64 * 1024;
constexpr char kReceipt = 'K';

// A folder that exists, belongs to this user and is closed to everyone else.
bool isPrivateFolder(const QString &path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

QString channelFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/trimvale-") + QString::number(geteuid());
    const QByteArray native = QFile::encodeName(own);
    mkdir(native.constData(), 0700);  // an existing folder is checked below, never trusted
    return isPrivateFolder(own) ? own : QString();
}

// The other end of a connection runs as this user.
bool peerIsSameUser(QLocalSocket *socket)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid();
}

// An exclusive lock on a file beside the socket, held while this object lives, so that starts
// at the same moment take turns deciding who listens. Without it one start could take
// another's socket, still bound but not yet listening, for one left by a dead instance and
// replace it, and both would listen. The lock goes with the process, however it ends.
class ClaimLock
{
public:
    explicit ClaimLock(const QString &socketPath)
    {
        const QByteArray native = QFile::encodeName(socketPath + QStringLiteral(".lock"));
        m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~ClaimLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ClaimLock(const ClaimLock &) = delete;
    ClaimLock &operator=(const ClaimLock &) = delete;

private:
    int m_fd = -1;
};

}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent)
{
    const QString folder = channelFolder();
    if (!folder.isEmpty())
        m_path = folder + QLatin1Char('/') + name + QStringLiteral(".instance");
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::sendToRunning(const QString &text, int timeoutMs)
{
    if (m_path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    const QByteArray body = text.toUtf8().left(kMaxMessage);
    char header[4];
    qToBigEndian<quint32>(static_cast<quint32>(body.size()), header);
    socket.write(header, 4);
    socket.write(body);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    char receipt = 0;
    socket.read(&receipt, 1);
    return receipt == kReceipt;
}

bool SingleInstance::listen()
{
    if (m_path.isEmpty())
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    }
    if (m_server->isListening())
        return true;
    if (m_server->listen(m_path))
        return true;
    // A socket nobody answers on was left by an instance that ended abnormally.
    QLocalSocket probe;
    probe.connectToServer(m_path);
    if (probe.waitForConnected(500))
        return false;
    QLocalServer::removeServer(m_path);
    return m_server->listen(m_path);
}

SingleInstance::Outcome SingleInstance::claim(const QString &text, int timeoutMs)
{
    if (m_path.isEmpty())
        return Outcome::NoChannel;
    const ClaimLock turn(m_path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (sendToRunning(text, timeoutMs))
            return Outcome::HandedOver;
        if (listen())
            return Outcome::Listening;
        // Another instance began listening in between: hand the text to it.
    }
    return Outcome::NoChannel;
}

void SingleInstance::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    if (socket->bytesAvailable() < 4)
        return;
    char header[4];
    socket->peek(header, 4);
    const quint32 size = qFromBigEndian<quint32>(header);
    if (size > kMaxMessage) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < 4 + static_cast<qint64>(size))
        return;
    socket->read(header, 4);
    const QString text = QString::fromUtf8(socket->read(size));
    socket->write(&kReceipt, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit commandReceived(text);
}
