#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Workspace;

// What a backup holds: the program's own records, never the user's files. Every record table of
// the program folder, its two configuration files and the log of missed memos; each is named by
// its path relative to the program folder, with '/'.
namespace backup {

// Why a snapshot was taken. The word is part of the snapshot's folder name, so it stays ASCII.
enum class Reason {
    Daily,
    RosterImport,
    ClearOvertime,
    DeleteLeave,
    VaultPassword,
    DeleteToolTab,
    DeleteBook,
    DeleteChapter,
    DeleteSection,
    BeforeRestore,
    Export,
    Imported,
};
QString reasonWord(Reason reason);
// The word back; false for a word of no known reason.
bool reasonFromWord(const QString& word, Reason* reason);
// How the settings page names it.
QString reasonText(const QString& word);

struct Item {
    QString path;       // relative to the program folder
    bool table = true;  // a record table (copied with SQLite's backup); else a plain file
};

// The files the program folder holds right now that belong into a snapshot, in a fixed order.
// The backup folder itself is never part of it.
QList<Item> collect(const Workspace& ws);

// Whether a relative path names something a backup may hold: the known tables and files, per
// semester and per section with names that stay one path component each. Everything an archive
// brings in is checked against this before a byte of it reaches the disk.
bool isKnownPath(const QString& relative);
bool isTablePath(const QString& relative);

// How the settings page groups a path for the user ("花名册 2024上期", "密码箱", ...).
QString itemText(const QString& relative);

inline const QString kBackupFolderName = QStringLiteral("备份");
inline const QString kManifestName = QStringLiteral("manifest.json");
inline const QString kConfigFile = QStringLiteral("初始化.ini");
inline const QString kSettingsConfigFile = QStringLiteral("系统设置/初始化.ini");
// Where the second backup location is kept: 初始化.ini, this section and key. Like the work
// folder it belongs to this computer and stays when a configuration is restored.
inline const QString kSettingsSection = QStringLiteral("数据备份");
inline const QString kSecondLocationKey = QStringLiteral("第二备份位置");
inline const QString kVaultTable = QStringLiteral("个人资源/密码箱/密码箱数据库.edb");

}  // namespace backup
