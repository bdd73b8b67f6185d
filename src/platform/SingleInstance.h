#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;
class QSocketNotifier;

// Only one instance per user runs. The first one holds a lock file and listens on a local socket,
// both in a folder only its user can reach, and it answers only its own user; a second start finds
// the lock taken, tells the first one to come forward and ends. A lock left behind by a crashed
// instance belongs to no running process and is taken over, so it never keeps the program from
// starting.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the instance; the default one is derived from the user and the program.
    // `folder` holds the lock and the socket; empty: privateFolder().
    explicit SingleInstance(QString key = defaultKey(), QString folder = {},
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultKey();
    // The user's runtime folder when it is private, else a folder the program makes with mode
    // 0700 and owns; empty when there is none (Windows: the per-user temporary folder).
    static QString privateFolder();
    // Whether the process at the other end of a connected local socket runs as this user.
    static bool peerIsSameUser(qintptr socketDescriptor);

    // True: this is the first instance and now answers later starts. False: another instance runs
    // and has been asked to show its main window; the caller ends with exit code 0.
    bool claim();

    QString lockFilePath() const;
    QString serverName() const;

signals:
    // A later start asked this instance to bring its main window forward.
    void activationRequested();

private:
    void listen();
    bool tellRunningInstance();
#ifndef Q_OS_WIN
    void acceptConnections();
#endif

    QString m_key;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
#ifdef Q_OS_WIN
    QLocalServer* m_server = nullptr;
#else
    // A plain Unix socket: Qt's local server would bring Qt Network and its libraries into every
    // start for one message.
    int m_listener = -1;
    QSocketNotifier* m_listenerNotifier = nullptr;
#endif
};
