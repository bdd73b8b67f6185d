// idle_cpu_percent: processor time the running program takes while nobody uses it, over 60 s, with
// its main window and the resident window shown. Reads the process's own accounting (Linux /proc).
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "Figures.h"
#include "ProgramCopy.h"

namespace {
// utime + stime of a process, in clock ticks; -1 when unreadable.
long long cpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields after its closing parenthesis are fixed.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();  // fields 14 and 15 of the line
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIsSet("ZEVRIN_IDLE_SECONDS")
                            ? qEnvironmentVariableIntValue("ZEVRIN_IDLE_SECONDS")
                            : 60;
    ProgramCopy program;
    if (!program.ok()) return 1;
    QProcess process;
    program.start(process, false);
    if (!process.waitForStarted(10000)) return 1;
    QThread::sleep(5);  // start-up done, windows shown, first timer ticks past
    const long long before = cpuTicks(process.processId());
    QThread::sleep(seconds);
    const long long after = cpuTicks(process.processId());
    process.kill();
    process.waitForFinished(10000);
    if (before < 0 || after < 0) return 1;
    const double cpuSeconds = double(after - before) / double(sysconf(_SC_CLK_TCK));
    reportFigure("idle_cpu_percent", 100.0 * cpuSeconds / seconds, "%");
    return 0;
}
