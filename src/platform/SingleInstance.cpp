#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <memory>

#ifdef Q_OS_WIN
#include <QLocalServer>
#include <QLocalSocket>
#include <windows.h>
#else
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

const QByteArray kActivate = QByteArrayLiteral("activate\n");

// Who runs the program: the account name where the environment tells it, and the home folder,
// which tells accounts apart even where it does not (a service or a bare root shell).
QString userIdentity() {
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty()) name = qEnvironmentVariable("USERNAME");
    return name + u'\n' + QDir::homePath();
}

#ifndef Q_OS_WIN
// A folder only this user can reach: a real folder (not a link to one), owned by the effective
// user, granting nothing to group or others.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// Made with mode 0700 when missing; a folder of that name made by somebody else is not used.
QString ownPrivateFolder(const QString& path) {
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    return isPrivateFolder(path) ? path : QString();
}

// The socket address of `path`; false when the path does not fit one.
bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

void setNonBlockingCloseOnExec(int fd) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}
#endif

}  // namespace

QString SingleInstance::privateFolder() {
#ifdef Q_OS_WIN
    return QDir::tempPath();  // %LOCALAPPDATA%\Temp, per user
#else
    // Whoever can write to the folder can hold the lock or answer in the program's place, so a
    // shared folder such as /tmp itself is never used.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) return runtime;
    const QString uid = QString::number(::geteuid());
    QString folder = ownPrivateFolder(QDir::tempPath() + QStringLiteral("/zevrin2.1-") + uid);
    if (!folder.isEmpty()) return folder;
    // Another user took that name first: the home folder is the user's own.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache)) return {};
    return ownPrivateFolder(cache + QStringLiteral("/zevrin2.1-") + uid);
#endif
}

bool SingleInstance::peerIsSameUser(qintptr socketDescriptor) {
#if defined(Q_OS_LINUX)
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::geteuid();
#elif defined(Q_OS_UNIX)
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0) return false;
    return uid == ::geteuid();
#else
    // The pipe admits only this user (QLocalServer::UserAccessOption).
    Q_UNUSED(socketDescriptor);
    return true;
#endif
}

SingleInstance::SingleInstance(QString key, QString folder, QObject* parent)
    : QObject(parent),
      m_key(std::move(key)),
      m_folder(folder.isEmpty() ? privateFolder() : std::move(folder)) {}

SingleInstance::~SingleInstance() {
#ifndef Q_OS_WIN
    if (m_listener >= 0) {
        ::close(m_listener);
        // The socket file goes with the instance that made it; the next start makes its own.
        QFile::remove(serverName());
    }
#endif
}

QString SingleInstance::defaultKey() {
    const QByteArray user =
        QCryptographicHash::hash(userIdentity().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("Zevrin2.1-") + QString::fromLatin1(user.left(16));
}

QString SingleInstance::lockFilePath() const {
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + m_key + QStringLiteral(".lock");
}

QString SingleInstance::serverName() const {
#ifdef Q_OS_WIN
    return m_key;  // a pipe name
#else
    return m_folder.isEmpty() ? QString() : m_folder + u'/' + m_key + QStringLiteral(".socket");
#endif
}

bool SingleInstance::claim() {
    // No private folder at all: running unguarded beats not running, and beats a shared name.
    if (lockFilePath().isEmpty()) return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // A running instance keeps its lock for days; only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return true;
    }
    if (m_lock->error() == QLockFile::LockFailedError) {
        // Held: by a live instance, or by a dead one the lock file check could not see as dead
        // (another host name in a shared home). The live one answers on its socket.
        if (tellRunningInstance()) return false;
        if (m_lock->removeStaleLockFile() && m_lock->tryLock(0)) {
            listen();
            return true;
        }
        return false;
    }
    // The lock file cannot be made at all (no writable folder): running unguarded beats not
    // running.
    listen();
    return true;
}

#ifdef Q_OS_WIN

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a pipe of this name is a leftover of a crashed instance.
    QLocalServer::removeServer(serverName());
    m_server->listen(serverName());
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            if (!peerIsSameUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kActivate.trimmed())) emit activationRequested();
            });
        }
    });
}

bool SingleInstance::tellRunningInstance() {
    // The running instance may take the foreground only when the starting one allows it.
    AllowSetForegroundWindow(ASFW_ANY);
    // The running instance may be between taking the lock and listening; give it a moment.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(200)) {
            socket.write(kActivate);
            socket.waitForBytesWritten(500);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(200);
            return true;
        }
        QThread::msleep(100);
    }
    return false;
}

#else

void SingleInstance::listen() {
    sockaddr_un address;
    if (!socketAddress(serverName(), address)) return;  // unguarded rather than not running
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return;
    setNonBlockingCloseOnExec(fd);
    // We hold the lock, so a socket of this name is a leftover of a crashed instance. The folder
    // is private to this user (privateFolder()), so the socket needs no permissions of its own.
    ::unlink(address.sun_path);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    m_listener = fd;
    m_listenerNotifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this,
            &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0) {
            if (errno == EINTR) continue;
            return;  // EAGAIN: none waiting
        }
        setNonBlockingCloseOnExec(client);
        if (!peerIsSameUser(client)) {
            ::close(client);
            continue;
        }
        // The knocking start writes one short line and hangs up.
        auto* notifier = new QSocketNotifier(qintptr(client), QSocketNotifier::Read, this);
        auto received = std::make_shared<QByteArray>();
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, client, received] {
            char buffer[256];
            for (;;) {
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                if (n > 0) {
                    // A peer that talks on and on is not one of ours.
                    if (received->size() < 4096) received->append(buffer, n);
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    if (!received->contains(kActivate)) return;  // wait for the rest
                }
                break;  // the line is whole, the peer hung up, or reading failed
            }
            notifier->setEnabled(false);
            ::close(client);
            notifier->deleteLater();
            if (received->contains(kActivate.trimmed())) emit activationRequested();
        });
    }
}

bool SingleInstance::tellRunningInstance() {
    sockaddr_un address;
    if (!socketAddress(serverName(), address)) return false;
    // The running instance may be between taking the lock and listening; give it a moment.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0) return false;
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            // Only an instance of this user may be told anything, or tell this start to end.
            bool told = false;
            if (peerIsSameUser(fd)) {
                const ssize_t n = ::send(fd, kActivate.constData(), size_t(kActivate.size()),
                                         MSG_NOSIGNAL);
                told = n == kActivate.size();
            }
            ::close(fd);
            return told;
        }
        ::close(fd);
        QThread::msleep(100);
    }
    return false;
}

#endif
