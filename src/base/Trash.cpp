/*
 * Sends entries inside an area to the system trash, asks before deleting for good whatever the
 * trash would not take, and keeps a private folder beside the area where entries wait to be
 * removed later. Each step that takes a list of paths checks fs::liesInside against the area
 * first. removeEntries runs moveEntriesToTrash, then the confirm callback, then deleteForGood,
 * which checks the area again. The prompt helpers turn the leftover list into the yes/no question
 * a ConfirmFn answers.
 */
#include "base/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include "base/FsHelpers.h"
#include "platform/Prompter.h"

namespace trash {

namespace {
bool present(const QString& path) {
    return fs::presentOnDisk(path);
}
}  // namespace

bool moveToTrash(const QString& path) {
    if (!present(path)) return false;
#ifndef Q_OS_WIN
    // Qt recognises the home trash only below a data folder that exists: in a new account it
    // put the entry into folders "files" and "info" in whatever folder the program was started.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty()) QDir().mkpath(data);
#endif
    return QFile::moveToTrash(path);
}

Outcome moveEntriesToTrash(const QStringList& paths, const QString& area, const TrashFn& toTrash) {
    Outcome out;
    for (const QString& path : paths) {
        if (!fs::liesInside(path, area)) {
            out.refused << path;
        } else if (!present(path)) {
            continue;  // gone already: nothing to get back
        } else if (toTrash && toTrash(path)) {
            out.trashed << path;
        } else {
            out.kept << path;
        }
    }
    return out;
}

QStringList deleteForGood(const QStringList& paths, const QString& area) {
    QStringList failed;
    for (const QString& path : paths) {
        if (!fs::liesInside(path, area)) {
            failed << path;
            continue;
        }
        // An entry already gone is no failure; only a present entry that fs::removeEntry could not
        // remove is reported.
        if (present(path) && !fs::removeEntry(path)) failed << path;
    }
    return failed;
}

Outcome removeEntries(const QStringList& paths, const QString& area, const ConfirmFn& confirm,
                      const TrashFn& toTrash) {
    Outcome out = moveEntriesToTrash(paths, area, toTrash);
    // With no leftovers, no callback, or a "no" from the user, the trash step's outcome is
    // returned as it stands, leftovers still in kept.
    if (out.kept.isEmpty() || !confirm || !confirm(out.kept)) return out;
    const QStringList failed = deleteForGood(out.kept, area);
    for (const QString& path : std::as_const(out.kept))
        if (!failed.contains(path)) out.deleted << path;
    // Only what deleteForGood could not remove stays in kept; the rest was moved to deleted just
    // above.
    out.kept = failed;
    return out;
}

QString asideFolder(const QString& area) {
    if (area.isEmpty()) return {};
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(area));
    // A root area has no parent folder to hold the aside folder. Otherwise the folder sits in the
    // area's parent: area /home/u/books gives /home/u/.Zevrin2.1-deleting.
    if (fs::isRoot(clean)) return {};
    return QFileInfo(clean).path() + QStringLiteral("/.Zevrin2.1-deleting");
}

QString setAside(const QString& path, const QString& area) {
    const QString folder = asideFolder(area);
    if (folder.isEmpty() || !present(path) || !fs::liesInside(path, area)) return {};
    // A link in the place of the folder would carry the entries anywhere.
    if (QFileInfo(folder).isSymLink() || !fs::makePrivatePath(folder)) return {};
    // A fresh UUID per entry keeps two entries with the same name from colliding in the aside
    // folder.
    const QString aside = folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return QDir().rename(path, aside) ? aside : QString();
}

QStringList leftAside(const QString& area) {
    QStringList out;
    const QString folder = asideFolder(area);
    // The link check matches setAside's, so entries behind a link in the folder's place are never
    // listed.
    if (folder.isEmpty() || QFileInfo(folder).isSymLink()) return out;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) out << folder + u'/' + name;
    return out;
}

QString permanentDeleteQuestion(const QStringList& paths) {
    QStringList names;
    for (const QString& p : paths) names << QDir::toNativeSeparators(p);
    // At most ten paths are listed, and the total is added after them: 25 paths show ten lines,
    // then the count 25.
    const int shown = 10;
    QString list = names.mid(0, shown).join(u'\n');
    if (names.size() > shown) list += QStringLiteral("\n……（共 %1 项）").arg(names.size());
    return QStringLiteral("以下内容无法移到回收站，删除后将无法恢复：\n%1\n\n要永久删除吗？")
        .arg(list);
}

bool confirmWith(Prompter& prompter, const QStringList& paths) {
    return prompter.ask(permanentDeleteQuestion(paths), QStringLiteral("提示！"),
                        Prompter::Buttons::YesNo, Prompter::Answer::No) == Prompter::Answer::Yes;
}

ConfirmFn askWith(Prompter& prompter) {
    // The callback holds a reference to the prompter, so the prompter must outlive every call of
    // it.
    return [&prompter](const QStringList& paths) { return confirmWith(prompter, paths); };
}

}  // namespace trash
