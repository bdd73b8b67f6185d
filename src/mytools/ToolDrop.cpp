#include "mytools/ToolDrop.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "base/FsHelpers.h"
#include "mytools/ToolItems.h"
#include "platform/Prompter.h"
#include "store/Store.h"

namespace tooldrop {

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
            return fi.isFile() && fs::copyFile(source, destination, true);
        case Job::Kind::Folder:
            return fi.isDir() && fs::copyFolder(source, destination);
        case Job::Kind::Shortcut:
            return fs::createShortcut(destination, source);
    }
    return false;
}

Plan plan(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter) {
    Plan plan;
    if (!items.usable()) return plan;
    plan.area = items.area();
    items.ensureStorage();
    // The question must see what is in the folder now, not what the last refresh saw.
    items.sync();
    const QString folder = items.folder();

    QSet<QString> listedNames;
    for (const ToolRow& row : items.rows().value_or(QList<ToolRow>{}))
        listedNames.insert(fs::fileName(row.path, true));
    QSet<QString> planned;

    for (const QString& raw : paths) {
        const QString source = normalized(raw);
        if (source.isEmpty() || !fs::presentOnDisk(source)) continue;
        const QFileInfo fi(source);

        if (ctrl) {
            const QString name = fi.isDir() ? fi.fileName() : fs::fileName(source, false);
            if (name.isEmpty()) continue;
            const QString destination = folder + u'/' + name + QStringLiteral(".lnk");
            if (fs::sameEntry(source, destination)) continue;
            plan.jobs << Job{Job::Kind::Shortcut, source, destination,
                             fs::presentOnDisk(destination)};
            planned.insert(destination);
            continue;
        }

        const QString name = fs::fileName(source, true);
        if (name.isEmpty()) continue;
        const QString destination = folder + u'/' + name;
        if (fs::sameEntry(source, destination)) continue;  // dragged out of this very folder
        if (fs::folderHolds(source, folder)) {
            prompter.message(QStringLiteral("《  ") + name +
                                 QStringLiteral("  》包含此选项卡的文件夹，不能拖入此选项卡！"),
                             QStringLiteral("提示"), Prompter::Buttons::Ok,
                             Prompter::Icon::Warning);
            continue;
        }
        // What the entry is on the disk decides, not its name: a file without an extension and a
        // folder with a dot are copied as what they are.
        const Job::Kind kind = fi.isDir() ? Job::Kind::Folder : Job::Kind::File;
        const bool taken = listedNames.contains(name) || fs::presentOnDisk(destination) ||
                           planned.contains(destination);
        if (taken) {
            const auto answer =
                prompter.message(replaceQuestion(name), QStringLiteral("提示"),
                                 Prompter::Buttons::YesNo, Prompter::Icon::Question);
            if (answer != Prompter::Answer::Yes) {
                prompter.message(renameFirstMessage(name));
                continue;
            }
        }
        plan.jobs << Job{kind, source, destination, taken};
        planned.insert(destination);
    }
    return plan;
}

Outcome execute(const Plan& plan, const std::function<void(int, int)>& progress,
                const CopyFn& copy) {
    Outcome outcome;
    const int total = int(plan.jobs.size());
    int n = 0;
    for (const Job& job : plan.jobs) {
        const QString part = sibling(job.destination, QStringLiteral(".part"));
        const QString old = sibling(job.destination, QStringLiteral(".old"));
        // Nothing is written, replaced or removed where the tab folder leads out of the tools area.
        if (!fs::liesInside(job.destination, plan.area)) {
            outcome.failed << job.source;
            if (progress) progress(++n, total);
            continue;
        }
        fs::removeEntry(part);  // a left-over of an interrupted drop

        bool ok = copy(job.kind, job.source, part);
        if (ok && fs::presentOnDisk(job.destination)) {
            // Step the old entry aside, put the new one in, and only then let the old one go.
            fs::removeEntry(old);
            ok = QDir().rename(job.destination, old);
            if (ok && !QDir().rename(part, job.destination)) {
                QDir().rename(old, job.destination);
                ok = false;
            }
            if (ok) {
                fs::removeEntry(old);
                outcome.replaced << job.destination;
            }
        } else if (ok) {
            ok = QDir().rename(part, job.destination);
        }
        if (ok) {
            outcome.done << job.destination;
        } else {
            fs::removeEntry(part);
            outcome.failed << job.source;
        }
        if (progress) progress(++n, total);
    }
    return outcome;
}

void finish(const ToolItems& items, const Outcome& outcome) {
    if (!outcome.replaced.isEmpty()) {
        if (auto t = Table::open(items.tablePath())) {
            QSet<QString> replaced;
            for (const QString& path : outcome.replaced)
                replaced.insert(ToolItems::storedPath(path));
            const QList<Record> records = t->readAll().value_or(QList<Record>{});
            QList<int> doomed;
            for (qsizetype i = 0; i < records.size(); ++i) {
                const Record& r = records.at(i);
                if (r.value(1).toString() == items.tab() &&
                    replaced.contains(r.value(2).toString()))
                    doomed << int(i + 1);
            }
            if (!doomed.isEmpty()) t->removeMany(doomed);
        }
    }
    items.sync();
}

Outcome drop(const ToolItems& items, const QStringList& paths, bool ctrl, Prompter& prompter,
             const CopyFn& copy) {
    const Plan p = plan(items, paths, ctrl, prompter);
    Outcome outcome = execute(p, {}, copy);
    finish(items, outcome);
    return outcome;
}

}  // namespace tooldrop
