#pragma once

#include <QString>

#include "workspace/AccessPassword.h"

class Workspace;

// The first start: the work-folder window's rules and the trees it lays out. Everything here works
// on the Workspace it is given and never shows anything; the window shows the returned message.
namespace setup {

// The text the work-folder window starts with: "D:\Zevrin2.1" on Windows when the PC has a writable
// disk D:, otherwise the home folder followed by "Zevrin2.1" (native separators).
QString defaultWorkFolderText();

// What "浏览" puts into the edit box for a folder chosen in the picker: a folder "Zevrin2.1"
// inside the chosen one, ending with a separator. Empty stays empty (the picker was cancelled).
QString browseResult(const QString& picked);

// The path test of "保存": a drive path on Windows (a drive root passes); an absolute path that is
// not the root elsewhere.
bool isAcceptableWorkFolder(const QString& text);

struct Result {
    bool ok = false;
    QString message;  // shown when !ok
    QString title;
    QString workFolder;  // the text for the edit box after success: ends with one separator
    QString notice;      // after success: what the user should know about a vault found there
};

// "保存" with the edit box text. On success the configuration file exists and holds the five area
// keys and the access password, both trees are laid out, the tables and templates are written and
// the Workspace knows its areas. On failure nothing has been written.
//
// The configuration file is the mark of a finished set-up (its absence starts the first run), so it
// is assembled beside its final name and moved into place last: a set-up cut short by a crash or a
// power cut runs again at the next start instead of leaving a workspace without its outline tables.
Result firstRunSetUp(Workspace& workspace, const QString& text);

// The program-folder tree pieces, each only when its folder is missing. `configFile` receives the
// access password where a piece writes it.
void createToolsTree(const Workspace& workspace);
// The tab table with its default tab "常用" as the first record.
void createToolTabTable(const Workspace& workspace);
void createClassFolder(const Workspace& workspace);
void createLessonsTree(const Workspace& workspace);
// The personal tree is checked piece by piece (folders, the memo and overtime tables, the vault
// protected with the stored access password, the "数据" value); gives a message for the user when
// the vault had to be set aside or re-protected, else empty text.
QString createPersonalTree(const Workspace& workspace, const QString& configFile);
void createSettingsTree(const Workspace& workspace);

// Each area folder that is missing, with its sub-folders.
void createAreaFolders(const Workspace& workspace);

}  // namespace setup
