#include "frame/FileCopyJobs.h"

#include <QDir>
#include <QFileInfo>

#include "base/FsHelpers.h"
#include "platform/Prompter.h"

namespace filecopy {

namespace {

QString normalized(const QString& raw) {
    QString p = QDir::cleanPath(QDir::fromNativeSeparators(raw.trimmed()));
    while (p.size() > 1 && p.endsWith(u'/') && !fs::isRoot(p)) p.chop(1);
    return p;
}

QString sibling(const QString& destination, const QString& suffix) {
    const QFileInfo fi(destination);
    return fi.path() + QStringLiteral("/.~") + fi.fileName() + suffix;
}

// Removes what an interrupted copy may have left; never follows a link.
void removeLeftover(const QString& path) {
    if (fs::presentOnDisk(path)) fs::removeEntry(path);
}

bool isShortcutLink(const QFileInfo& fi) {
    return fi.isSymLink() &&
           fs::extension(fi.filePath()).compare(QStringLiteral(".lnk"), Qt::CaseInsensitive) == 0;
}

Job::Kind kindOf(const QString& source) {
    const QFileInfo fi(source);
    return fi.isDir() && !isShortcutLink(fi) ? Job::Kind::Folder : Job::Kind::File;
}

// 否 is the default: Enter alone never writes over a file that is there.
bool replaceAgreed(const QString& name, Prompter& prompter) {
    return prompter.ask(replaceQuestion(name), QStringLiteral("提示"), Prompter::Buttons::YesNo,
                        Prompter::Answer::No) == Prompter::Answer::Yes;
}

Outcome run(const QList<Job>& jobs, const QString* area,
            const std::function<void(int, int)>& progress, const CopyFn& copy) {
    Outcome outcome;
    const int total = int(jobs.size());
    int n = 0;
    for (const Job& job : jobs) {
        if (area && !fs::liesInside(job.destination, *area)) {
            outcome.failed << job.source;
            if (progress) progress(++n, total);
            continue;
        }
        const QString part = sibling(job.destination, QStringLiteral(".part"));
        const QString old = sibling(job.destination, QStringLiteral(".old"));
        removeLeftover(part);
        // The temporary name must be free: whatever appeared there is not written through.
        bool ok = !fs::presentOnDisk(part) && copy(job.kind, job.source, part);
        if (ok && fs::presentOnDisk(job.destination)) {
            // Step the old entry aside, put the new one in, and only then let the old one go.
            removeLeftover(old);
            ok = QDir().rename(job.destination, old);
            if (ok && !QDir().rename(part, job.destination)) {
                QDir().rename(old, job.destination);
                ok = false;
            }
            if (ok) {
                removeLeftover(old);
                outcome.replaced << job.destination;
            }
        } else if (ok) {
            ok = QDir().rename(part, job.destination);
        }
        if (ok) {
            outcome.done << job.destination;
        } else {
            removeLeftover(part);
            outcome.failed << job.source;
        }
        if (progress) progress(++n, total);
    }
    return outcome;
}

}  // namespace

QString replaceQuestion(const QString& name) {
    return QStringLiteral("《  ") + name +
           QStringLiteral("  》此文件已经存在：是 = 替换!，否 = 什么都不做......!");
}

QString renameFirstMessage(const QString& name) {
    return QStringLiteral("请先重命名《  ") + name + QStringLiteral("  》此文件后，再次拖入");
}

bool copyEntry(Job::Kind kind, const QString& source, const QString& destination) {
    const QFileInfo fi(source);
    switch (kind) {
        case Job::Kind::File:
            // A link goes as the link when it is a shortcut or leads nowhere; any other link is
            // read through, so what it leads to must be a file too.
            return (fi.isFile() || (fi.isSymLink() && (isShortcutLink(fi) || !fi.exists()))) &&
                   fs::copyFile(source, destination, true);
        case Job::Kind::Folder:
            return fi.isDir() && fs::copyFolder(source, destination);
        case Job::Kind::Shortcut:
            return fs::createShortcut(destination, source);
    }
    return false;
}

QList<Job> planDrop(const QStringList& paths, bool ctrl, const DropTarget& target,
                    Prompter& prompter) {
    QList<Job> jobs;
    QSet<QString> planned;
    for (const QString& raw : paths) {
        const QString source = normalized(raw);
        if (source.isEmpty() || !fs::presentOnDisk(source)) continue;

        if (ctrl) {
            // A folder keeps its whole name: "v1.2" is no file "v1" of type ".2".
            const QString name = fs::fileName(source, QFileInfo(source).isDir());
            if (name.isEmpty()) continue;
            const QString destination = target.folder + u'/' + name + QStringLiteral(".lnk");
            if (fs::sameEntry(source, destination)) continue;
            jobs << Job{Job::Kind::Shortcut, source, destination};
            planned.insert(destination);
            continue;
        }

        const QString name = fs::fileName(source, true);
        if (name.isEmpty()) continue;
        const QString destination = target.folder + u'/' + name;
        if (fs::sameEntry(source, destination)) continue;  // dragged out of this very folder
        if (fs::folderHolds(source, target.folder)) {
            prompter.message(
                QStringLiteral("《  ") + name + QStringLiteral("  》包含") + target.place +
                    QStringLiteral("的文件夹，不能拖入") + target.place + u'！',
                QStringLiteral("提示"), Prompter::Buttons::Ok, Prompter::Icon::Warning);
            continue;
        }
        // A name the page lists, one on the disk and one this drop already brings all ask.
        if ((target.listed.contains(name) || fs::presentOnDisk(destination) ||
             planned.contains(destination)) &&
            !replaceAgreed(name, prompter)) {
            if (target.renameFirstOnNo) prompter.message(renameFirstMessage(name));
            continue;
        }
        jobs << Job{kindOf(source), source, destination};
        planned.insert(destination);
    }
    return jobs;
}

QList<Job> planCopyTo(const QStringList& paths, const QString& folder, Prompter& prompter) {
    QList<Job> jobs;
    if (folder.isEmpty()) return jobs;
    QSet<QString> planned;
    for (const QString& path : paths) {
        if (!fs::presentOnDisk(path)) continue;
        const QString name = fs::fileName(path, true);
        const QString destination = folder + u'/' + name;
        if (name.isEmpty() || fs::sameEntry(path, destination) || fs::folderHolds(path, folder))
            continue;
        if ((fs::presentOnDisk(destination) || planned.contains(destination)) &&
            !replaceAgreed(name, prompter))
            continue;
        jobs << Job{kindOf(path), path, destination};
        planned.insert(destination);
    }
    return jobs;
}

Outcome execute(const QList<Job>& jobs, const std::function<void(int, int)>& progress,
                const CopyFn& copy) {
    return run(jobs, nullptr, progress, copy);
}

Outcome executeInside(const QString& area, const QList<Job>& jobs,
                      const std::function<void(int, int)>& progress, const CopyFn& copy) {
    return run(jobs, &area, progress, copy);
}

}  // namespace filecopy
