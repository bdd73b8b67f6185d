#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "backup/BackupSet.h"

class Workspace;

// A snapshot: one folder below the backup folder, named "yyyyMMdd-HHmmss-<reason>", holding a
// copy of every table and file of the backup set at its relative path and a manifest.json that
// lists them (time, reason, program version; per entry its path, record count, size and SHA-256).
//
// A snapshot is written under a hidden temporary name and renamed when every byte of it is on the
// disk, so a crash or a full disk never leaves a folder that looks whole. Tables are copied with
// SQLite's online backup under one read transaction each, so a table that is written meanwhile is
// copied as it was before or after that write, never half. Protected tables are copied as they
// are, still enciphered.
namespace backup {

struct ManifestEntry {
    QString path;         // relative to the program folder
    qint64 records = -1;  // -1 for a plain file
    qint64 bytes = 0;
    QByteArray sha256;  // lower-case hex

    friend bool operator==(const ManifestEntry&, const ManifestEntry&) = default;
};

struct Manifest {
    QDateTime time;
    QString reason;   // the ASCII word
    QString program;  // the version that wrote it
    QList<ManifestEntry> entries;

    QByteArray toJson() const;
    // Refuses (nullopt, *why) a manifest that is not ours or names a path no backup may hold.
    static std::optional<Manifest> fromJson(const QByteArray& json, QString* why);
    const ManifestEntry* find(const QString& path) const;
};

struct SnapshotInfo {
    QString folder;  // full path
    QString name;    // the folder's name
    Manifest manifest;
    bool manifestOk = false;
    QString problem;  // why the manifest could not be read
    qint64 size = 0;  // bytes on the disk
};

// <program folder>/备份, beside 初始化.ini.
QString backupFolder(const Workspace& ws);

struct TakeResult {
    bool ok = false;
    QString folder;  // the finished snapshot
    QString error;   // for the user: what failed; older snapshots are untouched either way
};

// Takes a snapshot of the workspace's backup set into `backupRoot` (default: backupFolder(ws)).
TakeResult takeSnapshot(const Workspace& ws, const QDateTime& now, Reason reason,
                        const QString& backupRoot = {});

// The snapshots below `backupRoot`, newest first. Folders being written (hidden temporary names)
// and anything that is not named like a snapshot are not listed.
QList<SnapshotInfo> listSnapshots(const QString& backupRoot);
SnapshotInfo readSnapshot(const QString& folder);

// Whether the snapshot is whole: its manifest readable, every file it names there with its size
// and checksum, nothing else beside them. False with *why naming the first fault.
bool verify(const QString& folder, QString* why);

// Copies one table with SQLite's online backup; *records is its record count (-1 when the file is
// a database but not one of our tables). False with *why when the source cannot be read or the
// copy cannot be written (then *targetFault: a full disk, say, rather than a damaged table).
bool copyTable(const QString& from, const QString& to, qint64* records, QString* why,
               bool* targetFault = nullptr);

// Flushes a written file to the disk.
bool syncFile(const QString& path);

QByteArray fileSha256(const QString& path, qint64* bytes = nullptr);
qint64 folderSize(const QString& folder);

// Removes a snapshot: first out of sight under a temporary name, so a removal cut short never
// leaves a folder that looks like a snapshot.
bool discardSnapshot(const QString& folder);

// What a snapshot holds, for the user: students per semester, leave records, overtime entries,
// memos, vault entries (counted without opening the vault), books and sections.
QStringList contentsLines(const Manifest& manifest);

// Temporary folders left by an interrupted snapshot (a crash, a power cut).
void removeLeftovers(const QString& backupRoot);

// "20241104-080000-daily" to its time; invalid for a name that is not a snapshot's.
QDateTime timeOfName(const QString& name);

}  // namespace backup
