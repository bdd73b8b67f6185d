#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <memory>

#include "app/MainWindow.h"
#include "app/WorkFolderWindow.h"
#include "resident/ResidentWindow.h"

// Hooks for measuring and looking at the program during development; a user never sets these.
//   ZEVRIN_QUIT_AFTER_STARTUP=1   end (as "退出程序" does) as soon as the start-up sequence is done
//   ZEVRIN_SCREENSHOTS=<folder>   save both windows as main-window.png and resident-window.png,
//   Qt's save dialog as file-dialog.png, then end
//   ZEVRIN_FIRST_RUN_FOLDER=<folder>  a first run takes this work folder as if typed and saved
//   (the package test starts the installed program without anyone at the screen)
//   ZEVRIN_STATE_FILE=<file>      after the start, tick 开机启动 and save it as a user would, then
//   keep writing what a user could see into <file> (windows shown, tray icon, hot key) each
//   time it changes; end as "退出程序" does when <file>.quit appears
//   (the Windows check drives the real program under Wine with it)
namespace devhooks {

namespace detail {
inline QString stateText(MainWindow& window) {
    ResidentWindow* resident = window.residentWindow();
    return QStringLiteral("main_visible=%1\nresident_visible=%2\ntray=%3\nhotkey=%4\n")
        .arg(int(window.isVisible()))
        .arg(int(resident && resident->isVisible()))
        .arg(int(window.trayAvailable()))
        .arg(int(window.hotKeyRegistered()));
}

inline void watchState(MainWindow& window, const QString& file) {
    // Start at log-in ticked and saved on the settings page, as a teacher would.
    window.navigation()->setCurrentIndex(MainWindow::PageSettings);
    if (auto* box = window.findChild<QCheckBox*>(QStringLiteral("系统设置_选择框_开机启动"))) {
        box->setChecked(true);
        if (auto* save = window.findChild<QPushButton*>(QStringLiteral("系统设置_超级按钮_确定")))
            save->click();
    }
    window.navigation()->setCurrentIndex(MainWindow::PageTools);
    auto* timer = new QTimer(&window);
    auto last = std::make_shared<QString>();
    QObject::connect(timer, &QTimer::timeout, &window, [&window, file, last] {
        if (QFileInfo::exists(file + QStringLiteral(".quit"))) {
            window.exitProgram();
            return;
        }
        const QString now = stateText(window);
        if (now == *last) return;
        *last = now;
        QFile out(file + QStringLiteral(".tmp"));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out.write(now.toUtf8());
            out.close();
            QFile::remove(file);
            out.rename(file);
        }
    });
    timer->start(200);
}
}  // namespace detail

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
    const QString stateFile = qEnvironmentVariable("ZEVRIN_STATE_FILE");
    if (!stateFile.isEmpty()) {
        detail::watchState(window, stateFile);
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
