#pragma once

#include <QFile>
#include <QString>

#include "workbook/FileLock.h"

// A document another program has open for editing, as filelock::is_file_locked sees it: on Windows
// the program holds the file itself open; elsewhere the office suite leaves its lock file beside
// it.
class HeldOpen {
public:
    explicit HeldOpen(const QString& path)
#ifdef Q_OS_WIN
        : m_file(path) {
        m_held = m_file.open(QIODevice::ReadOnly);
    }
#else
        : m_file(filelock::lockFilesFor(path).first()) {
        m_held = m_file.open(QIODevice::WriteOnly);
        m_file.close();
    }
#endif
    ~HeldOpen() {
        release();
    }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;

    bool held() const {
        return m_held;
    }

    // The program closes the document.
    bool release() {
        if (!m_held) return true;
        m_held = false;
#ifdef Q_OS_WIN
        m_file.close();
        return true;
#else
        return m_file.remove();
#endif
    }

private:
    QFile m_file;
    bool m_held = false;
};
