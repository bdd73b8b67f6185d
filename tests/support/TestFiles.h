#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

// A file with `content`, its folders made as needed.
inline void writeFile(const QString& path, const QByteArray& content = "x") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// A file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Linked folders are made with QFile::link(): a symbolic link on Linux, but on Windows a shortcut
// file (.lnk) that the file system does not follow (its symbolic links and junctions need
// administrator rights or developer mode to make). A test of what a linked folder may not do
// skips there, saying so.
#ifdef Q_OS_WIN
#define SKIP_WITHOUT_FOLDER_LINKS() \
    QSKIP("QFile::link() makes a shortcut file on Windows, not a linked folder")
#else
#define SKIP_WITHOUT_FOLDER_LINKS() \
    do {                            \
    } while (false)
#endif
