#include <QApplication>
#include <QIcon>
#include <QStandardPaths>

#include "DevHooks.h"
#include "app/MainWindow.h"
#include "app/QtTranslation.h"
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

int main(int argc, char* argv[]) {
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
    AppContext context{workspace, prompter, clock, shell, workbooks};

    MainWindowOptions options;
    devhooks::adjustOptions(options);
    fonts.wait();
    MainWindow window(context, std::move(options));
    QObject::connect(&instance, &SingleInstance::activationRequested, &window,
                     &MainWindow::bringForward);
    if (!window.startUp()) return 0;

    devhooks::afterStartUp(window);
    return app.exec();
}
