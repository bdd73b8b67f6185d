#pragma once

// A copy of the built program in a temporary folder with a finished workspace, so that a start of
// it is an ordinary start: no first-run window, nothing of the build tree touched. The copy has its
// own lock and socket folder, so a program the developer is running does not answer for it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "workspace/Workspace.h"
#include "workspace/WorkspaceSetup.h"

class ProgramCopy {
public:
    ProgramCopy() {
        const QString built =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Zevrin2.1");
        QDir().mkpath(programDir());
        QDir().mkpath(runtimeDir());
        QFile::setPermissions(
            runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_ok = QFile::copy(built, executable());
        Workspace workspace(programDir());
        m_ok = m_ok && setup::firstRunSetUp(workspace, m_dir.path() + QStringLiteral("/work")).ok;
    }

    bool ok() const { return m_ok; }
    QString programDir() const { return m_dir.path() + QStringLiteral("/program"); }
    QString runtimeDir() const { return m_dir.path() + QStringLiteral("/runtime"); }
    QString executable() const { return programDir() + QStringLiteral("/Zevrin2.1"); }

    // Starts the copy; with quitAfterStartUp it ends by itself once its windows are shown.
    void start(QProcess& process, bool quitAfterStartUp) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("TMPDIR"), runtimeDir());
        if (quitAfterStartUp)
            env.insert(QStringLiteral("ZEVRIN_QUIT_AFTER_STARTUP"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(executable(), {});
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
