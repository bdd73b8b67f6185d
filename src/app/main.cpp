#include <QApplication>
#include <QIcon>
#include <QStatusBar>
#include <QTimer>
#include <QStandardPaths>

#include "DevHooks.h"
#include "app/MainWindow.h"
#include "app/QtTranslation.h"
#include "backup/Backups.h"
#include "frame/AppContext.h"
#include "frame/ProgramIcon.h"
#include "platform/Clock.h"
#include "platform/FontWarmUp.h"
#include "platform/QtPrompter.h"
#include "platform/QtShell.h"
#include "platform/SingleInstance.h"
#include "workbook/WorkbookQueue.h"
#include "workspace/ProgramFolder.h"
#include "workspace/Workspace.h"

#ifdef Q_OS_WIN
#include <windows.h>

#include <cstdio>
#endif

namespace {

int run(int argc, char* argv[]) {
    FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zevrin2.1"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());
    installQtChineseTranslation(app);
#ifndef Q_OS_WIN
    // Outside a desktop session Qt has no icon theme and every file would show the same icon.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
#endif

    SingleInstance instance;
    if (!instance.claim()) return 0;

    QtPrompter prompter;
    // Portable beside the executable when that folder can be written, else the user's data folder.
    const programfolder::Choice folder = programfolder::choose(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    if (folder.folder.isEmpty()) {
        static_cast<Prompter&>(prompter).message(folder.message, QStringLiteral("提示"));
        return 1;
    }
    Workspace workspace(folder.folder);
    SystemClock clock;
    QtShell shell;
    WorkbookQueue workbooks;
    backup::Backups backups(workspace, clock);
    AppContext context{workspace, prompter, clock, shell, workbooks, &backups};

    fonts.wait();
    // After a restore the windows are built again, every page reading the restored tables.
    for (;;) {
        MainWindowOptions options;
        devhooks::adjustOptions(options);
        MainWindow window(context, std::move(options));
        QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                         &MainWindow::bringForward);
        // A failed backup is told once, for two minutes, and never stops the teacher's work.
        QObject::connect(&backups, &backup::Backups::failed, &window, [&window](const QString& t) {
            window.statusBar()->showMessage(t, 120000);
        });
        if (!window.startUp()) return 0;
        // The day's first snapshot once the windows are up and drawn.
        QTimer::singleShot(3000, &backups, &backup::Backups::startDaily);

        devhooks::afterStartUp(window);
        const int code = app.exec();
        if (!window.reloadRequested()) return code;
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const int code = run(argc, argv);
#ifdef Q_OS_WIN
    // Everything is written, closed and released by now. Windows would still unload every DLL and
    // run their clean-up; under Wine that now and then never returned (inside libstdc++'s), so the
    // program's process stayed after 退出程序. Nothing of ours is left to clean up: it ends here.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(code));
#endif
    return code;
}
