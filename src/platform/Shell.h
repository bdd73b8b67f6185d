#pragma once

#include <QString>

// What the program asks of the desktop: open a document or folder with its default application,
// the special folders, and the clipboard. Tests record the calls instead of launching programs.
class Shell {
public:
    virtual ~Shell() = default;

    // Opens a file with its default application or a folder in the file manager.
    virtual bool open(const QString& path) = 0;
    // Shows a folder in the file manager.
    virtual bool explore(const QString& folder) = 0;
    virtual QString desktopFolder() const = 0;
    // The user's home folder.
    virtual QString homeFolder() const = 0;
    // The folder whose entries the desktop starts at login.
    virtual QString startupFolder() const = 0;
    virtual void setClipboardText(const QString& text) = 0;
};
