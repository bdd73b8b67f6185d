/*
 * Restores the chosen entries of a verified snapshot in four passes. First each entry is copied to
 * a staged file beside its live path, named with a random suffix. Then every staged file is
 * synced, and then each is renamed over its live file. If a rename fails, the files already
 * replaced are copied back from the before-restore snapshot. Nothing live is touched until all
 * staging and syncing have succeeded. The configuration file is merged rather than copied, with
 * chosen keys taken from the live one through the profile helpers.
 */
#include "backup/Restore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <filesystem>

#include "backup/BackupSet.h"
#include "backup/Snapshot.h"
#include "base/FsHelpers.h"
#include "base/ProfileFile.h"
#include "workspace/AccessPassword.h"
#include "workspace/VaultKeeping.h"
#include "workspace/Workspace.h"

namespace backup {
namespace {

// Replaces `to` in one step on every system (a plain rename does not replace on Windows).
bool renameOver(const QString& from, const QString& to) {
    // The error_code overload reports failure as a false return instead of throwing.
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), ec);
    return !ec;
}

// A table's journal left beside it would be played into the restored file at its next opening.
void removeSidecars(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

const QStringList& passwordKeys() {
    static const QStringList keys{vault::kPasswordKey, vault::kAccessKeyKey,
                                  vault::kPendingPasswordKey};
    return keys;
}
const QStringList& folderKeys() {
    static const QStringList keys{Workspace::kToolsKey, Workspace::kClassKey,
                                  Workspace::kLessonsKey, Workspace::kPersonalKey,
                                  Workspace::kSettingsKey};
    return keys;
}

// Copies each key's value, as profile::read gives it from `from`, into `to`, and stops at the
// first write that fails.
bool copyKeys(const QString& from, const QString& to, const QString& section,
              const QStringList& keys) {
    for (const QString& key : keys)
        if (!profile::write(to, section, key, profile::read(from, section, key))) return false;
    return true;
}

// True when any of the work-folder keys has a non-empty value. Only then are the live folder keys
// kept in place of the snapshot's.
bool hasWorkFolder(const QString& ini) {
    for (const QString& key : folderKeys())
        if (!profile::read(ini, Workspace::kSectionFolders, key).isEmpty()) return true;
    return false;
}

// One chosen entry: its relative path, the live file, the staged copy (the live path plus the
// random tag), and whether the live file existed. That last flag decides between copying the file
// back and removing it when a later rename fails.
struct Staged {
    QString relative;
    QString live;
    QString staged;
    bool existed = false;
};

}  // namespace

