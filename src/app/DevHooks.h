#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "resident/ResidentWindow.h"

// Hooks for measuring and looking at the program during development; a user never sets these.
//   ZEVRIN_QUIT_AFTER_STARTUP=1   end (as "退出程序" does) as soon as the start-up sequence is done
//   ZEVRIN_SCREENSHOTS=<folder>   save both windows as main-window.png and resident-window.png,
//   Qt's save dialog as file-dialog.png, then end
//   ZEVRIN_FIRST_RUN_FOLDER=<folder>  a first run takes this work folder as if typed and saved
//   (the package test starts the installed program without anyone at the screen)
namespace devhooks {

inline void adjustOptions(MainWindowOptions& options) {
    const QString folder = qEnvironmentVariable("ZEVRIN_FIRST_RUN_FOLDER");
    if (folder.isEmpty()) return;
    options.runWorkFolderWindow = [folder](WorkFolderWindow& window) {
        window.folderEdit()->setText(folder);
        window.save();
        return window.result() == QDialog::Accepted;
    };
}

inline void afterStartUp(MainWindow& window) {
    if (qEnvironmentVariableIsSet("ZEVRIN_QUIT_AFTER_STARTUP")) {
        QTimer::singleShot(0, &window, &MainWindow::exitProgram);
        return;
    }
    const QString folder = qEnvironmentVariable("ZEVRIN_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QTimer::singleShot(1500, &window, [&window, folder] {
        QDir().mkpath(folder);
        window.show();
        window.grab().save(folder + QStringLiteral("/main-window.png"));
        window.navigation()->setCurrentIndex(MainWindow::PageSettings);
        window.grab().save(folder + QStringLiteral("/main-window-settings.png"));
        window.navigation()->setCurrentIndex(MainWindow::PageTools);
        if (ResidentWindow* resident = window.residentWindow())
            resident->grab().save(folder + QStringLiteral("/resident-window.png"));
        // The dialog Qt draws itself where the desktop offers none, in the program's language.
        QFileDialog dialog(&window, QStringLiteral("导出"), QDir::homePath(),
                           QStringLiteral("EXCEL文件 (*.xlsx)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.selectFile(QStringLiteral("2026下期花名册.xlsx"));
        dialog.resize(640, 400);
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab().save(folder + QStringLiteral("/file-dialog.png"));
        dialog.hide();
        window.exitProgram();
    });
}

}  // namespace devhooks
