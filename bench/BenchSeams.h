#pragma once

#include <optional>

#include "platform/Prompter.h"
#include "platform/Shell.h"

// The seams a benchmark hands to a page: nobody answers a box and nothing is opened, so a figure
// measures the page's own work.
class SilentPrompter final : public Prompter {
public:
    Answer message(const QString&, const QString&, Buttons, Icon) override { return Answer::Ok; }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    QString openFile(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString pickFolder(const QString&) override { return {}; }
    bool offer(const QString&, const QString&, const QString&) override { return false; }
    void showCopyable(const QString&, const QString&, const QString&) override {}
};

class NoShell final : public Shell {
public:
    bool open(const QString&) override { return true; }
    bool explore(const QString&) override { return true; }
    QString desktopFolder() const override { return {}; }
    QString homeFolder() const override { return {}; }
    QString startupFolder() const override { return {}; }
    void setClipboardText(const QString&) override {}
};
