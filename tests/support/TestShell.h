#pragma once

#include <QStringList>

#include "platform/Shell.h"

// Records what the program asked of the desktop instead of launching anything.
class TestShell final : public Shell {
public:
    QStringList opened;
    QStringList explored;
    QString clipboard;
    QString desktop;
    QString home;
    QString startup;
    bool hasProgram = true;  // false: no program can open anything (the calls still record)

    bool open(const QString& path) override {
        opened << path;
        return hasProgram;
    }
    bool explore(const QString& folder) override {
        explored << folder;
        return hasProgram;
    }
    QString desktopFolder() const override { return desktop; }
    QString homeFolder() const override { return home; }
    QString startupFolder() const override { return startup; }
    void setClipboardText(const QString& text) override { clipboard = text; }
};
