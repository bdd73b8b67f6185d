#pragma once

#include <QString>
#include <QTemporaryDir>

// A program folder and a work folder in a fresh temporary directory, removed afterwards.
class TempWorkspace {
public:
    TempWorkspace();
    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString programDir() const { return m_dir.path() + QStringLiteral("/program"); }
    QString workDir() const { return m_dir.path() + QStringLiteral("/work"); }
    // A path below the root, with parent folders created.
    QString file(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};
