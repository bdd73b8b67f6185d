/*
 * The Shell the running program uses, with Qt and the desktop behind opening, special folders and
 * clipboard.
 */
#pragma once

#include "platform/Shell.h"

class QtShell final : public Shell {
public:
    bool open(const QString& path) override;
    bool explore(const QString& folder) override;
    QString desktopFolder() const override;
    QString homeFolder() const override;
    QString startupFolder() const override;
    void setClipboardText(const QString& text) override;
};
