#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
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

// Where the lock lives: a folder only this user can write to, so nobody else can hold the lock on
// the user's behalf.
QString lockFolder() {
#ifdef Q_OS_WIN
    return QDir::tempPath();  // %LOCALAPPDATA%\Temp, per user
#else
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
#endif
}

}  // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent), m_key(std::move(key)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey() {
    const QByteArray user =
        QCryptographicHash::hash(userIdentity().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("Zevrin2.1-") + QString::fromLatin1(user.left(16));
}

QString SingleInstance::lockFilePath() const {
    return lockFolder() + u'/' + m_key + QStringLiteral(".lock");
}

bool SingleInstance::claim() {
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

void SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of this name is a leftover of a crashed instance.
    QLocalServer::removeServer(m_key);
    m_server->listen(m_key);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kActivate.trimmed())) emit activationRequested();
            });
        }
    });
}

bool SingleInstance::tellRunningInstance() {
#ifdef Q_OS_WIN
    // The running instance may take the foreground only when the starting one allows it.
    AllowSetForegroundWindow(ASFW_ANY);
#endif
    // The running instance may be between taking the lock and listening; give it a moment.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_key);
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
