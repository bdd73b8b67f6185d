#pragma once

// A copy of the built program in a temporary folder with a finished workspace, so that a start of
// it is an ordinary start: no first-run window, nothing of the build tree touched. The copy has its
// own lock and socket folder, so a program the developer is running does not answer for it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "base/ProfileFile.h"
#include "calendar/Schedule.h"
#include "workbook/Workbook.h"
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
        m_ok = m_ok && fillTimetable(workspace);
        // For looking into a start by hand (a profiler, strace): the copy stays and says where.
        if (qEnvironmentVariableIsSet("ZEVRIN_BENCH_KEEP_COPY")) {
            m_dir.setAutoRemove(false);
            m_runtime.setAutoRemove(false);
            qInfo("program copy kept in %s (runtime folder %s)", qPrintable(m_dir.path()),
                  qPrintable(runtimeDir()));
        }
    }

    bool ok() const { return m_ok; }
    QString programDir() const { return m_dir.path() + QStringLiteral("/program"); }
    // On a desktop the runtime folder is a memory file system; so is the copy's where the machine
    // has one, or every start would be timed with the disk writes of its lock file.
    QString runtimeDir() const {
        return m_runtime.isValid() ? m_runtime.path() : m_dir.path() + QStringLiteral("/runtime");
    }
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
    // A school day of times and a week of lessons, chosen at start, so the resident window shows a
    // loaded timetable with a highlighted period as it does for a teacher.
    static bool fillTimetable(const Workspace& workspace) {
        const QString area = workspace.settingsArea() + QStringLiteral("/课表设置");
        const QStringList periods = timetable::periodNames();
        workbook::ListExport schedule{QStringLiteral("作息时间"), {QStringLiteral("节次")}, {}};
        for (int c = 0; c < 2; ++c)
            schedule.columns << QStringLiteral("上课小时") << QStringLiteral("上课分钟")
                             << QStringLiteral("下课小时") << QStringLiteral("下课分钟")
                             << QString();
        // Forty-minute periods from 6:40 on, ten minutes apart; winter starts half an hour later.
        for (int k = 0; k < periods.size(); ++k) {
            QStringList row{periods[k]};
            for (int shift : {0, 30}) {
                const int start = 6 * 60 + 40 + k * 50 + shift, end = start + 40;
                row << QString::number(start / 60) << QString::number(start % 60)
                    << QString::number(end / 60) << QString::number(end % 60) << QString();
            }
            schedule.rows << row;
        }
        // The timetable's lessons sit in rows 2 to 18: the export's column titles are row 2.
        const QStringList subjects{QStringLiteral("语文"), QStringLiteral("数学"),
                                   QStringLiteral("英语"), QStringLiteral("物理"),
                                   QStringLiteral("化学"), QStringLiteral("生物"),
                                   QStringLiteral("历史")};
        workbook::ListExport week{QStringLiteral("节次"), {}, {}};
        for (int k = 0; k < periods.size(); ++k) {
            QStringList row{periods[k]};
            for (int d = 0; d < 7; ++d) row << subjects[(k + d) % subjects.size()];
            if (k == 0)
                week.columns = row;
            else
                week.rows << row;
        }
        QFile::remove(area + QStringLiteral("/作息/作息时间.xlsx"));
        return workbook::exportList(area + QStringLiteral("/作息/作息时间.xlsx"), schedule) &&
               workbook::exportList(area + QStringLiteral("/课表/高一(3)班.xlsx"), week) &&
               profile::write(workspace.configFile(), QStringLiteral("课表"),
                              QStringLiteral("启动课表"), QStringLiteral("高一(3)班"));
    }

    static QString memoryFolder() {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (!runtime.isEmpty() && QFileInfo(runtime).isWritable()) return runtime;
        return QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                  : QDir::tempPath();
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime{memoryFolder() + QStringLiteral("/zevrin-bench-XXXXXX")};
    bool m_ok = false;
};
