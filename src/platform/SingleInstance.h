#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

// Only one instance per user runs. The first one holds a lock file and listens on a local socket
// that only its user may open; a second start finds the lock taken, tells the first one to come
// forward and ends. A lock left behind by a crashed instance belongs to no running process and is
// taken over, so it never keeps the program from starting.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names the instance; the default one is derived from the user and the program.
    explicit SingleInstance(QString key = defaultKey(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultKey();

    // True: this is the first instance and now answers later starts. False: another instance runs
    // and has been asked to show its main window; the caller ends with exit code 0.
    bool claim();

    QString lockFilePath() const;

signals:
    // A later start asked this instance to bring its main window forward.
    void activationRequested();

private:
    void listen();
    bool tellRunningInstance();

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};