RestoreResult restore(const Workspace& ws, const QString& snapshotFolder, const QStringList& paths,
                      const QDateTime& now) {
    RestoreResult result;
    QString why;
    if (!verify(snapshotFolder, &why)) {
        result.message =
            QStringLiteral("这个备份已损坏（%1），不能恢复。没有改动任何数据。").arg(why);
        return result;
    }
    const SnapshotInfo info = readSnapshot(snapshotFolder);
    QStringList chosen;
    // Keeps the manifest's order, so files are staged and renamed in that order. Names in `paths`
    // that are missing from the manifest are caught by the next loop before anything is written.
    for (const ManifestEntry& e : info.manifest.entries)
        if (paths.isEmpty() || paths.contains(e.path)) chosen.append(e.path);
    for (const QString& p : paths) {
        if (!info.manifest.find(p)) {
            result.message = QStringLiteral("备份中没有“%1”，没有改动任何数据。").arg(p);
            return result;
        }
    }
    if (chosen.isEmpty()) {
        result.message = QStringLiteral("没有选择要恢复的表。");
        return result;
    }

    // Taken only after the checks, so a refused request leaves no extra snapshot. Its folder is
    // also the source for undoing partial renames below.
    const TakeResult before = takeSnapshot(ws, now, Reason::BeforeRestore);
    if (!before.ok) {
        result.message = QStringLiteral("没有恢复：恢复前要先备份现在的数据，但没有成功。\n%1")
                             .arg(before.error);
        return result;
    }
    result.beforeSnapshot = before.folder;

    const bool vaultChosen = chosen.contains(kVaultTable);
    const bool configChosen = chosen.contains(kConfigFile);
    // The vault without the configuration: the password comes along into the configuration.
    if (vaultChosen && !configChosen && info.manifest.find(kConfigFile)) chosen.append(kConfigFile);

    const QString tag =
        QStringLiteral(".restore-") + QString::number(QRandomGenerator::global()->generate(), 16);
    QList<Staged> staged;
    auto discardStaged = [&staged] {
        for (const Staged& s : staged) QFile::remove(s.staged);
    };
    for (const QString& relative : chosen) {
        Staged s{relative, ws.program(relative), ws.program(relative) + tag,
                 QFileInfo(ws.program(relative)).isFile()};
        const QString from = snapshotFolder + u'/' + relative;
        bool ok =
            QDir().mkpath(QFileInfo(s.live).absolutePath()) && fs::copyFile(from, s.staged, false);
        if (ok && relative == kConfigFile) {
            const QString snapshotIni = from;
            if (!configChosen) {
                // Only the password of the vault's snapshot, into today's configuration.
                ok = s.existed ? fs::copyFile(s.live, s.staged, false) : true;
                ok = ok && copyKeys(snapshotIni, s.staged, vault::kInitSection, passwordKeys());
            } else {
                // Restoring the configuration itself: the snapshot's copy, but with this
                // computer's work-folder keys, its second location and, unless the vault comes
                // too, its current password.
                if (s.existed && hasWorkFolder(s.live))
                    ok = copyKeys(s.live, s.staged, Workspace::kSectionFolders, folderKeys());
                if (ok && s.existed)
                    ok = copyKeys(s.live, s.staged, kSettingsSection, {kSecondLocationKey});
                if (ok && !vaultChosen && s.existed)
                    ok = copyKeys(s.live, s.staged, vault::kInitSection, passwordKeys());
            }
        } else if (ok && relative != kConfigFile) {
            // Every other file is compared with the manifest after copying, so a copy that differs
            // from what was verified is refused. The configuration is altered on purpose and so
            // has no checksum to match.
            ok = fileSha256(s.staged) == info.manifest.find(relative)->sha256;
        }
        // Appended before the result is checked, so discardStaged also removes this entry's
        // partial copy.
        staged.append(s);
        if (!ok) {
            discardStaged();
            result.message =
                QStringLiteral("没有恢复：无法把“%1”写入程序目录，可能磁盘已满。没有改动任何数据。")
                    .arg(itemText(relative));
            return result;
        }
    }

    // All staged files reach the disk before the first rename, so a failure here still leaves
    // every live file untouched.
    for (const Staged& s : staged) {
        if (!syncFile(s.staged)) {
            discardStaged();
            result.message =
                QStringLiteral("没有恢复：无法把“%1”写入程序目录，可能磁盘已满。没有改动任何数据。")
                    .arg(itemText(s.relative));
            return result;
        }
    }
    // Everything is on the disk beside its place: now the renames, each one step.
    for (int i = 0; i < staged.size(); ++i) {
        const Staged& s = staged[i];
        // Sidecars go first, so the next opening of the renamed table finds no journal from the
        // file it replaced.
        removeSidecars(s.live);
        if (renameOver(s.staged, s.live)) {
            result.restored.append(s.relative);
            continue;
        }
        // Put back what was replaced so far, from the snapshot just taken.
        for (int j = 0; j < i; ++j) {
            const QString saved = before.folder + u'/' + staged[j].relative;
            // A live file that did not exist before the restore is removed rather than copied
            // back.
            if (staged[j].existed)
                fs::copyFile(saved, staged[j].live, false);
            else
                QFile::remove(staged[j].live);
        }
        // The failed entry's staged copy and all later ones are removed; the earlier ones were
        // already renamed away.
        for (int j = i; j < staged.size(); ++j) QFile::remove(staged[j].staged);
        result.restored.clear();
        result.message =
            QStringLiteral("没有恢复：“%1”无法替换（可能正被其他程序使用）。已替换的表已经还原。")
                .arg(QDir::toNativeSeparators(s.live));
        return result;
    }
    // Runs only after every rename succeeded, and only when the vault or the configuration was
    // among the restored files.
    if (vaultChosen || configChosen) vault::settlePendingChange(ws.configFile(), ws.vaultTable());
    result.ok = true;
    result.message = QStringLiteral("已恢复 %1 个表。恢复前的数据已另存为备份“%2”。")
                         .arg(result.restored.size())
                         .arg(QFileInfo(before.folder).fileName());
    return result;
}

}  // namespace backup
