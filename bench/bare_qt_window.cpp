// The yardstick for the program's start-up: a bare Qt program that shows one empty main window of
// the main window's size and ends as soon as it is shown, as the program does under
// ZEVRIN_QUIT_AFTER_STARTUP.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(728, 602);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
